// Texture: the texture is tiled from the slide's top-left corner; a texel
// with s = R + G + B adds trunc((s / 765 - 0.5) x 255), -127..+127, to each
// channel of the slide pixel under it, clamped to 0..255.
#include "effects/texture.h"

#include "effects/bands.h"
#include "effects/kernels.h"
#include "platform/dialogs/messagebox.h"
#include "settings/file_path.h"

#include <cstddef>
#include <cstring>
#include <vector>

// The rule: what a texel adds to each channel of the pixel under it.
int TextureChange(COLORREF crTexel)
{
    const int s = GetRValue(crTexel) + GetGValue(crTexel) + GetBValue(crTexel);
    return static_cast<int>((s * (1.0 / 765) - 0.5) * 255);
}

COLORREF TextureColor(COLORREF crPixel, COLORREF crTexel)
{
    const int nChange = TextureChange(crTexel);
    auto add = [nChange](int v) { return v + nChange < 0 ? 0 : (v + nChange > 255 ? 255 : v + nChange); };
    return RGB(add(GetRValue(crPixel)), add(GetGValue(crPixel)), add(GetBValue(crPixel)));
}

CTextureEffect::CTextureEffect() : CEffect("Texture"), m_nTextureId(0) {}

void CTextureEffect::ShowDiscPrompt(const CString& strText) const
{
    AfxMessageBox(strText, MB_OK);
}

void CTextureEffect::WaitForTextureFile(const CString& strPath) const
{
    CFileStatus status;
    while (!CFile::GetStatus(strPath.c_str(), status))
        ShowDiscPrompt("Please insert the Pixwell CD-ROM in drive " + CFilePath(strPath).GetDrive());
}

BOOL CTextureEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    CImage texture; // the 16 x 16 white default when nothing loads
    if (m_nTextureId != 0) {
        texture.LoadBitmapResource(m_nTextureId);
    } else if (!m_strTexturePath.empty()) {
        // An empty path never exists: no prompt, the white default.
        WaitForTextureFile(m_strTexturePath);
        texture.Load(m_strTexturePath.c_str());
    }
    if (texture.GetBits() == nullptr) {
        const CImage white;
        return ApplyTexture(pImage, white, run);
    }
    // Three bytes are read per texel: a file of another depth is converted
    // first, as slide pictures are.
    texture.ConvertTo24Bits();
    return ApplyTexture(pImage, texture, run);
}

BOOL CTextureEffect::ApplyTexture(CImage* pImage, const CImage& texture, const CEffectRun& run) const
{
    const int nTexWidth = texture.GetWidth();
    const int nTexHeight = texture.GetHeight();
    const bool bUsable = texture.GetBits() != nullptr && texture.GetBitCount() == 24 && nTexWidth > 0 && nTexHeight > 0;
    const CMemoryRows rows(*pImage);
    const CBands bands(run, rows.nRows, CBands::GetMinRowsFor(pImage->GetWidth()));
    if (!bUsable) // a texture without columns or rows cannot be tiled
        return bands.RunRows([](int nFirst, int nEnd, auto&& fnRowDone) {
            for (int nRow = nFirst; nRow < nEnd; ++nRow)
                if (fnRowDone())
                    return FALSE;
            return TRUE;
        });

    // The change depends only on s = R + G + B (0..765): the rule's value
    // for a texel of each sum, tabled.
    int change[766];
    for (int s = 0; s <= 765; ++s)
        change[s] = TextureChange(PixelOfSum(s));

    // Each texel's change split into what it adds and what it takes away,
    // byte for byte as the texel's three channels lie in a row: texel row
    // ty (counted from the top) at pattern row ty.
    const std::size_t nPatternBytes = 3 * static_cast<std::size_t>(nTexWidth);
    std::vector<BYTE> raise(nPatternBytes * nTexHeight);
    std::vector<BYTE> lower(nPatternBytes * nTexHeight);
    for (int ty = 0; ty < nTexHeight; ++ty) {
        const BYTE* pTexel = texture.GetPixelAddress(0, ty);
        BYTE* pRaise = raise.data() + ty * nPatternBytes;
        BYTE* pLower = lower.data() + ty * nPatternBytes;
        for (int tx = 0; tx < nTexWidth; ++tx, pTexel += 3) {
            const int nChange = change[pTexel[0] + pTexel[1] + pTexel[2]];
            for (int i = 0; i < 3; ++i) {
                *pRaise++ = static_cast<BYTE>(nChange > 0 ? nChange : 0);
                *pLower++ = static_cast<BYTE>(nChange < 0 ? -nChange : 0);
            }
        }
    }

    // One picture row of those bytes per band, the texture row repeated
    // from x = 0.
    const std::size_t nRowBytes = 3 * static_cast<std::size_t>(pImage->GetWidth());
    return bands.RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
        std::vector<BYTE> rowRaise(nRowBytes);
        std::vector<BYTE> rowLower(nRowBytes);
        for (int nRow = nFirst; nRow < nEnd; ++nRow) {
            const std::size_t nPattern = static_cast<std::size_t>(rows.GetY(nRow) % nTexHeight) * nPatternBytes;
            for (std::size_t i = 0; i < nRowBytes; i += nPatternBytes) {
                const std::size_t n = nRowBytes - i < nPatternBytes ? nRowBytes - i : nPatternBytes;
                std::memcpy(rowRaise.data() + i, raise.data() + nPattern, n);
                std::memcpy(rowLower.data() + i, lower.data() + nPattern, n);
            }
            AddClampedRow(rows.Row(nRow), rowRaise.data(), rowLower.data(), nRowBytes);
            if (fnRowDone())
                return FALSE;
        }
        return TRUE;
    });
}
