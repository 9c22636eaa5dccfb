// The import's progress bar on a terminal: photos done of the total, the
// photo being read, the rate and the time left, redrawn in place.
#pragma once

#include <chrono>
#include <string>

class CImportProgress {
public:
    // bShow: stderr is a terminal.
    CImportProgress(bool bShow, int nTotal);
    // Redraws at most ten times a second, and always at the last photo.
    void Update(int nDone, const std::string& strCurrent);
    // Takes the bar away so a message can be printed on a clean line.
    void Clear();

private:
    bool m_bShow;
    bool m_bDrawn = false;
    int m_nTotal;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};
