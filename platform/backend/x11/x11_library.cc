/*
 * Opens the X client libraries at run time and fills one process-wide table of their functions.
 * Both accessors read the result of the same single attempt, so a failed load is not tried again.
 */
#include "platform/backend/x11/x11_library.h"

namespace platform {
namespace backend {

namespace {

struct Loaded {
  const X11Library* table = nullptr;
  std::string error;
};

const Loaded& Once() {
  // The initializer of a local static runs once even when threads race here. The object is never
  // deleted, so calls made during process exit still find the table.
  static const Loaded* const once = [] {
    auto* loaded = new Loaded;
    auto* table = new X11Library;
    std::string* error = &loaded->error;
    if (BindLibrary("libX11.so.6", error,
                    [&](LibraryBinder& library) {
                      PLATFORM_XLIB_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                    }) &&
        BindLibrary("libXext.so.6", error,
                    [&](LibraryBinder& library) {
                      PLATFORM_XEXT_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                    }) &&
        BindLibrary("libXrandr.so.2", error,
                    [&](LibraryBinder& library) {
                      PLATFORM_XRANDR_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                    }) &&
        BindLibrary("libXcursor.so.1", error,
                    [&](LibraryBinder& library) {
                      PLATFORM_XCURSOR_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                    }) &&
        BindLibrary("libX11-xcb.so.1", error,
                    [&](LibraryBinder& library) {
                      PLATFORM_X11_XCB_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                    }) &&
        BindLibrary("libxcb.so.1", error, [&](LibraryBinder& library) {
          PLATFORM_XCB_FUNCTIONS(PLATFORM_LIBRARY_BIND)
        })) {
      loaded->table = table;
    } else {
      // A partly filled table is dropped and the pointer stays null, so callers get all the
      // functions or none.
      delete table;
    }
    return loaded;
  }();
  return *once;
}

}  // namespace

// static
const X11Library* X11Library::Get() {
  return Once().table;
}

// static
const std::string& X11Library::LoadError() {
  return Once().error;
}

}  // namespace backend
}  // namespace platform
