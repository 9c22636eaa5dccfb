// Every program answers its command line as the tools around it do:
// --version and --help on stdout with status 0, an unknown option or a
// missing argument as one line on stderr that names it and points to
// --help, with status 2.
#include "tests/common/run_program.h"
#include "tools/cli/cli.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct CCommandLineCase {
    const char* pszName; // the test's name: program and case
    const char* pszProgram;
    std::vector<std::string> args;
    int nStatus;
    bool bOnStdout;       // the answer's stream; the other stays empty
    std::string strFirst; // the first line, whole, or its start with bPrefix
    bool bPrefix = false;
    bool bOneLine = false; // the answer is that one line
};

void PrintTo(const CCommandLineCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

std::string Hint(const std::string& strProgram)
{
    return "; try '" + strProgram + " --help'";
}

std::string Name(const char* pszPath)
{
    const std::string str = pszPath;
    return str.substr(str.rfind('/') + 1);
}

class CommandLineTest : public testing::TestWithParam<CCommandLineCase> {};

TEST_P(CommandLineTest, AnswersAsEveryToolDoes)
{
    const CCommandLineCase& c = GetParam();
    // A home of its own: nothing here may read or change real settings.
    const std::string strHome = testing::TempDir() + "/pixsav-cli-home";
    const CRunResult r = RunProgram(c.pszProgram, c.args, "/", [&] {
        ::setenv("HOME", strHome.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (strHome + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (strHome + "/data").c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    });
    EXPECT_EQ(r.m_nStatus, c.nStatus) << "stdout: " << r.m_strOut << "stderr: " << r.m_strErr;
    const std::string& strAnswer = c.bOnStdout ? r.m_strOut : r.m_strErr;
    const std::string& strOther = c.bOnStdout ? r.m_strErr : r.m_strOut;
    EXPECT_EQ(strOther, "") << "the other stream";
    const std::size_t nEnd = strAnswer.find('\n');
    ASSERT_NE(nEnd, std::string::npos) << "no whole line: " << strAnswer;
    const std::string strFirst = strAnswer.substr(0, nEnd);
    if (c.bPrefix) {
        EXPECT_EQ(strFirst.substr(0, c.strFirst.size()), c.strFirst) << strAnswer;
    } else {
        EXPECT_EQ(strFirst, c.strFirst);
    }
    if (c.bOneLine) {
        EXPECT_EQ(nEnd + 1, strAnswer.size()) << "more than one line: " << strAnswer;
    }
}

// The four answers of one program; strMissing is its usage error for an
// option (or command) given without its argument.
std::vector<CCommandLineCase> CasesOf(const char* pszProgram, const char* pszVersionName, const char* pszHelpName,
                                      const char* pszUnknownName, const char* pszMissingName,
                                      std::vector<std::string> missingArgs, const std::string& strMissing)
{
    const std::string p = Name(pszProgram);
    return {
        {pszVersionName, pszProgram, {"--version"}, 0, true, p + " " + PIXSAV_VERSION, false, true},
        {pszHelpName, pszProgram, {"--help"}, 0, true, "Usage: " + p + " ", true},
        {pszUnknownName,
         pszProgram,
         {"--no-such-option"},
         2,
         false,
         p + ": unknown option '--no-such-option'" + Hint(p),
         false,
         true},
        {pszMissingName, pszProgram, std::move(missingArgs), 2, false, p + ": " + strMissing + Hint(p), false, true},
    };
}

std::vector<CCommandLineCase> AllCases()
{
    std::vector<CCommandLineCase> cases;
    auto add = [&](std::vector<CCommandLineCase> more) { cases.insert(cases.end(), more.begin(), more.end()); };
    add(CasesOf(PIXSAV_PROGRAM, "SaverVersion", "SaverHelp", "SaverUnknownOption", "SaverMissingArgument",
                {"--window-id"}, "option '--window-id' needs an argument"));
    add(CasesOf(PIXSAV_FX_PROGRAM, "FxVersion", "FxHelp", "FxUnknownOption", "FxMissingArgument", {"--effect"},
                "option '--effect' needs an argument"));
    add(CasesOf(PIXSAV_IMPORT_PROGRAM, "ImportVersion", "ImportHelp", "ImportUnknownOption", "ImportMissingArgument",
                {"--size"}, "option '--size' needs an argument"));
    add(CasesOf(PIXSAV_RENDER_PROGRAM, "RenderVersion", "RenderHelp", "RenderUnknownOption", "RenderMissingArgument",
                {"--size"}, "option '--size' needs an argument"));
    add(CasesOf(PIXSAV_SETTINGS_PROGRAM, "SettingsVersion", "SettingsHelp", "SettingsUnknownOption",
                "SettingsMissingArgument", {"set", "speed"}, "set needs a NAME and a VALUE"));
    // The saver's other usage errors, and its --backend's missing argument.
    cases.push_back({"SaverUnknownMode",
                     PIXSAV_PROGRAM,
                     {"/q"},
                     2,
                     false,
                     "pixsav: unknown mode 'q'" + Hint("pixsav"),
                     false,
                     true});
    cases.push_back({"SaverBackendMissingArgument",
                     PIXSAV_PROGRAM,
                     {"/s", "--backend"},
                     2,
                     false,
                     "pixsav: option '--backend' needs an argument (x11 or wayland)" + Hint("pixsav"),
                     false,
                     true});
    // A PNG contact sheet is never written under another format's name.
    cases.push_back({"RenderContactSheetNamedForBmp",
                     PIXSAV_RENDER_PROGRAM,
                     {"--demo", "--size", "64x48", "--ticks", "9", "--contact-sheet", "/nonexistent/sheet.bmp"},
                     2,
                     false,
                     "pixsav-render: /nonexistent/sheet.bmp: a PNG contact sheet cannot be named for BMP (name it "
                     ".png)" +
                         Hint("pixsav-render"),
                     false,
                     true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<CCommandLineCase>& info) {
                             return std::string(info.param.pszName);
                         });

// The names an output is refused under: a picture format other than the one
// written, in any case; the written format's own names and names of no
// picture format pass.
TEST(OutputNames, OtherPictureFormatsAreNamed)
{
    const struct {
        const char* pszPath;
        const char* pszWritten;
        const char* pszFormat;
    } cases[] = {
        {"out.png", "bmp", "PNG"}, {"a/b.JPG", "bmp", "JPG"}, {"x.tiff", "bmp", "TIFF"},  {"sheet.bmp", "png", "BMP"},
        {"out.bmp", "bmp", ""},    {"OUT.BMP", "bmp", ""},    {"old.dib", "bmp", ""},     {"sheet.PNG", "png", ""},
        {"out", "bmp", ""},        {"out.tmp", "bmp", ""},    {"dir.png/out", "bmp", ""}, {".png", "bmp", "PNG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetOtherPictureFormat(c.pszPath, c.pszWritten), c.pszFormat) << c.pszPath << " for " << c.pszWritten;
}

TEST(Counts, TheNounAgreesWithTheNumber)
{
    EXPECT_EQ(CountOf(0, "picture", "pictures"), "0 pictures");
    EXPECT_EQ(CountOf(1, "picture", "pictures"), "1 picture");
    EXPECT_EQ(CountOf(2, "picture", "pictures"), "2 pictures");
}

} // namespace
