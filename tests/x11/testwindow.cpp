// pixsav-test-window: a plain top-level window for scripts to run the saver
// in, as a preview host would. Prints the window's id (0x hex) once it is
// mapped and keeps the window until it is killed or the display goes.
// Usage: pixsav-test-window WIDTH HEIGHT
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pixsav-test-window WIDTH HEIGHT\n");
        return 2;
    }
    const int nWidth = std::atoi(argv[1]);
    const int nHeight = std::atoi(argv[2]);
    if (nWidth <= 0 || nHeight <= 0) {
        std::fprintf(stderr, "pixsav-test-window: the size must be positive\n");
        return 2;
    }
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        std::fprintf(stderr, "pixsav-test-window: cannot open the display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    const Window w = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, unsigned(nWidth),
                                         unsigned(nHeight), 0, 0, BlackPixel(pDisplay, DefaultScreen(pDisplay)));
    XStoreName(pDisplay, w, "pixsav test window");
    XSelectInput(pDisplay, w, StructureNotifyMask);
    XMapWindow(pDisplay, w);
    XEvent ev;
    do {
        XNextEvent(pDisplay, &ev);
    } while (ev.type != MapNotify);
    std::printf("0x%lx\n", static_cast<unsigned long>(w));
    std::fflush(stdout);
    for (;;) {
        XNextEvent(pDisplay, &ev); // returns only with events; a lost display ends the process
        if (ev.type == DestroyNotify) {
            return 0;
        }
    }
}
