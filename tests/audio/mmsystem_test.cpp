// PlaySound and the MCI sequencer against a recording audio output: what
// reaches the output, with which wait, and the MCI error codes.
#include "platform/audio/mmsystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Puts a recorder in place of the real audio output and checks what PlaySound and mciSendCommand
// hand to it. The fixture installs the recorder through SetAudioOutput before each test, so a call
// runs from the API through that shared pointer into one of two logs: waves for sounds, calls for
// sequencer steps in their order. The sequencer tests carry the device id from the open through
// status and play to the close. The last test takes the recorder away and talks to the default
// output instead.
class CRecordingOutput : public CAudioOutput {
public:
    struct CWave {
        std::vector<BYTE> bytes;
        BOOL bWait;
    };
    std::vector<CWave> waves;
    std::vector<std::string> calls;
    // The answer OpenSequence gives. A test sets it to an error to act as an output that cannot
    // play MIDI; the call is logged either way.
    MCIERROR errOpen = MCIERR_NO_ERROR;

    BOOL PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait) override
    {
        // The bytes are copied because the pointer belongs to the caller, and the tests compare
        // them after PlaySound has returned.
        waves.push_back({std::vector<BYTE>(pData, pData + nSize), bWait});
        return TRUE;
    }
    MCIERROR OpenSequence(LPCTSTR pszPath) override
    {
        calls.push_back(std::string("open ") + pszPath);
        return errOpen;
    }
    MCIERROR PlaySequence() override
    {
        calls.push_back("play");
        return MCIERR_NO_ERROR;
    }
    void CloseSequence() override { calls.push_back("close"); }
};

// The size field after RIFF holds 8, the bytes that follow the first eight: 8 + 8 = 16, the size
// of the array. A sound passed with SND_MEMORY comes without a length, so this field must supply
// it. Change the array and the field together.
const BYTE kWave[] = {'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A', 'V', 'E', 1, 2, 3, 4};
const BYTE kOther[] = {'x'};
// Id 133 exists, but under another type than WAVE, so looking it up as a sound must fail on the
// type and not on the id.
const CResourceEntry kEntries[] = {
    {132, "WAVE", kWave, sizeof kWave},
    {133, "EDGE", kOther, sizeof kOther},
};
// The 2 is the number of entries above and has to follow that table.
const CResourceModule kModule = {kEntries, 2};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { SetAudioOutput(&m_output); }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so it must be detached here; otherwise the
        // shared pointer would outlive it.
        SetAudioOutput(nullptr);
        for (const auto& path : m_files) {
            std::filesystem::remove(path);
        }
    }
    // The process id in the name keeps test programs running at the same time off each other's
    // files. Each path is remembered so that TearDown can remove it.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }
    // Opens by device name and file path. The id is written even when the open fails; it is then
    // whatever the command left in parms, which starts zeroed.
    MCIERROR Open(LPCTSTR pszType, LPCTSTR pszPath, MCIDEVICEID* pId)
    {
        MCI_OPEN_PARMS parms{};
        parms.lpstrDeviceType = pszType;
        parms.lpstrElementName = pszPath;
        const MCIERROR err = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                                            reinterpret_cast<DWORD_PTR>(&parms));
        *pId = parms.wDeviceID;
        return err;
    }

    CRecordingOutput m_output;
    std::vector<std::string> m_files;
};

// The explicit lengths 14 and 12 keep the zero bytes, the first of which would otherwise end the
// string.
const std::string kMidi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + std::string("MTrk\0\0\0\4\0\xff\x2f\0", 12);

TEST_F(AudioTest, ResourceSoundReachesTheOutputWholeAndWaitsUnlessAsync)
{
    ASSERT_TRUE(PlaySound(MAKEINTRESOURCE(132), &kModule, SND_RESOURCE));
    ASSERT_TRUE(PlaySound(MAKEINTRESOURCE(132), &kModule, SND_RESOURCE | SND_ASYNC));
    ASSERT_EQ(m_output.waves.size(), 2u);
    EXPECT_EQ(m_output.waves[0].bytes, std::vector<BYTE>(kWave, kWave + sizeof kWave));
    EXPECT_TRUE(m_output.waves[0].bWait);
    EXPECT_FALSE(m_output.waves[1].bWait);
}

TEST_F(AudioTest, MissingOrWrongTypeResourcePlaysNothing)
{
    // Three different misses: an id that is not in the table, an id of the wrong type, and no
    // module to search.
    EXPECT_FALSE(PlaySound(MAKEINTRESOURCE(131), &kModule, SND_RESOURCE));
    EXPECT_FALSE(PlaySound(MAKEINTRESOURCE(133), &kModule, SND_RESOURCE));
    EXPECT_FALSE(PlaySound(MAKEINTRESOURCE(132), nullptr, SND_RESOURCE));
    EXPECT_TRUE(m_output.waves.empty());
}

TEST_F(AudioTest, MemoryAndFileSoundsUseTheRiffLength)
{
    ASSERT_TRUE(PlaySound(reinterpret_cast<LPCTSTR>(kWave), nullptr, SND_MEMORY));
    const std::string path = WriteFile("click.wav", std::string(reinterpret_cast<const char*>(kWave), sizeof kWave));
    ASSERT_TRUE(PlaySound(path.c_str(), nullptr, SND_SYNC));
    // A file without a RIFF header is refused before the output is called, so the count below
    // stays at 2.
    EXPECT_FALSE(PlaySound(WriteFile("text.wav", "not a wave file").c_str(), nullptr, SND_SYNC));
    ASSERT_EQ(m_output.waves.size(), 2u);
    EXPECT_EQ(m_output.waves[0].bytes.size(), sizeof kWave);
    EXPECT_EQ(m_output.waves[1].bytes.size(), sizeof kWave);
}

TEST_F(AudioTest, SequencerPlaysAMidiFileOnceAndCloses)
{
    const std::string path = WriteFile("song.mid", kMidi);
    MCIDEVICEID id = 0;
    ASSERT_EQ(Open("Sequencer", path.c_str(), &id), MCIERR_NO_ERROR);
    ASSERT_NE(id, 0u);

    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_SEQ_STATUS_PORT;
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), MCIERR_NO_ERROR);
    MCI_PLAY_PARMS play{};
    EXPECT_EQ(mciSendCommand(id, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)), MCIERR_NO_ERROR);
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), MCIERR_NO_ERROR);
    // The status query leaves no entry between the open and the play.
    EXPECT_EQ(m_output.calls, (std::vector<std::string>{"open " + path, "play", "close"}));

    // Closed: the id is gone, and a new open gets a fresh one.
    EXPECT_EQ(mciSendCommand(id, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play)), MCIERR_INVALID_DEVICE_ID);
    MCIDEVICEID idAgain = 0;
    // The device name is in lower case here and capitalised above: both must open the sequencer.
    ASSERT_EQ(Open("sequencer", path.c_str(), &idAgain), MCIERR_NO_ERROR);
    EXPECT_NE(idAgain, id);
    EXPECT_EQ(mciSendCommand(idAgain, MCI_CLOSE, 0, 0), MCIERR_NO_ERROR);
}

TEST_F(AudioTest, SequencerRefusesWhatIsNotAPlayableMidiFile)
{
    MCIDEVICEID id = 0;
    const std::string dir = ::testing::TempDir();
    struct {
        std::string path;
        MCIERROR err;
    } cases[] = {
        {dir + "/no-such-file.mid", MCIERR_FILE_NOT_FOUND},
        {WriteFile("riff.mid", std::string(reinterpret_cast<const char*>(kWave), sizeof kWave)), MCIERR_INVALID_FILE},
        {WriteFile("short.mid", "MThd"), MCIERR_INVALID_FILE},
        {WriteFile("empty.mid", ""), MCIERR_INVALID_FILE},
        {dir, MCIERR_INVALID_FILE},
    };
    // The last case is a folder: it exists, so the answer is an invalid file and not a missing
    // one.
    for (const auto& c : cases) {
        EXPECT_EQ(Open("sequencer", c.path.c_str(), &id), c.err) << c.path;
    }
    const std::string midi = WriteFile("ok.mid", kMidi);
    EXPECT_EQ(Open("waveaudio", midi.c_str(), &id), MCIERR_INVALID_DEVICE_NAME);
    // All the refusals so far come before the output is asked to open anything.
    EXPECT_TRUE(m_output.calls.empty());

    // The output's own refusal (no synthesizer) comes back unchanged.
    m_output.errOpen = MCIERR_SEQ_NOMIDIPRESENT;
    EXPECT_EQ(Open("sequencer", midi.c_str(), &id), MCIERR_SEQ_NOMIDIPRESENT);
    EXPECT_EQ(mciSendCommand(1, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(AudioTest, UnknownDevicesAndCommandsAreErrors)
{
    EXPECT_EQ(mciSendCommand(0, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(mciSendCommand(4711, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
    const std::string path = WriteFile("song.mid", kMidi);
    MCIDEVICEID id = 0;
    ASSERT_EQ(Open("sequencer", path.c_str(), &id), MCIERR_NO_ERROR);
    MCIDEVICEID idSecond = 0;
    // One sequence can be open at a time, even for the same file. The first device keeps working
    // after this refusal, as the calls below with its id show.
    EXPECT_EQ(Open("sequencer", path.c_str(), &idSecond), MCIERR_SEQ_PORT_INUSE);
    MCI_STATUS_PARMS status{};
    status.dwItem = 0x4711;
    // Just some error is required for an unknown status item, not a particular code.
    EXPECT_NE(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), MCIERR_NO_ERROR);
    EXPECT_EQ(mciSendCommand(id, 0x0999, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), MCIERR_NO_ERROR);
}

TEST(AudioOutputTest, TheDefaultOutputIsSilentAndReturnsAtOnce)
{
    SetAudioOutput(nullptr);
    CAudioOutput* pDefault = GetAudioOutput();
    ASSERT_NE(pDefault, nullptr);
    EXPECT_TRUE(PlaySound(MAKEINTRESOURCE(132), &kModule, SND_RESOURCE));
    // The output accepts a path without looking for the file; that check belongs to
    // mciSendCommand, which makes it before calling the output.
    EXPECT_EQ(pDefault->OpenSequence("whatever.mid"), MCIERR_NO_ERROR);
}

} // namespace
