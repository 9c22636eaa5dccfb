// Edge mask: an irregular, hand-painted border. A greyscale mask from an
// "EDGE" resource is stretched over the whole picture; where it is white the
// picture shows, where it is black the flat edge colour, grey blends the two.
#pragma once

#include "effects/effect.h"

#include <cstddef>
#include <memory>

// "EDGE" resource layout: little-endian u32 version, u32 N (run data bytes),
// i32 width, i32 height, char[64] NUL-padded name, then N bytes of
// (value, count) pairs, one stream over all width x height mask bytes.
constexpr std::size_t kEdgeHeaderSize = 80;
constexpr std::size_t kEdgeNameSize = 64;
constexpr const char* RT_EDGE = "EDGE";

// The value nWeight / 256 of the way from mask value nFrom to nTo, and a
// channel under mask value nMask (edgemask.cpp has the rule).
int EdgeMaskLerp(int nFrom, int nTo, int nWeight);
BYTE EdgeMaskBlend(int nChannel, int nEdge, int nMask);

class CEdgeMaskEffect : public CEffect {
public:
    CEdgeMaskEffect();
    ~CEdgeMaskEffect() override;
    CEdgeMaskEffect(const CEdgeMaskEffect&) = delete;
    CEdgeMaskEffect& operator=(const CEdgeMaskEffect&) = delete;

    // The caption is always the mask's own name from its resource header.
    CString GetName() const override { return m_strMaskName; }
    // Chooses the resource and takes its name; does not decode.
    BOOL SetMaskResource(WORD nId);
    void SetEdgeColor(COLORREF crEdge) { m_edgeColor = crEdge; }
    COLORREF GetEdgeColor() const { return m_edgeColor; }
    // Decodes the chosen resource into the effect (Apply decodes its own
    // copy every time); FALSE (nothing decoded) when it is missing or
    // malformed.
    BOOL LoadMask();
    void FreeMask();
    // 0 outside the decoded mask.
    BYTE GetMaskValue(int x, int y) const;
    int GetMaskWidth() const { return m_nMaskWidth; }
    int GetMaskHeight() const { return m_nMaskHeight; }
    BOOL IsMaskLoaded() const { return m_bMaskLoaded; }

    // Decodes run data into a new mask of nWidth x nHeight bytes, followed
    // by 16 zero bytes the interpolation may read; null when
    // the data is malformed (see edgemask.cpp).
    static std::unique_ptr<BYTE[]> DecodeMask(const BYTE* pData, std::size_t nSize, int* pnWidth, int* pnHeight);

protected:
    // pExtra, when not null, receives the fitted mask as a grey picture.
    // A mask that cannot be decoded leaves the picture unchanged.
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;
    // The chosen resource decoded, or null.
    std::unique_ptr<BYTE[]> DecodeResource(int* pnWidth, int* pnHeight) const;

    COLORREF m_edgeColor;
    int m_nMaskWidth;
    int m_nMaskHeight;
    CString m_strMaskName;
    std::unique_ptr<BYTE[]> m_pMask;
    BOOL m_bMaskLoaded;
    WORD m_nMaskId;
};
