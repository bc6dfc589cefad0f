// Internal model of the window and message core (platform/user/).
//
// Windows are objects of ObjectType::kWindow, found by LookupWindow: child
// windows in the layer's handle table, the others under handles of the
// user's window directory (window_directory.h; those can be addressed from
// other processes through ipc_server.h and remote_window.h). They are
// reference counted: a window procedure call holds a reference, so a window
// destroyed from inside its own procedure stays readable until the call
// returns, while its handle already fails. The window tree (parent, owner,
// children in z-order, top-level and message-only lists), the classes and
// the windows' fields are guarded by one lock, UserLock(), which is never
// held while a window procedure runs.
//
// Each thread that uses the message calls gets a MessageQueue (see
// message_queue.h). What shows top-level windows is a backend
// (platform/backend/window_backend.h), told of their changes; backends add
// input through PostInputMessage and request painting through
// SetWindowNeedsPaint.
//
// The code by concern: window_class.cc (classes and atoms), window_tree.cc
// (the tree, lookups, finding), window_lifetime.cc (creation and
// destruction), window_properties.cc (text, longs, extra bytes),
// def_window_proc.cc, window_input.cc (what backends call).

#ifndef PLATFORM_USER_USER_INTERNAL_H_
#define PLATFORM_USER_USER_INTERNAL_H_

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/layered_surface.h"
#include "platform/kernel/handle_table.h"
#include "platform/user.h"

namespace platform {
namespace gdi {
class Region;
}  // namespace gdi
}  // namespace platform

namespace platform {
namespace user {

std::recursive_mutex& UserLock();

struct WindowClass {
  std::wstring name;
  std::wstring folded;  // name for comparisons (case-insensitive)
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menu_name = nullptr;  // as given (integer resources kept as such)
  std::wstring menu_name_text;
  std::vector<uint8_t> class_extra;
  int window_count = 0;
};

class Window : public Object {
 public:
  Window() : Object(ObjectType::kWindow) {}

  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  uint32_t tid = 0;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exstyle = 0;
  bool message_only = false;
  HWND parent = nullptr;       // child windows
  HWND owner = nullptr;        // top-level windows
  std::vector<HWND> children;  // z-order, topmost first
  std::wstring text;
  int x = 0, y = 0, cx = 0, cy = 0;  // in the parent's client coordinates
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;  // child windows: the id (hMenu)
  HMENU menu = nullptr;
  LONG_PTR user_data = 0;
  std::vector<uint8_t> extra;
  bool needs_paint = false;
  // WM_SETICON's icons (not owned).
  HICON icon_big = nullptr;
  HICON icon_small = nullptr;

  // Geometry and state (window_geometry.cc, window_position.cc).
  RECT client = {};  // The client area in window coordinates.
  RECT normal = {};  // Restored rectangle, parent coordinates.
  bool has_normal = false;
  bool restore_maximized = false;  // Minimised from the maximised state.
  POINT max_position = {-1, -1};
  POINT min_position = {-1, -1};
  bool hidden_by_owner = false;  // Hidden when its owner was minimised.

  // Painting (window_paint.cc): client coordinates; null when valid.
  std::shared_ptr<gdi::Region> update;
  bool erase_pending = false;
  bool internal_paint = false;

  // Shape (SetWindowRgn), window coordinates; null: the whole rectangle.
  std::shared_ptr<gdi::Region> shape;
  // Layered content (layered_window.cc), in memory the backend lent.
  // Changed in place under GdiLock() and UserLock() both.
  std::shared_ptr<backend::LayeredSurface> layered_surface;
  BYTE layered_alpha = 255;
  bool layered_attributes = false;  // SetLayeredWindowAttributes(LWA_ALPHA)

  // Input (mouse_input.cc).
  DWORD track_flags = 0;          // TME_LEAVE | TME_NONCLIENT armed
  void* input_context = nullptr;  // IME context associated (ime.cc)

  // Destruction progress (owning thread only).
  bool destroying = false;
  bool destroy_sent = false;
  bool ncdestroy_sent = false;
  bool removed = false;
};

// Folds a class or window name for case-insensitive comparison.
std::wstring FoldName(const std::wstring& name);

// The window of a live handle, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> WindowOrError(HWND hwnd);

// A text argument (null and integer resources read as empty).
std::wstring TextArg(LPCWSTR text);
// Copies |text| into a caller's buffer of |size| characters (more than 0),
// cut to fit with its terminator; returns the characters copied.
int CopyTextToBuffer(const std::wstring& text, LPWSTR buffer, int size);

// Whether the window is shown by the backend: top-level windows that are
// not message-only.
inline bool IsPresented(const Window& window) {
  return !window.parent && !window.message_only;
}

// The style the backend is told of a presented window. A layered window
// shows nothing until it is given its content, so until then it is not
// visible on the screen: a display's window mapped before its first frame
// would be an empty rectangle taking the clicks meant for what it shows.
inline DWORD StyleOnScreen(const Window& window) {
  if ((window.exstyle & WS_EX_LAYERED) && !window.layered_surface &&
      !window.layered_attributes)
    return window.style & ~static_cast<DWORD>(WS_VISIBLE);
  return window.style;
}

// The window of a live handle (also while it is being destroyed), or null.
std::shared_ptr<Window> LookupWindow(HWND hwnd);

// Calls the window's current procedure (DefWindowProcW when it has none).
LRESULT CallProcOf(const std::shared_ptr<Window>& window,
                   UINT msg,
                   WPARAM wparam,
                   LPARAM lparam);

// Removes every window of the thread without messages (the thread ended).
void DestroyThreadWindows(uint32_t tid);

// Atoms of names (class names and registered messages share the table, as on
// the platform): the same atom for the same folded name, 0xC000 and up.
ATOM AddNameAtom(const std::wstring& name);

// For backends: queues an input message (keyboard or mouse) for the
// window's thread; the queue reports it with QS_KEY / QS_MOUSE* bits.
BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// As PostInputMessage, with the screen point the message was made at.
BOOL PostInputAt(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, POINT pt);
// The thread retrieved |msg|: key and mouse messages bring the key state
// GetKeyState reads up to date (keyboard_input.cc).
void NoteRetrievedInput(const MSG& msg);
// For painting: marks the window as needing WM_PAINT (generated when the
// queue holds nothing else but timers) or clears the mark.
void SetWindowNeedsPaint(HWND hwnd, bool needs_paint);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_USER_INTERNAL_H_
