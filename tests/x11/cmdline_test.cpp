// The command line as XScreenSaver and the screen-saver letters give it.
#include "platform/x11/cmdline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name at index 0, as argv has it, so a test's own words begin at index 1 and
// Parse({}) is a line with a count of 1. The vector is a copy, so the caller's row stays as it
// was. Unlike main's argv the array has no null after its last entry: the parser has to go by the
// count. pszEnv is the variable's value, null when unset.
CSaverCommand Parse(std::vector<const char*> args, const char* pszEnv = nullptr)
{
    args.insert(args.begin(), "pixsav");
    return ParseSaverCommandLine(int(args.size()), args.data(), pszEnv);
}

TEST(CommandLineTest, ScreenSaverLetters)
{
    struct {
        std::vector<const char*> args;
        CSaverCommand::Mode nMode;
        // Nonzero in the preview rows only: the numbers in "/c:1234" and after "/a" are expected
        // to leave it 0.
        unsigned long nWindow;
    } cases[] = {
        {{"/s"}, CSaverCommand::modeFullScreen, 0},
        {{"-S"}, CSaverCommand::modeFullScreen, 0},
        {{"  //--s"}, CSaverCommand::modeFullScreen, 0},
        {{"s"}, CSaverCommand::modeFullScreen, 0},
        {{"/p", "1234"}, CSaverCommand::modePreview, 1234},
        {{"/P 77"}, CSaverCommand::modePreview, 77},
        {{"-l", "4096"}, CSaverCommand::modePreview, 4096},
        {{"/p4096"}, CSaverCommand::modePreview, 4096},
        {{"/c"}, CSaverCommand::modeConfigure, 0},
        {{"/c:1234"}, CSaverCommand::modeConfigure, 0},
        {{}, CSaverCommand::modeConfigure, 0},
        {{" - "}, CSaverCommand::modeConfigure, 0},
        {{"/a", "99"}, CSaverCommand::modePassword, 0},
        {{"/p"}, CSaverCommand::modeError, 0},
        {{"/p", "0x10"}, CSaverCommand::modeError, 0}, // the preview's id is decimal
        {{"/p", "12ab"}, CSaverCommand::modeError, 0},
        {{"/x"}, CSaverCommand::modeError, 0},
        // A letter is a word of its own: these are not "s", "c", "a" or "p".
        {{"--stop"}, CSaverCommand::modeError, 0},
        {{"/save"}, CSaverCommand::modeError, 0},
        {{"/s", "now"}, CSaverCommand::modeError, 0},
        {{"-config"}, CSaverCommand::modeError, 0},
        {{"/c:12ab"}, CSaverCommand::modeError, 0},
        {{"/ask"}, CSaverCommand::modeError, 0},
        {{"/preview", "12"}, CSaverCommand::modeError, 0},
        {{"--quit"}, CSaverCommand::modeQuit, 0},
        {{"-quit", "/s"}, CSaverCommand::modeQuit, 0},
        {{"--help"}, CSaverCommand::modeHelp, 0},
        {{"/s", "-help"}, CSaverCommand::modeHelp, 0},
        {{"--version"}, CSaverCommand::modeVersion, 0},
        {{"/s", "-version"}, CSaverCommand::modeVersion, 0},
        {{"--demo"}, CSaverCommand::modeDemo, 0},
        // Every spelling of a letter stays a letter; a word is an option.
        {{"-s"}, CSaverCommand::modeFullScreen, 0},
        {{"S"}, CSaverCommand::modeFullScreen, 0},
        {{"--s"}, CSaverCommand::modeFullScreen, 0},
        {{"-c"}, CSaverCommand::modeConfigure, 0},
        {{"C"}, CSaverCommand::modeConfigure, 0},
        {{"-p4096"}, CSaverCommand::modePreview, 4096},
        {{"--bogus"}, CSaverCommand::modeError, 0},
        {{"-bogus", "/s"}, CSaverCommand::modeError, 0},
        {{"/s", "--window-id"}, CSaverCommand::modeError, 0},
    };
    for (const auto& c : cases) {
        const CSaverCommand cmd = Parse(c.args);
        std::string str;
        // The whole line goes into the message, since many rows share the same first word.
        for (const char* p : c.args) {
            str += std::string(p) + " ";
        }
        EXPECT_EQ(cmd.m_nMode, c.nMode) << str;
        EXPECT_EQ(cmd.m_nWindow, c.nWindow) << str;
        // Compares two truths, so an error without a text fails, and so does a text left behind by
        // a line that parsed.
        EXPECT_EQ(cmd.m_nMode == CSaverCommand::modeError, !cmd.m_strError.empty()) << str;
    }
}

// "/c" and an empty line both give modeConfigure, so the table above cannot tell them apart;
// m_bOwned is the difference.
TEST(CommandLineTest, OnlyTheCLetterOwnsTheDialog)
{
    struct {
        std::vector<const char*> args;
        bool bOwned;
    } cases[] = {
        {{"/c"}, true}, {{"-C"}, true}, {{"c"}, true}, {{"/c:1234"}, true}, {{}, false}, {{" - "}, false},
    };
    for (const auto& c : cases) {
        const CSaverCommand cmd = Parse(c.args);
        EXPECT_EQ(cmd.m_nMode, CSaverCommand::modeConfigure);
        // An empty row has no args[0] to read, hence the fixed text.
        EXPECT_EQ(cmd.m_bOwned, c.bOwned) << (c.args.empty() ? "(nothing)" : c.args[0]);
    }
}

TEST(CommandLineTest, XScreenSaverOptions)
{
    // Hex is accepted here, while "/p" refuses "0x10".
    CSaverCommand cmd = Parse({"-window-id", "0x2a00007"});
    EXPECT_EQ(cmd.m_nMode, CSaverCommand::modeWindow);
    EXPECT_EQ(cmd.m_nWindow, 0x2a00007ul);
    EXPECT_FALSE(cmd.m_bRoot);

    cmd = Parse({"--window-id", "4711", "-root"}, "0x99");
    EXPECT_EQ(cmd.m_nMode, CSaverCommand::modeWindow);
    EXPECT_EQ(cmd.m_nWindow, 4711ul) << "-window-id wins over -root and the variable";

    // With no -window-id the variable names the window, and m_bRoot stays false because one was
    // named.
    cmd = Parse({"-root"}, "0x99");
    EXPECT_EQ(cmd.m_nWindow, 0x99ul);
    EXPECT_FALSE(cmd.m_bRoot);

    cmd = Parse({"--root"}, "12");
    EXPECT_EQ(cmd.m_nWindow, 12ul);

    // The daemon writes the variable as 0x%lX; the preview adds --window-id
    // to a line that holds --root already.
    cmd = Parse({"--root"}, "0x40000F");
    EXPECT_EQ(cmd.m_nWindow, 0x40000Ful);
    // The option now follows --root, where 4711 came before it: the order must not matter.
    cmd = Parse({"--root", "--window-id", "0x2C0000A"}, "0x40000F");
    EXPECT_EQ(cmd.m_nMode, CSaverCommand::modeWindow);
    EXPECT_EQ(cmd.m_nWindow, 0x2C0000Aul);

    // None of these names a window, so -root falls back to the root itself. The cast is needed
    // because the list's element type is deduced, and a bare nullptr would not agree with the
    // strings.
    for (const char* pszEnv : {static_cast<const char*>(nullptr), "", "junk", "0"}) {
        cmd = Parse({"-root"}, pszEnv);
        EXPECT_EQ(cmd.m_nMode, CSaverCommand::modeWindow);
        // Streaming a null const char* is undefined, so the unset case gets a text of its own.
        EXPECT_TRUE(cmd.m_bRoot) << (pszEnv ? pszEnv : "(unset)");
    }
    // The XScreenSaver options come before the letters: "/s" does not win.
    cmd = Parse({"/s", "-root"});
    EXPECT_EQ(cmd.m_nMode, CSaverCommand::modeWindow);

    // A bad id is an error and never falls back to the root. strtoul alone would not catch the
    // last two: it wraps "-5" to a huge number, and 0x1ffffffff needs 33 bits, which fit in a
    // 64-bit unsigned long.
    for (std::vector<const char*> bad : {std::vector<const char*>{"-window-id"},
                                         {"-window-id", "zz"},
                                         {"-window-id", "0"},
                                         {"-window-id", "-5"},
                                         {"-window-id", "0x1ffffffff"}}) {
        EXPECT_EQ(Parse(bad).m_nMode, CSaverCommand::modeError) << bad.back();
    }
}

// The usage errors are worded as every program words them.
TEST(CommandLineTest, UsageErrorsNameTheOption)
{
    EXPECT_EQ(Parse({"--bogus"}).m_strError, "unknown option '--bogus'");
    // "-sc" is not the letter s with something after it, and the valid "/s" before it does not
    // rescue the line.
    EXPECT_EQ(Parse({"/s", "-sc"}).m_strError, "unknown option '-sc'");
    EXPECT_EQ(Parse({"-window-id"}).m_strError, "option '-window-id' needs an argument");
    // The text names the letter in lower case however it was typed, while option errors repeat the
    // word as given, dashes included.
    EXPECT_EQ(Parse({"/P"}).m_strError, "/p needs the decimal id of the parent window");
    EXPECT_EQ(Parse({"/x"}).m_strError, "unknown mode 'x'");
}

} // namespace
