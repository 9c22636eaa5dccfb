// One pass over the stored entries, one over the photos found. Paths are
// compared as stored: the import stores absolute, folded paths, so a photo
// added twice is the same string.
#include "tools/import/listplan.h"

#include "tools/import/picture_list.h"

bool IsWithinFolder(const std::string& strPath, const std::string& strFolder)
{
    if (strFolder == "/")
        return !strPath.empty() && strPath[0] == '/';
    return strPath.size() > strFolder.size() + 1 && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
           strPath[strFolder.size()] == '/';
}

CListPlan MakeListPlan(const CListPlanInput& input)
{
    CListPlan plan;
    std::set<std::string> listed;
    auto within = [&](const std::string& strPath) {
        for (const std::string& folder : input.m_folders)
            if (IsWithinFolder(strPath, folder))
                return true;
        return false;
    };
    // The photos of a copy that still exist, in the index's order: the
    // same bytes imported from several places give several records.
    auto sourcesOf = [&](const std::string& strName) {
        std::vector<std::string> sources;
        if (input.m_pIndex != nullptr)
            for (const CSourceRecord* pRecord : input.m_pIndex->FindAllByName(strName))
                if (input.m_pfnShowable(pRecord->m_strSource))
                    sources.push_back(pRecord->m_strSource);
        return sources;
    };

    for (const std::string& entry : input.m_stored) {
        const std::string strName = PictureNameIn(input.m_strPicturesFolder, entry);
        if (!strName.empty() && IsImportedName(strName)) {
            const std::vector<std::string> sources = sourcesOf(strName);
            if (!sources.empty()) {
                ++plan.m_nMigrated;
                for (const std::string& source : sources)
                    if (listed.insert(source).second)
                        plan.m_list.push_back(source);
                continue;
            }
            // No record, or its photo is gone: the copy may be the only one.
        }
        if (within(entry) && !input.m_pfnExists(entry)) {
            ++plan.m_nDropped;
            continue;
        }
        listed.insert(entry);
        plan.m_list.push_back(entry);
    }

    for (const CFoundPhoto& photo : input.m_found) {
        const bool bListed = listed.count(photo.m_strPath) != 0;
        if (!photo.m_bReadable) {
            plan.m_failed.push_back(photo.m_strPath + ": " + photo.m_strWhy + (bListed ? "; kept in the list" : ""));
            plan.m_nKeptUnreadable += bListed ? 1 : 0;
            continue;
        }
        if (bListed) {
            ++plan.m_nAlreadyListed;
            continue;
        }
        listed.insert(photo.m_strPath);
        plan.m_list.push_back(photo.m_strPath);
        ++plan.m_nAdded;
    }

    // Copies left behind: every recorded copy no entry names, whose photo
    // is there to be shown instead.
    if (input.m_pIndex != nullptr) {
        std::set<std::string> named;
        for (const std::string& entry : plan.m_list)
            if (std::string strName = PictureNameIn(input.m_strPicturesFolder, entry); !strName.empty())
                named.insert(strName);
        for (const std::string& strName : input.m_pIndex->GetNames())
            if (IsImportedName(strName) && named.count(strName) == 0 && !sourcesOf(strName).empty() &&
                input.m_pfnIsPicture(strName))
                plan.m_doomed.insert(strName);
    }
    return plan;
}
