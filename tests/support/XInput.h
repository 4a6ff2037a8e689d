#pragma once

// Input and pixels of an X display for the tests that drive the graphical front end through XTest.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace vantu::test {

// One press and release of the key.
inline void pressKey(Display* display, KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// A left click at a screen position.
inline void clickAt(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// Pixels of the screen area whose colour is within `tolerance` of (r, g, b), as summed channel differences.
inline int countNear(Display* display, int left, int top, int width, int height, int r, int g, int b,
                     int tolerance = 40) {
    if (width <= 0 || height <= 0) return 0;
    XImage* img = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return 0;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            int dr = static_cast<int>((p >> 16) & 0xFF) - r, dg = static_cast<int>((p >> 8) & 0xFF) - g,
                db = static_cast<int>(p & 0xFF) - b;
            if (std::abs(dr) + std::abs(dg) + std::abs(db) <= tolerance) ++n;
        }
    XDestroyImage(img);
    return n;
}

}  // namespace vantu::test
