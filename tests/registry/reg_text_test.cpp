// The REGEDIT4 text form: hand-written files load, what we write reads back
// unchanged, and broken lines are skipped without losing the rest.
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

namespace {

// Checks the registry text parser and formatter against each other and against hand-written input.
// Text goes through ParseRegistryText into a key tree, with rejected lines collected as problems,
// and the tests then look up keys and values or format the tree again. The small helpers build
// expected byte vectors and turn a missing key or value into a test failure. The cases cover
// tolerant reading, exact round trips, recovery after bad lines, the depth limit and the order
// left after removals.
std::vector<BYTE> Bytes(std::string_view s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}
// String data includes its terminating NUL, so Sz("ab") is three bytes and Sz("") is one zero
// byte, which is not the same as no data.
std::vector<BYTE> Sz(std::string_view s)
{
    std::vector<BYTE> v = Bytes(s);
    v.push_back(0);
    return v;
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. The result may
// therefore be null, and callers have to cope with that.
const CRegKeyNode* Key(const CRegKeyNode& root, const CStringArray& path)
{
    const CRegKeyNode* pKey = root.FindPath(path);
    EXPECT_NE(pKey, nullptr);
    return pKey;
}

// The ASSERTs leave only this helper, not the calling test, so a test that dereferences the key
// afterwards needs its own check.
void ExpectValue(const CRegKeyNode* pKey, std::string_view name, DWORD dwType, const std::vector<BYTE>& data)
{
    ASSERT_NE(pKey, nullptr);
    const CRegValue* pValue = pKey->FindValue(name);
    ASSERT_NE(pValue, nullptr) << name;
    EXPECT_EQ(pValue->m_dwType, dwType) << name;
    EXPECT_EQ(pValue->m_data, data) << name;
}

TEST(RegTextTest, HandWrittenFileWithOddSpacingCommentsAndEscapesLoads)
{
    // Mixes a byte order mark, CRLF and LF endings, indented lines, a lower-case root name and hex
    // lists continued over several lines. Deleting a key that was never there must not count as a
    // problem either.
    const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                             "; written by hand\r\n"
                             "\r\n"
                             "  [hkey_current_user\\Software\\Corvale Software\\PixSav\\Config]  \r\n"
                             "\"Speed\" = dword:0000002A\r\n"
                             "  \"MidiFileName\"=\"C:\\\\music\\\\a \\\"b\\\".mid\"\r\n"
                             "\"Quote\\\"Name\"=\"\"\r\n"
                             "@=\"default\"\n"
                             "\"Short\"=dword:7\n"
                             "\"Blob\"=hex:01, 02 ,ff,\\\n"
                             "    10,\\\n"
                             "  20\n"
                             "\"Expand\"=hex(2):25,00\n"
                             "\"Empty\"=hex(0):\n"
                             "\"Gone\"=\"soon\"\n"
                             "\"Gone\"=-\n"
                             "\"Twice\"=\"first\"\n"
                             "\"TWICE\"=\"second\"\n"
                             "[-HKEY_CURRENT_USER\\Software\\Removed]\n"
                             "[HKEY_CURRENT_USER\\Software\\Empty]\n";
    std::vector<CRegTextProblem> problems;
    auto pRoot = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE(problems.empty()) << "line " << problems.front().m_nLine << ": " << problems.front().m_strReason;

    const CRegKeyNode* pConfig = Key(*pRoot, {"SOFTWARE", "corvale software", "PixSav", "Config"});
    // The digits are a number and the data is its little-endian bytes: 0000002A becomes 2A 00 00
    // 00. The lookup name differs in case from the file on purpose.
    ExpectValue(pConfig, "speed", REG_DWORD, {0x2A, 0, 0, 0});
    ExpectValue(pConfig, "MidiFileName", REG_SZ, Sz("C:\\music\\a \"b\".mid"));
    ExpectValue(pConfig, "Quote\"Name", REG_SZ, Sz(""));
    ExpectValue(pConfig, "", REG_SZ, Sz("default"));
    ExpectValue(pConfig, "Short", REG_DWORD, {7, 0, 0, 0});
    ExpectValue(pConfig, "Blob", REG_BINARY, {0x01, 0x02, 0xff, 0x10, 0x20});
    // The number in brackets is the value type: hex(2) is REG_EXPAND_SZ and hex(0) is REG_NONE,
    // here with an empty list.
    ExpectValue(pConfig, "Expand", REG_EXPAND_SZ, {0x25, 0x00});
    ExpectValue(pConfig, "Empty", REG_NONE, {});
    // A minus sign in place of the data removes the value set on the line before.
    EXPECT_EQ(pConfig->FindValue("Gone"), nullptr);
    ExpectValue(pConfig, "Twice", REG_SZ, Sz("second"));
    EXPECT_EQ(pConfig->FindValue("Twice")->m_strName, "Twice"); // first spelling kept
    EXPECT_NE(pRoot->FindPath({"Software", "Empty"}), nullptr);
    // Keys keep the case of their first appearance.
    EXPECT_EQ(pRoot->GetSubkeys().front()->GetName(), "Software");
}

TEST(RegTextTest, WrittenValuesReadBackBitForBit)
{
    // Since 7 is odd, i * 7 modulo 256 takes every byte value within the first 256 elements, and
    // 300 bytes are enough to force line wrapping.
    std::vector<BYTE> longBinary(300);
    for (size_t i = 0; i < longBinary.size(); ++i)
        longBinary[i] = static_cast<BYTE>(i * 7);
    // Many of these can't be told apart by type alone: a REG_SZ with no terminator, with no bytes
    // or with a NUL inside, and a REG_DWORD of three bytes. Each must come back with the same type
    // and the same bytes. The default value (empty name) and a value really named "@" must also
    // stay distinct.
    const struct {
        const char* name;
        DWORD dwType;
        std::vector<BYTE> data;
    } cases[] = {
        {"Plain", REG_SZ, Sz("C:\\pics\\\"a\".bmp")},
        {"Utf8", REG_SZ, Sz("/home/j\xC3\xBCrgen/Bilder/\xE2\x82\xAC.bmp")},
        {"EmptyString", REG_SZ, Sz("")},
        {"NulInside", REG_SZ, {'a', 0, 'b', 0}},
        {"NoTerminator", REG_SZ, Bytes("abc")},
        {"NoBytes", REG_SZ, {}},
        {"Newline", REG_SZ, Sz("two\nlines")},
        {"CarriageReturn", REG_SZ, Sz("cr\r")},
        {"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"ShortDword", REG_DWORD, {1, 2, 3}},
        {"LongBinary", REG_BINARY, longBinary},
        {"EmptyBinary", REG_BINARY, {}},
        {"Expand", REG_EXPAND_SZ, Sz("%HOME%/x")},
        {"Multi", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
        {"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"OddType", 0x12345678, {9}},
        {"", REG_SZ, Sz("the default value")},
        {"@", REG_SZ, Sz("a value named @")},
        {"back\\slash \"quoted\" ; [x]", REG_DWORD, {0, 0, 0, 0x80}},
    };
    CRegKeyNode root("HKEY_CURRENT_USER");
    CRegKeyNode* pKey = root.AddSubkey("Software")->AddSubkey("Key [with] odd \"name\"");
    // Adding "Software" again has to reach the node made above, and pKey is used after this, so
    // adding a sibling must not move existing nodes.
    root.AddSubkey("Software")->AddSubkey("EmptyKey");
    for (const auto& c : cases)
        pKey->SetValue(c.name, c.dwType, c.data);
    root.SetValue("AtRoot", REG_DWORD, {1, 0, 0, 0});

    CString text = FormatRegistryText(root);
    std::vector<CRegTextProblem> problems;
    auto pBack = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
    EXPECT_TRUE(problems.empty()) << text;
    const CRegKeyNode* pBackKey = Key(*pBack, {"Software", "Key [with] odd \"name\""});
    ASSERT_NE(pBackKey, nullptr);
    // Stops the test on a wrong count, because the loop below indexes both lists together. It also
    // relies on values keeping the order in which they were set.
    ASSERT_EQ(pBackKey->GetValues().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CRegValue& value = pBackKey->GetValues()[i];
        EXPECT_EQ(value.m_strName, cases[i].name);
        EXPECT_EQ(value.m_dwType, cases[i].dwType) << cases[i].name;
        EXPECT_EQ(value.m_data, cases[i].data) << cases[i].name;
    }
    EXPECT_NE(pBack->FindPath({"Software", "EmptyKey"}), nullptr);
    ExpectValue(pBack.get(), "AtRoot", REG_DWORD, {1, 0, 0, 0});
    // Formatting the parsed tree must give the same text, so loading and saving without a change
    // leaves a file as it was.
    EXPECT_EQ(FormatRegistryText(*pBack), text);
    // Hex lists are wrapped so lines stay readable.
    size_t nLongest = 0;
    // Measures each line without its newline. The text has to end in a newline: a failed find
    // would give npos, and npos + 1 wraps to 0.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        nLongest = std::max(nLongest, end - start);
        start = end + 1;
    }
    EXPECT_LE(nLongest, 90u);
}

TEST(RegTextTest, BrokenLinesAreSkippedAndTheRestLoads)
{
    const struct {
        const char* line;
        int nProblemLine;
    } cases[] = {
        {"\"Unterminated\"=\"abc", 4},
        {"\"BadEscape\"=\"a\\nb\"", 4},
        {"\"TrailingJunk\"=\"a\" x", 4},
        {"\"NoEquals\" \"a\"", 4},
        {"\"BadDword\"=dword:xyz", 4},
        {"\"LongDword\"=dword:123456789", 4},
        {"\"EmptyDword\"=dword:", 4},
        {"\"BadHex\"=hex:01,zz", 4},
        {"\"ThreeDigits\"=hex:100", 4},
        {"\"BadType\"=hex(q):01", 4},
        {"\"Unknown\"=qword:1", 4},
        {"garbage", 4},
        {"[HKEY_LOCAL_MACHINE\\Software]", 4},
        {"[HKEY_CURRENT_USER\\a\\\\b]", 4},
        {"[HKEY_CURRENT_USER\\unclosed", 4},
        {"\"Continued\"=hex:01,\\\n02,zz", 4},
    };
    for (const auto& c : cases) {
        // The key is opened again after the bad line because some cases are broken key lines;
        // "After" then has a key to go into whatever the case did to the current one.
        std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n" + std::string(c.line) +
                           "\n[HKEY_CURRENT_USER\\K]\n\"After\"=\"kept\"\n";
        std::vector<CRegTextProblem> problems;
        auto pRoot = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].m_nLine, c.nProblemLine) << c.line;
        ExpectValue(pRoot->FindPath({"K"}), "After", REG_SZ, Sz("kept"));
        // Only "After" may be present, so a value that breaks halfway must leave nothing behind.
        EXPECT_EQ(pRoot->FindPath({"K"})->GetValues().size(), 1u) << c.line;
    }
}

TEST(RegTextTest, FileStructureProblemsAreReported)
{
    const struct {
        const char* text;
        int nLine;
    } cases[] = {
        {"[HKEY_CURRENT_USER\\K]\n\"A\"=\"1\"\n", 1},               // no header
        {"REGEDIT4\n\"A\"=\"1\"\n[HKEY_CURRENT_USER\\K]\n", 2},     // value before any key
        {"REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=hex:01,\\\n", 3}, // ends mid-continuation
        {"REGEDIT4\n[-HKEY_CURRENT_USER]\n", 2},                    // deleting the root
    };
    for (const auto& c : cases) {
        std::vector<CRegTextProblem> problems;
        ParseRegistryText(c.text, "HKEY_CURRENT_USER", problems);
        ASSERT_EQ(problems.size(), 1u) << c.text;
        EXPECT_EQ(problems[0].m_nLine, c.nLine) << c.text;
    }
}

TEST(RegTextTest, EmptyFileIsAnEmptyRoot)
{
    // Empty text is accepted without the header, whereas text that has content but no header is a
    // problem. An empty root is written as the header alone, with no section for the root itself.
    std::vector<CRegTextProblem> problems;
    auto pRoot = ParseRegistryText("", "HKEY_CURRENT_USER", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(pRoot->GetSubkeys().empty());
    EXPECT_EQ(FormatRegistryText(*pRoot), "REGEDIT4\n\n");
}

// "[HKEY_CURRENT_USER\k\k...]" with nDepth names below the root.
std::string DeepSection(size_t nDepth)
{
    // A depth of 2 gives "[HKEY_CURRENT_USER\k\k]" and a newline.
    std::string line = "[HKEY_CURRENT_USER";
    for (size_t i = 0; i < nDepth; ++i)
        line += "\\k";
    return line + "]\n";
}

TEST(RegTextTest, KeysDeeperThanTheLimitAreDroppedAndReported)
{
    // Tests the last depth that is kept, the first that is dropped, and one far beyond, which
    // would put a recursive walk at risk of exhausting the stack.
    const struct {
        size_t nDepth;
        bool bKept;
    } cases[] = {{kMaxRegKeyDepth, true}, {kMaxRegKeyDepth + 1, false}, {50000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nDepth);
        const std::string text = "REGEDIT4\n" + DeepSection(c.nDepth) + "\"V\"=dword:00000007\n";
        std::vector<CRegTextProblem> problems;
        auto pRoot = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
        const CRegKeyNode* pKey = pRoot.get();
        size_t nDepth = 0;
        // Follows the first child down in a loop; each level has at most one key, so the count is
        // the depth of the tree.
        while (!pKey->GetSubkeys().empty()) {
            pKey = pKey->GetSubkeys().front().get();
            ++nDepth;
        }
        if (c.bKept) {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(nDepth, c.nDepth);
            ASSERT_NE(pKey->FindValue("V"), nullptr);
            // Written back without recursion, it reads back the same.
            std::vector<CRegTextProblem> again;
            auto pBack = ParseRegistryText(FormatRegistryText(*pRoot), "HKEY_CURRENT_USER", again);
            EXPECT_TRUE(again.empty());
            EXPECT_EQ(FormatRegistryText(*pBack), FormatRegistryText(*pRoot));
        } else {
            // A key that is too deep is dropped whole: not even its permitted upper levels are
            // created.
            EXPECT_EQ(nDepth, 0u);
            ASSERT_EQ(problems.size(), 2u); // the key line, then its value outside a key
            EXPECT_EQ(problems[0].m_nLine, 2);
            // The limit is spelled out here, so changing kMaxRegKeyDepth means changing this text
            // too.
            EXPECT_NE(problems[0].m_strReason.find("deeper than 512"), CString::npos);
        }
    }
}

TEST(RegTextTest, RemovedKeysAndValuesLeaveTheRestInOrder)
{
    // Removals and re-additions by name in any case; what is left keeps
    // the order of first creation, re-added names go last.
    const char* text = "REGEDIT4\n"
                       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"2\"\n\"z\"=\"3\"\n"
                       "[HKEY_CURRENT_USER\\B]\n"
                       "[HKEY_CURRENT_USER\\C]\n\"kept\"=\"k\"\n\"gone\"=\"g\"\n\"gone\"=-\n"
                       "[-HKEY_CURRENT_USER\\b]\n"
                       "[HKEY_CURRENT_USER\\a]\n\"Y\"=-\n\"x\"=-\n\"x\"=\"4\"\n"
                       "[HKEY_CURRENT_USER\\D]\n"
                       "[HKEY_CURRENT_USER\\b\\Inner]\n";
    std::vector<CRegTextProblem> problems;
    auto pRoot = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
    EXPECT_TRUE(problems.empty());
    // In A, y is removed and x is removed and set again, which leaves z before x. B is deleted
    // through "b"; the later line for b\Inner creates it anew, so it comes after D and takes the
    // new spelling "b".
    EXPECT_EQ(FormatRegistryText(*pRoot), "REGEDIT4\n\n"
                                          "[HKEY_CURRENT_USER\\A]\n\"z\"=\"3\"\n\"x\"=\"4\"\n\n"
                                          "[HKEY_CURRENT_USER\\C]\n\"kept\"=\"k\"\n\n"
                                          "[HKEY_CURRENT_USER\\D]\n\n"
                                          "[HKEY_CURRENT_USER\\b]\n\n"
                                          "[HKEY_CURRENT_USER\\b\\Inner]\n\n");
    EXPECT_EQ(pRoot->FindSubkey("B")->FindSubkey("inner")->GetName(), "Inner");
    EXPECT_EQ(pRoot->FindSubkey("a")->FindValue("X")->m_data, (std::vector<BYTE>{'4', 0}));
    EXPECT_EQ(pRoot->FindSubkey("a")->FindValue("y"), nullptr);
}

} // namespace
