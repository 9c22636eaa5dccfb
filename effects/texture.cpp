// Texture: the texture is tiled from the slide's top-left corner; a texel
// with s = R + G + B adds trunc((s / 765 - 0.5) x 255), -127..+127, to each
// channel of the slide pixel under it, clamped to 0..255.
#include "effects/texture.h"

#include "effects/walker.h"
#include "platform/dialogs/messagebox.h"

#include <cctype>
#include <cstddef>

namespace {

// The drive part of a path ("D:"), empty when it has none.
CString GetDriveOfPath(const CString& strPath)
{
    if (strPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(strPath[0])) && strPath[1] == ':')
        return strPath.substr(0, 2);
    return CString();
}

} // namespace

CTextureEffect::CTextureEffect() : CEffect("Texture"), m_nTextureId(0) {}

void CTextureEffect::ShowDiscPrompt(const CString& strText)
{
    AfxMessageBox(strText, MB_OK);
}

void CTextureEffect::WaitForTextureFile(const CString& strPath)
{
    CFileStatus status;
    while (!CFile::GetStatus(strPath.c_str(), status))
        ShowDiscPrompt("Please insert the Pixwell CD-ROM in drive " + GetDriveOfPath(strPath));
}

BOOL CTextureEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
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
        return ApplyTexture(pImage, white);
    }
    if (texture.GetBitCount() != 24 && texture.GetWidth() > 0 && texture.GetHeight() > 0) {
        // Three bytes are read per texel: a file of another depth is
        // converted first, as slide pictures are.
        CImage converted;
        if (converted.Create(texture.GetWidth(), texture.GetHeight(), 255)) {
            CImageDC dc(&converted);
            texture.Draw(&dc, 0, 0);
        }
        return ApplyTexture(pImage, converted);
    }
    return ApplyTexture(pImage, texture);
}

BOOL CTextureEffect::ApplyTexture(CImage* pImage, const CImage& texture)
{
    const int nTexWidth = texture.GetWidth();
    const int nTexHeight = texture.GetHeight();
    const bool bUsable = texture.GetBits() != nullptr && texture.GetBitCount() == 24 && nTexWidth > 0 &&
                         nTexHeight > 0;

    // The change depends only on s (0..765): the exact double-precision
    // value, tabled.
    int change[766];
    for (int s = 0; s <= 765; ++s)
        change[s] = static_cast<int>((s * (1.0 / 765) - 0.5) * 255);
    BYTE clamp[128 + 256 + 128];
    for (int v = -128; v < 256 + 128; ++v)
        clamp[v + 128] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
    const BYTE* pClamp = clamp + 128;

    const BYTE* pTexBits = texture.GetBits();
    const std::ptrdiff_t nTexRowBytes = texture.GetRowBytes();
    const BYTE* pTexRow = nullptr;
    int nTexX = 0;

    int nX = 0;
    int nY = 0;
    CPixelWalkerXY walker(pImage, &nX, &nY);
    if (!bUsable) // a texture without columns or rows cannot be tiled
        return walker.Walk([](BYTE*, int, int) {}, [this] { return ReportStepCancelled(); });
    return walker.Walk(
        [&](BYTE* p, int x, int y) {
            if (x == 0) {
                // Texel row y mod th by the addressing rule (counted from
                // the texture's end), the texture column restarting at 0.
                pTexRow = pTexBits + (nTexHeight - 1 - y % nTexHeight) * nTexRowBytes;
                nTexX = 0;
            }
            const BYTE* pTexel = pTexRow + 3 * nTexX;
            const int nChange = change[pTexel[0] + pTexel[1] + pTexel[2]];
            p[0] = pClamp[p[0] + nChange];
            p[1] = pClamp[p[1] + nChange];
            p[2] = pClamp[p[2] + nChange];
            if (++nTexX == nTexWidth)
                nTexX = 0;
        },
        [this] { return ReportStepCancelled(); });
}
