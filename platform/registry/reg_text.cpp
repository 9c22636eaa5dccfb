// Parser and writer of the "REGEDIT4" text form. Strings carry only the \\ and
// \" escapes; hex lists may continue over lines ending in a backslash. Data
// the quoted form cannot carry is written as hex so it reads back unchanged.
#include "platform/registry/reg_text.h"

#include "platform/registry/registry.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns registry text into a key tree and a key tree back into text. Reading goes line by line: a
// section line picks the current key and the value lines after it store into that key. A line that
// cannot be read adds a numbered problem and is passed over, so the rest of the text still loads.
// Lines act in file order, so a deletion touches only what is in the tree by then. Writing walks
// the tree and picks for each value the most readable form that keeps its type and bytes.
const std::string_view kHeader = "REGEDIT4";
constexpr size_t kHexLineWidth = 76;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s)
{
    return TrimRight(TrimLeft(s));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && RegNamesEqual(s.substr(0, prefix.size()), prefix);
}

// Answers -1 for a character that is no hex digit, so the result must be tested before it is used
// as a number.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to maxDigits hex digits and nothing else.
bool ParseHexNumber(std::string_view s, size_t maxDigits, DWORD& result)
{
    // The digit limit also bounds the value: two digits fit a byte, and eight shifts of four bits
    // just fill a DWORD. "1f" gives 1, then 1 * 16 + 15 = 31.
    if (s.empty() || s.size() > maxDigits)
        return false;
    DWORD v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    // Written only on success; after a failure the caller's variable is as it was.
    result = v;
    return true;
}

// A quoted string starting at s[i]; i ends past the closing quote.
bool ParseQuoted(std::string_view s, size_t& i, CString& out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\') {
            // The next character is looked at before i moves, so a backslash at the very end fails
            // instead of reading past the text. Any other escape, such as \n, fails as well.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                return false;
            c = s[++i];
        }
        out.push_back(c);
    }
    // The line ended before a closing quote; a quoted string cannot go on over the next line.
    return false;
}

// Comma-separated bytes; a trailing comma is tolerated.
bool ParseHexList(std::string_view s, std::vector<BYTE>& data)
{
    s = Trim(s);
    data.clear();
    // Nothing after the colon is valid and means a value with no data.
    if (s.empty())
        return true;
    while (true) {
        size_t comma = s.find(',');
        std::string_view token = Trim(s.substr(0, comma));
        DWORD b;
        // An unreadable token is accepted only as the empty piece after a last comma: "01,02,"
        // gives two bytes, while "," and "01,,02" fail.
        if (!ParseHexNumber(token, 2, b))
            return comma == std::string_view::npos && token.empty() && !data.empty();
        data.push_back(static_cast<BYTE>(b));
        if (comma == std::string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
    }
}

// The file's physical lines; a CR before the LF is dropped.
class CLineReader {
public:
    // The lines handed out are views into this text, so it must outlive them.
    explicit CLineReader(std::string_view text) : m_text(text) {}

    bool Next(std::string_view& line)
    {
        if (m_nPos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_nPos);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_nPos, end - m_nPos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // One past the line feed. Without a final line feed this lands beyond the end of the text,
        // which the test at the top of Next allows for; with one, no extra empty line follows.
        m_nPos = end + 1;
        ++m_nLine;
        return true;
    }
    // The number of the line last handed out, counted from 1; 0 before the first.
    int GetLine() const { return m_nLine; }

private:
    std::string_view m_text;
    size_t m_nPos = 0;
    int m_nLine = 0;
};

// Good for one Parse call, since that moves the root out. It holds a view of the text and a
// reference to the problem list, so both must outlive it.
class CRegTextParser {
public:
    CRegTextParser(std::string_view text, std::string_view rootName, std::vector<CRegTextProblem>& problems)
        : m_lines(text), m_problems(problems), m_pRoot(std::make_unique<CRegKeyNode>(CString(rootName)))
    {
    }

    std::unique_ptr<CRegKeyNode> Parse()
    {
        std::string_view line;
        bool bSeenHeader = false;
        while (m_lines.Next(line)) {
            std::string_view s = Trim(line);
            // The mark is looked for on the first physical line only and comes off before the
            // header comparison, which would fail with it in place.
            if (m_lines.GetLine() == 1 && s.substr(0, 3) == "\xEF\xBB\xBF")
                s.remove_prefix(3); // a byte-order mark left by an editor
            if (s.empty())
                continue;
            // The first line that is not blank must be the header. When it is something else the
            // problem is noted and the same line is still parsed below, so a text without a header
            // loads its first key too.
            if (!bSeenHeader) {
                bSeenHeader = true;
                if (s == kHeader)
                    continue;
                Problem("the file does not start with \"REGEDIT4\"");
            }
            if (s.front() == ';')
                continue;
            if (s.front() == '[')
                ParseSection(s);
            else if (s.front() == '"' || s.front() == '@')
                ParseValue(s);
            else
                Problem("not a key, a value or a comment");
        }
        return std::move(m_pRoot);
    }

private:
    // Reports at the line last read. A value that may run over several lines uses ProblemAt with
    // its starting line instead.
    void Problem(const char* reason) { ProblemAt(m_lines.GetLine(), reason); }
    void ProblemAt(int nLine, const char* reason) { m_problems.push_back(CRegTextProblem{nLine, reason}); }

    void ParseSection(std::string_view s)
    {
        // Cleared before any check, so values after a rejected or deleting section are reported as
        // outside a key rather than stored in the previous one.
        m_pKey = nullptr;
        if (s.back() != ']') {
            Problem("a key line must end in ']'");
            return;
        }
        // The line starts with '[' and ends with ']', so it has at least two characters and the
        // subtraction cannot wrap.
        s = s.substr(1, s.size() - 2);
        bool bDelete = !s.empty() && s.front() == '-';
        if (bDelete)
            s.remove_prefix(1);
        // The root's name and at most kMaxRegKeyDepth names below it.
        if (static_cast<size_t>(std::count(s.begin(), s.end(), '\\')) > kMaxRegKeyDepth) {
            Problem("key nested deeper than 512 levels");
            return;
        }
        // The whole path is split and checked before the tree is touched, so a bad line leaves no
        // half-built keys. A leading, trailing or doubled backslash shows up as an empty name.
        CStringArray path;
        size_t start = 0;
        while (true) {
            size_t end = s.find('\\', start);
            size_t nLength = end == std::string_view::npos ? s.npos : end - start;
            std::string_view name = s.substr(start, nLength);
            if (name.empty()) {
                Problem("empty key name");
                return;
            }
            path.emplace_back(name);
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        if (!RegNamesEqual(path.front(), m_pRoot->GetName())) {
            Problem("key outside this file's root");
            return;
        }
        // The walk starts at the root node, so only the names below it are needed: with root R,
        // "[R\A\B]" leaves A and B.
        path.erase(path.begin());
        if (bDelete) {
            if (path.empty()) {
                Problem("the root cannot be deleted");
                return;
            }
            // A key is removed through its parent: "[-R\A\B]" looks up A and removes B from it.
            // When the parent is not found there is nothing to delete, and no problem is reported.
            CString last = path.back();
            path.pop_back();
            if (CRegKeyNode* pParent = m_pRoot->FindPath(path))
                pParent->RemoveSubkey(last);
            return;
        }
        // With no names left, as in "[R]", the root itself becomes the current key.
        CRegKeyNode* pKey = m_pRoot.get();
        for (const CString& name : path)
            pKey = pKey->AddSubkey(name);
        m_pKey = pKey;
    }

    void ParseValue(std::string_view s)
    {
        // Remembered now because a continued hex list moves the reader on to later lines.
        int nLine = m_lines.GetLine();
        CString name;
        size_t i = 0;
        // '@' stands for the value with the empty name, so name stays empty; AppendValue writes
        // that name back as '@'.
        if (s.front() == '@') {
            i = 1;
        } else if (!ParseQuoted(s, i, name)) {
            Problem("bad value name");
            return;
        }
        std::string_view rest = TrimLeft(s.substr(i));
        if (rest.empty() || rest.front() != '=') {
            Problem("expected '=' after the value name");
            return;
        }
        rest = TrimLeft(rest.substr(1));

        DWORD dwType = REG_NONE;
        std::vector<BYTE> data;
        bool bDelete = false;
        if (!rest.empty() && rest.front() == '"') {
            CString text;
            size_t j = 0;
            if (!ParseQuoted(rest, j, text) || !Trim(rest.substr(j)).empty()) {
                Problem("bad string");
                return;
            }
            // The terminating NUL is part of the stored data: "ab" becomes three bytes.
            // IsPlainString looks for that NUL and AppendValue leaves it out again.
            dwType = REG_SZ;
            data.assign(text.begin(), text.end());
            data.push_back(0);
        } else if (rest == "-") {
            bDelete = true;
        } else if (StartsWithNoCase(rest, "dword:")) {
            DWORD v;
            if (!ParseHexNumber(Trim(rest.substr(6)), 8, v)) {
                Problem("bad dword");
                return;
            }
            dwType = REG_DWORD;
            // Lowest byte first, whatever the processor's byte order: dword:00000102 is stored as
            // 02 01 00 00.
            data = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                    static_cast<BYTE>(v >> 24)};
        } else if (StartsWithNoCase(rest, "hex")) {
            // ParseHex has already reported its own problem when it fails.
            if (!ParseHex(rest.substr(3), nLine, dwType, data))
                return;
        } else {
            Problem("unknown value data");
            return;
        }
        // Tested only after the data is read. Leaving earlier would let the continuation lines of
        // a hex value be taken for lines of their own, each with a further problem.
        if (m_pKey == nullptr) {
            ProblemAt(nLine, "value outside a key");
            return;
        }
        if (bDelete)
            m_pKey->RemoveValue(name);
        else
            m_pKey->SetValue(name, dwType, std::move(data));
    }

    // After "hex": an optional "(type)", a colon, then the byte list.
    bool ParseHex(std::string_view s, int nLine, DWORD& dwType, std::vector<BYTE>& data)
    {
        // Plain "hex:" means binary; a number in parentheses replaces it, so "hex(7):" gives type
        // 7. Empty parentheses are an error.
        dwType = REG_BINARY;
        if (!s.empty() && s.front() == '(') {
            size_t close = s.find(')');
            if (close == std::string_view::npos || !ParseHexNumber(s.substr(1, close - 1), 8, dwType)) {
                Problem("bad hex value type");
                return false;
            }
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != ':') {
            Problem("expected ':' after hex");
            return false;
        }
        // Blanks at the end are cut off here and on each appended line, so that a backslash
        // followed by spaces still counts as a continuation.
        CString joined(TrimRight(s.substr(1)));
        // Tests the end of the joined text, so an appended line can itself be continued. The
        // backslash is taken off before the next line is added and never reaches the byte list.
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            std::string_view next;
            if (!m_lines.Next(next)) {
                ProblemAt(nLine, "the file ends inside a continued line");
                return false;
            }
            joined.append(Trim(next));
        }
        if (!ParseHexList(joined, data)) {
            ProblemAt(nLine, "bad hex data");
            return false;
        }
        return true;
    }

    CLineReader m_lines;
    std::vector<CRegTextProblem>& m_problems;
    std::unique_ptr<CRegKeyNode> m_pRoot;
    CRegKeyNode* m_pKey = nullptr; // the key of the current section
};

// The inverse of ParseQuoted: a\b is written as "a\\b". Line breaks pass through unescaped, so the
// text must hold none.
void AppendQuoted(CString& out, std::string_view s)
{
    out.push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A string value the quoted form carries exactly: one NUL, at the end, and
// no line break.
bool IsPlainString(const CRegValue& value)
{
    const std::vector<BYTE>& d = value.m_data;
    if (value.m_dwType != REG_SZ || d.empty() || d.back() != 0)
        return false;
    // Stops before the last byte, already known to be NUL. A single NUL therefore passes and is
    // written as "".
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        if (d[i] == 0 || d[i] == '\n' || d[i] == '\r')
            return false;
    }
    return true;
}

void AppendValue(CString& out, const CRegValue& value)
{
    // Where the current output line begins. The name counts towards the width of the first line,
    // so a long name leaves room for fewer bytes there.
    size_t lineStart = out.size();
    if (value.m_strName.empty())
        out.push_back('@');
    else
        AppendQuoted(out, value.m_strName);
    out.push_back('=');
    char buf[32];
    if (IsPlainString(value)) {
        const std::vector<BYTE>& d = value.m_data;
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(d.data()), d.size() - 1));
    } else if (value.m_dwType == REG_DWORD && value.m_data.size() == 4) {
        const std::vector<BYTE>& d = value.m_data;
        DWORD v = static_cast<DWORD>(d[0]) | (static_cast<DWORD>(d[1]) << 8) | (static_cast<DWORD>(d[2]) << 16) |
                  (static_cast<DWORD>(d[3]) << 24);
        // Eight digits with leading zeros, highest first, the reverse of the stored byte order. A
        // REG_DWORD whose data is not four bytes long takes the hex form below, which keeps its
        // length.
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v));
        out.append(buf);
    } else {
        if (value.m_dwType == REG_BINARY)
            out.append("hex:");
        else {
            // The type is written in hex because ParseHex reads it as hex. Strings that
            // IsPlainString refuses also come here and keep their type this way.
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(value.m_dwType));
            out.append(buf);
        }
        const std::vector<BYTE>& d = value.m_data;
        for (size_t i = 0; i < d.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(d[i]));
            out.append(buf);
            // Commas and line breaks go only between bytes, so a finished list never ends in a
            // backslash that would pull in the next line.
            if (i + 1 < d.size()) {
                out.push_back(',');
                // Tested after each comma, so lines run slightly over the limit. A continued line
                // has 2 blanks and 3 characters a byte: 24 bytes make 74 and go on, 25 make 77 and
                // break, and the backslash makes it 78.
                if (out.size() - lineStart >= kHexLineWidth) {
                    out.append("\\\n  ");
                    // Counts from the two blanks just written, not from the line feed before them.
                    lineStart = out.size() - 2;
                }
            }
        }
    }
    out.push_back('\n');
}

// Every key in order, parents before their subkeys, each with its values;
// the root only when it holds values. Walked with a stack of its own, so a
// deep tree needs no deep call stack.
void AppendKeys(CString& out, const CRegKeyNode& root)
{
    struct CPending {
        const CRegKeyNode* pKey;
        CString strPath;
    };
    std::vector<CPending> pending;
    pending.push_back({&root, root.GetName()});
    while (!pending.empty()) {
        // Taken out of the stack before the subkeys are pushed, since pushing may move the stack's
        // storage.
        CPending item = std::move(pending.back());
        pending.pop_back();
        const CRegKeyNode& key = *item.pKey;
        // A key below the root is written even without values, so that empty keys are still there
        // after reading back.
        if (item.pKey != &root || !key.GetValues().empty()) {
            out.append("[").append(item.strPath).append("]\n");
            for (const CRegValue& value : key.GetValues())
                AppendValue(out, value);
            out.push_back('\n');
        }
        // Pushed in reverse because the last one pushed is taken first: for subkeys A and B, A and
        // everything below it come out before B.
        const auto& subkeys = key.GetSubkeys();
        for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
            pending.push_back({it->get(), item.strPath + "\\" + (*it)->GetName()});
    }
}

} // namespace

// Returns a tree even when there were problems, holding what could be read. New problems are added
// to the list without clearing it, so the caller judges success by what was added.
std::unique_ptr<CRegKeyNode> ParseRegistryText(std::string_view text, std::string_view rootName,
                                               std::vector<CRegTextProblem>& problems)
{
    return CRegTextParser(text, rootName, problems).Parse();
}

// The key lines begin with the root's own name, so reading the text back needs a matching
// rootName.
CString FormatRegistryText(const CRegKeyNode& root)
{
    CString out(kHeader);
    out.append("\n\n");
    AppendKeys(out, root);
    return out;
}

// Quotes and backslashes are fine because AppendQuoted escapes them, and the empty name is written
// as '@'. Line breaks have no escape and would split the value's line.
bool IsStorableValueName(std::string_view name)
{
    return name.find_first_of("\r\n") == std::string_view::npos;
}

// Stricter than for values: a backslash separates the names of a path and has no escape there, and
// ParseSection rejects an empty name.
bool IsStorableKeyName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\\\r\n") == std::string_view::npos;
}
