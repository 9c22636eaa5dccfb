#!/usr/bin/env python3
"""Watches a full-screen saver on several monitors of one X screen.

Starts Xvfb (WIDTHxHEIGHT, -noreset) on DISPLAY, splits it into N monitors
side by side with XRRSetMonitor (as `xrandr --setmonitor` does), starts the
given saver command on it, then grabs every monitor every INTERVAL seconds
for SECONDS and reports, for each pair of successive grabs, which monitors
changed: how many pairs saw only one change, several, all or none, and when
each monitor first showed anything. With --shots DIR it keeps a PPM of every
monitor every second.

    scripts/monitor-changes.py --display :41 --size 3840x1080 --monitors 2 \\
        --seconds 30 -- build/saver/main/pixsav /s
"""
import argparse
import ctypes
import ctypes.util
import os
import signal
import subprocess
import sys
import time
import zlib

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xrandr = ctypes.CDLL(ctypes.util.find_library("Xrandr"))


class XRRMonitorInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int), ("automatic", ctypes.c_int),
                ("noutput", ctypes.c_int), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("mwidth", ctypes.c_int), ("mheight", ctypes.c_int),
                ("outputs", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xrandr.XRRAllocateMonitor.restype = ctypes.POINTER(XRRMonitorInfo)
xrandr.XRRAllocateMonitor.argtypes = [ctypes.c_void_p, ctypes.c_int]
xrandr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XRRMonitorInfo)]
ZPIXMAP = 2


def grab(dpy, root, rect):
    x, y, w, h = rect
    img = x11.XGetImage(dpy, root, x, y, w, h, 0xFFFFFFFF, ZPIXMAP)
    if not img:
        return None
    n = img.contents.bytes_per_line * img.contents.height
    data = ctypes.string_at(img.contents.data, n)
    x11.XFree(img.contents.data)
    x11.XFree(img)
    return data, w, h


def save_ppm(path, data, w, h):
    rgb = bytearray(w * h * 3)
    # 32-bit pixels blue, green, red, unused
    rgb[0::3] = data[2::4]
    rgb[1::3] = data[1::4]
    rgb[2::3] = data[0::4]
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--display", required=True)
    ap.add_argument("--size", default="3840x1080")
    ap.add_argument("--monitors", type=int, default=2)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--interval", type=float, default=0.055)
    ap.add_argument("--shots")
    ap.add_argument("--log", help="the saver's stderr goes here")
    ap.add_argument("command", nargs="+")
    a = ap.parse_args()
    width, height = map(int, a.size.split("x"))
    xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", f"{width}x{height}x24", "-dpi", "96", "-noreset",
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    saver = None
    try:
        dpy = None
        for _ in range(100):
            dpy = x11.XOpenDisplay(a.display.encode())
            if dpy:
                break
            time.sleep(0.05)
        if not dpy:
            sys.exit("Xvfb did not start")
        root = x11.XDefaultRootWindow(dpy)
        rects = []
        step = width // a.monitors
        for i in range(a.monitors):
            info = xrandr.XRRAllocateMonitor(dpy, 0)
            info.contents.name = x11.XInternAtom(dpy, b"measure-%d" % i, 0)
            info.contents.x, info.contents.y = i * step, 0
            info.contents.width, info.contents.height = step, height
            info.contents.mwidth, info.contents.mheight = step // 4, height // 4
            xrandr.XRRSetMonitor(dpy, root, info)
            x11.XFree(info)
            rects.append((i * step, 0, step, height))
        x11.XSync(dpy, 0)
        env = dict(os.environ, DISPLAY=a.display)
        err = open(a.log, "w") if a.log else subprocess.DEVNULL
        start = time.monotonic()
        saver = subprocess.Popen(a.command, env=env, stderr=err, stdout=subprocess.DEVNULL)
        prev = None
        lit = [None] * a.monitors
        pairs = {}
        grabs = 0
        next_shot = 0.0
        while time.monotonic() - start < a.seconds:
            t = time.monotonic() - start
            now = []
            for m, rc in enumerate(rects):
                g = grab(dpy, root, rc)
                if g is None:
                    now.append(None)
                    continue
                data = g[0]
                if lit[m] is None and data.strip(b"\0"):
                    lit[m] = t
                now.append(zlib.crc32(data))
                if a.shots and t >= next_shot:
                    save_ppm(os.path.join(a.shots, "t%05.1f-m%d.ppm" % (t, m)), data, g[1], g[2])
            if a.shots and t >= next_shot:
                next_shot += 1.0
            grabs += 1
            if prev is not None:
                changed = tuple(m for m in range(a.monitors) if now[m] != prev[m])
                pairs[changed] = pairs.get(changed, 0) + 1
            prev = now
            time.sleep(max(0.0, a.interval - (time.monotonic() - start - t)))
        n = sum(pairs.values())
        print(f"{grabs} grabs of {a.monitors} monitors every {a.interval * 1000:.0f} ms, {n} pairs")
        for m in range(a.monitors):
            only = pairs.get((m,), 0)
            print(f"  only monitor {m} changed: {only}")
        several = sum(v for k, v in pairs.items() if len(k) >= 2)
        every = pairs.get(tuple(range(a.monitors)), 0)
        print(f"  two or more changed: {several} (all {a.monitors}: {every})")
        print(f"  none changed: {pairs.get((), 0)}")
        for m in range(a.monitors):
            print(f"  monitor {m} first lit at " + (f"{lit[m]:.2f} s" if lit[m] is not None else "never"))
    finally:
        if saver is not None and saver.poll() is None:
            saver.send_signal(signal.SIGTERM)
            try:
                saver.wait(10)
            except subprocess.TimeoutExpired:
                saver.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
