// Where the render tool's sound goes: nowhere, but each request is counted,
// so the tool can tell whether a tick asked for the slide sound.
#pragma once

#include "platform/audio/mmsystem.h"

#include <functional>
#include <string>

class CRecordingAudioOutput : public CAudioOutput {
public:
    BOOL PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait) override;
    MCIERROR OpenSequence(LPCTSTR pszPath) override;
    MCIERROR PlaySequence() override;
    void CloseSequence() override;

    // Called at each wave request, before it "ends" (tests look at the
    // screen there).
    std::function<void()> m_onWave;
    int m_nWaves = 0;
    std::string m_strSequence; // the MIDI file opened, if any
    bool m_bSequencePlaying = false;
};
