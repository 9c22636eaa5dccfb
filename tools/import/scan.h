// Finding the photos named on the command line: files as given, folders
// walked recursively (hidden entries skipped, symbolic-link loops caught),
// each folder's photos in name or date order.
#pragma once

#include "photo/photoformat.h"

#include <functional>
#include <string>
#include <vector>

enum class EPhotoOrder { Name, Date };

struct CPhotoTask {
    std::string m_strPath; // absolute, "." and ".." folded
};

// Expands each argument in turn. pfnError receives every fault (a missing
// path, an unreadable folder); pfnWarn gets notes that are not failures (a
// symbolic-link loop not followed, a link that cannot be resolved).
std::vector<CPhotoTask> ScanPhotos(const std::vector<std::string>& args, EPhotoOrder order,
                                   const std::function<void(const std::string&)>& pfnError,
                                   const std::function<void(const std::string&)>& pfnWarn);

// The path made absolute against the current folder, "." and ".." folded.
std::string MakeAbsolutePath(const std::string& strPath);
