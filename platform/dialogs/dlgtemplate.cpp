// Reading a dialog template's text form: one statement a line, words
// separated by blanks, texts in double quotes ("" for a quote inside).
#include "platform/dialogs/dlgtemplate.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Turns a template's text into a CDialogTemplate in one pass: ParseDialogTemplate cuts lines,
// SplitLine cuts words, and ParseStatement acts on the first word. A text keeps its opening quote
// as a mark, which IsText tests and the statement handlers strip with substr(1). Names are looked
// up among the controls read so far, so a CONTROL line must come before an ACCESSIBLE line that
// mentions it. The parsing steps return false with a reason; ParseDialogTemplate puts the line
// number before it, and LoadDialogTemplate the resource id. The caller's template is replaced only
// when the whole text parses.
struct CNamed {
    const char* pszName;
    unsigned nValue;
};

constexpr CNamed kKinds[] = {
    {"LISTBOX", static_cast<unsigned>(EControlKind::ListBox)},
    {"PUSHBUTTON", static_cast<unsigned>(EControlKind::PushButton)},
    {"DEFPUSHBUTTON", static_cast<unsigned>(EControlKind::DefPushButton)},
    {"AUTOCHECKBOX", static_cast<unsigned>(EControlKind::AutoCheckBox)},
    {"EDIT", static_cast<unsigned>(EControlKind::Edit)},
    {"GROUPBOX", static_cast<unsigned>(EControlKind::GroupBox)},
    {"LTEXT", static_cast<unsigned>(EControlKind::LeftText)},
    {"RTEXT", static_cast<unsigned>(EControlKind::RightText)},
    {"TRACKBAR", static_cast<unsigned>(EControlKind::Trackbar)},
};

// Dialogs and controls share this one table, so a STYLE line and a CONTROL line accept the same
// words.
constexpr CNamed kStyles[] = {
    {"BORDER", styleBorder},           {"VSCROLL", styleVScroll},
    {"HSCROLL", styleHScroll},         {"TABSTOP", styleTabStop},
    {"NOTIFY", styleNotify},           {"NOINTEGRALHEIGHT", styleNoIntegralHeight},
    {"AUTOHSCROLL", styleAutoHScroll}, {"HORZ", styleHorz},
    {"BOTHWAYS", styleBothWays},       {"NOTICKS", styleNoTicks},
    {"MODALFRAME", styleModalFrame},   {"CAPTION", styleCaption},
    {"SYSMENU", styleSysMenu},
};

// The comparison is exact, so lower-case words do not match, nor does a quoted text, because of
// its leading quote. On a miss *pnValue keeps its old value.
template <std::size_t N>
bool Lookup(const CNamed (&table)[N], const CString& strWord, unsigned* pnValue)
{
    for (const CNamed& named : table) {
        if (strWord == named.pszName) {
            *pnValue = named.nValue;
            return true;
        }
    }
    return false;
}

// The words of one line; a quoted text is one word, kept with a leading
// quote so it can be told from a bare word.
bool SplitLine(const CString& strLine, std::vector<CString>* pWords, CString* pstrWhy)
{
    std::size_t i = 0;
    while (i < strLine.size()) {
        const char c = strLine[i];
        // Counting '\r' as a blank lets lines that end in CR LF read the same as lines that end in
        // LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"') {
            // With the mark in front, the empty text "" becomes a word of one character rather
            // than an empty word, and substr(1) later gives the empty string.
            CString strText = "\"";
            ++i;
            for (;;) {
                if (i >= strLine.size()) {
                    *pstrWhy = "a text has no closing quote";
                    return false;
                }
                if (strLine[i] == '"') {
                    // A doubled quote stands for one quote and the text goes on: "a""b" is the
                    // single text a"b. Two texts therefore need a blank between them.
                    if (i + 1 < strLine.size() && strLine[i + 1] == '"') {
                        strText += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                strText += strLine[i++];
            }
            pWords->push_back(strText);
        } else {
            // A quote also ends a bare word, so ID"Text" gives two words. The character at i is
            // neither blank nor quote here, so the word has at least one character and the loop
            // moves on.
            const std::size_t j = strLine.find_first_of(" \t\r\"", i);
            const std::size_t nEnd = j == CString::npos ? strLine.size() : j;
            pWords->push_back(strLine.substr(i, nEnd - i));
            i = nEnd;
        }
    }
    return true;
}

bool IsText(const CString& strWord)
{
    return !strWord.empty() && strWord[0] == '"';
}

bool ParseInt(const CString& strWord, int nMin, int nMax, int* pn)
{
    // strtol would read an empty word as 0 with pEnd at the terminator, so it is refused here;
    // "NAME=" leads to that case.
    if (strWord.empty() || IsText(strWord)) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    char* pEnd = nullptr;
    const long n = std::strtol(strWord.c_str(), &pEnd, 10);
    // The number must fill the whole word: "12x" leaves pEnd at the x and fails. *pn is written
    // only after the range check, so the cast to int loses nothing.
    if (errno != 0 || *pEnd != '\0' || n < nMin || n > nMax) {
        return false;
    }
    *pn = static_cast<int>(n);
    return true;
}

// Four numbers from words[nFirst]: x and y may not be negative, the size
// not below 1; 32767 is the most a dialog unit coordinate holds.
bool ParseUnits(const std::vector<CString>& words, std::size_t nFirst, CDialogUnits* pUnits)
{
    // The size test comes first because it guards the indexing. A failure part way leaves the
    // earlier fields written, which does not reach the caller since the whole result is then
    // dropped.
    return words.size() >= nFirst + 4 && ParseInt(words[nFirst], 0, 32767, &pUnits->x) &&
           ParseInt(words[nFirst + 1], 0, 32767, &pUnits->y) && ParseInt(words[nFirst + 2], 1, 32767, &pUnits->cx) &&
           ParseInt(words[nFirst + 3], 1, 32767, &pUnits->cy);
}

// Styles are added to those already in *pnStyle, so several STYLE lines combine and a repeated
// word changes nothing. No words from nFirst on is a success.
bool ParseStyles(const std::vector<CString>& words, std::size_t nFirst, UINT* pnStyle, CString* pstrWhy)
{
    for (std::size_t i = nFirst; i < words.size(); ++i) {
        unsigned nStyle = 0;
        if (!Lookup(kStyles, words[i], &nStyle)) {
            *pstrWhy = "unknown style " + words[i];
            return false;
        }
        *pnStyle |= nStyle;
    }
    return true;
}

// A symbolic name: a capital letter or '_', then capitals, digits and '_'.
bool IsSymbol(const CString& strWord)
{
    // The cast matters because isupper and isdigit are undefined for negative values, which a
    // plain char can hold.
    if (strWord.empty() || !(std::isupper(static_cast<unsigned char>(strWord[0])) || strWord[0] == '_')) {
        return false;
    }
    for (const char c : strWord) {
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

// "150" or "IDC_IMAGES=150".
bool ParseNamedId(const CString& strWord, CString* pstrName, int* pnId)
{
    const std::size_t nEquals = strWord.find('=');
    if (nEquals != CString::npos) {
        *pstrName = strWord.substr(0, nEquals);
        if (!IsSymbol(*pstrName)) {
            return false;
        }
    }
    // "IDC_IMAGES=150" gives the name IDC_IMAGES and the id 150; a bare "150" leaves the name as
    // it was. The upper limit is what fits in the low word of WM_COMMAND's wParam, and -1 marks a
    // control without an id.
    return ParseInt(nEquals == CString::npos ? strWord : strWord.substr(nEquals + 1), -1, 65535, pnId);
}

// ACCESSIBLE NAME ["TEXT"] [LABELS NAME...] [ENDS LOW HIGH]: the named
// control's accessible name, the controls whose text labels it, and for a
// trackbar the labels of its two ends.
bool ParseAccessible(const std::vector<CString>& words, CDialogTemplate* pTemplate, CString* pstrWhy)
{
    const CString strUsage = "expected ACCESSIBLE NAME [\"TEXT\"] [LABELS NAME...] [ENDS LOW HIGH]";
    const int nItem = words.size() >= 2 ? pTemplate->FindNamedItem(words[1]) : -1;
    if (nItem == -1) {
        *pstrWhy = words.size() >= 2 && IsSymbol(words[1]) ? "no control named " + words[1] : strUsage;
        return false;
    }
    // This reference holds only while m_items does not grow; nothing below adds an item.
    CDialogItemTemplate& item = pTemplate->m_items[static_cast<std::size_t>(nItem)];
    auto find = [&](const CString& strName, int* pnIndex) {
        *pnIndex = pTemplate->FindNamedItem(strName);
        if (*pnIndex == -1) {
            *pstrWhy = IsSymbol(strName) ? "no control named " + strName : strUsage;
        }
        return *pnIndex != -1;
    };
    // From here i is the next unread word. The optional parts are tried in one fixed order, and a
    // part out of its place is left over for the check at the end.
    std::size_t i = 2;
    if (i < words.size() && IsText(words[i])) {
        item.m_strAccessibleName = words[i++].substr(1);
    }
    if (i < words.size() && words[i] == "LABELS") {
        // The word ENDS closes the list, so a control of that name cannot be given as a label
        // here.
        for (++i; i < words.size() && words[i] != "ENDS"; ++i) {
            int nLabel = -1;
            if (!find(words[i], &nLabel)) {
                return false;
            }
            item.m_labels.push_back(nLabel);
        }
    }
    if (i < words.size() && words[i] == "ENDS") {
        // ENDS must be the last part: the keyword and two names, hence exactly i + 3 words.
        if (item.m_kind != EControlKind::Trackbar || words.size() != i + 3) {
            *pstrWhy = "ENDS names two labels, and only of a trackbar";
            return false;
        }
        if (!find(words[i + 1], &item.m_nLowEndLabel) || !find(words[i + 2], &item.m_nHighEndLabel)) {
            return false;
        }
        // The end labels also count as ordinary labels, so the dialog relates them to the trackbar
        // along with those from LABELS.
        for (const int nEnd : {item.m_nLowEndLabel, item.m_nHighEndLabel}) {
            item.m_labels.push_back(nEnd);
        }
        i += 3;
    }
    if (i != words.size()) {
        *pstrWhy = strUsage;
        return false;
    }
    return true;
}

// Expects at least one word; ParseDialogTemplate skips blank lines before calling. A failed
// statement may leave the template partly changed.
bool ParseStatement(const std::vector<CString>& words, bool* pbDialogSeen, CDialogTemplate* pTemplate, CString* pstrWhy)
{
    const CString& strKey = words[0];
    if (strKey != "DIALOG" && !*pbDialogSeen) {
        *pstrWhy = "the template must start with DIALOG";
        return false;
    }
    if (strKey == "DIALOG") {
        if (*pbDialogSeen || words.size() != 5 || !ParseUnits(words, 1, &pTemplate->m_units)) {
            *pstrWhy = "expected DIALOG X Y WIDTH HEIGHT, once";
            return false;
        }
        *pbDialogSeen = true;
        return true;
    }
    if (strKey == "STYLE") {
        return ParseStyles(words, 1, &pTemplate->m_nStyle, pstrWhy);
    }
    if (strKey == "CAPTION") {
        if (words.size() != 2 || !IsText(words[1])) {
            *pstrWhy = "expected CAPTION \"TEXT\"";
            return false;
        }
        pTemplate->m_strCaption = words[1].substr(1);
        return true;
    }
    if (strKey == "FONT") {
        if (words.size() != 3 || !ParseInt(words[1], 1, 72, &pTemplate->m_nPointSize) || !IsText(words[2])) {
            *pstrWhy = "expected FONT POINTS \"FACE\" (1 to 72 points)";
            return false;
        }
        pTemplate->m_strFace = words[2].substr(1);
        return true;
    }
    if (strKey == "CONTROL") {
        CDialogItemTemplate item;
        unsigned nKind = 0;
        // Eight words are the least: CONTROL, the id, the kind, four numbers and the text, at
        // indexes 0 to 7. Styles start at 8 and may be absent.
        if (words.size() < 8 || !ParseNamedId(words[1], &item.m_strName, &item.m_nId) ||
            !Lookup(kKinds, words[2], &nKind) || !ParseUnits(words, 3, &item.m_units) || !IsText(words[7])) {
            *pstrWhy = "expected CONTROL [NAME=]ID KIND X Y WIDTH HEIGHT \"TEXT\" STYLES...";
            return false;
        }
        if (!item.m_strName.empty() && pTemplate->FindNamedItem(item.m_strName) != -1) {
            *pstrWhy = "control name " + item.m_strName + " is used twice";
            return false;
        }
        item.m_kind = static_cast<EControlKind>(nKind);
        item.m_strText = words[7].substr(1);
        if (!ParseStyles(words, 8, &item.m_nStyle, pstrWhy)) {
            return false;
        }
        // Only -1 may be shared by several controls. The item is not in the list yet, so the
        // search sees just the earlier ones.
        if (item.m_nId != -1 && pTemplate->FindItem(item.m_nId) != nullptr) {
            *pstrWhy = "control id " + words[1] + " is used twice";
            return false;
        }
        pTemplate->m_items.push_back(item);
        return true;
    }
    if (strKey == "ACCESSIBLE") {
        return ParseAccessible(words, pTemplate, pstrWhy);
    }
    *pstrWhy = "unknown statement " + strKey;
    return false;
}

} // namespace

// The pointer leads into m_items, so adding items can invalidate it. Asking for -1 gives the first
// control without an id.
const CDialogItemTemplate* CDialogTemplate::FindItem(int nId) const
{
    for (const CDialogItemTemplate& item : m_items) {
        if (item.m_nId == nId) {
            return &item;
        }
    }
    return nullptr;
}

int CDialogTemplate::FindNamedItem(const CString& strName) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // Without the empty test, an empty name would match the first control that has no name.
        if (!strName.empty() && m_items[i].m_strName == strName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL ParseDialogTemplate(const char* pText, std::size_t nSize, CDialogTemplate* pTemplate, CString* pstrError)
{
    CDialogTemplate result;
    bool bDialogSeen = false;
    std::size_t nPos = 0;
    int nLine = 0;
    while (nPos < nSize) {
        // The text is bounded by nSize and need not end in a NUL, hence memchr.
        const char* pNewline = static_cast<const char*>(std::memchr(pText + nPos, '\n', nSize - nPos));
        const std::size_t nEnd = pNewline != nullptr ? static_cast<std::size_t>(pNewline - pText) : nSize;
        const CString strLine(pText + nPos, nEnd - nPos);
        // Steps over the newline. For "A\nB" nPos goes 0, 2, 4; the last line has no newline, so
        // nPos ends past nSize and the loop stops.
        nPos = nEnd + 1;
        ++nLine;
        // A NUL inside a word would cut it short for strtol, which would then accept a number with
        // bytes after it.
        if (strLine.find('\0') != CString::npos) {
            *pstrError = "line " + std::to_string(nLine) + ": a NUL byte";
            return FALSE;
        }
        std::vector<CString> words;
        CString strWhy;
        const std::size_t nFirst = strLine.find_first_not_of(" \t\r");
        // These are the blanks SplitLine skips, so a line that passes yields at least one word. A
        // '#' starts a comment only as the first non-blank character; skipped lines still count in
        // nLine.
        if (nFirst == CString::npos || strLine[nFirst] == '#') {
            continue;
        }
        if (!SplitLine(strLine, &words, &strWhy) || !ParseStatement(words, &bDialogSeen, &result, &strWhy)) {
            *pstrError = "line " + std::to_string(nLine) + ": " + strWhy;
            return FALSE;
        }
    }
    if (!bDialogSeen || result.m_items.empty()) {
        *pstrError = "no DIALOG line or no CONTROL";
        return FALSE;
    }
    *pTemplate = std::move(result);
    return TRUE;
}

BOOL LoadDialogTemplate(HINSTANCE hModule, UINT nId, CDialogTemplate* pTemplate, CString* pstrError)
{
    const BYTE* pData = nullptr;
    std::size_t nSize = 0;
    if (!FindResourceData(hModule, nId, RT_DIALOG, &pData, &nSize)) {
        *pstrError = "dialog resource " + std::to_string(nId) + " is missing";
        return FALSE;
    }
    CString strWhy;
    if (!ParseDialogTemplate(reinterpret_cast<const char*>(pData), nSize, pTemplate, &strWhy)) {
        *pstrError = "dialog resource " + std::to_string(nId) + ", " + strWhy;
        return FALSE;
    }
    return TRUE;
}
