// A drawing context on the whole client area of a window: it draws into the
// screen's frame buffer, presents each change and reports each picture
// drawing as a frame (paced by the window's frame requests, not here).
// Held for one message, as the saver holds it.
#pragma once

#include "platform/draw/dc.h"
#include "platform/host/wnd.h"

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

    BOOL IsRunOver() override; // the framework's IsRunOver for the window

protected:
    void OnSurfaceChanged(const CRect& rcChanged) override; // CScreen::Present
    void OnPictureDrawn() override;                         // CScreen::OnFrameDrawn

private:
    HWND m_hWnd;
    CScreen* m_pScreen;
};
