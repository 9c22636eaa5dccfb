// DrawText in the default font: UTF-8 decoded, broken into lines (newlines,
// and spaces with DT_WORDBREAK), each line placed in the rectangle and its
// glyphs' antialiased coverage blended in the text colour.
#include "platform/draw/dc.h"

#include "platform/draw/font.h"
#include "platform/draw/raster.h"

#include <algorithm>
#include <cstring>

namespace {

// Code points of a UTF-8 string; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const char* p, std::size_t n)
{
    std::u32string out;
    // A code point takes at least one byte, and a malformed step also consumes at least one, so n
    // is an upper bound on the result's length.
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        int nMore = 0;
        char32_t cp = 0;
        // Smallest value that needs a sequence of this length. It rejects overlong forms: C0 80
        // decodes to 0, which is below 0x80, and becomes U+FFFD.
        char32_t nMin = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            nMore = 1;
            nMin = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            nMore = 2;
            nMin = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            nMore = 3;
            nMin = 0x10000;
        } else {
            // A stray continuation byte or a lead byte from F8 up is replaced on its own, and
            // decoding resumes at the very next byte.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool bGood = true;
        for (int k = 0; k < nMore; ++k, ++j) {
            if (j >= n || (static_cast<unsigned char>(p[j]) & 0xC0) != 0x80) {
                bGood = false;
                break;
            }
            // Each continuation byte adds six low bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
            cp = (cp << 6) | (static_cast<unsigned char>(p[j]) & 0x3F);
        }
        if (!bGood || cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // A complete sequence with a forbidden value is skipped whole, giving one U+FFFD. A
            // broken one resumes at the byte that broke it, so E2 82 41 gives U+FFFD and then 'A'
            // rather than swallowing the letter.
            i = bGood ? j : std::max(j, i + 1);
            continue;
        }
        out.push_back(cp);
        i = j;
    }
    return out;
}

// Control characters take no room and draw nothing.
bool IsControl(char32_t cp)
{
    // This includes tab, carriage return and newline, so the CR of a CR LF pair and the newlines
    // kept in DT_SINGLELINE text leave no gap.
    return cp < 0x20 || cp == 0x7F;
}

// A half-open range of code point indices into the decoded text, not byte offsets, with its width
// in pixels.
struct CTextLine {
    std::size_t nBegin = 0;
    std::size_t nEnd = 0;
    int nWidth = 0;
};

// Measures and breaks text using the font's current pixel size. It keeps references to the font
// and the text, so both must outlive it, and the size has to be set before any measuring.
class CLayout {
public:
    CLayout(draw::CFont& font, const std::u32string& text) : m_font(font), m_text(text) {}

    // Sums advances and skips control characters exactly as the drawing loop in DrawText does; if
    // the two differed, centred and right-aligned lines would land in the wrong place.
    int Width(std::size_t a, std::size_t b)
    {
        int w = 0;
        for (std::size_t i = a; i < b; ++i) {
            if (IsControl(m_text[i]))
                continue;
            w += m_font.GetGlyph(m_text[i])->nAdvance;
        }
        return w;
    }

    // Lines of the paragraph [a, b): whole, or wrapped at spaces to nWidth.
    void AddParagraph(std::size_t a, std::size_t b, bool bWrap, int nWidth, std::vector<CTextLine>& lines)
    {
        if (!bWrap) {
            lines.push_back({a, b, Width(a, b)});
            return;
        }
        bool bHaveWord = false;
        bool bParagraphStart = true;
        CTextLine line{a, a, 0};
        std::size_t i = a;
        // Each round takes a run of spaces [i, j) and the word [j, k) after it. The word is never
        // empty here, so i moves forward.
        while (i < b) {
            std::size_t j = i;
            while (j < b && m_text[j] == U' ')
                ++j;
            if (j == b)
                break; // trailing spaces take no room
            std::size_t k = j;
            while (k < b && m_text[k] != U' ')
                ++k;
            const int nSpaces = Width(i, j);
            const int nWord = Width(j, k);
            if (!bHaveWord) {
                // Spaces that open a paragraph are kept; at a break, dropped.
                line.nBegin = bParagraphStart ? i : j;
                line.nWidth = (bParagraphStart ? nSpaces : 0) + nWord;
                // The first word is accepted without a width test, so a word wider than the
                // rectangle stays whole on its line instead of being split.
                bHaveWord = true;
            } else if (line.nWidth + nSpaces + nWord <= nWidth) {
                line.nWidth += nSpaces + nWord;
            } else {
                // The word does not fit, so the line ends after its previous word and the spaces
                // between are dropped. With nWidth 50, a line of 30, spaces of 5 and a word of 20
                // make 55, so the word opens a new line of width 20.
                lines.push_back(line);
                bParagraphStart = false;
                line.nBegin = j;
                line.nWidth = nWord;
            }
            line.nEnd = k;
            i = k;
        }
        if (!bHaveWord)
            line = {a, a, 0};
        // The last line is still pending here. An empty or all-space paragraph also pushes one
        // empty line, so blank lines keep their height.
        lines.push_back(line);
    }

private:
    draw::CFont& m_font;
    const std::u32string& m_text;
};

} // namespace

int CDC::SetTextPixels(int nPixels)
{
    const int nOld = m_nTextPixels;
    // Zero means no explicit size, which makes GetTextPixels derive one from the surface's
    // resolution.
    m_nTextPixels = nPixels > 0 ? nPixels : 0;
    return nOld;
}

int CDC::GetTextPixels() const
{
    if (m_nTextPixels > 0)
        return m_nTextPixels;
    const int nDpi = HasSurface() && m_surface.nDpi > 0 ? m_surface.nDpi : 96;
    // 16 pixels at 96 dpi, scaled in whole pixels: 144 dpi gives 24. The lower bound keeps a tiny
    // dpi from rounding to 0.
    return std::max(1, 16 * nDpi / 96);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    return DrawText(str.c_str(), static_cast<int>(str.size()), lpRect, nFormat);
}

// Text is clipped to the rectangle unless DT_NOCLIP, and always to the
// surface and the clip region. Empty text and a missing font measure as
// nothing: height 0, the rectangle's right and bottom moved to its left and
// top by DT_CALCRECT.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
{
    if (lpRect == nullptr)
        return 0;
    const bool bCalc = (nFormat & DT_CALCRECT) != 0;
    auto measuredNothing = [&]() {
        if (bCalc) {
            lpRect->right = lpRect->left;
            lpRect->bottom = lpRect->top;
        }
        return 0;
    };
    if (lpszString == nullptr)
        return measuredNothing();
    // nCount counts bytes, not characters, and a negative one means zero-terminated. A count that
    // cuts a sequence short yields U+FFFD at the end.
    const std::size_t nBytes = nCount < 0 ? std::strlen(lpszString) : static_cast<std::size_t>(nCount);
    const std::u32string text = DecodeUtf8(lpszString, nBytes);
    if (text.empty())
        return measuredNothing();

    draw::CFont& font = draw::GetDefaultFont();
    if (!font.SetPixelSize(GetTextPixels()))
        return measuredNothing();
    const draw::CFontMetrics metrics = font.GetMetrics();

    // Lines: one for DT_SINGLELINE, else one per newline-separated
    // paragraph (a final newline opens no line), wrapped with DT_WORDBREAK.
    CLayout layout(font, text);
    std::vector<CTextLine> lines;
    const bool bSingle = (nFormat & DT_SINGLELINE) != 0;
    const bool bWrap = !bSingle && (nFormat & DT_WORDBREAK) != 0;
    const int nRectWidth = lpRect->right - lpRect->left;
    if (bSingle) {
        layout.AddParagraph(0, text.size(), false, nRectWidth, lines);
    } else {
        std::size_t a = 0;
        while (a < text.size()) {
            std::size_t b = a;
            while (b < text.size() && text[b] != U'\n')
                ++b;
            layout.AddParagraph(a, b, bWrap, nRectWidth, lines);
            // Steps over the newline. "a\n\nb" gives the paragraphs [0, 1), [2, 2) and [3, 4), the
            // middle one being a blank line.
            a = b + 1;
        }
    }
    int nWidest = 0;
    for (const CTextLine& line : lines)
        nWidest = std::max(nWidest, line.nWidth);
    const int nLineHeight = metrics.nLineHeight;
    const int nHeight = static_cast<int>(lines.size()) * nLineHeight;
    // Measuring comes before the surface test, so it works in a context that has no surface.
    if (bCalc) {
        lpRect->right = lpRect->left + nWidest;
        lpRect->bottom = lpRect->top + nHeight;
        return nHeight;
    }
    if (!HasSurface())
        return nHeight;

    const CRect rc(*lpRect);
    int yTop = rc.top;
    if (bSingle && (nFormat & DT_VCENTER) != 0)
        yTop = rc.top + (rc.Height() - nLineHeight) / 2;
    else if (bSingle && (nFormat & DT_BOTTOM) != 0)
        yTop = rc.bottom - nLineHeight;

    // Everything drawn stays inside limit: the rectangle (unless DT_NOCLIP)
    // within the drawable part of the surface.
    CRect limit = GetVisibleBox();
    if ((nFormat & DT_NOCLIP) == 0 && !limit.IntersectRect(limit, rc))
        return nHeight;
    // With DT_NOCLIP the test above stops before intersecting, so an empty visible box has to be
    // caught here.
    if (limit.IsRectEmpty())
        return nHeight;

    // Gathers the union of what is drawn, so that OnSurfaceChanged is called once at the end and
    // not per glyph.
    CRect changed;
    auto addChanged = [&](const CRect& box) {
        CRect part;
        if (!part.IntersectRect(box, limit))
            return;
        changed.UnionRect(changed, part);
    };

    const BYTE textB = GetBValue(m_crText);
    const BYTE textG = GetGValue(m_crText);
    const BYTE textR = GetRValue(m_crText);
    std::vector<std::pair<int, int>> spans;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const CTextLine& line = lines[n];
        const int lineTop = yTop + static_cast<int>(n) * nLineHeight;
        int x = rc.left;
        if ((nFormat & DT_CENTER) != 0)
            x = rc.left + (rc.Width() - line.nWidth) / 2;
        else if ((nFormat & DT_RIGHT) != 0)
            x = rc.right - line.nWidth;
        // The background spans the line's measured width, not the rectangle's, and is filled
        // before the line's glyphs so that they blend over it.
        if (m_nBkMode == OPAQUE && line.nWidth > 0) {
            CRect box(x, lineTop, x + line.nWidth, lineTop + nLineHeight);
            if (box.IntersectRect(box, limit)) {
                FillRectClipped(box, m_crBk);
                addChanged(box);
            }
        }
        const int baseline = lineTop + metrics.nAscent;
        for (std::size_t i = line.nBegin; i < line.nEnd; ++i) {
            if (IsControl(text[i]))
                continue;
            const draw::CGlyph& glyph = *font.GetGlyph(text[i]);
            const int gx = x + glyph.nLeft;
            const int gy = baseline - glyph.nTop;
            // The pen moves before the tests that skip a glyph, so spaces and glyphs outside the
            // limit still push the following ones along.
            x += glyph.nAdvance;
            if (glyph.nWidth == 0)
                continue;
            const CRect box(gx, gy, gx + glyph.nWidth, gy + glyph.nRows);
            CRect part;
            if (!part.IntersectRect(box, limit))
                continue;
            addChanged(part);
            for (int y = part.top; y < part.bottom; ++y) {
                GetRowSpans(y, part.left, part.right, spans);
                BYTE* pRow = m_surface.Row(y);
                // Coverage is indexed from the glyph's unclipped origin (gx, gy), with nWidth
                // bytes per row, so a glyph cut at its left or top still reads the matching
                // samples.
                const BYTE* pCov = glyph.coverage.data() + static_cast<std::size_t>(y - gy) * glyph.nWidth;
                for (const auto& [a, b] : spans) {
                    for (int px = a; px < b; ++px) {
                        const unsigned cov = pCov[px - gx];
                        if (cov == 0)
                            continue;
                        BYTE* p = pRow + px * 3;
                        const unsigned inv = 255 - cov;
                        // Adding 127 rounds the division to nearest. Full coverage gives exactly
                        // the text colour; text 200 over 100 at coverage 64 gives 32027 / 255 =
                        // 125.
                        p[0] = static_cast<BYTE>((textB * cov + p[0] * inv + 127) / 255);
                        p[1] = static_cast<BYTE>((textG * cov + p[1] * inv + 127) / 255);
                        p[2] = static_cast<BYTE>((textR * cov + p[2] * inv + 127) / 255);
                    }
                }
            }
        }
    }
    if (!changed.IsRectEmpty())
        OnSurfaceChanged(changed);
    return nHeight;
}
