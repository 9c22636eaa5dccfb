// Shared pieces of the show tests: a drawing context over a small picture
// that counts picture drawings (transition frames) and can snapshot them,
// pictures with one colour per column, and a private settings folder.
#pragma once

#include "image/image.h"
#include "platform/draw/dc.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <memory>

// A context on a black picture; every finished picture drawing is a frame.
class CFrameCountingDC : public CImageDC {
public:
    explicit CFrameCountingDC(CImage* pImage, int nDpi = 96) : CImageDC(pImage)
    {
        CSurface surface = GetSurface();
        surface.nDpi = nDpi;
        AttachSurface(surface);
    }
    int m_nFrames = 0;
    std::vector<bool> m_clipAtFrame;           // whether a clip was selected at each frame
    std::function<void(int nFrame)> m_onFrame; // after frame nFrame (from 1)
    std::vector<CRect> m_changed;              // what drawing reported as changed, in order

protected:
    void OnSurfaceChanged(const CRect& rcChanged) override { m_changed.push_back(rcChanged); }
    void OnPictureDrawn() override
    {
        ++m_nFrames;
        m_clipAtFrame.push_back(HasClip() != FALSE);
        if (m_onFrame)
            m_onFrame(m_nFrames);
    }
};

// Column x has colour RGB(10 + 20 x, 200, 7): each column recognisable after
// an unscaled drawing.
inline void FillColumns(CImage& image, int nWidth, int nHeight)
{
    image.Create(nWidth, nHeight, 0);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            image.SetPixel(x, y, RGB(10 + 20 * x, 200, 7));
}

// XDG_CONFIG_HOME, XDG_CONFIG_DIRS and XDG_CACHE_HOME in a fresh temporary
// folder, so the tests never read or write the real registry or cache files.
class CPrivateConfig {
public:
    CPrivateConfig()
    {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "pixsav-test-XXXXXX").string();
        m_strRoot = mkdtemp(strTemplate.data());
        setenv("XDG_CONFIG_HOME", (m_strRoot + "/user").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_strRoot + "/machine").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_strRoot + "/cache").c_str(), 1);
        std::filesystem::create_directories(m_strRoot + "/user");
        std::filesystem::create_directories(m_strRoot + "/machine");
    }
    ~CPrivateConfig() { std::filesystem::remove_all(m_strRoot); }
    const std::string& Root() const { return m_strRoot; }

private:
    std::string m_strRoot;
};

#include "effects/effect.h"
#include "platform/audio/mmsystem.h"
#include "show/transition.h"

// An effect that only counts and remembers what it was given.
class CCountingEffect : public CEffect {
public:
    explicit CCountingEffect(const CString& strName = "Counting") : CEffect(strName) {}
    BOOL Apply(CImage* pImage, CImage*) override
    {
        ++m_nApplied;
        m_nBitCount = pImage->GetBitCount();
        m_nWidth = pImage->GetWidth();
        m_nHeight = pImage->GetHeight();
        m_crTopLeft = pImage->GetPixel(0, 0);
        return TRUE;
    }
    CString GetName() const override
    {
        ++m_nNamed;
        return m_strName;
    }
    int m_nApplied = 0;
    mutable int m_nNamed = 0;
    int m_nBitCount = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    COLORREF m_crTopLeft = 0;
};

// A transition that notes its calls and draws the picture at once.
class CRecordingTransition : public CTransition {
    class CWhole : public CTransitionFrames {
    public:
        CWhole(CImage* pImage, CRect rc) : m_pImage(pImage), m_rc(rc) {}
        BOOL DrawFrame(CDC* pDC) override
        {
            m_pImage->Draw(pDC, m_rc);
            return FALSE;
        }
        bool IsFinalNext() const override { return true; }

    private:
        CImage* m_pImage;
        CRect m_rc;
    };

public:
    std::unique_ptr<CTransitionFrames> Begin(CDC*, CImage* pImage, CRect rcTarget) override
    {
        ++m_nCalls;
        m_rcLast = rcTarget;
        return std::make_unique<CWhole>(pImage, rcTarget);
    }
    int m_nCalls = 0;
    CRect m_rcLast;
};

// Sound that goes nowhere; each request runs m_onWave first.
class CRecordingAudio : public CAudioOutput {
public:
    BOOL PlayWave(const BYTE*, std::size_t, BOOL bWait) override
    {
        ++m_nWaves;
        m_bWaited = bWait != FALSE;
        if (m_onWave)
            m_onWave();
        return TRUE;
    }
    MCIERROR OpenSequence(LPCTSTR pszPath) override
    {
        m_strSequence = pszPath;
        return 0;
    }
    MCIERROR PlaySequence() override
    {
        ++m_nSequencePlays;
        return 0;
    }
    void CloseSequence() override {}
    int m_nWaves = 0;
    bool m_bWaited = false;
    std::string m_strSequence;
    int m_nSequencePlays = 0;
    std::function<void()> m_onWave;
};

// Line height as the slide computes it: the caption's height x 1.2, truncated.
inline int MeasureLineHeight(CDC& dc, const CString& strCaption)
{
    CRect rc(0, 0, dc.GetSurface().nWidth, dc.GetSurface().nHeight);
    dc.DrawText(strCaption, &rc, DT_CALCRECT);
    return static_cast<int>((rc.bottom - rc.top) * 1.2);
}

// Rows [y0, y1) of a picture, for comparing bands.
inline std::vector<COLORREF> ReadRows(const CImage& image, int y0, int y1)
{
    std::vector<COLORREF> rows;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            rows.push_back(image.GetPixel(x, y));
    return rows;
}

inline bool AnyLit(const CImage& image, int y0, int y1)
{
    for (COLORREF cr : ReadRows(image, y0, y1))
        if (cr != RGB(0, 0, 0))
            return true;
    return false;
}
