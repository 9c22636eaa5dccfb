// --list, the summary and --dry-run: the dry run prints the counts the real
// run would print, from the same plan.
#include "tools/import/reports.h"

#include "photo/picturesfolder.h"
#include "tools/cli/cli.h"
#include "tools/import/options.h"
#include "tools/import/picture_list.h"

#include <cstdio>

// Reports go to standard output from two sources: ListPictures loads the settings and the source
// index itself, while PrintSummary and PrintDryRun are given a finished plan. Those two share
// PrintCounts, so a real run and a dry run word the same counts alike.
int ListPictures()
{
    const std::string strFolder = GetPicturesFolder();
    const CSourceIndex index = LoadIndex(strFolder);
    CSaverSettings* pSettings = GetSaverSettings();
    const CStringArray images = CurrentList(*pSettings);
    std::printf("Pictures: %zu\n", images.size());
    int n = 0;
    for (const CString& image : images) {
        const std::string strName = PictureNameIn(strFolder, image);
        // An entry with an empty picture name, or a name the index does not hold, is still printed
        // and numbered, just without a source.
        const CSourceRecord* pRecord = strName.empty() ? nullptr : index.FindByName(strName);
        if (pRecord != nullptr)
            std::printf("  %d  %s  (a copy of %s)\n", ++n, image.c_str(), pRecord->m_strSource.c_str());
        else
            std::printf("  %d  %s\n", ++n, image.c_str());
    }
    return 0;
}

namespace {

// Leaves the line open: PrintSummary ends it at once, PrintDryRun first adds that nothing was
// changed.
void PrintCounts(const char* pszPrefix, const CListPlan& plan, bool bSync, int nFailures)
{
    std::printf("pixsav-import: %s%d added, %d already listed, %d brought back from copies, %d failed", pszPrefix,
                plan.m_nAdded, plan.m_nAlreadyListed, plan.m_nMigrated, nFailures);
    if (bSync)
        std::printf(", %d dropped", plan.m_nDropped);
    std::printf("; the list has %s",
                CountOf(static_cast<long long>(plan.m_list.size()), "picture", "pictures").c_str());
}

} // namespace

void PrintSummary(const CListPlan& plan, bool bSync, int nFailures)
{
    PrintCounts("", plan, bSync, nFailures);
    std::printf("\n");
}

int PrintDryRun(const CListPlan& plan, bool bSync, int nFailures)
{
    PrintCounts("dry run: ", plan, bSync, nFailures);
    std::printf("; nothing was changed\n");
    // One failure is enough for the failing status, however many photos would be added.
    return nFailures > 0 ? kExitFailure : 0;
}
