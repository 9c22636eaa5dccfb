// Finding and loading the default face (fontconfig, FreeType) and caching
// rendered glyphs per pixel size.
#include "platform/draw/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <unordered_map>

namespace draw {

namespace {

// The file of the text face, or "": DejaVu Sans at its regular weight and
// width, whose promotional lines fit a 640-pixel screen at 96 DPI; another
// sans-serif face where it is missing.
std::string FindDefaultFontFile(int& nIndex)
{
    nIndex = 0;
    // A private configuration, released below on every path that got one.
    FcConfig* pConfig = FcInitLoadConfigAndFonts();
    if (pConfig == nullptr)
        return {};
    std::string strFile;
    FcPattern* pPattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans,sans-serif:regular:width=100"));
    if (pPattern != nullptr) {
        // Both substitutions have to run before the match: they add the configured aliases and the
        // defaults for whatever the pattern leaves open.
        FcConfigSubstitute(pConfig, pPattern, FcMatchPattern);
        FcDefaultSubstitute(pPattern);
        FcResult result = FcResultNoMatch;
        FcPattern* pMatch = FcFontMatch(pConfig, pPattern, &result);
        if (pMatch != nullptr) {
            FcChar8* pFile = nullptr;
            // The string belongs to pMatch, so it is copied before the pattern is destroyed.
            if (FcPatternGetString(pMatch, FC_FILE, 0, &pFile) == FcResultMatch && pFile != nullptr)
                strFile = reinterpret_cast<const char*>(pFile);
            // One file can hold several faces; the index tells which one matched and stays 0 if
            // none is given.
            int index = 0;
            if (FcPatternGetInteger(pMatch, FC_INDEX, 0, &index) == FcResultMatch)
                nIndex = index;
            FcPatternDestroy(pMatch);
        }
        FcPatternDestroy(pPattern);
    }
    FcConfigDestroy(pConfig);
    return strFile;
}

// Metrics and glyphs of one pixel size, filled as they are asked for and kept as long as the font.
struct CSizeCache {
    CFontMetrics metrics;
    std::unordered_map<char32_t, CGlyph> glyphs;
};

} // namespace

// pCurrent points into sizes, which is sound because map nodes do not move when other sizes are
// added. It belongs to nCurrentSize, the size the face is set to.
struct CFont::CImpl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::map<int, CSizeCache> sizes;
    CSizeCache* pCurrent = nullptr;
    int nCurrentSize = 0;

    ~CImpl()
    {
        // The face goes first, since closing the library also frees the faces opened from it.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// Failure is not reported here: the face stays null, IsLoaded returns false, and sizes and glyphs
// are then refused. A file named by the caller is opened at face index 0.
CFont::CFont(const std::string& strFile) : m_pImpl(std::make_unique<CImpl>())
{
    int nIndex = 0;
    m_strFile = strFile.empty() ? FindDefaultFontFile(nIndex) : strFile;
    if (m_strFile.empty() || FT_Init_FreeType(&m_pImpl->library) != 0) {
        m_pImpl->library = nullptr;
        return;
    }
    if (FT_New_Face(m_pImpl->library, m_strFile.c_str(), nIndex, &m_pImpl->face) != 0 ||
        !FT_IS_SCALABLE(m_pImpl->face)) {
        // A face that opened but has fixed bitmap sizes is closed again, as SetPixelSize needs
        // arbitrary sizes.
        if (m_pImpl->face != nullptr)
            FT_Done_Face(m_pImpl->face);
        m_pImpl->face = nullptr;
    }
}

// Defined here, where CImpl is complete, as unique_ptr needs to delete it.
CFont::~CFont() = default;

bool CFont::IsLoaded() const
{
    return m_pImpl->face != nullptr;
}

bool CFont::SetPixelSize(int nPixels)
{
    if (!IsLoaded() || nPixels <= 0)
        return false;
    // Repeated calls with one size skip both FreeType and the map lookup.
    if (m_pImpl->pCurrent != nullptr && m_pImpl->nCurrentSize == nPixels)
        return true;
    if (FT_Set_Pixel_Sizes(m_pImpl->face, 0, static_cast<FT_UInt>(nPixels)) != 0)
        return false;
    m_pImpl->nCurrentSize = nPixels;
    auto [it, bNew] = m_pImpl->sizes.try_emplace(nPixels);
    m_pImpl->pCurrent = &it->second;
    if (bNew) {
        const FT_Size_Metrics& m = m_pImpl->face->size->metrics;
        // FreeType gives 26.6 fixed point, 64 units to a pixel; adding 32 rounds to nearest: 950
        // gives 982 >> 6 = 15. The descender is negative, so subtracting it adds the depth below
        // the baseline.
        it->second.metrics.nAscent = static_cast<int>((m.ascender + 32) >> 6);
        it->second.metrics.nLineHeight = static_cast<int>((m.ascender - m.descender + 32) >> 6);
    }
    return true;
}

CFontMetrics CFont::GetMetrics() const
{
    return m_pImpl->pCurrent != nullptr ? m_pImpl->pCurrent->metrics : CFontMetrics();
}

// Needs a successful SetPixelSize first, otherwise null. The pointer stays valid while the font
// lives, since adding entries to an unordered_map does not move existing ones.
const CGlyph* CFont::GetGlyph(char32_t cp)
{
    CSizeCache* pCache = m_pImpl->pCurrent;
    if (!IsLoaded() || pCache == nullptr)
        return nullptr;
    // The entry is made before loading, so a glyph that fails is remembered as empty and not tried
    // again.
    auto [it, bNew] = pCache->glyphs.try_emplace(cp);
    CGlyph& glyph = it->second;
    if (!bNew)
        return &glyph;
    FT_Face face = m_pImpl->face;
    // A character the face lacks gives index 0, the face's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(cp));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return &glyph; // an empty glyph: draws nothing, advances nothing
    const FT_GlyphSlot slot = face->glyph;
    glyph.nAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.nLeft = slot->bitmap_left;
    glyph.nTop = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    // A glyph without pixels, such as a space, keeps its advance but has no coverage.
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer != nullptr && bm.width > 0 && bm.rows > 0) {
        glyph.nWidth = static_cast<int>(bm.width);
        glyph.nRows = static_cast<int>(bm.rows);
        glyph.coverage.resize(static_cast<std::size_t>(glyph.nWidth) * glyph.nRows);
        // Coverage is brought to 0..255 with rounding: with 17 grey levels nMax is 16, and 8
        // becomes (2040 + 8) / 16 = 128.
        const int nMax = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        for (int y = 0; y < glyph.nRows; ++y) {
            // The pitch may exceed the width, so source rows are stepped by pitch while coverage
            // is packed tightly.
            const unsigned char* pRow = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            BYTE* pOut = &glyph.coverage[static_cast<std::size_t>(y) * glyph.nWidth];
            for (int x = 0; x < glyph.nWidth; ++x)
                pOut[x] = nMax == 255 ? pRow[x] : static_cast<BYTE>((pRow[x] * 255 + nMax / 2) / nMax);
        }
    }
    return &glyph;
}

namespace {

std::unique_ptr<CFont> g_pDefaultFont;
std::string g_strDefaultFile;

} // namespace

CFont& GetDefaultFont()
{
    // Created on first use, so a file set before then is the one loaded.
    if (!g_pDefaultFont)
        g_pDefaultFont = std::make_unique<CFont>(g_strDefaultFile);
    return *g_pDefaultFont;
}

void SetDefaultFontFile(const std::string& strFile)
{
    g_strDefaultFile = strFile;
    // Destroys the font, and with it any reference from GetDefaultFont and any glyph pointer still
    // held; the next GetDefaultFont loads the new file.
    g_pDefaultFont.reset();
}

} // namespace draw
