// The client-area context: the frame buffer as the surface, the screen told
// of every change and every finished picture drawing.
#include "platform/host/clientdc.h"

#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()), m_pScreen(pWnd->GetScreen())
{
    AttachSurface(m_pScreen->GetFrameBuffer());
}

CClientDC::~CClientDC()
{
    DetachSurface();
}

void CClientDC::OnSurfaceChanged(const CRect& rcChanged)
{
    m_pScreen->Present(rcChanged);
}

void CClientDC::OnPictureDrawn()
{
    m_pScreen->OnFrameDrawn();
    // A picture drawn outside WM_FRAME is paced here: the next one waits
    // for the window's next frame, one frame per refresh as on the frame path.
    CWnd* pWnd = CWnd::FromHandle(m_hWnd);
    if (pWnd->IsWindow() && !pWnd->IsDrawingFrame())
        pWnd->GetQueue()->WaitForFrame(m_hWnd, m_pScreen);
}

BOOL CClientDC::IsRunOver()
{
    return ::IsRunOver(m_hWnd);
}
