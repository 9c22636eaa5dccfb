// SDL2_mixer output: the wave on a mixer channel (waited for through the
// channel-finished callback, never longer than its length plus a margin),
// the MIDI file as the mixer's music, played once.
#include "platform/audio/sdl/sdl_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 1024;
// How much longer than its length a synchronous sound may take to finish.
constexpr int kWaitMarginMs = 500;

// Sound libraries (ALSA's above all) report a missing device or server on
// stderr; the saver's path stays silent, so stderr points at /dev/null while
// the device and the music are opened.
class CQuietStderr {
public:
    CQuietStderr() : m_fdSaved(-1)
    {
        const int fdNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fdNull < 0) {
            return;
        }
        std::fflush(stderr);
        m_fdSaved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_fdSaved >= 0) {
            ::dup2(fdNull, STDERR_FILENO);
        }
        ::close(fdNull);
    }
    ~CQuietStderr()
    {
        if (m_fdSaved >= 0) {
            std::fflush(stderr);
            ::dup2(m_fdSaved, STDERR_FILENO);
            ::close(m_fdSaved);
        }
    }
    CQuietStderr(const CQuietStderr&) = delete;
    CQuietStderr& operator=(const CQuietStderr&) = delete;

private:
    int m_fdSaved;
};

} // namespace

struct CSdlAudioOutput::CState {
    struct CPending {
        int nChannel;
        unsigned nFinishSeen;
        Mix_Chunk* pChunk;
    };

    bool bOpen = false;
    int nFrequency = 0;
    int nChannels = 0;
    int nBytesPerFrame = 0;
    Mix_Music* pMusic = nullptr;
    std::vector<CPending> pending; // asynchronous sounds not yet freed

    // Written by the mixer thread: how often each channel finished, and
    // the flag to set when each channel's sound ends (null: none).
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<unsigned> finishCounts;
    std::vector<CSoundEnded> endFlags;

    // The mixer's callback carries no user data; there is one mixer per process.
    static CState* s_pCurrent;
    static void OnChannelFinished(int nChannel)
    {
        CState* p = s_pCurrent;
        if (p == nullptr) {
            return;
        }
        {
            std::lock_guard lock(p->mutex);
            if (nChannel >= 0 && std::size_t(nChannel) < p->finishCounts.size()) {
                ++p->finishCounts[std::size_t(nChannel)];
                if (CSoundEnded& pEnded = p->endFlags[std::size_t(nChannel)]) {
                    pEnded->store(true);
                    pEnded.reset();
                }
            }
        }
        p->finished.notify_all();
    }

    unsigned GetFinishCount(int nChannel)
    {
        std::lock_guard lock(mutex);
        return finishCounts[std::size_t(nChannel)];
    }

    // Frees asynchronous sounds that have ended (all of them when bAll).
    void FreePending(bool bAll)
    {
        std::vector<CPending> keep;
        for (const CPending& p : pending) {
            if (bAll || GetFinishCount(p.nChannel) != p.nFinishSeen) {
                Mix_FreeChunk(p.pChunk); // halts it first when still playing
            } else {
                keep.push_back(p);
            }
        }
        pending.swap(keep);
    }
};

CSdlAudioOutput::CState* CSdlAudioOutput::CState::s_pCurrent = nullptr;

CSdlAudioOutput::CSdlAudioOutput() : m_pState(std::make_unique<CState>()) {}

CSdlAudioOutput::~CSdlAudioOutput()
{
    CState& s = *m_pState;
    if (!s.bOpen) {
        return;
    }
    CloseSequence();
    s.FreePending(true);
    Mix_ChannelFinished(nullptr);
    {
        // Whoever still waits for a sound is let go.
        std::lock_guard lock(s.mutex);
        for (CSoundEnded& pEnded : s.endFlags) {
            if (pEnded) {
                pEnded->store(true);
            }
        }
        s.endFlags.clear();
    }
    Mix_CloseAudio();
    Mix_Quit();
    CState::s_pCurrent = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit(); // also lets go of what SDL set up besides (its D-Bus connection)
    }
}

BOOL CSdlAudioOutput::Open()
{
    CState& s = *m_pState;
    if (s.bOpen) {
        return TRUE;
    }
    const CQuietStderr quiet;
    if (CState::s_pCurrent != nullptr || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return FALSE;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kChannels, kChunkFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit();
        }
        return FALSE;
    }
    Uint16 format = 0;
    Mix_QuerySpec(&s.nFrequency, &format, &s.nChannels);
    s.nBytesPerFrame = int(SDL_AUDIO_BITSIZE(format) / 8) * s.nChannels;
    // The soundfont the program was built with, unless the user names one.
    const char* pszUser = std::getenv("SDL_SOUNDFONTS");
    Mix_SetSoundFonts(pszUser == nullptr || *pszUser == '\0' ? PIXSAV_SOUNDFONT : nullptr);
    Mix_Init(MIX_INIT_MID);
    s.finishCounts.assign(std::size_t(Mix_AllocateChannels(-1)), 0);
    s.endFlags.assign(s.finishCounts.size(), nullptr);
    CState::s_pCurrent = &s;
    Mix_ChannelFinished(&CState::OnChannelFinished);
    s.bOpen = true;
    return TRUE;
}

BOOL CSdlAudioOutput::IsOpen() const
{
    return m_pState->bOpen;
}

int CSdlAudioOutput::GetSampleRate() const
{
    return m_pState->nFrequency;
}

int CSdlAudioOutput::GetChannelCount() const
{
    return m_pState->nChannels;
}

BOOL CSdlAudioOutput::IsSequencePlaying() const
{
    return m_pState->bOpen && Mix_PlayingMusic() != 0;
}

int CSdlAudioOutput::Start(const BYTE* pData, std::size_t nSize, unsigned* pnSeen, Mix_Chunk** ppChunk)
{
    CState& s = *m_pState;
    if (!s.bOpen || pData == nullptr || nSize == 0 || nSize > std::size_t(INT32_MAX)) {
        return -1;
    }
    s.FreePending(false);
    Mix_Chunk* pChunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(pData, int(nSize)), 1);
    if (pChunk == nullptr) {
        return -1;
    }
    // A channel's finish count before the sound starts on it: the sound has
    // ended once it moves. The mixer picks a free channel, whose callback
    // has already run.
    std::vector<unsigned> before;
    {
        std::lock_guard lock(s.mutex);
        before = s.finishCounts;
    }
    const int nChannel = Mix_PlayChannel(-1, pChunk, 0);
    if (nChannel < 0 || std::size_t(nChannel) >= before.size()) {
        if (nChannel >= 0) {
            Mix_HaltChannel(nChannel);
        }
        Mix_FreeChunk(pChunk);
        return -1;
    }
    *pnSeen = before[std::size_t(nChannel)];
    *ppChunk = pChunk;
    return nChannel;
}

BOOL CSdlAudioOutput::PlayWaveThen(const BYTE* pData, std::size_t nSize, const CSoundEnded& pEnded)
{
    CState& s = *m_pState;
    unsigned nSeen = 0;
    Mix_Chunk* pChunk = nullptr;
    const int nChannel = Start(pData, nSize, &nSeen, &pChunk);
    if (nChannel < 0) {
        pEnded->store(true);
        return FALSE;
    }
    s.pending.push_back({nChannel, nSeen, pChunk});
    std::lock_guard lock(s.mutex);
    if (s.finishCounts[std::size_t(nChannel)] != nSeen) {
        pEnded->store(true); // over already
    } else {
        s.endFlags[std::size_t(nChannel)] = pEnded;
    }
    return TRUE;
}

BOOL CSdlAudioOutput::PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait)
{
    CState& s = *m_pState;
    unsigned nSeen = 0;
    Mix_Chunk* pChunk = nullptr;
    const int nChannel = Start(pData, nSize, &nSeen, &pChunk);
    if (nChannel < 0) {
        return FALSE;
    }
    if (!bWait) {
        s.pending.push_back({nChannel, nSeen, pChunk});
        return TRUE;
    }
    using Int64 = long long;
    const Int64 nBytesPerSecond = Int64(s.nFrequency) * s.nBytesPerFrame;
    const Int64 nLengthMs = nBytesPerSecond > 0 ? Int64(pChunk->alen) * 1000 / nBytesPerSecond : 0;
    bool bEnded = false;
    {
        std::unique_lock lock(s.mutex);
        bEnded = s.finished.wait_for(lock, std::chrono::milliseconds(nLengthMs + kWaitMarginMs),
                                     [&] { return s.finishCounts[std::size_t(nChannel)] != nSeen; });
    }
    if (!bEnded) {
        Mix_HaltChannel(nChannel); // a stalled device: give up, never hang
    }
    Mix_FreeChunk(pChunk);
    return TRUE;
}

namespace {

// The soundfont list is separated by semicolons; one readable file will do.
bool HasReadableSoundFont()
{
    const char* pszList = Mix_GetSoundFonts();
    if (pszList == nullptr) {
        return false;
    }
    std::stringstream list(pszList);
    std::string path;
    while (std::getline(list, path, ';')) {
        if (!path.empty() && ::access(path.c_str(), R_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

MCIERROR CSdlAudioOutput::OpenSequence(LPCTSTR pszPath)
{
    CState& s = *m_pState;
    if (!s.bOpen) {
        return MCIERR_HARDWARE;
    }
    if (!HasReadableSoundFont()) {
        return MCIERR_SEQ_NOMIDIPRESENT;
    }
    CloseSequence();
    const CQuietStderr quiet;
    s.pMusic = Mix_LoadMUS(pszPath);
    return s.pMusic != nullptr ? MCIERR_NO_ERROR : MCIERR_INVALID_FILE;
}

MCIERROR CSdlAudioOutput::PlaySequence()
{
    CState& s = *m_pState;
    if (s.pMusic == nullptr) {
        return MCIERR_HARDWARE;
    }
    // Once through: a loop count of 1 plays the music a single time.
    return Mix_PlayMusic(s.pMusic, 1) == 0 ? MCIERR_NO_ERROR : MCIERR_HARDWARE;
}

MCIERROR CSdlAudioOutput::StopSequence()
{
    if (m_pState->pMusic != nullptr) {
        Mix_HaltMusic();
    }
    return MCIERR_NO_ERROR;
}

void CSdlAudioOutput::CloseSequence()
{
    CState& s = *m_pState;
    if (s.pMusic != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(s.pMusic);
        s.pMusic = nullptr;
    }
}
