// The in-memory dialog's open-file dialog: what a procedure asked for and
// what the scripted chooser answers, one file or several.
#include "platform/dialogs/memdialog.h"

#include <gtest/gtest.h>

namespace {

// A procedure that asks for files on every command: several when the
// command's id is 2, one otherwise; what it got is kept here.
struct CPicked {
    BOOL bChosen = FALSE;
    CStringArray paths;
} g_picked;

BOOL PickProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_COMMAND) {
        return FALSE;
    }
    CDialog* pDlg = CDialog::FromHandle(hDlg);
    g_picked = CPicked{};
    if (LOWORD(wParam) == 2) {
        g_picked.bChosen = pDlg->GetOpenFileNames({"Pick Several", "Text (*.txt)|*.txt||", TRUE}, &g_picked.paths);
    } else {
        CString strPath;
        g_picked.bChosen = pDlg->GetOpenFileName("All (*.*)|*.*||", &strPath);
        if (g_picked.bChosen) {
            g_picked.paths.push_back(strPath);
        }
    }
    return FALSE;
}

TEST(MemoryDialogOpenFile, AnswersWithWhatIsQueuedAsTheRequestAllows)
{
    CMemoryDialog dlg(CDialogTemplate{}, &PickProc);
    const struct {
        int nCommand;
        std::optional<CStringArray> queued;
        BOOL bChosen;
        CStringArray answered;
    } cases[] = {
        {2, CStringArray{"/a.txt", "/b.txt", "/c.txt"}, TRUE, {"/a.txt", "/b.txt", "/c.txt"}},
        {1, CStringArray{"/a.txt", "/b.txt"}, TRUE, {"/a.txt"}}, // a one-file chooser gives one
        {2, std::nullopt, FALSE, {}},                            // cancelled
        {2, CStringArray{}, FALSE, {}},                          // nothing picked is a cancel
    };
    for (const auto& c : cases) {
        dlg.QueueChosenFiles(c.queued);
        dlg.Command(c.nCommand);
        EXPECT_EQ(g_picked.bChosen, c.bChosen) << c.nCommand;
        EXPECT_EQ(g_picked.paths, c.answered) << c.nCommand;
    }
    dlg.Command(1); // nothing queued: cancels
    EXPECT_FALSE(g_picked.bChosen);

    const std::vector<COpenFileRequest>& requests = dlg.GetOpenFileRequests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].m_strTitle, "Pick Several");
    EXPECT_EQ(requests[0].m_strFilter, "Text (*.txt)|*.txt||");
    EXPECT_TRUE(requests[0].m_bMultiSelect);
    EXPECT_EQ(requests[1].m_strTitle, "") << "the one-file form leaves the chooser its default title";
    EXPECT_FALSE(requests[1].m_bMultiSelect);
    EXPECT_EQ(dlg.GetFileFilters().size(), 5u);
}

} // namespace
