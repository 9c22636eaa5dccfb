// The audio output on the machine's sound device through SDL2_mixer. Without
// a device or a soundfont it stays silent: sounds return at once and the
// sequencer refuses to open, with no message.
#pragma once

#include "platform/audio/mmsystem.h"

#include <memory>

struct Mix_Chunk;

class CSdlAudioOutput : public CAudioOutput {
public:
    CSdlAudioOutput();
    ~CSdlAudioOutput() override;
    CSdlAudioOutput(const CSdlAudioOutput&) = delete;
    CSdlAudioOutput& operator=(const CSdlAudioOutput&) = delete;

    // Opens the device; it then stays open until this object goes. FALSE
    // when there is none (the output then plays nothing).
    BOOL Open();
    BOOL IsOpen() const;
    // Format the device was opened with (0 when closed).
    int GetSampleRate() const;
    int GetChannelCount() const;
    BOOL IsSequencePlaying() const;

    BOOL PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait) override;
    // The channel-finished callback sets *pEnded (on the mixer's thread).
    BOOL PlayWaveThen(const BYTE* pData, std::size_t nSize, const CSoundEnded& pEnded) override;
    MCIERROR OpenSequence(LPCTSTR pszPath) override;
    MCIERROR PlaySequence() override;
    MCIERROR StopSequence() override;
    void CloseSequence() override;

private:
    // Starts the wave on a free channel without waiting; -1 when it cannot.
    int Start(const BYTE* pData, std::size_t nSize, unsigned* pnSeen, Mix_Chunk** ppChunk);

    struct CState;
    std::unique_ptr<CState> m_pState;
};
