// Image creation with the MIT-SHM fallback, and the conversion of 24-bit
// blue-green-red pixels into the visual's masks, with a fast path for the
// common 32-bit x8r8g8b8 layout.
#include "platform/x11/x11image.h"

#include "platform/x11/x11errors.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

// Holds one XImage and moves pixels through it in two steps: Update clips a rectangle, converts it
// from the surface and records it, and Put sends a rectangle to a drawable. Create must come
// first; while m_pImage is null, as after a failed or zero-sized Create, both steps do nothing.
// m_bShared tells Put and Destroy which kind of memory is in use, and a cleared m_bShmUsable sends
// later Creates straight to CreatePlain. The display must outlive the object, because destruction
// may still make requests.
CX11Image::CX11Image(Display* pDisplay, Visual* pVisual, int nDepth)
    : m_pDisplay(pDisplay), m_pVisual(pVisual), m_nDepth(nDepth), m_pImage(nullptr), m_bShared(false),
      m_bShmUsable(XShmQueryExtension(pDisplay) == True), m_shm{}, m_red(MakeChannel(pVisual->red_mask)),
      m_green(MakeChannel(pVisual->green_mask)), m_blue(MakeChannel(pVisual->blue_mask))
{
}

CX11Image::~CX11Image()
{
    Destroy();
}

// Mask 0xF800 has top bit 15, so the shift is 8 and 0xFF becomes 0xFF00, which Convert cuts to
// 0xF800. Mask 0x1F has top bit 4 and shift -3, a right shift that leaves 0x1F. A zero mask must
// return early, as the search below needs a set bit to stop.
CX11Image::CChannel CX11Image::MakeChannel(unsigned long nMask)
{
    CChannel ch{0, nMask};
    if (nMask == 0) {
        return ch;
    }
    int nTop = 63;
    while (((nMask >> nTop) & 1) == 0) {
        --nTop;
    }
    ch.nShift = nTop - 7; // an 8-bit value's top bit goes to the mask's top bit
    return ch;
}

bool CX11Image::Create(int nWidth, int nHeight)
{
    Destroy();
    if (nWidth <= 0 || nHeight <= 0) {
        return true; // nothing to show
    }
    if (!CreateShared(nWidth, nHeight) && !CreatePlain(nWidth, nHeight)) {
        return false;
    }
    return true;
}

bool CX11Image::CreateShared(int nWidth, int nHeight)
{
    if (!m_bShmUsable) {
        return false;
    }
    m_shm = XShmSegmentInfo{};
    XImage* pImage = XShmCreateImage(m_pDisplay, m_pVisual, unsigned(m_nDepth), ZPixmap, nullptr, &m_shm,
                                     unsigned(nWidth), unsigned(nHeight));
    // Unlike the failures below, this one leaves m_bShmUsable set, so the next Create tries shared
    // memory again.
    if (pImage == nullptr) {
        return false;
    }
    m_shm.shmid = shmget(IPC_PRIVATE, std::size_t(pImage->bytes_per_line) * std::size_t(nHeight), IPC_CREAT | 0600);
    if (m_shm.shmid < 0) {
        XDestroyImage(pImage);
        m_bShmUsable = false;
        return false;
    }
    m_shm.shmaddr = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
    if (m_shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(pImage);
        m_bShmUsable = false;
        return false;
    }
    pImage->data = m_shm.shmaddr;
    m_shm.readOnly = False;
    int nError = Success;
    {
        CX11ErrorTrap trap(m_pDisplay);
        XShmAttach(m_pDisplay, &m_shm);
        // XShmAttach only queues the request. Check waits for the server, so a refusal shows up
        // here, and a successful attach is complete before the id is removed below.
        nError = trap.Check();
    }
    // Gone once both sides detach, whatever happens to the process.
    shmctl(m_shm.shmid, IPC_RMID, nullptr);
    if (nError != Success) {
        shmdt(m_shm.shmaddr);
        pImage->data = nullptr;
        XDestroyImage(pImage);
        m_bShmUsable = false; // a remote display: never again
        return false;
    }
    m_pImage = pImage;
    m_bShared = true;
    return true;
}

bool CX11Image::CreatePlain(int nWidth, int nHeight)
{
    XImage* pImage = XCreateImage(m_pDisplay, m_pVisual, unsigned(m_nDepth), ZPixmap, 0, nullptr, unsigned(nWidth),
                                  unsigned(nHeight), 32, 0);
    if (pImage == nullptr) {
        return false;
    }
    // The memory must come from the malloc family, as XDestroyImage releases it for a plain image.
    // The pixels start at zero.
    pImage->data = static_cast<char*>(std::calloc(std::size_t(pImage->bytes_per_line), std::size_t(nHeight)));
    if (pImage->data == nullptr) {
        XDestroyImage(pImage);
        return false;
    }
    m_pImage = pImage;
    m_bShared = false;
    return true;
}

void CX11Image::Destroy()
{
    if (m_pImage == nullptr) {
        return;
    }
    if (m_bShared) {
        XShmDetach(m_pDisplay, &m_shm);
        // Makes the server work through earlier puts and the detach before the segment is unmapped
        // here.
        XSync(m_pDisplay, False);
        shmdt(m_shm.shmaddr);
        m_pImage->data = nullptr;
    }
    XDestroyImage(m_pImage); // frees client memory of a plain image
    m_pImage = nullptr;
    m_bShared = false;
}

bool CX11Image::ClipToImage(const CSurface& surface, const CRect& rcIn, CRect* pRc) const
{
    // The null tests come first because the bounds read m_pImage. Taking the smaller of both sizes
    // keeps Convert inside both buffers even if the surface and the image differ in size.
    return m_pImage != nullptr && surface.pBits != nullptr &&
           pRc->IntersectRect(rcIn, CRect(0, 0, std::min(surface.nWidth, m_pImage->width),
                                          std::min(surface.nHeight, m_pImage->height)));
}

void CX11Image::Update(const CSurface& surface, const CRect& rcIn, std::vector<CRect>* pOut)
{
    CRect rc;
    if (!ClipToImage(surface, rcIn, &rc)) {
        return;
    }
    Convert(surface, rc);
    pOut->push_back(rc);
}

void CX11Image::Convert(const CSurface& surface, const CRect& rc)
{
    const bool bHostLsb = [] {
        const std::uint16_t n = 1;
        return *reinterpret_cast<const std::uint8_t*>(&n) == 1;
    }();
    // The fast path writes whole 32-bit words in host order, so the image's byte order has to
    // match as well as the masks. Otherwise XPutPixel takes care of byte order and pixel size.
    const bool bFast = m_pImage->bits_per_pixel == 32 && m_red.nMask == 0xFF0000 && m_green.nMask == 0xFF00 &&
                       m_blue.nMask == 0xFF && (m_pImage->byte_order == LSBFirst) == bHostLsb;
    auto place = [](const CChannel& ch, unsigned v) -> unsigned long {
        // Shifting by a negative count is undefined, hence the two directions. The mask then drops
        // the low bits the channel has no room for.
        const unsigned long n = ch.nShift >= 0 ? (unsigned long)v << ch.nShift : (unsigned long)v >> -ch.nShift;
        return n & ch.nMask;
    };
    for (int y = rc.top; y < rc.bottom; ++y) {
        const BYTE* pSrc = surface.Row(y) + std::ptrdiff_t(rc.left) * 3;
        char* pRow = m_pImage->data + std::ptrdiff_t(y) * m_pImage->bytes_per_line;
        if (bFast) {
            ConvertBgrRowToX8r8g8b8(pSrc, reinterpret_cast<std::uint32_t*>(pRow) + rc.left, rc.Width());
            continue;
        }
        for (int x = rc.left; x < rc.right; ++x, pSrc += 3) {
            const unsigned long nPixel = place(m_red, pSrc[2]) | place(m_green, pSrc[1]) | place(m_blue, pSrc[0]);
            XPutPixel(m_pImage, x, y, nPixel);
        }
    }
}

void CX11Image::Put(Drawable d, GC gc, const CRect& rc)
{
    if (m_pImage == nullptr || rc.IsRectEmpty()) {
        return;
    }
    if (m_bShared) {
        // False asks for no completion event, so nothing here tells when the server has finished
        // reading the segment.
        XShmPutImage(m_pDisplay, d, gc, m_pImage, rc.left, rc.top, rc.left, rc.top, unsigned(rc.Width()),
                     unsigned(rc.Height()), False);
    } else {
        XPutImage(m_pDisplay, d, gc, m_pImage, rc.left, rc.top, rc.left, rc.top, unsigned(rc.Width()),
                  unsigned(rc.Height()));
    }
}
