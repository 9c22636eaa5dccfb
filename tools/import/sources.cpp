// The index's text form: a first line naming it, then tab-separated fields;
// the path is last, with backslash, tab and newline escaped.
#include "tools/import/sources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Converts the source index between text and a vector of records, and searches that vector in
// order. Put keeps one record per photo path and box size, and Parse stores through it too, so a
// later line replaces an earlier one for the same pair. Format writes what Parse accepts, starting
// with this exact line; text with another first line gives an empty index. Several records may
// share a picture name, so lookups by name come in a first-match and an all-matches form.
const char kHeader[] = "pixsav-import sources 1";

// The backslash is escaped as well, so a path holding a real backslash followed by t becomes two
// backslashes and t, and is not read back as a tab.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// An escaped character other than t or n stands for itself, which also restores a doubled
// backslash. A lone backslash at the very end is kept.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The whole string must be a number: "12" passes, while "12x" and an empty string fail.
bool ParseNumber(const std::string& s, long long& v)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return *end == '\0';
}

} // namespace

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// does not.
bool IsPictureFile(const std::string& strFolder, const std::string& strName)
{
    struct stat st;
    return ::stat((strFolder + "/" + strName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CSourceIndex::Parse(const std::string& strText)
{
    m_records.clear();
    std::istringstream in(strText);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t nStart = 0;
        // Six tabs must be found; whatever follows the sixth is the path, taken whole.
        for (int i = 0; i < 6; ++i) {
            std::size_t nTab = line.find('\t', nStart);
            if (nTab == std::string::npos)
                break;
            fields.push_back(line.substr(nStart, nTab - nStart));
            nStart = nTab + 1;
        }
        if (fields.size() != 6)
            continue;
        CSourceRecord record;
        record.m_strName = fields[0];
        long long nDev, nIno;
        int nWidth = 0, nHeight = 0;
        char cEnd = 0;
        // The %c catches trailing text: "1920x1080" converts two items and passes, "1920x1080a"
        // converts three and is refused.
        if (std::sscanf(fields[1].c_str(), "%dx%d%c", &nWidth, &nHeight, &cEnd) != 2 || !ParseNumber(fields[2], nDev) ||
            !ParseNumber(fields[3], nIno) || !ParseNumber(fields[4], record.m_stamp.m_nSize) ||
            !ParseNumber(fields[5], record.m_stamp.m_nMtimeNs) || record.m_strName.empty())
            continue;
        record.m_nBoxWidth = nWidth;
        record.m_nBoxHeight = nHeight;
        // Format writes these as signed numbers, so the largest 64-bit inode is stored as -1 and
        // this cast turns it back.
        record.m_stamp.m_nDev = static_cast<unsigned long long>(nDev);
        record.m_stamp.m_nIno = static_cast<unsigned long long>(nIno);
        record.m_strSource = Unescape(line.substr(nStart));
        Put(record);
    }
}

std::string CSourceIndex::Format() const
{
    std::string out = std::string(kHeader) + "\n";
    for (const CSourceRecord& r : m_records) {
        out += r.m_strName + "\t" + std::to_string(r.m_nBoxWidth) + "x" + std::to_string(r.m_nBoxHeight) + "\t" +
               std::to_string(static_cast<long long>(r.m_stamp.m_nDev)) + "\t" +
               std::to_string(static_cast<long long>(r.m_stamp.m_nIno)) + "\t" + std::to_string(r.m_stamp.m_nSize) +
               "\t" + std::to_string(r.m_stamp.m_nMtimeNs) + "\t" + Escape(r.m_strSource) + "\n";
    }
    return out;
}

// The pointer leads into m_records: do not keep it across Parse, Put or Remove.
const CSourceRecord* CSourceIndex::FindByName(const std::string& strName) const
{
    for (const CSourceRecord& r : m_records)
        if (r.m_strName == strName)
            return &r;
    return nullptr;
}

// The picture name and stamp are not compared, so a photo recorded again under a new name replaces
// its old record in place.
void CSourceIndex::Put(const CSourceRecord& record)
{
    for (CSourceRecord& r : m_records) {
        if (r.m_strSource == record.m_strSource && r.m_nBoxWidth == record.m_nBoxWidth &&
            r.m_nBoxHeight == record.m_nBoxHeight) {
            r = record;
            return;
        }
    }
    m_records.push_back(record);
}

std::vector<const CSourceRecord*> CSourceIndex::FindAllByName(const std::string& strName) const
{
    std::vector<const CSourceRecord*> records;
    for (const CSourceRecord& r : m_records)
        if (r.m_strName == strName)
            records.push_back(&r);
    return records;
}

std::set<std::string> CSourceIndex::GetNames() const
{
    std::set<std::string> names;
    for (const CSourceRecord& r : m_records)
        names.insert(r.m_strName);
    return names;
}

void CSourceIndex::Remove(const std::set<std::string>& names)
{
    std::erase_if(m_records, [&](const CSourceRecord& r) { return names.count(r.m_strName) != 0; });
}
