// An audio output that opens the sound device at its first use: the sound
// module (a shared object linking the sound libraries) is loaded only when
// something is to be played, so a silent run never touches the sound system.
#pragma once

#include "platform/audio/mmsystem.h"

#include <string>

class CDeferredAudioOutput : public CAudioOutput {
public:
    // strModulePath: the sound module, loaded at the first sound or music.
    explicit CDeferredAudioOutput(std::string strModulePath);
    ~CDeferredAudioOutput() override;
    CDeferredAudioOutput(const CDeferredAudioOutput&) = delete;
    CDeferredAudioOutput& operator=(const CDeferredAudioOutput&) = delete;

    BOOL PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait) override;
    BOOL PlayWaveThen(const BYTE* pData, std::size_t nSize, const CSoundEnded& pEnded) override;
    MCIERROR OpenSequence(LPCTSTR pszPath) override;
    MCIERROR PlaySequence() override;
    MCIERROR StopSequence() override;
    void CloseSequence() override;

    // The entry points a sound module exports (C linkage): the first gives
    // an open output or null when there is no device, the second ends it.
    using OpenFunction = CAudioOutput* (*)();
    using CloseFunction = void (*)(CAudioOutput*);
    static constexpr const char* kOpenName = "PixsavOpenSoundOutput";
    static constexpr const char* kCloseName = "PixsavCloseSoundOutput";

private:
    // Loads the module and opens its output once; null when either failed.
    CAudioOutput* GetOutput();

    std::string m_strModulePath;
    bool m_bTried;
    CAudioOutput* m_pOutput;
    CloseFunction m_pfnClose;
};
