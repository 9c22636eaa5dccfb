// Reading the list and the folder; copies are known only by the names
// pixsav-import gave them, so nothing a person put in the folder is touched.
#include "tools/import/picture_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

// Reads the stored picture list and the index of copies, and recognises copies purely by the text
// of their paths and names. CurrentList and StoredList give two views of the same settings, and
// neither loads them, so the caller does that first.
std::string ReadWholeFile(const std::string& strPath)
{
    std::string text;
    int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    ssize_t n;
    // A read interrupted by a signal is repeated; 0 marks the end of the file.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

CSourceIndex LoadIndex(const std::string& strFolder)
{
    CSourceIndex index;
    index.Parse(ReadWholeFile(strFolder + "/" + CSourceIndex::kFileName));
    return index;
}

std::string PictureNameIn(const std::string& strFolder, const std::string& strEntry)
{
    // With folder /p, the entry /p/a.bmp gives a.bmp, while /p/x/a.bmp and /p2/a.bmp give nothing.
    // The folder must come without a trailing slash.
    if (strEntry.size() > strFolder.size() + 1 && strEntry.compare(0, strFolder.size(), strFolder) == 0 &&
        strEntry[strFolder.size()] == '/' && strEntry.find('/', strFolder.size() + 1) == std::string::npos)
        return strEntry.substr(strFolder.size() + 1);
    return std::string();
}

bool IsImportedName(const std::string& strName)
{
    // The length is tested first because compare throws when position 16 lies beyond the end.
    if (strName.size() != 20 || strName.compare(16, 4, ".bmp") != 0)
        return false;
    return std::all_of(strName.begin(), strName.begin() + 16,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

CStringArray CurrentList(CSaverSettings& settings)
{
    CStringArray images;
    std::unique_ptr<CImageIterator> pIterator(settings.CreateImageIterator());
    for (pIterator->First(); !pIterator->IsDone(); pIterator->Next())
        images.push_back(pIterator->CurrentItem());
    return images;
}

std::vector<std::string> StoredList(CSaverSettings& settings)
{
    std::vector<std::string> list;
    // Entries that failed another check stay in, so main compares its plan with what is really
    // stored.
    for (const CImageEntry& entry : settings.ReadImageEntries())
        if (entry.m_check != EImageCheck::NoValue)
            list.push_back(entry.m_strPath);
    return list;
}
