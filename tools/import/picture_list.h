// The picture list and the pictures folder side by side: the entries as
// stored and as the saver loads them, which of them name copies an earlier
// import made, and the index of those copies' sources.
#pragma once

#include "settings/settings.h"
#include "tools/import/sources.h"

#include <set>
#include <string>
#include <vector>

// The whole file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& strPath);
// The folder's index of sources; empty when it has none.
CSourceIndex LoadIndex(const std::string& strFolder);
// The picture file a list entry names when it lies in the pictures folder,
// else empty.
std::string PictureNameIn(const std::string& strFolder, const std::string& strEntry);
// The names pixsav-import gives its pictures: sixteen hex digits and .bmp.
bool IsImportedName(const std::string& strName);
// The list as the saver loads it.
CStringArray CurrentList(CSaverSettings& settings);
// The entries as stored, numbered holes left out, whatever the load keeps.
std::vector<std::string> StoredList(CSaverSettings& settings);
