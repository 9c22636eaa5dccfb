// Texture: a tiled grey relief picture embossed onto the slide; each pixel
// is lightened or darkened by the brightness of the texture pixel over it,
// so the texture's ridges and grooves show through the photograph.
#pragma once

#include "effects/effect.h"

// What a texel adds to each channel (-127..127), and what a pixel under it
// becomes (texture.cpp has the rule).
int TextureChange(COLORREF crTexel);
COLORREF TextureColor(COLORREF crPixel, COLORREF crTexel);

class CTextureEffect : public CEffect {
public:
    CTextureEffect();
    ~CTextureEffect() override = default;

    // A bitmap resource id; when not 0 it wins over the path.
    BOOL SetTextureResource(WORD nId)
    {
        m_nTextureId = nId;
        return TRUE;
    }
    // A texture BMP file, possibly on a removable disc the user is asked for.
    void SetTexturePath(const CString& strPath) { m_strTexturePath = strPath; }
    WORD GetTextureResource() const { return m_nTextureId; }
    const CString& GetTexturePath() const { return m_strTexturePath; }

protected:
    // Asks for the disc until a file exists at the path.
    void WaitForTextureFile(const CString& strPath) const;
    // One modal prompt with only an OK button.
    virtual void ShowDiscPrompt(const CString& strText) const;
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;
    // The walk itself, with a 24-bit texture.
    BOOL ApplyTexture(CImage* pImage, const CImage& texture, const CEffectRun& run) const;

    CString m_strTexturePath;
    WORD m_nTextureId;
};
