// pixsav-fx end to end: BMP files of every depth and both header kinds go in,
// correct 24-bit BMP files come out; unreadable input and usage errors.
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <sys/resource.h>
#include <filesystem>
#include <cstring>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Grid = std::vector<std::vector<COLORREF>>; // top row first

// Per test, so tests running side by side do not share files.
std::string TempPath(const std::string& name)
{
    // The pid keeps parallel runs apart and the test's name keeps tests within one run apart.
    // current_test_info() is null outside a running test, so call this from a test body or a
    // helper it calls, not from a static initialiser.
    return testing::TempDir() + "pixsav_fx_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    // Opening truncates a file that is already there, and the stream closes on return, so the tool
    // started next sees the whole content.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes raw, without skipping white space. A file that cannot
    // be opened gives an empty vector, so callers see a missing file as a size or content
    // mismatch.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exit status of the tool run with the given arguments; stdout and stderr
// land in files next to the test's pictures.
int RunFx(const std::string& args, std::string* pOut = nullptr, std::string* pErr = nullptr)
{
    // These two names are the same for each run within a test. The shell truncates both files
    // every time, so what is read back belongs to the latest run.
    std::string out = TempPath("stdout.txt"), err = TempPath("stderr.txt");
    // The arguments reach the shell unchanged, so callers put single quotes around their paths
    // themselves.
    std::string cmd = std::string("'") + PIXSAV_FX_PATH + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    if (pOut != nullptr) {
        std::vector<BYTE> v = ReadBytes(out);
        pOut->assign(v.begin(), v.end());
    }
    if (pErr != nullptr) {
        std::vector<BYTE> v = ReadBytes(err);
        pErr->assign(v.begin(), v.end());
    }
    // system() returns a wait status, not an exit code. Anything but a normal exit becomes -1,
    // which differs from the 0, 1 and 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks the file is a plain 24-bit bottom-up BMP of the grid's pixels,
// reading it field by field here rather than through the picture code.
void ExpectBmp24(const std::vector<BYTE>& v, const Grid& expected)
{
    // The fixed fields end at 14 + 40 = 54 bytes, and ReadWord and ReadDword index without a
    // check. A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_GE(v.size(), 54u);
    int h = static_cast<int>(expected.size());
    // The grid must have at least one row, and the first row's length stands for all of them.
    int w = static_cast<int>(expected[0].size());
    // Rows are rounded up to a multiple of 4 bytes: 3 pixels are 9 bytes and take 12, 10 pixels
    // are 30 and take 32.
    size_t nStride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    // 'B' is 0x42 and 'M' is 0x4D; read low byte first they make 0x4D42.
    EXPECT_EQ(ReadWord(v, 0), 0x4D42);
    EXPECT_EQ(ReadDword(v, 2), v.size());
    EXPECT_EQ(ReadDword(v, 10), 54u);
    EXPECT_EQ(ReadDword(v, 14), 40u);
    EXPECT_EQ(static_cast<int>(ReadDword(v, 18)), w);
    // The height is compared signed, so a file stored top-down, with a negative height, fails
    // here.
    EXPECT_EQ(static_cast<int>(ReadDword(v, 22)), h);
    EXPECT_EQ(ReadWord(v, 26), 1);
    EXPECT_EQ(ReadWord(v, 28), 24);
    EXPECT_EQ(ReadDword(v, 30), BI_RGB);
    EXPECT_EQ(ReadDword(v, 46), 0u); // no colour table
    // Stops before the pixel loop when the size is wrong, since the pointers below are computed
    // from the expected width and height.
    ASSERT_EQ(v.size(), 54 + nStride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The file's first row is the picture's bottom one: with h = 2, grid row 0 is found
            // one stride after the header. Bytes are blue, green, red, hence p[2] first in RGB().
            const BYTE* p = v.data() + 54 + (h - 1 - y) * nStride + x * 3;
            EXPECT_EQ(RGB(p[2], p[1], p[0]), expected[y][x]) << "at " << x << ", " << y;
        }
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);
// Three different channel values in each of these two, so swapped channels show up in a
// comparison, which white or black would hide.
const COLORREF kTeal = RGB(10, 120, 130), kPlum = RGB(140, 20, 90);

// One picture as stored and as it must come out. The expected grid is top row first whatever the
// order of the rows in spec.pixels.
struct CFxCase {
    const char* name;
    CBmpSpec spec;
    Grid expected;
};

std::vector<CFxCase> DepthCases()
{
    std::vector<CFxCase> cases;
    // Indices used below: 0 red, 1 green, 2 blue, 3 teal, 4 plum, 5 white, 6 black.
    const std::vector<COLORREF> table4 = {kRed, kGreen, kBlue, kTeal, kPlum, kWhite, kBlack};
    for (int nHeader : {40, 12}) {
        // Files shorter than 54 bytes never read; a gap before the pixels
        // makes room for the small core-header ones.
        const size_t nGap = nHeader == 12 ? 16 : 0;
        {
            CBmpSpec s;
            s.nHeaderSize = nHeader;
            s.nGap = nGap;
            // Ten pixels need two bytes per row, of which the second uses just its top two bits;
            // PackRows then adds two bytes of padding.
            s.nWidth = 10;
            s.nHeight = 2;
            s.nBitCount = 1;
            s.table = {kTeal, kPlum};
            // Bottom row 1000000001, top row 0101010101.
            s.pixels = PackRows({{0x80, 0x40}, {0x55, 0x40}});
            // Index 0 is teal, so the grid starts all teal and only the set bits are painted over.
            Grid g(2, std::vector<COLORREF>(10, kTeal));
            for (int x = 1; x < 10; x += 2)
                g[0][x] = kPlum;
            g[1][0] = g[1][9] = kPlum;
            cases.push_back({nHeader == 40 ? "1 bit" : "1 bit, core header", s, g});
        }
        {
            CBmpSpec s;
            s.nHeaderSize = nHeader;
            s.nGap = nGap;
            s.nWidth = 3;
            s.nHeight = 2;
            s.nBitCount = 4;
            s.table = table4;
            // The colour count in the header stays 0, which stands for the full 16 entries, and
            // the 12-byte header has no count at all, so the table must be filled up to 16.
            s.table.resize(16, kBlack);
            // The high half of a byte is the left pixel: 0x01, 0x20 gives 0, 1, 2 and a spare half
            // byte. That is the bottom row, red, green, blue.
            s.pixels = PackRows({{0x01, 0x20}, {0x34, 0x50}});
            cases.push_back(
                {nHeader == 40 ? "4 bits" : "4 bits, core header", s, {{kTeal, kPlum, kWhite}, {kRed, kGreen, kBlue}}});
        }
        {
            CBmpSpec s;
            s.nHeaderSize = nHeader;
            s.nGap = nGap;
            s.nWidth = 3;
            s.nHeight = 2;
            s.nBitCount = 8;
            // All 256 entries are written because no count is given. Indices 200 and 255 lie above
            // 127, so a reader treating pixel bytes as signed would be caught.
            s.table.assign(256, kBlack);
            s.table[7] = kTeal;
            s.table[200] = kPlum;
            s.table[255] = kWhite;
            s.pixels = PackRows({{7, 200, 255}, {255, 0, 7}});
            cases.push_back({nHeader == 40 ? "8 bits" : "8 bits, core header",
                             s,
                             {{kWhite, kBlack, kTeal}, {kTeal, kPlum, kWhite}}});
        }
        {
            CBmpSpec s;
            s.nHeaderSize = nHeader;
            // Without the gap the core-header file would be 14 + 12 + 16 = 42 bytes long; with it,
            // 58.
            s.nGap = nGap;
            s.nWidth = 2;
            s.nHeight = 2;
            s.nBitCount = 24;
            s.pixels = PackRows({{255, 0, 0, 0, 255, 0}, {0, 0, 255, 130, 120, 10}});
            cases.push_back({nHeader == 40 ? "24 bits" : "24 bits, core header", s, {{kRed, kTeal}, {kBlue, kGreen}}});
        }
    }
    {
        CBmpSpec s;
        s.nWidth = 5;
        s.nHeight = 2;
        s.nBitCount = 4;
        s.nCompression = BI_RLE4;
        // The table holds 7 entries rather than 16, so the header has to say so; the pixels then
        // start at 14 + 40 + 28 = 82.
        s.nClrUsed = 7;
        s.table = table4;
        // Bottom: run of 5 alternating 3, 4; top: absolute 0, 1, 2 then a run of two 5s.
        s.pixels = {5, 0x34, 0, 0, 0, 3, 0x01, 0x20, 2, 0x55, 0, 1};
        cases.push_back(
            {"4 bits, RLE4", s, {{kRed, kGreen, kBlue, kWhite, kWhite}, {kTeal, kPlum, kTeal, kPlum, kTeal}}});
    }
    {
        CBmpSpec s;
        s.nWidth = 4;
        s.nHeight = 2;
        s.nBitCount = 8;
        s.nCompression = BI_RLE8;
        s.nClrUsed = 7;
        s.table = table4;
        // Bottom row: four 3s, then 0, 0 ends the line. Top row: one 5, then 0, 3 announces three
        // literal indices 0, 1, 2, followed by a zero that pads them to an even length. The
        // closing 0, 1 ends the picture.
        s.pixels = {4, 3, 0, 0, 1, 5, 0, 3, 0, 1, 2, 0, 0, 1};
        cases.push_back({"8 bits, RLE8", s, {{kWhite, kRed, kGreen, kBlue}, {kTeal, kTeal, kTeal, kTeal}}});
    }
    {
        CBmpSpec s;
        s.nWidth = 2;
        s.nHeight = 2;
        s.nBitCount = 16;
        // 5-5-5: v expands to (v << 3) | (v >> 2); 16 gives 132, 1 gives 8.
        auto Px = [](int r, int g, int b) { return static_cast<WORD>((r << 10) | (g << 5) | b); };
        // a is 31 << 10 = 0x7C00, stored below low byte first as 0x00, 0x7C. Full-scale 31 must
        // come out as 255: (31 << 3) | (31 >> 2) = 248 | 7.
        WORD a = Px(31, 0, 0), b = Px(16, 1, 31), c = Px(0, 31, 16), d = Px(1, 1, 1);
        s.pixels = PackRows(
            {{BYTE(a), BYTE(a >> 8), BYTE(b), BYTE(b >> 8)}, {BYTE(c), BYTE(c >> 8), BYTE(d), BYTE(d >> 8)}});
        cases.push_back({"16 bits, 5-5-5", s, {{RGB(0, 255, 132), RGB(8, 8, 8)}, {kRed, RGB(132, 8, 255)}}});
    }
    {
        CBmpSpec s;
        s.nWidth = 3;
        s.nHeight = 1;
        s.nBitCount = 16;
        s.nCompression = BI_BITFIELDS;
        // The masks follow the 40-byte header and move the pixels to offset 66. Each pixel below
        // fills one mask completely, such as 0xF800 for red, so 5-bit and 6-bit channels alike
        // must expand to 255.
        s.masks = {0xF800, 0x07E0, 0x001F};
        s.pixels = PackRows({{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}});
        cases.push_back({"16 bits, 5-6-5 bit fields", s, {{kRed, kGreen, kBlue}}});
    }
    {
        CBmpSpec s;
        s.nWidth = 2;
        s.nHeight = 2;
        s.nBitCount = 32;
        // The fourth byte of each pixel (99, 0, 7, 0) must have no effect on the colour. Four-byte
        // pixels need no row padding, so PackRows is not used.
        s.pixels = {130, 120, 10, 99, 90, 20, 140, 0, 255, 0, 0, 7, 0, 255, 0, 0};
        cases.push_back({"32 bits", s, {{kBlue, kGreen}, {kTeal, kPlum}}});
    }
    {
        CBmpSpec s;
        s.nWidth = 2;
        s.nHeight = 1;
        s.nBitCount = 32;
        s.nCompression = BI_BITFIELDS;
        // Red in the low byte, blue in the third.
        s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        // With these masks the bytes read red, green, blue, the reverse of the plain 32-bit case:
        // 10, 120, 130 is teal.
        s.pixels = {10, 120, 130, 0, 140, 20, 90, 0};
        cases.push_back({"32 bits, bit fields", s, {{kTeal, kPlum}}});
    }
    {
        CBmpSpec s;
        s.nWidth = 2;
        // A negative height marks rows stored top first. Dword writes -2 as 0xFFFFFFFE. The pixel
        // bytes equal those of the 24-bit case above, so the expected rows are the same two,
        // swapped.
        s.nHeight = -2;
        s.nBitCount = 24;
        s.pixels = PackRows({{255, 0, 0, 0, 255, 0}, {0, 0, 255, 130, 120, 10}}); // top row first
        cases.push_back({"24 bits, top-down", s, {{kBlue, kGreen}, {kRed, kTeal}}});
    }
    return cases;
}

TEST(ImageFx, EveryDepthBecomesATwentyFourBitFile)
{
    for (const CFxCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        std::string in = TempPath("in.bmp"), out = TempPath("out.bmp");
        WriteBytes(in, BuildBmp(c.spec));
        // All cases share one output name; without the removal, a run that wrote nothing would be
        // judged on the previous case's file.
        std::remove(out.c_str());
        std::string err;
        ASSERT_EQ(RunFx("--effect none '" + in + "' '" + out + "'", nullptr, &err), 0) << err;
        EXPECT_EQ(err, "");
        ExpectBmp24(ReadBytes(out), c.expected);
    }
}

TEST(ImageFx, UnreadableInputWritesNothingAndFails)
{
    std::vector<BYTE> junk = {'N', 'O', 'T', ' ', 'A', ' ', 'B', 'M', 'P'};
    std::string bad = TempPath("junk.bmp");
    WriteBytes(bad, junk);
    std::string fifo = TempPath("fifo.bmp");
    // mkfifo fails if the name exists, so a leftover is removed first. Nothing writes to this
    // pipe, so a plain blocking open for reading would hang instead of failing.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<BYTE> kept = {'k', 'e', 'p', 't'};
    struct {
        std::string in;
        const char* reason;
    } const cases[] = {
        {bad, "not a BMP file"},
        {TempPath("missing.bmp"), "No such file or directory"},
        {testing::TempDir(), "Is a directory"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string out = TempPath("out.bmp");
        // Known content is put back for each case, so the check below proves that this very run
        // left the file alone.
        WriteBytes(out, kept);
        std::string err;
        EXPECT_EQ(RunFx("--time 1000 --effect none '" + c.in + "' '" + out + "'", nullptr, &err), 1);
        EXPECT_NE(err.find(c.in + ": " + c.reason), std::string::npos) << err;
        // The output is left as it was.
        EXPECT_EQ(ReadBytes(out), kept);
    }
    // Nor is an unreadable input written over itself.
    std::string err;
    // Input and output are the same path here, so opening the output for truncation before the
    // input has been checked would destroy the file.
    EXPECT_EQ(RunFx("--effect none '" + bad + "' '" + bad + "'", nullptr, &err), 1);
    EXPECT_EQ(ReadBytes(bad), junk);
    std::remove(fifo.c_str());
}

TEST(ImageFx, FailedWriteSaysWhyAndLeavesTheOutputAsItWas)
{
    // A file size limit stands in for a full disk: the write fails part way.
    CBmpSpec s;
    s.nWidth = 100;
    s.nHeight = 100;
    s.nBitCount = 24;
    // 100 pixels of 3 bytes make 300, already a multiple of 4, so no padding is needed. The output
    // would be 54 + 30000 bytes, well over the 10000-byte limit set below.
    s.pixels.assign(300 * 100, 77);
    const std::string in = TempPath("in.bmp"), out = TempPath("out.bmp"), err = TempPath("stderr.txt");
    // The input and the old output are written by the parent, before the fork; the limit applies
    // to the child alone.
    WriteBytes(in, BuildBmp(s));
    const std::vector<BYTE> kept = {'o', 'l', 'd'};
    WriteBytes(out, kept);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit = {10000, 10000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // SIGXFSZ would by default kill the process at the limit. Ignored, it lets the write fail
        // with EFBIG instead. Both the limit and the ignored signal survive execl.
        std::signal(SIGXFSZ, SIG_IGN);
        // No shell is involved in this run, so the child redirects its own stderr to the file read
        // back below.
        if (!freopen(err.c_str(), "w", stderr))
            _exit(127);
        execl(PIXSAV_FX_PATH, PIXSAV_FX_PATH, "--effect", "none", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and 127 cannot be taken for the expected 1.
        _exit(127);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    const std::vector<BYTE> message = ReadBytes(err);
    const std::string strMessage(message.begin(), message.end());
    // The message must name the output path and carry the system's own text for EFBIG, so an error
    // of another kind does not pass.
    EXPECT_NE(strMessage.find(out + ": cannot write (" + std::strerror(EFBIG) + ")"), std::string::npos) << strMessage;
    EXPECT_EQ(ReadBytes(out), kept);
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir()))
        EXPECT_EQ(entry.path().filename().string().find(".pixsav_fx_" + std::to_string(getpid())), std::string::npos)
            << entry.path();
}

TEST(ImageFx, ShortFileWritesTheRowsReadAndFails)
{
    CBmpSpec s;
    s.nWidth = 2;
    s.nHeight = 3;
    s.nBitCount = 8;
    s.nClrUsed = 2;
    s.table = {kTeal, kPlum};
    s.pixels = PackRows({{1, 0}}); // one row of three
    // The size of a complete file: headers, two table entries of 4 bytes, three rows of 4, 74 in
    // all. The real file has one row and ends at 66.
    s.nSizeOverride = 14 + 40 + 8 + 12;
    std::string in = TempPath("short.bmp"), out = TempPath("out.bmp");
    WriteBytes(in, BuildBmp(s));
    // The status is 1 although an output is written. The one stored row is the bottom one, so it
    // is the last row of the grid expected below. This also covers the --effect=none spelling.
    EXPECT_EQ(RunFx("--effect=none '" + in + "' '" + out + "'"), 1);
    // The rows not read are index 0.
    ExpectBmp24(ReadBytes(out), {{kTeal, kTeal}, {kTeal, kTeal}, {kPlum, kTeal}});
}

TEST(ImageFx, UsageErrors)
{
    std::string in = TempPath("in.bmp"), out = TempPath("out.bmp");
    CBmpSpec s;
    // With the defaults this is a valid 1 by 1 picture of 24 bits: three colour bytes and one of
    // padding. The input being good, the failures below come from the arguments.
    s.pixels = {0, 0, 0, 0};
    WriteBytes(in, BuildBmp(s));
    const std::string files = " '" + in + "' '" + out + "'";
    const std::string cases[] = {
        "",
        files,                              // no effect
        "--effect none '" + in + "'",       // one file
        "--effect none" + files + " extra", // three files
        "--effect",                         // no value
        "--effect no-such-effect" + files,
        "--effect none --effect none" + files,
        "--time soon --effect none" + files,
        "--time 12x --effect none" + files,
        "--time",
        "--bogus --effect none" + files,
        "--list --effect none",
        "--list=yes",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        std::string err;
        // 2 is the status for a wrong command line, as distinct from 1 for a file that could not
        // be read or written.
        EXPECT_EQ(RunFx(args, nullptr, &err), 2);
        EXPECT_NE(err.find("pixsav-fx: "), std::string::npos) << err;
    }
}

// A .png name gets a PNG file of the same pixels; a name of another picture
// format is refused before anything runs, and no file of that name appears.
TEST(ImageFx, AnOutputIsWrittenInTheFormatItsNameSaysOrRefused)
{
    const std::string in = TempPath("in.bmp");
    CBmpSpec s;
    s.pixels = {0, 0, 0, 0};
    WriteBytes(in, BuildBmp(s));
    const struct {
        const char* pszName;
        const char* pszFormat;
    } refused[] = {{"out.jpg", "JPG"}, {"OUT.JPEG", "JPEG"}, {"a.b/out.webp", "WEBP"}, {"out.tif", "TIF"}};
    // The directory for the .webp case. Its own name contains a dot, so the format has to come
    // from the file name's ending, not from the first dot in the path.
    std::filesystem::create_directories(TempPath("a.b"));
    for (const auto& c : refused) {
        SCOPED_TRACE(c.pszName);
        const std::string out = TempPath(c.pszName);
        std::string err;
        EXPECT_EQ(RunFx("--effect none '" + in + "' '" + out + "'", nullptr, &err), 2);
        // The whole of stderr is compared, not searched, so any extra output fails. The format
        // appears in upper case even for a lower-case name: out.jpg is reported as JPG.
        EXPECT_EQ(err, "pixsav-fx: " + out + ": not written (pixsav-fx writes BMP and PNG files, not " + c.pszFormat +
                           "; name it .bmp or .png)\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A BMP name, or one of no picture format, gets a BMP; a PNG name a PNG.
    const struct {
        const char* pszName;
        // The bytes the file must begin with: two for BMP, the eight-byte signature for PNG.
        std::string strMagic;
    } written[] = {{"out.bmp", "BM"},
                   {"out.BMP", "BM"},
                   {"out", "BM"},
                   {"out.tmp", "BM"},
                   {"out.png", "\x89PNG\r\n\x1a\n"},
                   {"OUT.PNG", "\x89PNG\r\n\x1a\n"}};
    for (const auto& c : written) {
        SCOPED_TRACE(c.pszName);
        std::string err;
        EXPECT_EQ(RunFx("--effect none '" + in + "' '" + TempPath(c.pszName) + "'", nullptr, &err), 0) << err;
        const std::vector<BYTE> bytes = ReadBytes(TempPath(c.pszName));
        // Keeps the range built from begin() below inside the vector when the file is short or
        // absent.
        ASSERT_GE(bytes.size(), c.strMagic.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.strMagic.size())), c.strMagic);
    }
}

// The PNG holds the picture's pixels, red, green and blue in that order.
TEST(ImageFx, APngOutputHoldsThePicturesPixels)
{
    const std::string in = TempPath("two.bmp"), out = TempPath("two.png");
    CBmpSpec s;
    s.nWidth = 2;
    s.pixels = {30, 20, 10, 90, 80, 70, 0, 0}; // blue, green, red each; padded to 4 bytes
    WriteBytes(in, BuildBmp(s));
    ASSERT_EQ(RunFx("--effect none '" + in + "' '" + out + "'"), 0);
    const std::vector<BYTE> bytes = ReadBytes(out);
    png_image image{};
    // libpng's simplified reader wants a zeroed structure with the version filled in before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()), 0) << image.message;
    // Set after the begin call, which fills in the format found in the file; the new value asks
    // for three bytes per pixel in red, green, blue order.
    image.format = PNG_FORMAT_RGB;
    // The size macro uses the width, height and format, so it must come after all three are set: 2
    // * 1 * 3 = 6 bytes.
    std::vector<BYTE> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the six-byte comparison below relies
    // on.
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(rgb, (std::vector<BYTE>{10, 20, 30, 70, 80, 90}));
}

TEST(ImageFx, ListAndHelp)
{
    std::string out;
    ASSERT_EQ(RunFx("--list", &out), 0);
    // Every line is INDEX<TAB>caption.
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // Each line, the last included, must end in a newline.
        ASSERT_NE(end, std::string::npos);
        std::string line = out.substr(at, end - at);
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_GT(tab, 0u);
        // The first character that is not a digit must be the tab itself. With the check above,
        // that means one or more digits and nothing else before it; the next check wants at least
        // one character after it.
        EXPECT_EQ(line.find_first_not_of("0123456789"), tab) << line;
        EXPECT_GT(line.size(), tab + 1) << line;
        at = end + 1;
    }
    // RunFx replaces the content of out, so the listing is gone and the search below sees the help
    // text alone.
    ASSERT_EQ(RunFx("--help", &out), 0);
    EXPECT_NE(out.find("Usage: pixsav-fx"), std::string::npos);
}

} // namespace
