// The client-area context: the frame buffer as the surface, the screen told
// of every change and every finished picture drawing.
#include "platform/host/clientdc.h"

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
}

BOOL CClientDC::IsRunOver()
{
    return ::IsRunOver(m_hWnd);
}
