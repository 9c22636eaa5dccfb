// The artwork under resources/: each generator rebuilds its files byte for
// byte, the edge masks keep the run-length format and value ranges, the
// textures are grey and tile, the demo pictures are what the show expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/module.h"

namespace {

namespace fs = std::filesystem;
using CBytes = std::vector<std::uint8_t>;

// The tests read the artwork as raw bytes and parse it with strict readers of their own. Each
// generator runs into a scratch folder, and its output is compared with the files in the resources
// folder. DecodeStrict and ReadBmp turn bytes into mask values and RGB pixels and report the first
// broken rule; the pixel checks index that result without bounds checks, so each test asserts on
// the parse first. The last tests start from the resource list, load the files it names and
// compare them with the data the embedded module returns.
const std::string kResources = PIXSAV_RESOURCES_DIR;

// A file that cannot be opened gives an empty vector, not an error, so callers have to reject
// empty or short data themselves. Binary mode keeps line-end bytes unchanged.
CBytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return CBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: the bytes 01 02 00 00 give 513. There is no bounds check, so the caller makes
// sure that at + 3 is inside b. The top byte is widened before its shift because 0x80 or more
// shifted by 24 does not fit an int.
std::uint32_t U32(const CBytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The same four bytes as two's complement: FF FF FF FF gives -1, which lets a reader notice a
// negative width or height.
std::int32_t I32(const CBytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(U32(b, at));
}

// A scratch folder that disappears with the test.
class CScratchDir {
public:
    CScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "pixsav-assets-XXXXXX").string();
        // mkdtemp writes the folder's final name over the six X's, so it needs a writable,
        // NUL-terminated copy of the pattern.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        // An empty path records that no folder was made; the test asserts on it and the destructor
        // then removes nothing.
        m_path = mkdtemp(buf.data()) ? fs::path(buf.data()) : fs::path();
    }
    ~CScratchDir()
    {
        // With an error code remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& GetPath() const { return m_path; }

private:
    fs::path m_path;
};

// --- generators reproduce the committed files ------------------------------

struct CGenerator {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* szName;
    // Run with the output folder as its single argument.
    const char* szProgram;
    // The complete output: a file missing from the folder or one too many fails the test.
    std::vector<std::string> files;
};

// GoogleTest finds this through the argument's namespace and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const CGenerator& g, std::ostream* os)
{
    *os << g.szName;
}

class GeneratorTest : public ::testing::TestWithParam<CGenerator> {};

TEST_P(GeneratorTest, RebuildsCommittedFilesByteForByte)
{
    CScratchDir dir;
    ASSERT_FALSE(dir.GetPath().empty());
    // The quotes keep a path with spaces together as one shell word.
    std::string cmd = std::string("\"") + GetParam().szProgram + "\" \"" + dir.GetPath().string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir.GetPath()))
        written.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = GetParam().files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    for (const std::string& name : GetParam().files) {
        CBytes fresh = ReadBytes(dir.GetPath() / name), committed = ReadBytes(fs::path(kResources) / name);
        // Two unreadable files would both be empty and compare equal, so the committed one must
        // have content first.
        ASSERT_FALSE(committed.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both files.
        EXPECT_TRUE(fresh == committed) << name << " differs from its generator's output; regenerate it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Artwork, GeneratorTest,
    ::testing::Values(CGenerator{"Textures", PIXSAV_GEN_TEXTURES, {"bitmap-135.bmp", "bitmap-136.bmp"}},
                      CGenerator{"Edges", PIXSAV_GEN_EDGES, {"edge-133.edge", "edge-134.edge"}},
                      CGenerator{"Demo", PIXSAV_GEN_DEMO, {"demo-1.bmp", "demo-2.bmp", "demo-3.bmp", "demo-4.bmp"}}),
    [](const auto& info) { return std::string(info.param.szName); });

// --- edge masks --------------------------------------------------------------

struct CDecodedMask {
    int nWidth = 0, nHeight = 0;
    std::string name;
    // One byte per pixel, row after row: pixel (x, y) is at y * nWidth + x.
    std::vector<std::uint8_t> values;
};

// Checks the layout strictly (the saver's reader is lenient) and decodes.
::testing::AssertionResult DecodeStrict(const CBytes& b, CDecodedMask& out)
{
    // This comes before any field is read, since the accesses below reach up to byte 79: version
    // at 0, N at 4, width at 8, height at 12, name from 16.
    if (b.size() < 80)
        return ::testing::AssertionFailure() << "shorter than the header";
    std::uint32_t n = U32(b, 4);
    if (U32(b, 0) != 1)
        return ::testing::AssertionFailure() << "version " << U32(b, 0);
    // N counts the bytes after the header, so N = 10 needs a file of exactly 90 bytes.
    if (b.size() != 80 + static_cast<std::size_t>(n))
        return ::testing::AssertionFailure() << "size " << b.size() << " for N = " << n;
    // Runs are byte pairs; an odd N would make the loop below read a count past the end.
    if (n % 2 != 0)
        return ::testing::AssertionFailure() << "odd N";
    out.nWidth = I32(b, 8);
    out.nHeight = I32(b, 12);
    const char* name = reinterpret_cast<const char*>(&b[16]);
    // When the field holds no zero, find returns its end and len is 64, which the next check
    // refuses.
    std::size_t len = std::find(b.begin() + 16, b.begin() + 80, 0) - (b.begin() + 16);
    if (len >= 64)
        return ::testing::AssertionFailure() << "name not NUL-terminated";
    if (std::any_of(b.begin() + 16 + static_cast<std::ptrdiff_t>(len), b.begin() + 80,
                    [](std::uint8_t c) { return c != 0; }))
        return ::testing::AssertionFailure() << "name padding not NUL";
    out.name.assign(name, len);
    std::size_t total = static_cast<std::size_t>(out.nWidth) * out.nHeight;
    for (std::size_t at = 80; at < b.size(); at += 2) {
        // A pair is a value and how often it repeats. 300 pixels of value 7 must be stored as 7
        // 255 7 45; the split 7 200 7 100 decodes to the same pixels but is refused.
        std::uint8_t value = b[at], count = b[at + 1];
        if (count == 0)
            return ::testing::AssertionFailure() << "empty run at " << at;
        // A run continues into the next pair only when the previous one was full.
        if (at > 80 && b[at - 2] == value && b[at - 1] != 255)
            return ::testing::AssertionFailure() << "run split below 255 at " << at;
        // Checked before the insert, so the decoded values never grow past the size the header
        // declares.
        if (out.values.size() + count > total)
            return ::testing::AssertionFailure() << "runs exceed the mask";
        out.values.insert(out.values.end(), count, value);
    }
    // The loop only catches too many pixels; this catches too few, and so guarantees that width
    // times height values can be indexed.
    if (out.values.size() != total)
        return ::testing::AssertionFailure() << "runs cover " << out.values.size() << " of " << total;
    return ::testing::AssertionSuccess();
}

TEST(EdgeMask, CircleSwirlFormatAndValues)
{
    CDecodedMask m;
    ASSERT_TRUE(DecodeStrict(ReadBytes(fs::path(kResources) / "edge-133.edge"), m));
    EXPECT_EQ(m.name, "Circle Swirl");
    ASSERT_EQ(m.nWidth, 350);
    ASSERT_EQ(m.nHeight, 351);
    // 350 * 351; DecodeStrict has already matched the decoded count to the header's size.
    EXPECT_EQ(m.values.size(), 122850u);
    auto at = [&](int x, int y) { return m.values[static_cast<std::size_t>(y) * m.nWidth + x]; };
    // In this mask 254 is the highest value allowed, unlike the paint stroke, which must contain
    // 255 as well.
    EXPECT_EQ(std::count(m.values.begin(), m.values.end(), 255), 0);
    // The whole frame is ground, the middle is the disc's inside.
    for (int x = 0; x < m.nWidth; ++x) {
        EXPECT_EQ(at(x, 0), 2) << x;
        EXPECT_EQ(at(x, m.nHeight - 1), 2) << x;
    }
    for (int y = 0; y < m.nHeight; ++y) {
        EXPECT_EQ(at(0, y), 2) << y;
        EXPECT_EQ(at(m.nWidth - 1, y), 2) << y;
    }
    // A square of 70 x 70 pixels around the middle (175, 175). ASSERT stops at the first wrong
    // pixel instead of reporting up to 4900.
    for (int y = 140; y < 210; ++y)
        for (int x = 140; x < 210; ++x)
            ASSERT_EQ(at(x, y), 254) << x << "," << y;
    // A soft rim: plenty of in-between values, not a hard-edged disc.
    std::size_t between = std::count_if(m.values.begin(), m.values.end(),
                                        [](std::uint8_t v) { return v > 20 && v < 230; });
    // More than 12285 of the 122850 pixels must lie strictly between 20 and 230.
    EXPECT_GT(between, m.values.size() / 10);
    // Soft values make short runs, and a run of one pixel costs two bytes: the worst case would be
    // 245780 bytes with the header.
    EXPECT_LT(ReadBytes(fs::path(kResources) / "edge-133.edge").size(), 150000u);
}

TEST(EdgeMask, PaintStrokeFormatAndValues)
{
    CDecodedMask m;
    ASSERT_TRUE(DecodeStrict(ReadBytes(fs::path(kResources) / "edge-134.edge"), m));
    EXPECT_EQ(m.name, "Paint Stroke");
    ASSERT_EQ(m.nWidth, 385);
    ASSERT_EQ(m.nHeight, 430);
    EXPECT_EQ(m.values.size(), 165550u);
    auto at = [&](int x, int y) { return m.values[static_cast<std::size_t>(y) * m.nWidth + x]; };
    // The outermost rows and columns must be 0, so no paint touches the border of the mask.
    for (int x = 0; x < m.nWidth; ++x) {
        EXPECT_EQ(at(x, 0), 0) << x;
        EXPECT_EQ(at(x, m.nHeight - 1), 0) << x;
    }
    for (int y = 0; y < m.nHeight; ++y) {
        EXPECT_EQ(at(0, y), 0) << y;
        EXPECT_EQ(at(m.nWidth - 1, y), 0) << y;
    }
    // The stroke's body is paint (254 or 255) from top to bottom in the middle.
    for (int y = 60; y < 280; ++y)
        ASSERT_GE(at(m.nWidth / 2, y), 254) << y;
    std::size_t painted = std::count_if(m.values.begin(), m.values.end(), [](std::uint8_t v) { return v > 0; });
    // Counted against the painted pixels, not the whole mask: more than 85 percent of those above
    // 0 must be 254 or 255.
    std::size_t full = std::count_if(m.values.begin(), m.values.end(), [](std::uint8_t v) { return v >= 254; });
    // Mostly solid paint; the antialiased edges are the rest.
    EXPECT_GT(full, painted * 17 / 20);
    EXPECT_GT(std::count(m.values.begin(), m.values.end(), 254), 0);
    EXPECT_GT(std::count(m.values.begin(), m.values.end(), 255), 0);
    // Ragged lower end: the last painted row differs a lot between columns.
    int shortest = m.nHeight, longest = 0;
    // The 40 columns at each side are left out, here and in the gradient check below.
    for (int x = 40; x < m.nWidth - 40; ++x) {
        int last = 0;
        // Scanning downwards and overwriting leaves the lowest row that is at least half painted;
        // fainter antialiased pixels below 128 do not count. Columns ending at rows 300 and 350
        // give a spread of 50, which passes; a spread of 40 does not.
        for (int y = 0; y < m.nHeight; ++y)
            if (at(x, y) >= 128)
                last = y;
        shortest = std::min(shortest, last);
        longest = std::max(longest, last);
    }
    EXPECT_GT(longest - shortest, 40);
    EXPECT_LT(ReadBytes(fs::path(kResources) / "edge-134.edge").size(), 150000u);

    // The bristle ends are antialiased: soft ramps in at least 64 levels, and
    // no neighbouring pixels that jump most of the way from ground to paint,
    // across a bristle or along it (tips and dry breaks fade), so the mask
    // shows no stair steps enlarged to a large picture.
    std::set<std::uint8_t> levels;
    int nSteepest = 0;
    // Starts below the solid body checked above. The bound y + 1 keeps the lower neighbour inside
    // the mask, as the side margin does for x + 1.
    for (int y = 290; y + 1 < m.nHeight; ++y) {
        for (int x = 40; x < m.nWidth - 40; ++x) {
            if (at(x, y) > 0 && at(x, y) < 254)
                levels.insert(at(x, y));
            // The bytes are promoted to int before the subtraction, so a negative difference is
            // possible and abs is needed. A neighbour pair 254 and 84 differs by 170 and just
            // passes; 254 next to 0 fails.
            nSteepest = std::max({nSteepest, std::abs(at(x, y) - at(x + 1, y)), std::abs(at(x, y) - at(x, y + 1))});
        }
    }
    EXPECT_GE(levels.size(), 64u);
    EXPECT_LE(nSteepest, 170) << "a hard edge in the bristle marks";
}

// --- bitmaps -------------------------------------------------------------------

struct CBitmap {
    int nWidth = 0, nHeight = 0, nBits = 0;
    std::vector<std::uint8_t> rgb; // top row first, r g b
    // How many different palette indexes the pixels use; stays 0 for a 24-bit picture.
    std::size_t nPaletteUsed = 0;
};

::testing::AssertionResult ReadBmp(const CBytes& b, CBitmap& out)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, which hold all fields read
    // below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return ::testing::AssertionFailure() << "not a BMP";
    if (U32(b, 2) != b.size())
        return ::testing::AssertionFailure() << "file size field " << U32(b, 2) << " of " << b.size();
    if (U32(b, 14) != 40 || U32(b, 30) != 0)
        return ::testing::AssertionFailure() << "not an uncompressed 40-byte-header BMP";
    out.nWidth = I32(b, 18);
    out.nHeight = I32(b, 22);
    out.nBits = b[28] | b[29] << 8;
    // A negative height, which marks a top-down BMP, is refused too: the row order below assumes
    // bottom-up storage.
    if (out.nWidth <= 0 || out.nHeight <= 0 || (out.nBits != 24 && out.nBits != 8))
        return ::testing::AssertionFailure() << "unexpected geometry or depth";
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits: (120 + 31)
    // / 32 * 4 gives 16 bytes for 15 bytes of pixels.
    std::size_t stride = static_cast<std::size_t>((out.nWidth * out.nBits + 31) / 32 * 4);
    std::size_t offset = U32(b, 10);
    // An exact fit also ensures that every row read below lies inside the buffer.
    if (offset + stride * out.nHeight != b.size())
        return ::testing::AssertionFailure() << "pixel array does not fill the file";
    out.rgb.resize(static_cast<std::size_t>(out.nWidth) * out.nHeight * 3);
    std::vector<bool> used(256, false);
    for (int y = 0; y < out.nHeight; ++y) {
        // The file stores the bottom row first, so y = 0 takes the last stored row.
        const std::uint8_t* row = &b[offset + stride * static_cast<std::size_t>(out.nHeight - 1 - y)];
        for (int x = 0; x < out.nWidth; ++x) {
            std::uint8_t* o = &out.rgb[(static_cast<std::size_t>(y) * out.nWidth + x) * 3];
            // An 8-bit pixel is an index into the palette, which follows the headers at byte 54
            // with four bytes per entry. Either way p points at a blue, green, red triple.
            const std::uint8_t* p = out.nBits == 24 ? row + x * 3 : &b[54 + row[x] * 4u];
            if (out.nBits == 8)
                used[row[x]] = true;
            // Swaps the file's blue-first order into red first.
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
        }
    }
    out.nPaletteUsed = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
    return ::testing::AssertionSuccess();
}

struct CTexture {
    const char* szName;
    const char* szFile;
    int nWidth, nHeight;
};

void PrintTo(const CTexture& t, std::ostream* os)
{
    *os << t.szFile;
}

class TextureTest : public ::testing::TestWithParam<CTexture> {};

TEST_P(TextureTest, GreyAtSizeAndTilesSeamlessly)
{
    CBitmap t;
    ASSERT_TRUE(ReadBmp(ReadBytes(fs::path(kResources) / GetParam().szFile), t));
    ASSERT_EQ(t.nBits, 24);
    ASSERT_EQ(t.nWidth, GetParam().nWidth);
    ASSERT_EQ(t.nHeight, GetParam().nHeight);
    // Reads the red channel only, which stands for the pixel once the next loop has shown all
    // three channels equal.
    auto grey = [&](int x, int y) { return static_cast<int>(t.rgb[(static_cast<std::size_t>(y) * t.nWidth + x) * 3]); };
    for (std::size_t i = 0; i < t.rgb.size(); i += 3)
        ASSERT_TRUE(t.rgb[i] == t.rgb[i + 1] && t.rgb[i] == t.rgb[i + 2]) << "pixel " << i / 3;
    // Mean difference across each column boundary; the wrap (last to first)
    // must look like any boundary inside the tile.
    auto columnStep = [&](int a, int b) {
        double sum = 0;
        for (int y = 0; y < t.nHeight; ++y)
            sum += std::abs(grey(a, y) - grey(b, y));
        return sum / t.nHeight;
    };
    auto rowStep = [&](int a, int b) {
        double sum = 0;
        for (int x = 0; x < t.nWidth; ++x)
            sum += std::abs(grey(x, a) - grey(x, b));
        return sum / t.nWidth;
    };
    double worstColumn = 0, worstRow = 0;
    // Stops one short of the width, so the wrap itself is not part of the maximum: 160 columns
    // have 159 inner boundaries.
    for (int x = 0; x + 1 < t.nWidth; ++x)
        worstColumn = std::max(worstColumn, columnStep(x, x + 1));
    for (int y = 0; y + 1 < t.nHeight; ++y)
        worstRow = std::max(worstRow, rowStep(y, y + 1));
    // The roughest inner boundary sets the limit: if it averages 12 levels, a wrap of 12 passes
    // and one of 13 is a visible seam.
    EXPECT_LE(columnStep(t.nWidth - 1, 0), worstColumn);
    EXPECT_LE(rowStep(t.nHeight - 1, 0), worstRow);
    // A flat tile would pass both wrap checks with 0 <= 0; this rules it out.
    EXPECT_GT(worstColumn, 1.0); // there is relief to speak of
}

INSTANTIATE_TEST_SUITE_P(Artwork, TextureTest,
                         ::testing::Values(CTexture{"Jigsaw", "bitmap-135.bmp", 160, 171},
                                           CTexture{"StoneWall", "bitmap-136.bmp", 68, 51}),
                         [](const auto& info) { return std::string(info.param.szName); });

// Counts pixels by their red value, enough for the grey textures. The map is ordered, so its first
// key is the darkest level present and its last the lightest.
std::map<int, std::size_t> Histogram(const CBitmap& t)
{
    std::map<int, std::size_t> h;
    for (std::size_t i = 0; i < t.rgb.size(); i += 3)
        ++h[t.rgb[i]];
    return h;
}

TEST(Texture, JigsawIsFlat119WithLightAndDarkRidges)
{
    CBitmap t;
    ASSERT_TRUE(ReadBmp(ReadBytes(fs::path(kResources) / "bitmap-135.bmp"), t));
    auto h = Histogram(t);
    std::size_t pixels = static_cast<std::size_t>(t.nWidth) * t.nHeight;
    // The tile has 160 * 171 = 27360 pixels, so more than 16416 must be exactly 119.
    EXPECT_GT(h[119], pixels * 6 / 10); // flat background dominates
    EXPECT_LT(h.begin()->first, 70);    // dark flanks
    EXPECT_GT(h.rbegin()->first, 170);  // light flanks
}

TEST(Texture, StoneWallHasMortarOf60)
{
    CBitmap t;
    ASSERT_TRUE(ReadBmp(ReadBytes(fs::path(kResources) / "bitmap-136.bmp"), t));
    auto h = Histogram(t);
    std::size_t pixels = static_cast<std::size_t>(t.nWidth) * t.nHeight;
    // More than 173 of the 68 * 51 = 3468 pixels.
    EXPECT_GT(h[60], pixels / 20);
    // Stones are well above the mortar on average, near the neutral level.
    double sum = 0;
    std::size_t stones = 0;
    // Levels above 90 count as stone, which leaves out the mortar at 60 and the shades close to
    // it. Each level is weighted by its pixel count, so the result is the mean over pixels and
    // must lie between 108 and 148.
    for (const auto& [v, n] : h)
        if (v > 90) {
            sum += static_cast<double>(v) * n;
            stones += n;
        }
    EXPECT_GT(stones, pixels / 2);
    EXPECT_NEAR(sum / stones, 128.0, 20.0);
}

// --- the resource list and the embedded module ---------------------------------

struct CListed {
    unsigned nId;
    std::string type, file;
};

// An entry is an id, a type and a file name separated by white space, such as 133 EDGE
// edge-133.edge. Blank lines, lines starting with # and lines that do not yield all three fields
// are skipped; a list that cannot be opened gives an empty vector.
std::vector<CListed> ReadList()
{
    std::vector<CListed> out;
    std::ifstream in(fs::path(kResources) / "resources.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        CListed e;
        if (fields >> e.nId >> e.type >> e.file)
            out.push_back(e);
    }
    return out;
}

TEST(Resources, DemoPicturesAreNumberedFromOneAndLoadable)
{
    // Keyed by id, so the loop below walks the pictures in ascending order whatever their order in
    // the list.
    std::map<unsigned, std::string> demos;
    for (const CListed& e : ReadList())
        if (e.type == "DEMO")
            demos[e.nId] = e.file;
    ASSERT_GE(demos.size(), 3u);
    int eightBit = 0, twentyFour = 0;
    unsigned expectId = 1;
    for (const auto& [id, file] : demos) {
        // The macro evaluates its arguments once, so the expected id advances by one per picture:
        // ids 1, 2, 4 fail at 4, where 3 is expected.
        EXPECT_EQ(id, expectId++) << "ids must run 1, 2, ... without a gap";
        CBitmap b;
        ASSERT_TRUE(ReadBmp(ReadBytes(fs::path(kResources) / file), b)) << file;
        EXPECT_EQ(b.nWidth, 640) << file;
        EXPECT_EQ(b.nHeight, 480) << file;
        // ReadBmp accepts only 8 and 24 bits, so the other branch means 24.
        if (b.nBits == 8) {
            ++eightBit;
            // An 8-bit picture has to use more than 200 of its at most 256 colours.
            EXPECT_GT(b.nPaletteUsed, 200u) << file;
        } else {
            ++twentyFour;
        }
    }
    EXPECT_GE(eightBit, 1);
    EXPECT_GE(twentyFour, 2);
}

TEST(Resources, EmbeddedModuleServesEveryListedFile)
{
    std::vector<CListed> list = ReadList();
    // Each of these must be listed exactly once. This also keeps the loop below from passing on an
    // empty list without comparing anything.
    const std::pair<unsigned, const char*> artwork[] = {{133, "EDGE"}, {134, "EDGE"}, {135, "BITMAP"}, {136, "BITMAP"}};
    for (const auto& art : artwork)
        EXPECT_EQ(std::count_if(list.begin(), list.end(),
                                [&](const CListed& e) { return e.nId == art.first && e.type == art.second; }),
                  1)
            << art.first << " " << art.second;
    for (const CListed& e : list) {
        const BYTE* data = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(FindResourceData(GetPixsavModule(), e.nId, e.type.c_str(), &data, &size)) << e.nId << " " << e.type;
        CBytes file = ReadBytes(fs::path(kResources) / e.file);
        // Asserted before the contents, because the comparison reads file.size() bytes from data.
        ASSERT_EQ(size, file.size()) << e.file;
        EXPECT_TRUE(std::equal(file.begin(), file.end(), data)) << e.file;
    }
}

} // namespace
