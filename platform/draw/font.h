// The platform's default font: the fontconfig match for a regular sans-serif
// face (DejaVu Sans), rendered by FreeType into antialiased glyph coverage,
// cached per pixel size. One instance serves the whole process; only the
// thread that draws (the saver's, or a tool's main thread) uses it.
#pragma once

#include "platform/types/wintypes.h"

#include <memory>
#include <string>
#include <vector>

namespace draw {

struct CGlyph {
    int nAdvance = 0; // pixels to the next glyph's origin
    int nLeft = 0;    // bitmap offset from the origin, right positive
    int nTop = 0;     // bitmap top above the baseline
    int nWidth = 0;
    int nRows = 0;
    std::vector<BYTE> coverage; // nWidth x nRows, 0 = none, 255 = full
};

struct CFontMetrics {
    int nAscent = 0;     // baseline below the line's top
    int nLineHeight = 0; // ascender - descender, rounded
};

class CFont {
public:
    // Loads the face from a font file; an empty path asks fontconfig for the
    // default face. A font that cannot be found or read leaves the object
    // empty: it measures nothing and draws nothing.
    explicit CFont(const std::string& strFile);
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    bool IsLoaded() const;
    const std::string& GetFile() const { return m_strFile; }
    // Selects the pixel size later calls work at; false when empty.
    bool SetPixelSize(int nPixels);
    CFontMetrics GetMetrics() const;
    // The glyph of a code point at the current size; stable while the font
    // lives. Never null on a loaded font (missing glyphs give the face's
    // replacement glyph).
    const CGlyph* GetGlyph(char32_t cp);

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_pImpl;
    std::string m_strFile;
};

// The process-wide default font, loaded on first use.
CFont& GetDefaultFont();

// Replaces the default font with the one in strFile ("" = the fontconfig
// match again). For tools and tests; not to be called while drawing.
void SetDefaultFontFile(const std::string& strFile);

} // namespace draw
