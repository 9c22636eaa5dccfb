// The tool's progress receiver: a bar on stderr while an effect runs (only
// when stderr is a terminal), and Ctrl-C turned into a cancel request.
#pragma once

#include "effects/effect.h"

#include <csignal>

class CFxProgress : public CEffectProgress {
public:
    // Ctrl-C requests a cancel from construction to destruction.
    explicit CFxProgress(bool bShowBar);
    ~CFxProgress() override;
    CFxProgress(const CFxProgress&) = delete;
    CFxProgress& operator=(const CFxProgress&) = delete;

    // The effect's step count for the picture (may be 0); shows the bar.
    void Begin(int nSteps);
    void Step() override;
    // TRUE once SIGINT arrived while this receiver was installed.
    BOOL IsCancelled() override;

private:
    void DrawBar();

    int m_nSteps;
    int m_nDone;
    int m_nDrawnPercent;
    bool m_bShowBar;
    bool m_bBarShown;
    struct sigaction m_oldAction;
};
