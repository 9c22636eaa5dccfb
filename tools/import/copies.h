// Deleting the copies earlier versions of pixsav-import wrote, once the
// list no longer names them: only while no running saver holds the pictures
// folder, and each step safe to be killed after (the next run finishes it).
#pragma once

#include <set>
#include <string>

struct CCopiesDeleted {
    int m_nDeleted = 0;
    bool m_bDeferred = false; // a saver holds the folder: a later run deletes them
    int m_nFailures = 0;      // reported on stderr
};

CCopiesDeleted DeleteCopies(const std::string& strFolder, const std::set<std::string>& names);

// For tests of interrupted runs: with PIXSAV_IMPORT_TEST_KILL_AFTER=N in the
// environment the process kills itself (SIGKILL) after its Nth write.
void AfterWrite();
