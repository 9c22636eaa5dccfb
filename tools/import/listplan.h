// What a pixsav-import run does to the picture list, decided in one place
// for the real run and --dry-run alike: the photos found are added unless
// listed already, entries that name copies an earlier import made become
// their photos' paths again, and with --sync the entries under the folders
// whose files are gone are dropped. Nothing else in the list changes.
#pragma once

#include "tools/import/sources.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// A photo the search found, and whether it can be shown.
struct CFoundPhoto {
    std::string m_strPath;
    bool m_bReadable = true;
    std::string m_strWhy; // when not readable
};

struct CListPlanInput {
    std::vector<std::string> m_stored;      // the list's entries as stored, in order
    std::vector<CFoundPhoto> m_found;       // in the search's order
    std::vector<std::string> m_folders;     // --sync's folders (absolute); empty without --sync
    std::string m_strPicturesFolder;        // where earlier imports wrote copies
    const CSourceIndex* m_pIndex = nullptr; // their sources.txt
    // Whether something is still at the path (a path that cannot be looked
    // at, for a permission, counts as there).
    std::function<bool(const std::string&)> m_pfnExists;
    // Whether a recorded photo can take its copy's place: there, and
    // readable as a photo (else the copy stays, it may be the only one).
    std::function<bool(const std::string&)> m_pfnShowable;
    // Whether a copy is a file in the pictures folder.
    std::function<bool(const std::string&)> m_pfnIsPicture;
};

struct CListPlan {
    std::vector<std::string> m_list; // the list to store
    int m_nAdded = 0;
    int m_nAlreadyListed = 0;
    int m_nMigrated = 0;               // entries that named a copy and now name its photo
    int m_nDropped = 0;                // --sync: entries whose files are gone
    std::vector<std::string> m_failed; // "PATH: why" for photos found but not readable
    int m_nKeptUnreadable = 0;         // of those, ones listed and kept
    // Copies no entry names any more whose photos exist: deleted once no
    // saver can hold the old list.
    std::set<std::string> m_doomed;
    bool IsChanged(const std::vector<std::string>& stored) const { return m_list != stored; }
};

CListPlan MakeListPlan(const CListPlanInput& input);

// Whether strPath lies within strFolder (both absolute, folded).
bool IsWithinFolder(const std::string& strPath, const std::string& strFolder);
