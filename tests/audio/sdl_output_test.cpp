// The SDL output on SDL's disk audio driver, which writes the mixed samples
// to a file at the device's real rate: the click and the MIDI music must
// arrive there as sound of the right length, and the click must be waited for.
#include "platform/audio/mmsystem.h"
#include "platform/audio/sdl/sdl_output.h"
#include "resources/module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A format 0 MIDI file: one note (middle C, piano) held for a quarter note
// at the default 120 beats per minute: half a second.
std::string MakeOneNoteMidi()
{
    // Each event starts with its delay in ticks. The explicit lengths are needed because the
    // strings contain zero bytes, at which a plain C string would end.
    const std::string track = std::string("\x00\xC0\x00", 3)        // program 0
                              + std::string("\x00\x90\x3C\x64", 4)  // note on
                              + std::string("\x60\x80\x3C\x40", 4)  // 96 ticks later: note off
                              + std::string("\x00\xFF\x2F\x00", 4); // end of track
    // Header of 6 bytes: format 0, one track, 0x60 = 96 ticks per quarter note. The note-off delay
    // of 96 ticks is therefore one quarter, 0.5 s at 120 beats per minute.
    std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
    midi += "MTrk";
    // The track length is a big-endian 32-bit number, of which only the lowest byte is filled in.
    // That holds while the track stays under 256 bytes; here it has 3 + 4 + 4 + 4 = 15.
    midi += std::string("\0\0\0", 3) + char(track.size());
    return midi + track;
}

// First and last frames with a sample away from silence, as a duration in
// seconds; 0 when all is silent. Samples are signed 16-bit, interleaved.
double GetSoundingSeconds(const std::string& path, int nRate, int nChannels)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A frame is one 2-byte sample per channel; the division drops an incomplete frame at the end
    // of the file.
    const std::size_t nFrames = bytes.size() / (2 * std::size_t(nChannels));
    const auto* p = reinterpret_cast<const std::int16_t*>(bytes.data());
    long long nFirst = -1;
    long long nLast = -1;
    for (std::size_t f = 0; f < nFrames; ++f) {
        for (int c = 0; c < nChannels; ++c) {
            // The threshold of 64 out of 32767 keeps faint residue from counting as sound.
            if (std::abs(p[f * std::size_t(nChannels) + std::size_t(c)]) > 64) {
                if (nFirst < 0) {
                    nFirst = (long long)f;
                }
                nLast = (long long)f;
            }
        }
    }
    // Both end frames count, hence the + 1: first 100 and last 22149 at 22050 Hz give 22050
    // frames, 1.0 s. Silence between the two is included.
    return nFirst < 0 ? 0.0 : double(nLast - nFirst + 1) / nRate;
}

// Points SDL at the disk driver through the environment before a test opens its output, and clears
// up the files afterwards.
class SdlOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time from writing to one file.
        m_path = ::testing::TempDir() + "/pixsav-disk-" + std::to_string(::getpid()) + ".raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
        ::unsetenv("SDL_SOUNDFONTS");
    }
    void TearDown() override
    {
        // A failed ASSERT returns from the test at once and skips the test's own detach, so the
        // output is detached here as well.
        SetAudioOutput(nullptr);
        std::filesystem::remove(m_path);
        std::filesystem::remove(m_midi);
    }

    std::string m_path;
    std::string m_midi;
};

TEST_F(SdlOutputTest, TheClickIsWaitedForAndReachesTheDeviceWhole)
{
    const BYTE* pData = nullptr;
    std::size_t nSize = 0;
    ASSERT_TRUE(FindResourceData(GetPixsavModule(), 132, "WAVE", &pData, &nSize));
    // The 44 bytes taken off are the WAV header. A file of 13,758 bytes leaves 13,714, or 6,857
    // samples: about 0.31 s.
    const double dLength = double(nSize - 44) / 2 / 22050; // mono 16-bit at 22,050 Hz
    int nRate = 0;
    int nChannels = 0;
    {
        // The output lives in its own scope so that it is destroyed before the file it wrote is
        // measured.
        CSdlAudioOutput output;
        ASSERT_TRUE(output.Open()) << "the disk audio driver should always open";
        // The raw file has no header, so its rate and channel count must be fetched while the
        // output still exists.
        nRate = output.GetSampleRate();
        nChannels = output.GetChannelCount();
        SetAudioOutput(&output);
        const auto start = Clock::now();
        EXPECT_TRUE(PlaySound(MAKEINTRESOURCE(132), GetPixsavModule(), SND_RESOURCE));
        const double dWaited = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(dWaited, dLength * 0.95) << "PlaySound returned before the sound had played";
        SetAudioOutput(nullptr);
    }
    const double dSounding = GetSoundingSeconds(m_path, nRate, nChannels);
    // The click rings down to silence before its end, so a little less sounds.
    EXPECT_GT(dSounding, dLength * 0.5);
    // The upper bound catches a click played twice or written at a rate other than the one
    // reported.
    EXPECT_LE(dSounding, dLength * 1.05);
}

// Checks both sides of the asynchronous call: it returns well before the click is over, and the
// flag turns true only after about the click's length.
TEST_F(SdlOutputTest, AClickPlayedWithoutWaitingSignalsItsEnd)
{
    const BYTE* pData = nullptr;
    std::size_t nSize = 0;
    ASSERT_TRUE(FindResourceData(GetPixsavModule(), 132, "WAVE", &pData, &nSize));
    const double dLength = double(nSize - 44) / 2 / 22050;
    CSdlAudioOutput output;
    ASSERT_TRUE(output.Open());
    SetAudioOutput(&output);
    // The flag is atomic and shared because it is set after the call has returned, while this
    // thread polls it.
    const CSoundEnded pEnded = std::make_shared<std::atomic<bool>>(false);
    const auto start = Clock::now();
    EXPECT_TRUE(PlaySoundThen(MAKEINTRESOURCE(132), GetPixsavModule(), SND_RESOURCE, pEnded));
    const double dReturned = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(dReturned, dLength * 0.5) << "the call waited for the sound";
    EXPECT_FALSE(pEnded->load()) << "ended before it could have played";
    // The five-second limit turns a signal that never comes into a failure below instead of a
    // hang.
    while (!pEnded->load() && Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double dEnded = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(pEnded->load());
    EXPECT_GE(dEnded, dLength * 0.95) << "the end came before the sound had played";
    EXPECT_LT(dEnded, dLength + 1.0);
    SetAudioOutput(nullptr);
}

TEST_F(SdlOutputTest, TheMusicPlaysOnceInTheBackground)
{
    m_midi = ::testing::TempDir() + "/pixsav-note-" + std::to_string(::getpid()) + ".mid";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before MCI_OPEN needs it.
    std::ofstream(m_midi, std::ios::binary) << MakeOneNoteMidi();
    int nRate = 0;
    int nChannels = 0;
    {
        CSdlAudioOutput output;
        ASSERT_TRUE(output.Open());
        nRate = output.GetSampleRate();
        nChannels = output.GetChannelCount();
        SetAudioOutput(&output);
        MCI_OPEN_PARMS open{};
        open.lpstrDeviceType = "sequencer";
        open.lpstrElementName = m_midi.c_str();
        // No device id exists yet, so 0 is passed; the open call fills in wDeviceID, which the
        // play and close commands then use. The two flags say that the type and element fields are
        // set.
        ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
                  MCIERR_NO_ERROR);
        MCI_PLAY_PARMS play{};
        ASSERT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)),
                  MCIERR_NO_ERROR);
        EXPECT_TRUE(output.IsSequencePlaying()) << "MCI_PLAY must return while the music plays";
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Polls until the sequence stops by itself; the deadline keeps endless music from hanging
        // the test.
        while (output.IsSequencePlaying() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(output.IsSequencePlaying()) << "played once, the music must stop";
        EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0), MCIERR_NO_ERROR);
        SetAudioOutput(nullptr);
    }
    const double dSounding = GetSoundingSeconds(m_path, nRate, nChannels);
    // The half-second note, with its release; a repeat would double it.
    EXPECT_GT(dSounding, 0.45);
    EXPECT_LT(dSounding, 1.5);
}

TEST_F(SdlOutputTest, WithoutADeviceOrASoundfontNothingPlaysAndNothingWaits)
{
    m_midi = ::testing::TempDir() + "/pixsav-note-" + std::to_string(::getpid()) + ".mid";
    std::ofstream(m_midi, std::ios::binary) << MakeOneNoteMidi();
    // Both cases below reuse this request, so m_midi must stay unchanged while the structure
    // points into it.
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = m_midi.c_str();
    {
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        CSdlAudioOutput output;
        EXPECT_FALSE(output.Open());
        // The output is installed although it failed to open, so that the calls below meet an
        // output without a device.
        SetAudioOutput(&output);
        const auto start = Clock::now();
        PlaySound(MAKEINTRESOURCE(132), GetPixsavModule(), SND_RESOURCE);
        // The limit lies just under the click's length of about 0.31 s, so waiting out the whole
        // sound would fail here.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300)) << "no device: no wait for the sound";
        // Any error will do without a device, whereas the soundfont case below expects one
        // particular code.
        EXPECT_NE(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
                  MCIERR_NO_ERROR);
        SetAudioOutput(nullptr);
    }
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_SOUNDFONTS", "/nonexistent/pixsav-test.sf2", 1);
        CSdlAudioOutput output;
        // Here the device does open, which leaves the soundfont path as the reason for the
        // refusal. The error must come from MCI_OPEN already, before anything is played.
        ASSERT_TRUE(output.Open());
        SetAudioOutput(&output);
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
                  MCIERR_SEQ_NOMIDIPRESENT);
        SetAudioOutput(nullptr);
    }
}

} // namespace
