// Xlib and the X extensions' libraries, loaded when the X11 backend first
// opens a display, so that a process that never shows a window never maps
// them (nor the protocol libraries they pull in). Only this folder's
// sources include it.

#ifndef PLATFORM_BACKEND_X11_X11_LIBRARY_H_
#define PLATFORM_BACKEND_X11_X11_LIBRARY_H_

#include <string>

#include "platform/kernel/library_binder.h"

// X11's headers last: their macros (None, Bool, Status, ...) would break
// the layer's headers. A source includes this header after all others.
#include <X11/XKBlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

// Xlib-xcb.h's one function we use (the header is not always installed
// beside Xlib's).
extern "C" xcb_connection_t* XGetXCBConnection(Display* display);

namespace platform {
namespace backend {

// Each name is written once here and expanded twice: below into a member of X11Library, and in
// x11_library.cc into the step that binds that member. A function added here also needs a call
// macro further down, or its plain name would refer to the library's own symbol instead of the
// table. XDestroyImage and LastKnownRequestProcessed are absent because Xlib's headers make them
// macros that work on the structures directly.
#define PLATFORM_XLIB_FUNCTIONS(X) \
  X(XChangeProperty)               \
  X(XChangeWindowAttributes)       \
  X(XClearWindow)                  \
  X(XCloseDisplay)                 \
  X(XCloseIM)                      \
  X(XConvertSelection)             \
  X(XCreateColormap)               \
  X(XCreateFontCursor)             \
  X(XCreateFontSet)                \
  X(XCreateGC)                     \
  X(XCreateIC)                     \
  X(XCreateImage)                  \
  X(XCreatePixmap)                 \
  X(XCreateWindow)                 \
  X(XDefineCursor)                 \
  X(XDeleteProperty)               \
  X(XDestroyIC)                    \
  X(XDestroyWindow)                \
  X(XDisplayKeycodes)              \
  X(XFilterEvent)                  \
  X(XFlush)                        \
  X(XFree)                         \
  X(XFreeColormap)                 \
  X(XFreeCursor)                   \
  X(XFreeFontSet)                  \
  X(XFreeGC)                       \
  X(XFreeModifiermap)              \
  X(XFreePixmap)                   \
  X(XFreeStringList)               \
  X(XGetICValues)                  \
  X(XGetIMValues)                  \
  X(XGetImage)                     \
  X(XGetInputFocus)                \
  X(XGetModifierMapping)           \
  X(XGetSelectionOwner)            \
  X(XGetWindowAttributes)          \
  X(XGetWindowProperty)            \
  X(XGrabKey)                      \
  X(XInitThreads)                  \
  X(XInternAtom)                   \
  X(XInternAtoms)                  \
  X(XKeysymToKeycode)              \
  X(XLockDisplay)                  \
  X(XLookupKeysym)                 \
  X(XLookupString)                 \
  X(XMapRaised)                    \
  X(XMatchVisualInfo)              \
  X(XMoveResizeWindow)             \
  X(XNextEvent)                    \
  X(XNoOp)                         \
  X(XOpenDisplay)                  \
  X(XOpenIM)                       \
  X(XPending)                      \
  X(XPutImage)                     \
  X(XQueryTree)                    \
  X(XRaiseWindow)                  \
  X(XRefreshKeyboardMapping)       \
  X(XRestackWindows)               \
  X(XSelectInput)                  \
  X(XSendEvent)                    \
  X(XSetAfterFunction)             \
  X(XSetClassHint)                 \
  X(XSetErrorHandler)              \
  X(XSetICFocus)                   \
  X(XSetICValues)                  \
  X(XSetInputFocus)                \
  X(XSetLocaleModifiers)           \
  X(XSetSelectionOwner)            \
  X(XSetTransientForHint)          \
  X(XSetWMHints)                   \
  X(XSetWMNormalHints)             \
  X(XSetWMProtocols)               \
  X(XSync)                         \
  X(XUngrabKey)                    \
  X(XUnlockDisplay)                \
  X(XUnmapWindow)                  \
  X(XUnsetICFocus)                 \
  X(XVaCreateNestedList)           \
  X(XkbKeycodeToKeysym)            \
  X(Xutf8LookupString)

// Shapes and shared-memory images.
#define PLATFORM_XEXT_FUNCTIONS(X) \
  X(XShapeCombineMask)             \
  X(XShapeCombineRectangles)       \
  X(XShapeQueryExtension)          \
  X(XShmAttach)                    \
  X(XShmCreateImage)               \
  X(XShmDetach)                    \
  X(XShmPutImage)                  \
  X(XShmQueryExtension)

// One name that libXrandr does not export fails the whole load, so a library too old for
// XRRGetMonitors leaves Get() null.
#define PLATFORM_XRANDR_FUNCTIONS(X) \
  X(XRRFreeMonitors)                 \
  X(XRRGetMonitors)                  \
  X(XRRQueryExtension)               \
  X(XRRSelectInput)                  \
  X(XRRUpdateConfiguration)

#define PLATFORM_XCURSOR_FUNCTIONS(X) X(XcursorLibraryLoadCursor)

// Requests whose errors come back to the caller, never to Xlib's error
// handler (which may run on whichever thread reads the connection next).
#define PLATFORM_X11_XCB_FUNCTIONS(X) X(XGetXCBConnection)
// These names and XGetXCBConnection have no call macro below, so a caller names the table, as in
// Xlib().xcb_request_check(). That check waits until the server has dealt with the request and
// returns null when it succeeded; an error it returns is the caller's to free.
#define PLATFORM_XCB_FUNCTIONS(X) \
  X(xcb_grab_key_checked)         \
  X(xcb_request_check)

// A table of the libraries' functions with one member for each listed name. It is filled before
// Get() first hands it out and is const from then on, so threads read it without a lock.
struct X11Library {
  // Loaded on the first call and kept for the life of the process (the
  // display stays open as long); null when one of the libraries or
  // functions cannot be had, and then LoadError() says why.
  static const X11Library* Get();
  // Shares its one-time load with Get(): whichever is called first does the work, and the
  // reference stays valid for the life of the process.
  static const std::string& LoadError();

  // The lists expanded here and those bound in x11_library.cc have to match. A list bound there
  // but missing here would not compile; one expanded here but not bound there would go unnoticed
  // until a call used an unbound member.
  PLATFORM_XLIB_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_XEXT_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_XRANDR_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_XCURSOR_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_X11_XCB_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_XCB_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

// The loaded table; only once X11Library::Get() has given one (every
// backend object is made after it did).
inline const X11Library& Xlib() {
  // Dereferences without a check, so a call made after a failed load would go through a null
  // pointer. After the first call Get() only reads a finished static, which keeps this cheap
  // enough to sit in front of each X call.
  return *X11Library::Get();
}

// XSync, then the display's after-request hook as every other request.
int SyncDisplay(Display* display, Bool discard);

}  // namespace backend
}  // namespace platform

// The libraries' functions keep their own names in the sources: each call
// goes through the table, loaded by then (X11WindowBackend::Open checks).
#define XChangeProperty(...) \
  ::platform::backend::Xlib().XChangeProperty(__VA_ARGS__)
// Inside its own replacement a macro's name is not expanded again, so the second
// XChangeWindowAttributes is the table's member. The full ::platform::backend:: path lets the call
// stand in any namespace. These macros act wherever such a name is followed by an opening
// parenthesis, declarations included, so an X header that declares these functions has to be
// included before this point.
#define XChangeWindowAttributes(...) \
  ::platform::backend::Xlib().XChangeWindowAttributes(__VA_ARGS__)
#define XClearWindow(...) ::platform::backend::Xlib().XClearWindow(__VA_ARGS__)
// Layered surfaces may outlive the display. The display pointer in their shared Link has to be set
// to null, under the Link's mutex, before this call, or ~X11LayeredSurface would send XShmDetach
// on a closed connection.
#define XCloseDisplay(...) \
  ::platform::backend::Xlib().XCloseDisplay(__VA_ARGS__)
#define XCloseIM(...) ::platform::backend::Xlib().XCloseIM(__VA_ARGS__)
#define XConvertSelection(...) \
  ::platform::backend::Xlib().XConvertSelection(__VA_ARGS__)
#define XCreateColormap(...) \
  ::platform::backend::Xlib().XCreateColormap(__VA_ARGS__)
#define XCreateFontCursor(...) \
  ::platform::backend::Xlib().XCreateFontCursor(__VA_ARGS__)
#define XCreateFontSet(...) \
  ::platform::backend::Xlib().XCreateFontSet(__VA_ARGS__)
#define XCreateGC(...) ::platform::backend::Xlib().XCreateGC(__VA_ARGS__)
// XCreateIC takes a varying number of name and value pairs, which the variadic macro passes on
// unchanged. The list has to end with a null pointer; a plain 0 would be passed as an int, which
// is narrower than a pointer on 64-bit systems.
#define XCreateIC(...) ::platform::backend::Xlib().XCreateIC(__VA_ARGS__)
// XDestroyImage also frees the image's data with the C allocator, so pixels that came from
// elsewhere must be taken out of the image first, as ~X11LayeredSurface does for shared memory.
#define XCreateImage(...) ::platform::backend::Xlib().XCreateImage(__VA_ARGS__)
#define XCreatePixmap(...) \
  ::platform::backend::Xlib().XCreatePixmap(__VA_ARGS__)
#define XCreateWindow(...) \
  ::platform::backend::Xlib().XCreateWindow(__VA_ARGS__)
#define XDefineCursor(...) \
  ::platform::backend::Xlib().XDefineCursor(__VA_ARGS__)
#define XDeleteProperty(...) \
  ::platform::backend::Xlib().XDeleteProperty(__VA_ARGS__)
#define XDestroyIC(...) ::platform::backend::Xlib().XDestroyIC(__VA_ARGS__)
#define XDestroyWindow(...) \
  ::platform::backend::Xlib().XDestroyWindow(__VA_ARGS__)
#define XDisplayKeycodes(...) \
  ::platform::backend::Xlib().XDisplayKeycodes(__VA_ARGS__)
// A true answer means the input method has taken the event, which must then not be handled any
// further.
#define XFilterEvent(...) ::platform::backend::Xlib().XFilterEvent(__VA_ARGS__)
// Requests wait in Xlib's buffer until something flushes it. Code that sends requests and does not
// go on to read events or replies needs this call, or the change may show up only later.
#define XFlush(...) ::platform::backend::Xlib().XFlush(__VA_ARGS__)
#define XFree(...) ::platform::backend::Xlib().XFree(__VA_ARGS__)
#define XFreeColormap(...) \
  ::platform::backend::Xlib().XFreeColormap(__VA_ARGS__)
#define XFreeCursor(...) ::platform::backend::Xlib().XFreeCursor(__VA_ARGS__)
#define XFreeFontSet(...) ::platform::backend::Xlib().XFreeFontSet(__VA_ARGS__)
#define XFreeGC(...) ::platform::backend::Xlib().XFreeGC(__VA_ARGS__)
#define XFreeModifiermap(...) \
  ::platform::backend::Xlib().XFreeModifiermap(__VA_ARGS__)
#define XFreePixmap(...) ::platform::backend::Xlib().XFreePixmap(__VA_ARGS__)
#define XFreeStringList(...) \
  ::platform::backend::Xlib().XFreeStringList(__VA_ARGS__)
#define XGetICValues(...) ::platform::backend::Xlib().XGetICValues(__VA_ARGS__)
#define XGetIMValues(...) ::platform::backend::Xlib().XGetIMValues(__VA_ARGS__)
#define XGetImage(...) ::platform::backend::Xlib().XGetImage(__VA_ARGS__)
#define XGetInputFocus(...) \
  ::platform::backend::Xlib().XGetInputFocus(__VA_ARGS__)
#define XGetModifierMapping(...) \
  ::platform::backend::Xlib().XGetModifierMapping(__VA_ARGS__)
#define XGetSelectionOwner(...) \
  ::platform::backend::Xlib().XGetSelectionOwner(__VA_ARGS__)
#define XGetWindowAttributes(...) \
  ::platform::backend::Xlib().XGetWindowAttributes(__VA_ARGS__)
#define XGetWindowProperty(...) \
  ::platform::backend::Xlib().XGetWindowProperty(__VA_ARGS__)
#define XGrabKey(...) ::platform::backend::Xlib().XGrabKey(__VA_ARGS__)
// Belongs before the process's other Xlib calls, since a display opened without thread support has
// no lock for XLockDisplay to take.
#define XInitThreads(...) ::platform::backend::Xlib().XInitThreads(__VA_ARGS__)
#define XInternAtom(...) ::platform::backend::Xlib().XInternAtom(__VA_ARGS__)
#define XInternAtoms(...) ::platform::backend::Xlib().XInternAtoms(__VA_ARGS__)
#define XKeysymToKeycode(...) \
  ::platform::backend::Xlib().XKeysymToKeycode(__VA_ARGS__)
// Holds off other threads' Xlib calls on this display until XUnlockDisplay. AwaitReaders takes it
// to read the last processed request number, which another thread may be updating as it reads from
// the connection.
#define XLockDisplay(...) ::platform::backend::Xlib().XLockDisplay(__VA_ARGS__)
#define XLookupKeysym(...) \
  ::platform::backend::Xlib().XLookupKeysym(__VA_ARGS__)
#define XLookupString(...) \
  ::platform::backend::Xlib().XLookupString(__VA_ARGS__)
#define XMapRaised(...) ::platform::backend::Xlib().XMapRaised(__VA_ARGS__)
#define XMatchVisualInfo(...) \
  ::platform::backend::Xlib().XMatchVisualInfo(__VA_ARGS__)
#define XMoveResizeWindow(...) \
  ::platform::backend::Xlib().XMoveResizeWindow(__VA_ARGS__)
#define XNextEvent(...) ::platform::backend::Xlib().XNextEvent(__VA_ARGS__)
#define XNoOp(...) ::platform::backend::Xlib().XNoOp(__VA_ARGS__)
#define XOpenDisplay(...) ::platform::backend::Xlib().XOpenDisplay(__VA_ARGS__)
#define XOpenIM(...) ::platform::backend::Xlib().XOpenIM(__VA_ARGS__)
#define XPending(...) ::platform::backend::Xlib().XPending(__VA_ARGS__)
#define XPutImage(...) ::platform::backend::Xlib().XPutImage(__VA_ARGS__)
#define XQueryTree(...) ::platform::backend::Xlib().XQueryTree(__VA_ARGS__)
#define XRaiseWindow(...) ::platform::backend::Xlib().XRaiseWindow(__VA_ARGS__)
// Drops Xlib's stored key tables after a MappingNotify event; without it lookups go on using the
// old layout.
#define XRefreshKeyboardMapping(...) \
  ::platform::backend::Xlib().XRefreshKeyboardMapping(__VA_ARGS__)
#define XRestackWindows(...) \
  ::platform::backend::Xlib().XRestackWindows(__VA_ARGS__)
#define XSelectInput(...) ::platform::backend::Xlib().XSelectInput(__VA_ARGS__)
#define XSendEvent(...) ::platform::backend::Xlib().XSendEvent(__VA_ARGS__)
#define XSetAfterFunction(...) \
  ::platform::backend::Xlib().XSetAfterFunction(__VA_ARGS__)
#define XSetClassHint(...) \
  ::platform::backend::Xlib().XSetClassHint(__VA_ARGS__)
// There is one handler for the whole process, not one for each display. It is called for errors of
// requests sent earlier, so the call that failed may have returned long before.
#define XSetErrorHandler(...) \
  ::platform::backend::Xlib().XSetErrorHandler(__VA_ARGS__)
#define XSetICFocus(...) ::platform::backend::Xlib().XSetICFocus(__VA_ARGS__)
#define XSetICValues(...) ::platform::backend::Xlib().XSetICValues(__VA_ARGS__)
#define XSetInputFocus(...) \
  ::platform::backend::Xlib().XSetInputFocus(__VA_ARGS__)
#define XSetLocaleModifiers(...) \
  ::platform::backend::Xlib().XSetLocaleModifiers(__VA_ARGS__)
#define XSetSelectionOwner(...) \
  ::platform::backend::Xlib().XSetSelectionOwner(__VA_ARGS__)
#define XSetTransientForHint(...) \
  ::platform::backend::Xlib().XSetTransientForHint(__VA_ARGS__)
#define XSetWMHints(...) ::platform::backend::Xlib().XSetWMHints(__VA_ARGS__)
#define XSetWMNormalHints(...) \
  ::platform::backend::Xlib().XSetWMNormalHints(__VA_ARGS__)
#define XSetWMProtocols(...) \
  ::platform::backend::Xlib().XSetWMProtocols(__VA_ARGS__)
// XSync reads replies (and events) without Xlib's after-request hook: it
// calls the hook itself (x11_events.cc).
#define XSync(...) ::platform::backend::SyncDisplay(__VA_ARGS__)
#define XUngrabKey(...) ::platform::backend::Xlib().XUngrabKey(__VA_ARGS__)
#define XUnlockDisplay(...) \
  ::platform::backend::Xlib().XUnlockDisplay(__VA_ARGS__)
#define XUnmapWindow(...) ::platform::backend::Xlib().XUnmapWindow(__VA_ARGS__)
#define XUnsetICFocus(...) \
  ::platform::backend::Xlib().XUnsetICFocus(__VA_ARGS__)
#define XVaCreateNestedList(...) \
  ::platform::backend::Xlib().XVaCreateNestedList(__VA_ARGS__)
#define XkbKeycodeToKeysym(...) \
  ::platform::backend::Xlib().XkbKeycodeToKeysym(__VA_ARGS__)
// When the buffer is too small it gives the status XBufferOverflow and returns the size needed, so
// the caller can ask again for the same event with a larger buffer.
#define Xutf8LookupString(...) \
  ::platform::backend::Xlib().Xutf8LookupString(__VA_ARGS__)
#define XShapeCombineMask(...) \
  ::platform::backend::Xlib().XShapeCombineMask(__VA_ARGS__)
#define XShapeCombineRectangles(...) \
  ::platform::backend::Xlib().XShapeCombineRectangles(__VA_ARGS__)
#define XShapeQueryExtension(...) \
  ::platform::backend::Xlib().XShapeQueryExtension(__VA_ARGS__)
// Only queues a request: a server that cannot map the segment, as on another machine, reports it
// later as an X error. An XSync after it brings that error in before the image is relied on.
#define XShmAttach(...) ::platform::backend::Xlib().XShmAttach(__VA_ARGS__)
// Makes the image structure but allocates no pixels; the segment's address has to be set as its
// data. The image goes on using the XShmSegmentInfo, so X11LayeredSurface keeps that until the
// image is destroyed.
#define XShmCreateImage(...) \
  ::platform::backend::Xlib().XShmCreateImage(__VA_ARGS__)
#define XShmDetach(...) ::platform::backend::Xlib().XShmDetach(__VA_ARGS__)
// Returns before the server has read the pixels. AwaitReaders relies on this request's number
// having been given to set_put_request, or it would not wait for the read.
#define XShmPutImage(...) ::platform::backend::Xlib().XShmPutImage(__VA_ARGS__)
#define XShmQueryExtension(...) \
  ::platform::backend::Xlib().XShmQueryExtension(__VA_ARGS__)
#define XRRFreeMonitors(...) \
  ::platform::backend::Xlib().XRRFreeMonitors(__VA_ARGS__)
#define XRRGetMonitors(...) \
  ::platform::backend::Xlib().XRRGetMonitors(__VA_ARGS__)
#define XRRQueryExtension(...) \
  ::platform::backend::Xlib().XRRQueryExtension(__VA_ARGS__)
#define XRRSelectInput(...) \
  ::platform::backend::Xlib().XRRSelectInput(__VA_ARGS__)
// Brings Xlib's own record of the screen size up to date from an event; without it DisplayWidth
// and DisplayHeight keep the old size.
#define XRRUpdateConfiguration(...) \
  ::platform::backend::Xlib().XRRUpdateConfiguration(__VA_ARGS__)
#define XcursorLibraryLoadCursor(...) \
  ::platform::backend::Xlib().XcursorLibraryLoadCursor(__VA_ARGS__)

#endif  // PLATFORM_BACKEND_X11_X11_LIBRARY_H_
