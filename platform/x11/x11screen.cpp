// The X11 screen. Each window (one per monitor in full-screen mode) has a
// 24-bit top-down frame buffer; the changed rectangles of each message or
// frame are converted and put to the window together and synced. Each
// window has a refresh grid of its own: a frame it asks for is granted by
// WaitForEvent when its next slot comes, the wait itself timed to the
// nanosecond beside the connection and the signals.
#include "platform/x11/x11screen.h"

#include "platform/clock/clock.h"
#include "platform/host/framebuffer.h"
#include "platform/x11/displayinfo.h"
#include "platform/x11/instance.h"
#include "platform/x11/monitors.h"
#include "platform/x11/pacer.h"
#include "platform/x11/signals.h"
#include "platform/x11/x11errors.h"
#include "platform/x11/x11image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <vector>

namespace {

constexpr int kDemoWidth = 800;
constexpr int kDemoHeight = 600;
constexpr char kTitle[] = "Pixwell Screen Saver";
// How often a full-screen run looks at the monitor list, for servers that
// do not tell of every change.
constexpr std::uint64_t kMonitorLookMs = 400;

} // namespace

// One window the saver draws in (one per monitor in full-screen mode): its
// frame buffer, the image it is shown through and what changed since.
struct CX11Output {
    Window window = None;
    CRect rcRoot; // where a full-screen window lies on the root window
    bool bWindowGone = false;
    bool bRemoved = false; // its monitor went: the window is destroyed, the run goes on
    std::unique_ptr<CX11Image> pImage;
    CFrameBuffer frame{false}; // top down, as the image sends it
    CRect rcExpose;
    // The refresh grid of the monitor the window is on; the slot of the
    // frame asked for, and the slot of the frame being drawn.
    CFramePacer pacer{60.0};
    bool bFrameRequested = false;
    std::int64_t nFrameSlot = 0;
    std::int64_t nDrawingSlot = 0;
    // A new size that arrived while a drawing held the frame buffer.
    int nPendingWidth = -1;
    // Has a meaning only while nPendingWidth is not negative; -1 there says that no size is
    // waiting.
    int nPendingHeight = -1;
};

// Window 1, 2, ... of a full-screen run on several monitors: drawn through
// its own screen object, with the clock and the events of the main screen.
class CX11OutputScreen : public CScreen {
public:
    CX11OutputScreen(CX11Screen* pMain, int nIndex) : m_pMain(pMain), m_nIndex(nIndex) {}
    CSurface GetFrameBuffer() override { return m_pMain->GetFrameBuffer(m_nIndex); }
    void Present(const CRect& rc) override { m_pMain->Present(m_nIndex, rc); }
    void OnFrameDrawn() override { m_pMain->OnFrameDrawn(m_nIndex); }
    void RequestFrame() override { m_pMain->RequestFrame(m_nIndex); }
    void Flush() override { m_pMain->Flush(m_nIndex); }
    std::uint64_t GetTimeMillis() override { return m_pMain->GetTimeMillis(); }
    CScreenEvent WaitForEvent(std::uint64_t nUntilMillis) override { return m_pMain->WaitForEvent(nUntilMillis); }
    CScreenEvent PollEvent() override { return m_pMain->PollEvent(); }
    void HideWindow() override { m_pMain->HideWindow(m_nIndex); }

private:
    // Not owned. The main screen owns this object through its state, so the pointer must not be
    // used once that screen is gone.
    CX11Screen* m_pMain;
    int m_nIndex;
};

struct CX11Screen::CState {
    CX11Screen* pOwner = nullptr;
    CSaverCommand::Mode nMode = CSaverCommand::modeFullScreen;
    Display* pDisplay = nullptr;
    int nScreen = 0;
    std::vector<CX11Output> outputs;                              // outputs[0]: the window of every mode
    std::vector<std::unique_ptr<CX11OutputScreen>> outputScreens; // for outputs 1, 2, ...
    Window parent = None;                                         // the preview's parent, followed in size
    bool bOwnWindow = false;
    bool bClearOnExit = false; // drawing on the real root window: the desktop gets its background back
    bool bDisplayGone = false;
    bool bPolling = false; // a drawing holds the frame buffers: resizes wait
    bool bHadFocus = false;
    Visual* pVisual = nullptr;
    int nDepth = 0;
    GC gc = nullptr;
    Cursor cursor = None;
    Atom atomDelete = None;
    Atom atomProtocols = None;
    Atom atomRaise = None;
    Atom atomQuit = None;
    // Full screen: following the monitors as they come and go.
    int nRandrBase = -1;
    bool bMonitorsMayChange = false;
    std::uint64_t nNextMonitorLook = 0;
    int nDpi = 96;
    CSignalPipe signals;
    std::deque<CScreenEvent> queued;
    std::function<void()> frameObserver;
    FILE* pFrameLog = nullptr; // PIXSAV_TEST_FRAME_LOG: a line per frame

    bool Fail(std::string* pstrError, const std::string& str)
    {
        *pstrError = str;
        return false;
    }
    CX11Output& Main() { return outputs.front(); }
    // The output whose window w is, or -1.
    int FindOutput(Window w) const;
    bool AllocateFrameBuffer(CX11Output& out, int w, int h);
    bool MakeFullScreen(std::string* pstrError);
    // A full-screen window covering rc, not yet mapped.
    Window MakeFullScreenWindow(const CRect& rc);
    // The monitor list looked at again: windows re-fitted, removed and added
    // to match, each told as an event.
    void FollowMonitors();
    void AddOutput(const CRect& rc);
    void RemoveOutput(std::size_t nOutput);
    bool MakePreview(unsigned long nParent, std::string* pstrError);
    bool MakeTarget(const CSaverCommand& cmd, std::string* pstrError);
    bool MakeDemo(std::string* pstrError);
    void ShowDirty(CX11Output& out);
    std::optional<CScreenEvent> Translate(XEvent& ev);
    // The requested output whose slot comes first, or -1.
    int FindFirstSlot() const;
};

int CX11Screen::CState::FindOutput(Window w) const
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // An output without a window holds None, so None must not match or such an output would be
        // taken for the event's window.
        if (outputs[i].window == w && w != None) {
            return int(i);
        }
    }
    return -1;
}

bool CX11Screen::CState::AllocateFrameBuffer(CX11Output& out, int w, int h)
{
    out.frame.Allocate(w, h);
    if (!out.pImage) {
        out.pImage = std::make_unique<CX11Image>(pDisplay, pVisual, nDepth);
    }
    return out.pImage->Create(out.frame.GetWidth(), out.frame.GetHeight());
}

int CX11Screen::CState::FindFirstSlot() const
{
    int nFirst = -1;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].bFrameRequested &&
            (nFirst < 0 || outputs[i].nFrameSlot < outputs[std::size_t(nFirst)].nFrameSlot)) {
            nFirst = int(i);
        }
    }
    return nFirst;
}

CX11Screen::CX11Screen() : m_pState(std::make_unique<CState>())
{
    m_pState->pOwner = this;
    m_pState->outputs.resize(1);
}

CX11Screen::~CX11Screen()
{
    CState& s = *m_pState;
    if (s.pDisplay == nullptr) {
        return;
    }
    // With the connection lost these only free client memory.
    for (CX11Output& out : s.outputs) {
        out.pImage.reset();
    }
    if (s.pFrameLog != nullptr) {
        std::fclose(s.pFrameLog);
    }
    if (s.gc != nullptr) {
        XFreeGC(s.pDisplay, s.gc);
    }
    if (!s.bDisplayGone) {
        if (s.cursor != None) {
            XFreeCursor(s.pDisplay, s.cursor);
        }
        for (CX11Output& out : s.outputs) {
            if (s.bOwnWindow && !out.bWindowGone && out.window != None) {
                XDestroyWindow(s.pDisplay, out.window);
            }
        }
        if (s.bClearOnExit) {
            XClearWindow(s.pDisplay, s.Main().window);
        }
        XSync(s.pDisplay, False);
    }
    XCloseDisplay(s.pDisplay);
}

bool CX11Screen::CState::MakeFullScreen(std::string* pstrError)
{
    const Window root = RootWindow(pDisplay, nScreen);
    pVisual = DefaultVisual(pDisplay, nScreen);
    nDepth = DefaultDepth(pDisplay, nScreen);
    // An invisible pointer: a cursor made of one transparent pixel.
    const char zero = 0;
    const Pixmap blank = XCreateBitmapFromData(pDisplay, root, &zero, 1, 1);
    XColor black{};
    cursor = XCreatePixmapCursor(pDisplay, blank, blank, &black, &black, 0, 0);
    XFreePixmap(pDisplay, blank);

    // A window on each monitor, so that no slide lies across a bezel; the
    // monitors are followed from now on.
    nRandrBase = WatchX11Monitors(pDisplay, nScreen);
    const std::vector<CRect> monitors = GetX11Monitors(pDisplay, nScreen);
    outputs.resize(monitors.size());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        outputs[i].rcRoot = monitors[i];
        outputs[i].window = MakeFullScreenWindow(monitors[i]);
    }
    bOwnWindow = true;
    const Window window = Main().window;
    if (CSingleInstance::Claim(pDisplay, nScreen, window) == CSingleInstance::resultOtherRunning) {
        return false; // not an error: pstrError stays empty
    }
    for (const CX11Output& out : outputs) {
        XMapRaised(pDisplay, out.window);
        XEvent ev;
        do {
            XWindowEvent(pDisplay, out.window, StructureNotifyMask, &ev);
        } while (ev.type != MapNotify && !bDisplayGone);
    }
    XSetInputFocus(pDisplay, window, RevertToParent, CurrentTime);
    // Grabs make sure every key and button reaches the saver; a desktop
    // that holds a grab already only costs that certainty.
    XGrabKeyboard(pDisplay, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XGrabPointer(pDisplay, window, True, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                 cursor, CurrentTime);
    // Where the pointer is first seen: now, not at its first move.
    Window rootReturn;
    Window childReturn;
    int nRootX = 0;
    int nRootY = 0;
    int nX = 0;
    int nY = 0;
    unsigned nButtons = 0;
    if (XQueryPointer(pDisplay, window, &rootReturn, &childReturn, &nRootX, &nRootY, &nX, &nY, &nButtons)) {
        CScreenEvent first;
        first.kind = CScreenEvent::kindMotion;
        first.x = nX;
        first.y = nY;
        queued.push_back(first);
    }
    for (CX11Output& out : outputs) {
        if (!AllocateFrameBuffer(out, out.rcRoot.Width(), out.rcRoot.Height())) {
            return Fail(pstrError, "cannot make the screen image");
        }
    }
    return true;
}

Window CX11Screen::CState::MakeFullScreenWindow(const CRect& rc)
{
    XSetWindowAttributes attr{};
    attr.override_redirect = True; // above everything, with or without a window manager
    attr.background_pixel = BlackPixel(pDisplay, nScreen);
    attr.cursor = cursor;
    attr.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask | ExposureMask |
                      StructureNotifyMask;
    const Window window = XCreateWindow(pDisplay, RootWindow(pDisplay, nScreen), rc.left, rc.top, unsigned(rc.Width()),
                                        unsigned(rc.Height()), 0, nDepth, InputOutput, pVisual,
                                        CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &attr);
    XStoreName(pDisplay, window, kTitle);
    return window;
}

void CX11Screen::CState::FollowMonitors()
{
    std::vector<std::size_t> live;
    std::vector<CRect> before;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!outputs[i].bRemoved) {
            live.push_back(i);
            before.push_back(outputs[i].rcRoot);
        }
    }
    const std::vector<CRect> after = GetX11Monitors(pDisplay, nScreen);
    CMonitorChanges changes = CompareMonitors(before, after);
    if (changes.IsNone(before, after)) {
        return;
    }
    std::deque<int> added(changes.added.begin(), changes.added.end());
    // Window 0 holds the grabs and the claim: when its monitor goes it
    // takes the place of a new monitor, or else of another window, whose
    // show then ends.
    if (changes.kept[0] < 0) {
        if (!added.empty()) {
            changes.kept[0] = added.front();
            added.pop_front();
        } else {
            for (std::size_t j = 1; j < changes.kept.size(); ++j) {
                if (changes.kept[j] >= 0) {
                    std::swap(changes.kept[0], changes.kept[j]);
                    break;
                }
            }
        }
    }
    for (std::size_t j = 0; j < live.size(); ++j) {
        CX11Output& out = outputs[live[j]];
        if (changes.kept[j] < 0) {
            RemoveOutput(live[j]);
            continue;
        }
        const CRect& rc = after[std::size_t(changes.kept[j])];
        if (rc != out.rcRoot) {
            // Re-fitted through the ConfigureNotify that follows.
            out.rcRoot = rc;
            XMoveResizeWindow(pDisplay, out.window, rc.left, rc.top, unsigned(rc.Width()), unsigned(rc.Height()));
            XRaiseWindow(pDisplay, out.window);
        }
    }
    for (int j : added) {
        AddOutput(after[std::size_t(j)]);
    }
    XFlush(pDisplay);
}

void CX11Screen::CState::AddOutput(const CRect& rc)
{
    CX11Output out;
    out.rcRoot = rc;
    out.window = MakeFullScreenWindow(rc);
    XMapRaised(pDisplay, out.window);
    out.pacer = CFramePacer(GetX11RefreshRate(pDisplay, out.window));
    outputs.push_back(std::move(out));
    const int nIndex = int(outputs.size()) - 1;
    AllocateFrameBuffer(outputs.back(), rc.Width(), rc.Height());
    outputScreens.push_back(std::make_unique<CX11OutputScreen>(pOwner, nIndex));
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindAdded;
    ev.nWindow = nIndex;
    queued.push_back(ev);
}

void CX11Screen::CState::RemoveOutput(std::size_t nOutput)
{
    CX11Output& out = outputs[nOutput];
    out.bRemoved = true;
    out.frame.DropDirty();
    out.nPendingWidth = -1;
    out.bFrameRequested = false;
    // Gone before its window hears of it: no event of the window counts any more.
    XDestroyWindow(pDisplay, out.window);
    out.window = None;
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindRemoved;
    ev.nWindow = int(nOutput);
    queued.push_back(ev);
}

// Makes a child window that fills the given parent and shares its visual, depth and colormap. The
// parent belongs to another client and can vanish between any two requests, so the requests that
// name it run under an error trap and give a message.
bool CX11Screen::CState::MakePreview(unsigned long nParent, std::string* pstrError)
{
    parent = Window(nParent);
    XWindowAttributes pa{};
    {
        CX11ErrorTrap trap(pDisplay);
        const Status ok = XGetWindowAttributes(pDisplay, parent, &pa);
        if (trap.Check() != Success || !ok) {
            return Fail(pstrError, "there is no window " + std::to_string(nParent));
        }
        // Brings the parent's ConfigureNotify and DestroyNotify, from which Translate resizes the
        // child or closes the preview.
        XSelectInput(pDisplay, parent, StructureNotifyMask);
        if (trap.Check() != Success) {
            return Fail(pstrError, "the window " + std::to_string(nParent) + " went away");
        }
    }
    pVisual = pa.visual;
    nDepth = pa.depth;
    XSetWindowAttributes attr{};
    attr.background_pixel = 0;
    attr.border_pixel = 0;
    attr.event_mask = ExposureMask | StructureNotifyMask;
    attr.colormap = pa.colormap;
    CX11ErrorTrap trap(pDisplay);
    // X refuses a window with a width or height of 0, so both are raised to at least 1.
    Main().window = XCreateWindow(pDisplay, parent, 0, 0, unsigned(std::max(pa.width, 1)),
                                  unsigned(std::max(pa.height, 1)), 0, nDepth, InputOutput, pVisual,
                                  CWBackPixel | CWBorderPixel | CWEventMask | CWColormap, &attr);
    XMapWindow(pDisplay, Main().window);
    if (trap.Check() != Success) {
        return Fail(pstrError, "cannot make a preview in window " + std::to_string(nParent));
    }
    // Set only after the trap found no error; otherwise the destructor would destroy a window id
    // whose creation had failed.
    bOwnWindow = true;
    return AllocateFrameBuffer(Main(), pa.width, pa.height) || Fail(pstrError, "cannot make the screen image");
}

// Draws into a window made by someone else: the root or the one the command names. bOwnWindow
// stays false, so the window is never destroyed or unmapped here, and only the root is cleared at
// the end.
bool CX11Screen::CState::MakeTarget(const CSaverCommand& cmd, std::string* pstrError)
{
    const Window window = cmd.m_bRoot ? RootWindow(pDisplay, nScreen) : Window(cmd.m_nWindow);
    Main().window = window;
    bClearOnExit = cmd.m_bRoot;
    XWindowAttributes wa{};
    CX11ErrorTrap trap(pDisplay);
    const Status ok = XGetWindowAttributes(pDisplay, window, &wa);
    if (trap.Check() != Success || !ok) {
        return Fail(
            pstrError, "there is no window 0x" + [&] {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(window));
                return std::string(buf);
            }());
    }
    // Only the events several clients may select together: no input.
    XSelectInput(pDisplay, window, ExposureMask | StructureNotifyMask);
    if (trap.Check() != Success) {
        return Fail(pstrError, "the window went away");
    }
    pVisual = wa.visual;
    nDepth = wa.depth;
    return AllocateFrameBuffer(Main(), wa.width, wa.height) || Fail(pstrError, "cannot make the screen image");
}

// Makes an ordinary window under the window manager's control, without override-redirect, grabs or
// a hidden pointer. The manager may give it another size than asked; that arrives as a
// ConfigureNotify and replaces the frame buffer made here.
bool CX11Screen::CState::MakeDemo(std::string* pstrError)
{
    const Window root = RootWindow(pDisplay, nScreen);
    pVisual = DefaultVisual(pDisplay, nScreen);
    nDepth = DefaultDepth(pDisplay, nScreen);
    XSetWindowAttributes attr{};
    attr.background_pixel = BlackPixel(pDisplay, nScreen);
    attr.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(pDisplay, root, 0, 0, kDemoWidth, kDemoHeight, 0, nDepth, InputOutput, pVisual,
                                        CWBackPixel | CWEventMask, &attr);
    Main().window = window;
    bOwnWindow = true;
    XStoreName(pDisplay, window, kTitle);
    XClassHint hint{};
    // The fields of XClassHint are plain char pointers, so the names are writable arrays and not
    // string literals.
    char name[] = "pixsav";
    char cls[] = "Pixsav";
    hint.res_name = name;
    hint.res_class = cls;
    XSetClassHint(pDisplay, window, &hint);
    // With this protocol the window manager asks for the close by a ClientMessage, which Translate
    // turns into a close event. Without it the manager would usually cut the connection to close
    // the window.
    XSetWMProtocols(pDisplay, window, &atomDelete, 1);
    XMapRaised(pDisplay, window);
    return AllocateFrameBuffer(Main(), kDemoWidth, kDemoHeight) || Fail(pstrError, "cannot make the screen image");
}

CX11Screen::OpenResult CX11Screen::Open(const CSaverCommand& cmd, std::string* pstrError)
{
    CState& s = *m_pState;
    pstrError->clear();
    InstallX11ErrorHandlers();
    s.nMode = cmd.m_nMode;
    s.pDisplay = XOpenDisplay(nullptr);
    if (s.pDisplay == nullptr) {
        const char* pszName = XDisplayName(nullptr);
        *pstrError = std::string("cannot open the display \"") + (pszName != nullptr ? pszName : "") + "\"";
        return openFailed;
    }
    WatchX11ConnectionLoss(s.pDisplay, &s.bDisplayGone);
    s.nScreen = DefaultScreen(s.pDisplay);
    s.atomDelete = XInternAtom(s.pDisplay, "WM_DELETE_WINDOW", False);
    s.atomProtocols = XInternAtom(s.pDisplay, "WM_PROTOCOLS", False);
    s.atomRaise = CSingleInstance::GetRaiseAtom(s.pDisplay);
    s.atomQuit = CSingleInstance::GetQuitAtom(s.pDisplay);

    bool bMade = false;
    switch (cmd.m_nMode) {
    case CSaverCommand::modeFullScreen: bMade = s.MakeFullScreen(pstrError); break;
    case CSaverCommand::modePreview: bMade = s.MakePreview(cmd.m_nWindow, pstrError); break;
    case CSaverCommand::modeWindow: bMade = s.MakeTarget(cmd, pstrError); break;
    case CSaverCommand::modeDemo: bMade = s.MakeDemo(pstrError); break;
    default: *pstrError = "not a screen mode"; break;
    }
    if (!bMade) {
        return pstrError->empty() ? openOtherRunning : openFailed;
    }
    if (s.pVisual->c_class != TrueColor && s.pVisual->c_class != DirectColor) {
        *pstrError = "the window's visual is not true colour";
        return openFailed;
    }
    s.gc = XCreateGC(s.pDisplay, s.Main().window, 0, nullptr);
    s.nDpi = GetX11Dpi(s.pDisplay, s.nScreen);
    // Each window's frames follow the refresh of the monitor it is on.
    for (CX11Output& out : s.outputs) {
        out.pacer = CFramePacer(GetX11RefreshRate(s.pDisplay, out.window));
    }
    // Tests set PIXSAV_TEST_FRAME_LOG to a file to see when each frame was
    // shown against its slot.
    if (const char* pszLog = std::getenv("PIXSAV_TEST_FRAME_LOG"); pszLog != nullptr && *pszLog != '\0') {
        s.pFrameLog = std::fopen(pszLog, "w");
        if (s.pFrameLog != nullptr) {
            std::setvbuf(s.pFrameLog, nullptr, _IOLBF, 0);
        }
    }
    for (std::size_t i = 1; i < s.outputs.size(); ++i) {
        s.outputScreens.push_back(std::make_unique<CX11OutputScreen>(this, int(i)));
    }
    XSync(s.pDisplay, False);
    if (s.bDisplayGone) {
        *pstrError = "the display went away";
        return openFailed;
    }
    return openReady;
}

CSurface CX11Screen::GetFrameBuffer()
{
    return GetFrameBuffer(0);
}

CSurface CX11Screen::GetFrameBuffer(int nWindow)
{
    CState& s = *m_pState;
    return s.outputs[std::size_t(nWindow)].frame.GetSurface(s.nDpi);
}

void CX11Screen::Present(const CRect& rc)
{
    Present(0, rc);
}

void CX11Screen::Present(int nWindow, const CRect& rc)
{
    m_pState->outputs[std::size_t(nWindow)].frame.Present(rc);
}

void CX11Screen::CState::ShowDirty(CX11Output& out)
{
    if (!out.frame.HasDirty()) {
        return;
    }
    if (bDisplayGone || out.bWindowGone || out.bRemoved) {
        out.frame.DropDirty();
        return;
    }
    const CSurface surface = out.frame.GetSurface(nDpi);
    std::vector<CRect> changed;
    for (const CRect& rc : out.frame.TakeDirty()) {
        out.pImage->Update(surface, rc, &changed);
    }
    if (changed.empty()) {
        return;
    }
    for (const CRect& rc : changed) {
        out.pImage->Put(out.window, gc, rc);
    }
    // On the glass, and the shared image free to change again.
    XSync(pDisplay, False);
}

void CX11Screen::OnFrameDrawn()
{
    OnFrameDrawn(0);
}

void CX11Screen::OnFrameDrawn(int nWindow)
{
    CState& s = *m_pState;
    CX11Output& out = s.outputs[std::size_t(nWindow)];
    // A run that must end (a signal, the window destroyed) shows nothing
    // more; the transition stops at its next frame.
    XEvent ev;
    if (!s.bDisplayGone && !out.bWindowGone && !out.bRemoved &&
        XCheckTypedWindowEvent(s.pDisplay, out.window, DestroyNotify, &ev)) {
        out.bWindowGone = true;
    }
    if (s.signals.HasSignal()) {
        out.frame.DropDirty();
        return;
    }
    s.ShowDirty(out);
    const std::int64_t nNow = GetMonotonicNanos();
    const std::int64_t nPeriod = out.pacer.GetPeriodNanos();
    out.frame.CountFrame(nNow, out.nDrawingSlot, nPeriod);
    if (s.pFrameLog != nullptr) {
        std::fprintf(s.pFrameLog, "window %d shown %lld slot %lld period %lld\n", nWindow, static_cast<long long>(nNow),
                     static_cast<long long>(out.nDrawingSlot), static_cast<long long>(nPeriod));
    }
    out.nDrawingSlot = 0;
    if (s.frameObserver) {
        s.frameObserver();
    }
}

void CX11Screen::SetFrameObserver(std::function<void()> observer)
{
    m_pState->frameObserver = std::move(observer);
}

int CX11Screen::TakeFrameCount(double* pdSpanMs, int nWindow)
{
    const CFrameStats stats = TakeFrameStats(nWindow);
    *pdSpanMs = stats.GetSpanMs();
    return stats.nFrames;
}

int CX11Screen::TakeFrameCount(double* pdSpanMs, CScreen* pWindow)
{
    const int nWindow = GetWindowIndex(pWindow);
    if (nWindow < 0) {
        *pdSpanMs = 0.0;
        return 0;
    }
    return TakeFrameCount(pdSpanMs, nWindow);
}

int CX11Screen::GetWindowIndex(CScreen* pWindow)
{
    for (int i = 0; i < GetWindowCount(); ++i) {
        if (GetWindowScreen(i) == pWindow) {
            return i;
        }
    }
    return -1;
}

CFrameStats CX11Screen::TakeFrameStats(int nWindow)
{
    return m_pState->outputs[std::size_t(nWindow)].frame.TakeStats();
}

void CX11Screen::RequestFrame()
{
    RequestFrame(0);
}

void CX11Screen::RequestFrame(int nWindow)
{
    CX11Output& out = m_pState->outputs[std::size_t(nWindow)];
    if (out.bFrameRequested || out.bRemoved) {
        return;
    }
    out.bFrameRequested = true;
    out.nFrameSlot = out.pacer.GetNextSlot(GetMonotonicNanos());
}

void CX11Screen::Flush()
{
    Flush(0);
}

void CX11Screen::Flush(int nWindow)
{
    m_pState->ShowDirty(m_pState->outputs[std::size_t(nWindow)]);
}

int CX11Screen::GetWindowCount()
{
    return int(m_pState->outputs.size());
}

// The returned screen stays owned by this object; a number out of range gives null. With three
// windows outputScreens holds two entries, so 1 and 2 are accepted and 3 is not.
CScreen* CX11Screen::GetWindowScreen(int nWindow)
{
    if (nWindow == 0) {
        return this;
    }
    if (nWindow < 0 || std::size_t(nWindow) > m_pState->outputScreens.size()) {
        return nullptr;
    }
    return m_pState->outputScreens[std::size_t(nWindow - 1)].get();
}

std::uint64_t CX11Screen::GetTimeMillis()
{
    return GetMonotonicMillis();
}

std::optional<CScreenEvent> CX11Screen::CState::Translate(XEvent& ev)
{
    CScreenEvent out;
    const bool bFullScreen = nMode == CSaverCommand::modeFullScreen;
    if (bFullScreen && bOwnWindow && IsX11MonitorEvent(pDisplay, nScreen, nRandrBase, &ev)) {
        bMonitorsMayChange = true;
        return std::nullopt;
    }
    // Which of the windows it concerns; events of other windows (a parent)
    // are for the first.
    const int nOutput = FindOutput(ev.xany.window);
    out.nWindow = nOutput >= 0 ? nOutput : 0;
    CX11Output& target = outputs[std::size_t(out.nWindow)];
    switch (ev.type) {
    case KeyPress:
        if (nMode == CSaverCommand::modeDemo && XLookupKeysym(&ev.xkey, 0) == XK_Escape) {
            out.kind = CScreenEvent::kindClose;
            return out;
        }
        out.kind = CScreenEvent::kindKey;
        return out;
    case ButtonPress: out.kind = CScreenEvent::kindButton; return out;
    case MotionNotify:
        // Only the latest position counts, on whichever window it is. The
        // pointer is followed in the first window's coordinates, so that a
        // move across monitors counts by its real length.
        while (XCheckTypedEvent(pDisplay, MotionNotify, &ev)) {
        }
        out.kind = CScreenEvent::kindMotion;
        out.nWindow = 0;
        if (bFullScreen) {
            out.x = ev.xmotion.x_root - Main().rcRoot.left;
            out.y = ev.xmotion.y_root - Main().rcRoot.top;
        } else {
            out.x = ev.xmotion.x;
            out.y = ev.xmotion.y;
        }
        return out;
    case FocusIn: bHadFocus = true; return std::nullopt;
    case FocusOut:
        // Focus moving inside the window, or our own grab, is no loss.
        if (!bFullScreen || !bHadFocus || ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab ||
            ev.xfocus.detail == NotifyInferior || ev.xfocus.detail == NotifyPointer) {
            return std::nullopt;
        }
        out.kind = CScreenEvent::kindFocusLost;
        return out;
    case Expose: {
        const CRect rc(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height);
        CRect& rcExpose = target.rcExpose;
        rcExpose.UnionRect(rcExpose, rc);
        if (ev.xexpose.count > 0) {
            return std::nullopt;
        }
        out.kind = CScreenEvent::kindExpose;
        out.rc = rcExpose;
        rcExpose = CRect();
        return out;
    }
    case ConfigureNotify: {
        if (ev.xconfigure.window == parent && parent != None) {
            XResizeWindow(pDisplay, Main().window, unsigned(std::max(ev.xconfigure.width, 1)),
                          unsigned(std::max(ev.xconfigure.height, 1)));
            return std::nullopt;
        }
        if (nOutput < 0) {
            return std::nullopt;
        }
        while (XCheckTypedWindowEvent(pDisplay, target.window, ConfigureNotify, &ev)) {
        }
        if (ev.xconfigure.width == target.frame.GetWidth() && ev.xconfigure.height == target.frame.GetHeight()) {
            target.nPendingWidth = -1;
            return std::nullopt;
        }
        if (bPolling) {
            target.nPendingWidth = ev.xconfigure.width;
            target.nPendingHeight = ev.xconfigure.height;
            return std::nullopt;
        }
        target.nPendingWidth = -1;
        AllocateFrameBuffer(target, ev.xconfigure.width, ev.xconfigure.height);
        out.kind = CScreenEvent::kindResize;
        out.x = target.frame.GetWidth();
        out.y = target.frame.GetHeight();
        return out;
    }
    case DestroyNotify: {
        const int nGone = FindOutput(ev.xdestroywindow.window);
        if (nGone >= 0) {
            outputs[std::size_t(nGone)].bWindowGone = true;
            out.nWindow = nGone;
        } else if (ev.xdestroywindow.window != parent || parent == None) {
            return std::nullopt;
        }
        out.kind = CScreenEvent::kindClose;
        return out;
    }
    case ClientMessage:
        if (ev.xclient.message_type == atomProtocols && Atom(ev.xclient.data.l[0]) == atomDelete) {
            out.kind = CScreenEvent::kindClose;
            return out;
        }
        // pixsav --quit: the run ends as on input, on every monitor.
        if (ev.xclient.message_type == atomQuit && bFullScreen) {
            out.kind = CScreenEvent::kindClose;
            return out;
        }
        if (ev.xclient.message_type == atomRaise && bFullScreen) {
            for (const CX11Output& o : outputs) {
                XRaiseWindow(pDisplay, o.window);
            }
            XSetInputFocus(pDisplay, Main().window, RevertToParent, CurrentTime);
        }
        return std::nullopt;
    case SelectionRequest: {
        // The selection only marks the running saver; it has no content.
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = ev.xselectionrequest.requestor;
        reply.xselection.selection = ev.xselectionrequest.selection;
        reply.xselection.target = ev.xselectionrequest.target;
        reply.xselection.property = None;
        reply.xselection.time = ev.xselectionrequest.time;
        XSendEvent(pDisplay, ev.xselectionrequest.requestor, False, NoEventMask, &reply);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

CScreenEvent CX11Screen::WaitForEvent(std::uint64_t nUntilMillis)
{
    CState& s = *m_pState;
    CScreenEvent close;
    close.kind = CScreenEvent::kindClose;
    for (;;) {
        if (s.bDisplayGone) {
            return close;
        }
        for (std::size_t i = 0; i < s.outputs.size(); ++i) {
            CX11Output& out = s.outputs[i];
            if (out.bWindowGone) {
                close.nWindow = int(i);
                return close;
            }
            if (out.nPendingWidth >= 0 && !s.bPolling) {
                s.AllocateFrameBuffer(out, out.nPendingWidth, out.nPendingHeight);
                out.nPendingWidth = -1;
                CScreenEvent resize;
                resize.kind = CScreenEvent::kindResize;
                resize.nWindow = int(i);
                resize.x = out.frame.GetWidth();
                resize.y = out.frame.GetHeight();
                return resize;
            }
        }
        // A drawing holds the windows as they are: monitors are followed
        // between drawings.
        const bool bFollowing = s.nMode == CSaverCommand::modeFullScreen && s.bOwnWindow && !s.bPolling;
        if (bFollowing && (s.bMonitorsMayChange || GetTimeMillis() >= s.nNextMonitorLook)) {
            s.bMonitorsMayChange = false;
            s.nNextMonitorLook = GetTimeMillis() + kMonitorLookMs;
            s.FollowMonitors();
        }
        if (!s.queued.empty()) {
            const CScreenEvent ev = s.queued.front();
            s.queued.pop_front();
            return ev;
        }
        if (s.signals.TakeSignal()) {
            return close;
        }
        while (!s.bDisplayGone && XPending(s.pDisplay) > 0) {
            XEvent xev;
            XNextEvent(s.pDisplay, &xev);
            if (const std::optional<CScreenEvent> ev = s.Translate(xev)) {
                return *ev;
            }
        }
        if (s.bDisplayGone) {
            return close;
        }
        XFlush(s.pDisplay);
        // Input first, then a frame whose slot has come.
        const std::int64_t nNowNanos = GetMonotonicNanos();
        const int nSlotted = s.FindFirstSlot();
        if (nSlotted >= 0 && s.outputs[std::size_t(nSlotted)].nFrameSlot <= nNowNanos) {
            CX11Output& out = s.outputs[std::size_t(nSlotted)];
            out.bFrameRequested = false;
            out.nDrawingSlot = out.nFrameSlot;
            CScreenEvent frame;
            frame.kind = CScreenEvent::kindFrame;
            frame.nWindow = nSlotted;
            return frame;
        }
        const std::uint64_t nNow = GetTimeMillis();
        if (nUntilMillis != kWaitForever && nNow >= nUntilMillis) {
            return CScreenEvent{};
        }
        // Until the first of the timers' deadline, the first slot and the
        // next look at the monitors, at most a minute; to the nanosecond.
        std::int64_t nWake = nNowNanos + std::int64_t(60000) * 1000000;
        if (nUntilMillis != kWaitForever) {
            nWake = std::min(nWake, std::int64_t(nUntilMillis) * 1000000);
        }
        if (bFollowing) {
            nWake = std::min(nWake, std::int64_t(s.nNextMonitorLook) * 1000000);
        }
        if (nSlotted >= 0) {
            nWake = std::min(nWake, s.outputs[std::size_t(nSlotted)].nFrameSlot);
        }
        const std::int64_t nLeft = std::max<std::int64_t>(nWake - nNowNanos, 0);
        timespec timeout{};
        timeout.tv_sec = time_t(nLeft / 1000000000);
        timeout.tv_nsec = long(nLeft % 1000000000);
        pollfd fds[2] = {{ConnectionNumber(s.pDisplay), POLLIN, 0}, {s.signals.GetReadFd(), POLLIN, 0}};
        ::ppoll(fds, s.signals.GetReadFd() >= 0 ? 2 : 1, &timeout, nullptr);
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            XPending(s.pDisplay); // lets Xlib notice the lost connection
            if (!s.bDisplayGone) {
                return close;
            }
        }
    }
}

// Passes the present time as the limit, so it returns without sleeping. While bPolling is set no
// frame buffer is replaced, so a drawing may call this between frames and keep its surface.
CScreenEvent CX11Screen::PollEvent()
{
    CState& s = *m_pState;
    s.bPolling = true;
    const CScreenEvent ev = WaitForEvent(GetTimeMillis());
    s.bPolling = false;
    return ev;
}

void CX11Screen::HideWindow()
{
    HideWindow(0);
}

void CX11Screen::HideWindow(int nWindow)
{
    CState& s = *m_pState;
    CX11Output& out = s.outputs[std::size_t(nWindow)];
    if (s.bDisplayGone || out.bWindowGone || out.window == None) {
        return;
    }
    if (s.bOwnWindow) {
        if (nWindow == 0 && s.nMode == CSaverCommand::modeFullScreen) {
            XUngrabKeyboard(s.pDisplay, CurrentTime);
            XUngrabPointer(s.pDisplay, CurrentTime);
        }
        XUnmapWindow(s.pDisplay, out.window);
    } else if (s.bClearOnExit) {
        XClearWindow(s.pDisplay, out.window);
    }
    out.frame.DropDirty();
    XFlush(s.pDisplay);
}

int CX11Screen::GetDpi() const
{
    return m_pState->nDpi;
}

double CX11Screen::GetRefreshHz(int nWindow) const
{
    return m_pState->outputs[std::size_t(nWindow)].pacer.GetRefreshHz();
}

bool CX11Screen::IsShared() const
{
    const CX11Output& out = m_pState->outputs.front();
    return out.pImage && out.pImage->IsShared();
}

unsigned long CX11Screen::GetWindowId() const
{
    return static_cast<unsigned long>(m_pState->outputs.front().window);
}
