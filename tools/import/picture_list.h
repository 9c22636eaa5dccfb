// The picture list and the pictures folder side by side: the entries as
// the saver loads them, which of them are imported pictures, the index of
// sources, and pictures no entry names any more.
#pragma once

#include "settings/settings.h"
#include "tools/import/sources.h"

#include <set>
#include <string>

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
// Deletes the imported pictures no entry names; the number that could not go.
int RemoveUnlisted(const std::string& strFolder, const std::set<std::string>& listed);
