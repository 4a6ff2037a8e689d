#pragma once

// The X libraries of the graphical front end (Xlib, XRender, fontconfig, Xft), opened by their system names when that
// front end is first chosen rather than linked into every program: the script and terminal front ends never draw on
// a display, and loading these libraries (and the ones they bring) was a large part of the cost of starting a
// program. Members are named as their functions.

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/base/SharedLibrary.h"

// Each function with the library (member of XLibrary::Names) that holds it.
#define VANTU_X_FUNCTIONS(F)              \
    F(x11, XInitThreads)                  \
    F(x11, XSetIOErrorHandler)            \
    F(x11, XOpenDisplay)                  \
    F(x11, XCloseDisplay)                 \
    F(x11, XSync)                         \
    F(x11, XPending)                      \
    F(x11, XNextEvent)                    \
    F(x11, XFree)                         \
    F(x11, XInternAtom)                   \
    F(x11, XGetWindowProperty)            \
    F(x11, XCreateWindow)                 \
    F(x11, XDestroyWindow)                \
    F(x11, XMapRaised)                    \
    F(x11, XRaiseWindow)                  \
    F(x11, XMoveResizeWindow)             \
    F(x11, XSetWMProtocols)               \
    F(x11, Xutf8SetWMProperties)          \
    F(x11, XSetInputFocus)                \
    F(x11, XTranslateCoordinates)         \
    F(x11, XLookupString)                 \
    F(x11, XCreateGC)                     \
    F(x11, XFreeGC)                       \
    F(x11, XSetForeground)                \
    F(x11, XCreatePixmap)                 \
    F(x11, XFreePixmap)                   \
    F(x11, XCopyArea)                     \
    F(x11, XCreateImage)                  \
    F(x11, XPutImage)                     \
    F(x11, XDrawArc)                      \
    F(x11, XDrawLine)                     \
    F(x11, XDrawRectangle)                \
    F(x11, XFillArc)                      \
    F(x11, XFillRectangle)                \
    F(xrender, XRenderFindStandardFormat) \
    F(xrender, XRenderFindVisualFormat)   \
    F(xrender, XRenderCreatePicture)      \
    F(xrender, XRenderFreePicture)        \
    F(xrender, XRenderComposite)          \
    F(fontconfig, FcPatternCreate)        \
    F(fontconfig, FcPatternDestroy)       \
    F(fontconfig, FcPatternAddString)     \
    F(fontconfig, FcPatternAddInteger)    \
    F(fontconfig, FcPatternAddDouble)     \
    F(fontconfig, FcPatternAddCharSet)    \
    F(fontconfig, FcCharSetCreate)        \
    F(fontconfig, FcCharSetAddChar)       \
    F(fontconfig, FcCharSetDestroy)       \
    F(xft, XftFontOpen)                   \
    F(xft, XftFontOpenPattern)            \
    F(xft, XftFontMatch)                  \
    F(xft, XftFontClose)                  \
    F(xft, XftCharExists)                 \
    F(xft, XftTextExtents32)              \
    F(xft, XftColorAllocValue)            \
    F(xft, XftColorFree)                  \
    F(xft, XftDrawCreate)                 \
    F(xft, XftDrawDestroy)                \
    F(xft, XftDrawSetClip)                \
    F(xft, XftDrawSetClipRectangles)      \
    F(xft, XftDrawString32)

namespace vantu::ui {

struct XLibrary {
#define VANTU_X_MEMBER(library, function) decltype(&::function) function = nullptr;
    VANTU_X_FUNCTIONS(VANTU_X_MEMBER)
#undef VANTU_X_MEMBER

    // The libraries, opened once; null (error names the library or function missing) when they cannot be.
    static const XLibrary* get(std::string& error);

    // The system names the libraries are opened by (never a path: no folder a host can write is searched).
    struct Names {
        std::string x11 = "libX11.so.6";
        std::string xrender = "libXrender.so.1";
        std::string fontconfig = "libfontconfig.so.1";
        std::string xft = "libXft.so.2";
        std::string key() const { return x11 + '\n' + xrender + '\n' + fontconfig + '\n' + xft; }
    };
    // Tests: while one lives, get() opens these names instead.
    using ScopedNames = base::SharedLibraryTables<XLibrary, Names>::ScopedNames;
};

// The table the last successful XLibrary::get() returned, opened now when none has been yet (a caller that opened
// a display of its own); the process ends with a message when the libraries cannot be opened.
const XLibrary& xlib();

}  // namespace vantu::ui
