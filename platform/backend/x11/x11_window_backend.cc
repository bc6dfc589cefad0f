#include "platform/backend/x11/x11_window_backend.h"

#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/backend/x11/net_wm_icon.h"
#include "platform/backend/x11/uri_list.h"
#include "platform/backend/x11/x11_keymap.h"
#include "platform/backend/x11/x11_system_tray.h"
#include "platform/gdi/region.h"
#include "platform/hotkey.h"
#include "platform/input.h"
#include "platform/kernel/text.h"
#include "platform/ole/drop_targets.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_image.h"
#include "platform/window_manager.h"

// X11's headers last: their macros (None, Bool, Status, ...) would break
// the layer's headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace platform {
namespace backend {

namespace {

// Errors of requests on windows that went away meanwhile are expected; the
// default handler would end the process.
std::atomic<int> g_x_errors{0};
// Key grabs another client holds already (hot keys taken by another
// program).
std::atomic<int> g_grabs_refused{0};
// The core protocol's GrabKey request (Xproto.h's X_GrabKey; that header
// clashes with the layer's BOOL).
constexpr unsigned char kGrabKeyRequest = 33;

int CountError(Display*, XErrorEvent* error) {
  g_x_errors.fetch_add(1);
  if (error->error_code == BadAccess && error->request_code == kGrabKeyRequest)
    g_grabs_refused.fetch_add(1);
  return 0;
}

// The X modifier mask of MOD_* bits.
unsigned int ModifierMask(UINT modifiers) {
  unsigned int mask = 0;
  if (modifiers & MOD_SHIFT)
    mask |= ShiftMask;
  if (modifiers & MOD_CONTROL)
    mask |= ControlMask;
  if (modifiers & MOD_ALT)
    mask |= Mod1Mask;
  if (modifiers & MOD_WIN)
    mask |= Mod4Mask;
  return mask;
}

UINT ModifiersOf(unsigned int state) {
  UINT modifiers = 0;
  if (state & ShiftMask)
    modifiers |= MOD_SHIFT;
  if (state & ControlMask)
    modifiers |= MOD_CONTROL;
  if (state & Mod1Mask)
    modifiers |= MOD_ALT;
  if (state & Mod4Mask)
    modifiers |= MOD_WIN;
  return modifiers;
}

// The Motif hints' layout: flags, functions, decorations, input mode,
// status; flag 2 says the decorations field is set.
constexpr long kMotifDecorationsFlag = 2;

// Popups, menus and hints are placed by the program alone; forms (windows
// with a system menu, a caption or sizing, or unowned ones) are managed.
bool WantsOverrideRedirect(DWORD style, DWORD exstyle, HWND owner) {
  if (exstyle & WS_EX_NOACTIVATE)
    return true;
  if ((style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                WS_MAXIMIZEBOX)) ||
      (exstyle & WS_EX_APPWINDOW))
    return false;
  return owner != nullptr || (exstyle & WS_EX_TOOLWINDOW);
}

bool Shows(DWORD style) {
  return (style & WS_VISIBLE) && !(style & WS_MINIMIZE);
}

const char* CursorName(uintptr_t id, unsigned int* font_shape) {
  switch (id) {
    case 32513:
      *font_shape = XC_xterm;
      return "xterm";
    case 32514:
      *font_shape = XC_watch;
      return "watch";
    case 32515:
      *font_shape = XC_crosshair;
      return "crosshair";
    case 32516:
      *font_shape = XC_center_ptr;
      return "center_ptr";
    case 32640:
    case 32646:
      *font_shape = XC_fleur;
      return "fleur";
    case 32642:
      *font_shape = XC_bottom_right_corner;
      return "bottom_right_corner";
    case 32643:
      *font_shape = XC_bottom_left_corner;
      return "bottom_left_corner";
    case 32644:
      *font_shape = XC_sb_h_double_arrow;
      return "sb_h_double_arrow";
    case 32645:
      *font_shape = XC_sb_v_double_arrow;
      return "sb_v_double_arrow";
    case 32648:
      *font_shape = XC_X_cursor;
      return "crossed_circle";
    case 32649:
      *font_shape = XC_hand2;
      return "hand2";
    case 32650:
      *font_shape = XC_watch;
      return "left_ptr_watch";
    case 32651:
      *font_shape = XC_question_arrow;
      return "question_arrow";
  }
  *font_shape = XC_left_ptr;
  return "left_ptr";
}

// One pointer button event, routed on the window's thread.
void RouteButton(int x, int y, unsigned int button, bool down) {
  user::RouteMouseMove(x, y);
  switch (button) {
    case Button1:
      user::RouteMouseButton(VK_LBUTTON, down);
      break;
    case Button2:
      user::RouteMouseButton(VK_MBUTTON, down);
      break;
    case Button3:
      user::RouteMouseButton(VK_RBUTTON, down);
      break;
    case Button4:
    case Button5:
      if (down)
        user::RouteMouseWheel(button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA,
                              false);
      break;
    case 6:
    case 7:
      if (down)
        user::RouteMouseWheel(button == 7 ? WHEEL_DELTA : -WHEEL_DELTA, true);
      break;
    case 8:
      user::RouteMouseButton(VK_XBUTTON1, down);
      break;
    case 9:
      user::RouteMouseButton(VK_XBUTTON2, down);
      break;
  }
}

}  // namespace

struct X11WindowBackend::State {
  struct Shown {
    ::Window id = 0;
    HWND owner = nullptr;
    RECT rect = {};
    DWORD style = 0;
    DWORD exstyle = 0;
    bool mapped = false;
    bool override_redirect = false;
    bool shaped = false;
    // An empty input shape: the pointer reaches what lies below.
    bool click_through = false;
    XIC ic = nullptr;
    // The input context draws its preedit over the spot we give it.
    bool over_the_spot = false;
  };

  Display* display = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  GC gc = nullptr;
  bool has_shape = false;
  bool has_randr = false;
  int randr_event_base = 0;
  bool compositing = false;
  XIM im = nullptr;
  // Whether |im| offers over-the-spot preedit without a status area, and
  // the font set Xlib insists on for it.
  bool im_over_the_spot = false;
  XFontSet preedit_fonts = nullptr;
  std::map<std::string, Atom> atoms;
  std::unique_ptr<X11SystemTray> tray;

  // The event thread and its wake-up pipe.
  std::thread event_thread;
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  std::unordered_map<HWND, Shown> windows;
  std::unordered_map<::Window, HWND> by_id;
  std::vector<MonitorDescription> monitors;
  HWND focus_wanted = nullptr;
  std::vector<HWND> stacked;  // Mapped windows as last stacked, top first.
  Cursor cursor = 0;
  std::map<uintptr_t, Cursor> cursors;

  // Hot keys: one grab at a time, so that a refusal counted meanwhile is
  // this grab's.
  std::mutex grab_mutex;
  unsigned int num_lock_mask = 0;

  // The clipboard: what the process offers, and the answer to the one
  // conversion a thread waits for.
  ::Window clip_window = 0;
  std::mutex selection_mutex;
  std::condition_variable selection_answered;
  ClipboardOffer offered;
  bool converting = false;
  bool converted = false;
  bool conversion_ok = false;
  std::string conversion;

  // Presentation (under present_mutex): one shared-memory image, grown as
  // windows need.
  std::mutex present_mutex;
  bool shm_available = false;
  XShmSegmentInfo shm = {};
  XImage* shm_image = nullptr;
  // The frame being composed, kept so that its memory is reused.
  user::WindowImage frame;
  // The bounding shape each window was last given: a layered window
  // updated frame after frame mostly keeps its shape, and setting it again
  // makes the server clip the window anew.
  std::unordered_map<::Window, std::vector<XRectangle>> shapes;

  Atom A(const char* name) {
    auto it = atoms.find(name);
    return it == atoms.end() ? 0 : it->second;
  }
  void Wake() {
    char byte = 1;
    if (write(wake[1], &byte, 1) < 0) {
      // A full pipe already wakes the thread.
    }
  }

  bool Find(HWND hwnd, Shown* out) const {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = windows.find(hwnd);
    if (it == windows.end())
      return false;
    *out = it->second;
    return true;
  }
  std::vector<HWND> TopLevels() const {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<HWND> tops;
    for (const auto& entry : windows)
      tops.push_back(entry.first);
    return tops;
  }
  HWND HwndOf(::Window id) const {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : it->second;
  }

  void ReadMonitors();
  std::vector<int> KeycodesOf(UINT vk);
  // The lock modifiers a grab must also cover to fire whatever their state.
  std::vector<unsigned int> LockVariants() const {
    return {0, LockMask, num_lock_mask, LockMask | num_lock_mask};
  }
  void Ungrab(const std::vector<int>& codes, unsigned int mask);
  void SetHints(const Shown& shown, HWND hwnd);
  void SetNetState(::Window id,
                   bool mapped,
                   const std::vector<Atom>& on,
                   const std::vector<Atom>& off);
  void Present(HWND hwnd);
  void PutPixels(::Window id, const user::WindowImage& image);
  bool EnsureShm(int width, int height);
  void DropShm();
  bool Convert(Atom selection, Atom target, Time time, std::string* bytes);
  void AnswerRequest(const XSelectionRequestEvent& request);
  // A message of an XDND source; false when it is none.
  bool HandleXdnd(const XClientMessageEvent& message);
  void Run();
  void Handle(const std::vector<XEvent>& events);
  void HandleKey(XKeyEvent* key, bool repeat_follows);
};

void X11WindowBackend::State::ReadMonitors() {
  std::vector<MonitorDescription> found;
  if (has_randr) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
      MonitorDescription m;
      m.monitor = {info[i].x, info[i].y, info[i].x + info[i].width,
                   info[i].y + info[i].height};
      m.work = m.monitor;
      if (info[i].primary)
        found.insert(found.begin(), m);
      else
        found.push_back(m);
    }
    if (info)
      XRRFreeMonitors(info);
  }
  if (found.empty()) {
    MonitorDescription m;
    m.monitor = {0, 0, DisplayWidth(display, screen),
                 DisplayHeight(display, screen)};
    m.work = m.monitor;
    found.push_back(m);
  }
  // The desktop's work area (panels left out) narrows each monitor.
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, A("_NET_WORKAREA"), 0, 4, False,
                         XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data && format == 32 && items >= 4) {
    const long* area = reinterpret_cast<const long*>(data);
    RECT work = {static_cast<LONG>(area[0]), static_cast<LONG>(area[1]),
                 static_cast<LONG>(area[0] + area[2]),
                 static_cast<LONG>(area[1] + area[3])};
    for (MonitorDescription& m : found) {
      RECT inside;
      if (IntersectRect(&inside, &m.monitor, &work))
        m.work = inside;
    }
  }
  if (data)
    XFree(data);
  std::lock_guard<std::mutex> hold(mutex);
  monitors = found;
}

std::vector<int> X11WindowBackend::State::KeycodesOf(UINT vk) {
  std::vector<int> codes;
  int min = 0, max = 0;
  XDisplayKeycodes(display, &min, &max);
  for (int code = min; code <= max; ++code) {
    KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
    if (sym != NoSymbol && VirtualKeyFromKeysym(sym) == vk)
      codes.push_back(code);
  }
  return codes;
}

void X11WindowBackend::State::Ungrab(const std::vector<int>& codes,
                                     unsigned int mask) {
  for (int code : codes) {
    for (unsigned int locks : LockVariants())
      XUngrabKey(display, code, mask | locks, root);
  }
}

void X11WindowBackend::State::SetNetState(::Window id,
                                          bool mapped,
                                          const std::vector<Atom>& on,
                                          const std::vector<Atom>& off) {
  if (!mapped) {
    // Before mapping the window manager reads the property itself.
    XChangeProperty(display, id, A("_NET_WM_STATE"), XA_ATOM, 32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(on.data()),
                    static_cast<int>(on.size()));
    return;
  }
  auto send = [&](Atom state, long action) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = A("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;  // 0 remove, 1 add.
    event.xclient.data.l[1] = static_cast<long>(state);
    event.xclient.data.l[3] = 1;  // From an application.
    XSendEvent(display, root, False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  };
  for (Atom a : on)
    send(a, 1);
  for (Atom a : off)
    send(a, 0);
}

void X11WindowBackend::State::SetHints(const Shown& shown, HWND hwnd) {
  ::Window id = shown.id;
  long motif[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
  XChangeProperty(display, id, A("_MOTIF_WM_HINTS"), A("_MOTIF_WM_HINTS"), 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  ::Window owner = 0;
  if (shown.owner) {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = windows.find(shown.owner);
    if (it != windows.end())
      owner = it->second.id;
  }
  if (owner)
    XSetTransientForHint(display, id, owner);
  else
    XDeleteProperty(display, id, XA_WM_TRANSIENT_FOR);
  Atom type = shown.override_redirect ? A("_NET_WM_WINDOW_TYPE_POPUP_MENU")
              : (shown.exstyle & WS_EX_TOOLWINDOW)
                  ? A("_NET_WM_WINDOW_TYPE_UTILITY")
                  : A("_NET_WM_WINDOW_TYPE_NORMAL");
  XChangeProperty(display, id, A("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  XWMHints wm = {};
  wm.flags = InputHint | StateHint;
  wm.input = (shown.exstyle & WS_EX_NOACTIVATE) ? False : True;
  wm.initial_state = NormalState;
  XSetWMHints(display, id, &wm);
  // The program places its windows itself.
  XSizeHints size = {};
  size.flags = USPosition | USSize | PPosition | PSize;
  size.x = shown.rect.left;
  size.y = shown.rect.top;
  size.width = std::max<LONG>(1, shown.rect.right - shown.rect.left);
  size.height = std::max<LONG>(1, shown.rect.bottom - shown.rect.top);
  XSetWMNormalHints(display, id, &size);
  std::vector<Atom> on, off;
  ((shown.exstyle & WS_EX_TOPMOST) ? on : off)
      .push_back(A("_NET_WM_STATE_ABOVE"));
  // Tool windows and owned windows stay off the taskbar.
  bool skip = (shown.exstyle & WS_EX_TOOLWINDOW) ||
              (shown.owner && !(shown.exstyle & WS_EX_APPWINDOW));
  (skip ? on : off).push_back(A("_NET_WM_STATE_SKIP_TASKBAR"));
  (skip ? on : off).push_back(A("_NET_WM_STATE_SKIP_PAGER"));
  SetNetState(id, shown.mapped, on, off);
  (void)hwnd;
}

bool X11WindowBackend::State::EnsureShm(int width, int height) {
  if (!shm_available)
    return false;
  if (shm_image && shm_image->width >= width && shm_image->height >= height)
    return true;
  DropShm();
  int w = std::max(width, shm_image ? shm_image->width : 0);
  int h = std::max(height, shm_image ? shm_image->height : 0);
  shm = {};
  XImage* image = XShmCreateImage(
      display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
      static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!image)
    return shm_available = false;
  shm.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h,
             IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    XDestroyImage(image);
    return shm_available = false;
  }
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  int errors = g_x_errors.load();
  bool attached =
      shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &shm);
  XSync(display, False);
  // Gone once both sides let go of it.
  shmctl(shm.shmid, IPC_RMID, nullptr);
  if (!attached || g_x_errors.load() != errors) {
    // The server cannot reach our memory (another host or namespace).
    if (shm.shmaddr != reinterpret_cast<char*>(-1))
      shmdt(shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return shm_available = false;
  }
  shm_image = image;
  return true;
}

void X11WindowBackend::State::DropShm() {
  if (!shm_image)
    return;
  XShmDetach(display, &shm);
  XSync(display, False);
  shmdt(shm.shmaddr);
  shm_image->data = nullptr;
  XDestroyImage(shm_image);
  shm_image = nullptr;
}

void X11WindowBackend::State::PutPixels(::Window id,
                                        const user::WindowImage& image) {
  const unsigned w = static_cast<unsigned>(image.width);
  const unsigned h = static_cast<unsigned>(image.height);
  if (EnsureShm(image.width, image.height)) {
    for (int y = 0; y < image.height; ++y) {
      memcpy(
          shm_image->data + static_cast<size_t>(y) * shm_image->bytes_per_line,
          image.pixels.data() + static_cast<size_t>(y) * image.width,
          static_cast<size_t>(image.width) * 4);
    }
    XShmPutImage(display, id, gc, shm_image, 0, 0, 0, 0, w, h, False);
    // The segment is written again by the next frame: the server must have
    // read this one first.
    XSync(display, False);
    return;
  }
  XImage* put = XCreateImage(
      display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
      reinterpret_cast<char*>(const_cast<uint32_t*>(image.pixels.data())), w, h,
      32, image.width * 4);
  if (!put)
    return;
  put->byte_order = LSBFirst;  // The words as they lie in memory here.
  XPutImage(display, id, gc, put, 0, 0, 0, 0, w, h);
  put->data = nullptr;  // Not Xlib's to free.
  XDestroyImage(put);
  XFlush(display);
}

void X11WindowBackend::State::Present(HWND hwnd) {
  std::lock_guard<std::mutex> present_hold(present_mutex);
  Shown shown;
  if (!Find(hwnd, &shown) || !shown.mapped)
    return;
  user::WindowImage& image = frame;
  if (!user::ComposeWindowImage(hwnd, &image) || image.pixels.empty())
    return;
  // Without a compositor a layered window's alpha cannot blend: it covers
  // the pixels it does not leave fully transparent.
  bool alpha_shape = image.layered && !compositing;
  if (has_shape && (image.shape || alpha_shape)) {
    std::vector<XRectangle> rects;
    auto add = [&rects](int x, int y, int w, int h) {
      XRectangle r;
      r.x = static_cast<short>(x);
      r.y = static_cast<short>(y);
      r.width = static_cast<unsigned short>(w);
      r.height = static_cast<unsigned short>(h);
      rects.push_back(r);
    };
    if (!alpha_shape) {
      for (const RECT& r : image.shape->Rects())
        add(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
      for (int y = 0; y < image.height; ++y) {
        const uint32_t* row =
            image.pixels.data() + static_cast<size_t>(y) * image.width;
        int x = 0;
        while (x < image.width) {
          while (x < image.width && !(row[x] >> 24))
            ++x;
          int start = x;
          while (x < image.width && (row[x] >> 24))
            ++x;
          if (x > start)
            add(start, y, x - start, 1);
        }
      }
    }
    std::vector<XRectangle>& last = shapes[shown.id];
    bool same =
        shown.shaped && last.size() == rects.size() &&
        (rects.empty() || memcmp(last.data(), rects.data(),
                                 rects.size() * sizeof(XRectangle)) == 0);
    if (!same) {
      XShapeCombineRectangles(display, shown.id, ShapeBounding, 0, 0,
                              rects.data(), static_cast<int>(rects.size()),
                              ShapeSet, Unsorted);
      last.swap(rects);
    }
    shown.shaped = true;
  } else if (has_shape && shown.shaped) {
    XShapeCombineMask(display, shown.id, ShapeBounding, 0, 0, 0, ShapeSet);
    shapes.erase(shown.id);
    shown.shaped = false;
  }
  {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = windows.find(hwnd);
    if (it != windows.end())
      it->second.shaped = shown.shaped;
  }
  PutPixels(shown.id, image);
}

std::unique_ptr<X11WindowBackend> X11WindowBackend::Open(
    const std::string& display_name) {
  // Several threads use the connection (the window code's and ours).
  static const bool threads = XInitThreads() != 0;
  if (!threads)
    return nullptr;
  Display* display =
      XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display)
    return nullptr;
  XSetErrorHandler(CountError);
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = display;
  s.screen = DefaultScreen(display);
  s.root = RootWindow(display, s.screen);
  XVisualInfo info;
  if (XMatchVisualInfo(display, s.screen, 32, TrueColor, &info)) {
    s.visual = info.visual;
    s.depth = 32;
  } else {
    s.visual = DefaultVisual(display, s.screen);
    s.depth = DefaultDepth(display, s.screen);
  }
  s.colormap = XCreateColormap(display, s.root, s.visual, AllocNone);
  Pixmap probe =
      XCreatePixmap(display, s.root, 1, 1, static_cast<unsigned>(s.depth));
  s.gc = XCreateGC(display, probe, 0, nullptr);
  XFreePixmap(display, probe);
  int event_base = 0, error_base = 0;
  // Num Lock's modifier bit (hot keys fire whether it is on or not).
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int m = 0; num_lock && m < 8; ++m) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[m * map->max_keypermod + k] == num_lock)
          s.num_lock_mask = 1u << m;
      }
    }
    XFreeModifiermap(map);
  }
  s.has_shape = XShapeQueryExtension(display, &event_base, &error_base);
  s.has_randr = XRRQueryExtension(display, &s.randr_event_base, &error_base);
  if (s.has_randr)
    XRRSelectInput(display, s.root, RRScreenChangeNotifyMask);
  // The window manager's work area changes with panels and docks; a system
  // tray announces itself to the root.
  XSelectInput(display, s.root, PropertyChangeMask | StructureNotifyMask);
  // The words are copied into the server's view as they lie here.
  s.shm_available =
      XShmQueryExtension(display) && ImageByteOrder(display) == LSBFirst;
  const char* names[] = {"_MOTIF_WM_HINTS",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_STATE_SKIP_PAGER",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_UTILITY",
                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                         "_NET_WM_NAME",
                         "_NET_WM_ICON",
                         "_NET_WM_PID",
                         "_NET_WORKAREA",
                         "_NET_ACTIVE_WINDOW",
                         "UTF8_STRING",
                         "WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_TAKE_FOCUS",
                         "CLIPBOARD",
                         "TARGETS",
                         "INCR",
                         "text/uri-list",
                         "QIRVO_SELECTION",
                         "XdndAware",
                         "XdndEnter",
                         "XdndPosition",
                         "XdndStatus",
                         "XdndLeave",
                         "XdndDrop",
                         "XdndFinished",
                         "XdndSelection",
                         "XdndTypeList",
                         "XdndActionCopy",
                         "XdndActionMove",
                         "XdndActionLink"};
  constexpr int kNames = sizeof(names) / sizeof(names[0]);
  Atom values[kNames];
  XInternAtoms(display, const_cast<char**>(names), kNames, False, values);
  for (int i = 0; i < kNames; ++i)
    s.atoms[names[i]] = values[i];
  char cm_name[32];
  snprintf(cm_name, sizeof(cm_name), "_NET_WM_CM_S%d", s.screen);
  s.compositing =
      XGetSelectionOwner(display, XInternAtom(display, cm_name, False)) != 0;
  // Typed text comes through the input method when one answers (the
  // built-in one otherwise composes nothing but keeps Xutf8LookupString).
  XSetLocaleModifiers("");
  s.im = XOpenIM(display, nullptr, nullptr, nullptr);
  XIMStyles* styles = nullptr;
  if (s.im && !XGetIMValues(s.im, XNQueryInputStyle, &styles, nullptr) &&
      styles) {
    for (unsigned short i = 0; i < styles->count_styles; ++i) {
      if (styles->supported_styles[i] ==
          (XIMPreeditPosition | XIMStatusNothing))
        s.im_over_the_spot = true;
    }
    XFree(styles);
  }
  if (s.im_over_the_spot) {
    char** missing = nullptr;
    int missing_count = 0;
    char* fallback = nullptr;
    s.preedit_fonts =
        XCreateFontSet(display, "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*",
                       &missing, &missing_count, &fallback);
    if (missing)
      XFreeStringList(missing);
    s.im_over_the_spot = s.preedit_fonts != nullptr;
  }
  s.ReadMonitors();
  s.tray = std::make_unique<X11SystemTray>(display, s.screen);
  XSetWindowAttributes clip = {};
  clip.event_mask = PropertyChangeMask;
  s.clip_window = XCreateWindow(display, s.root, -10, -10, 1, 1, 0, 0,
                                InputOnly, CopyFromParent, CWEventMask, &clip);
  if (pipe(s.wake) != 0) {
    XCloseDisplay(display);
    return nullptr;
  }
  State* raw = state.get();
  s.event_thread = std::thread([raw] { raw->Run(); });
  return std::unique_ptr<X11WindowBackend>(
      new X11WindowBackend(std::move(state)));
}

X11WindowBackend::X11WindowBackend(std::unique_ptr<State> state)
    : state_(std::move(state)) {}

X11WindowBackend::~X11WindowBackend() {
  State& s = *state_;
  s.stopping.store(true);
  s.Wake();
  s.event_thread.join();
  {
    std::lock_guard<std::mutex> present_hold(s.present_mutex);
    s.DropShm();
  }
  for (auto& entry : s.windows) {
    if (entry.second.ic)
      XDestroyIC(entry.second.ic);
    XDestroyWindow(s.display, entry.second.id);
  }
  for (auto& entry : s.cursors)
    XFreeCursor(s.display, entry.second);
  if (s.im)
    XCloseIM(s.im);
  if (s.preedit_fonts)
    XFreeFontSet(s.display, s.preedit_fonts);
  s.tray.reset();
  XDestroyWindow(s.display, s.clip_window);
  XFreeGC(s.display, s.gc);
  XFreeColormap(s.display, s.colormap);
  XCloseDisplay(s.display);
  close(s.wake[0]);
  close(s.wake[1]);
}

void X11WindowBackend::WindowCreated(const WindowPresentation& window) {
  State& s = *state_;
  State::Shown shown;
  shown.owner = window.owner;
  shown.rect = window.rect;
  shown.style = window.style;
  shown.exstyle = window.exstyle;
  shown.override_redirect =
      WantsOverrideRedirect(window.style, window.exstyle, window.owner);
  XSetWindowAttributes a = {};
  a.colormap = s.colormap;
  a.border_pixel = 0;
  a.background_pixmap = 0;
  a.override_redirect = shown.override_redirect ? True : False;
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                 ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | FocusChangeMask | EnterWindowMask |
                 LeaveWindowMask;
  if (s.cursor) {
    a.cursor = s.cursor;
  }
  unsigned long mask = CWColormap | CWBorderPixel | CWBackPixmap |
                       CWOverrideRedirect | CWEventMask |
                       (s.cursor ? CWCursor : 0);
  shown.id = XCreateWindow(s.display, s.root, window.rect.left, window.rect.top,
                           static_cast<unsigned>(std::max<LONG>(
                               1, window.rect.right - window.rect.left)),
                           static_cast<unsigned>(std::max<LONG>(
                               1, window.rect.bottom - window.rect.top)),
                           0, s.depth, InputOutput, s.visual, mask, &a);
  Atom protocols[] = {s.A("WM_DELETE_WINDOW"), s.A("WM_TAKE_FOCUS")};
  XSetWMProtocols(s.display, shown.id, protocols, 2);
  // Other programs may drag files onto every window (XDND version 5).
  Atom xdnd_version = 5;
  XChangeProperty(s.display, shown.id, s.A("XdndAware"), XA_ATOM, 32,
                  PropModeReplace,
                  reinterpret_cast<unsigned char*>(&xdnd_version), 1);
  long pid = getpid();
  XChangeProperty(s.display, shown.id, s.A("_NET_WM_PID"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  XClassHint class_hint;
  char res_name[] = "qirvo";
  char res_class[] = "Qirvo";
  class_hint.res_name = res_name;
  class_hint.res_class = res_class;
  XSetClassHint(s.display, shown.id, &class_hint);
  if (s.im && s.im_over_the_spot) {
    // Until the caret is placed the composition starts at the corner.
    XPoint spot = {0, 0};
    XVaNestedList preedit = XVaCreateNestedList(
        0, XNSpotLocation, &spot, XNFontSet, s.preedit_fonts, nullptr);
    shown.ic =
        XCreateIC(s.im, XNInputStyle, XIMPreeditPosition | XIMStatusNothing,
                  XNClientWindow, shown.id, XNFocusWindow, shown.id,
                  XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
    shown.over_the_spot = shown.ic != nullptr;
  }
  if (s.im && !shown.ic) {
    shown.ic =
        XCreateIC(s.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                  XNClientWindow, shown.id, XNFocusWindow, shown.id, nullptr);
    long filter = 0;
    if (shown.ic && !XGetICValues(shown.ic, XNFilterEvents, &filter, nullptr))
      XSelectInput(s.display, shown.id, a.event_mask | filter);
  }
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.windows[window.hwnd] = shown;
    s.by_id[shown.id] = window.hwnd;
  }
  s.SetHints(shown, window.hwnd);
  WindowTitleChanged(window.hwnd, window.title);
  WindowChanged(window);
}

void X11WindowBackend::WindowDestroyed(HWND hwnd) {
  State& s = *state_;
  State::Shown shown;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end())
      return;
    shown = it->second;
    s.windows.erase(it);
    s.by_id.erase(shown.id);
    if (s.focus_wanted == hwnd)
      s.focus_wanted = nullptr;
  }
  std::lock_guard<std::mutex> present_hold(s.present_mutex);
  s.shapes.erase(shown.id);
  if (shown.ic)
    XDestroyIC(shown.ic);
  XDestroyWindow(s.display, shown.id);
  XFlush(s.display);
  s.Wake();
}

void X11WindowBackend::WindowTitleChanged(HWND hwnd,
                                          const std::wstring& title) {
  State& s = *state_;
  State::Shown shown;
  if (!s.Find(hwnd, &shown))
    return;
  std::string utf8 = kernel::WideToUtf8(title);
  XChangeProperty(s.display, shown.id, s.A("_NET_WM_NAME"), s.A("UTF8_STRING"),
                  8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XChangeProperty(s.display, shown.id, XA_WM_NAME, s.A("UTF8_STRING"), 8,
                  PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XFlush(s.display);
}

bool X11WindowBackend::TrayIconAdded(
    uintptr_t id,
    const IconPicture& icon,
    const std::wstring& tip,
    std::function<void(UINT message)> on_mouse) {
  return state_->tray->Add(id, icon, tip, std::move(on_mouse));
}

void X11WindowBackend::TrayIconChanged(uintptr_t id,
                                       const IconPicture& icon,
                                       const std::wstring& tip) {
  state_->tray->Change(id, icon, tip);
}

void X11WindowBackend::TrayIconRemoved(uintptr_t id) {
  state_->tray->Remove(id);
}

std::string X11WindowBackend::DesktopWindowHandle(HWND hwnd) {
  unsigned long id = XWindowOf(hwnd);
  if (!id)
    return std::string();
  char handle[32];
  snprintf(handle, sizeof(handle), "x11:%lx", id);
  return handle;
}

void X11WindowBackend::WindowIconChanged(
    HWND hwnd,
    const std::vector<IconPicture>& pictures) {
  State& s = *state_;
  State::Shown shown;
  if (!s.Find(hwnd, &shown))
    return;
  std::vector<long> items = NetWmIconItems(pictures);
  if (items.empty()) {
    XDeleteProperty(s.display, shown.id, s.A("_NET_WM_ICON"));
  } else {
    XChangeProperty(s.display, shown.id, s.A("_NET_WM_ICON"), XA_CARDINAL, 32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
  }
  XFlush(s.display);
}

void X11WindowBackend::WindowStyleChanged(HWND hwnd,
                                          DWORD style,
                                          DWORD exstyle) {
  State::Shown shown;
  if (!state_->Find(hwnd, &shown))
    return;
  WindowPresentation window;
  window.hwnd = hwnd;
  window.owner = shown.owner;
  window.rect = shown.rect;
  window.style = style;
  window.exstyle = exstyle;
  WindowChanged(window);
}

void X11WindowBackend::WindowChanged(const WindowPresentation& window) {
  State& s = *state_;
  State::Shown before, after;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    auto it = s.windows.find(window.hwnd);
    if (it == s.windows.end())
      return;
    before = it->second;
    State::Shown& shown = it->second;
    shown.rect = window.rect;
    shown.style = window.style;
    shown.exstyle = window.exstyle;
    if (window.owner)
      shown.owner = window.owner;
    bool show = Shows(window.style);
    if (show && !shown.mapped) {
      // Whether the window manager places it is settled while unmapped.
      shown.override_redirect =
          WantsOverrideRedirect(window.style, window.exstyle, shown.owner);
    }
    shown.mapped = show;
    // Layered and transparent windows take no pointer input, from other
    // programs' point of view as well as the layer's.
    shown.click_through =
        s.has_shape && (window.exstyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) ==
                           (WS_EX_LAYERED | WS_EX_TRANSPARENT);
    after = shown;
  }
  if (after.click_through != before.click_through) {
    if (after.click_through) {
      XShapeCombineRectangles(s.display, after.id, ShapeInput, 0, 0, nullptr, 0,
                              ShapeSet, Unsorted);
    } else {
      XShapeCombineMask(s.display, after.id, ShapeInput, 0, 0, 0, ShapeSet);
    }
  }
  const RECT& r = after.rect;
  if (!EqualRect(&before.rect, &r)) {
    XMoveResizeWindow(
        s.display, after.id, r.left, r.top,
        static_cast<unsigned>(std::max<LONG>(1, r.right - r.left)),
        static_cast<unsigned>(std::max<LONG>(1, r.bottom - r.top)));
  }
  if (after.mapped && !before.mapped) {
    XSetWindowAttributes a = {};
    a.override_redirect = after.override_redirect ? True : False;
    XChangeWindowAttributes(s.display, after.id, CWOverrideRedirect, &a);
    s.SetHints(after, window.hwnd);
    XMapRaised(s.display, after.id);
  } else if (!after.mapped && before.mapped) {
    XUnmapWindow(s.display, after.id);
  } else if (after.mapped && ((before.exstyle ^ after.exstyle) &
                              (WS_EX_TOPMOST | WS_EX_TOOLWINDOW))) {
    s.SetHints(after, window.hwnd);
  }
  XFlush(s.display);
  if (after.mapped &&
      (!before.mapped ||
       before.rect.right - before.rect.left != r.right - r.left ||
       before.rect.bottom - before.rect.top != r.bottom - r.top))
    s.Present(window.hwnd);
  s.Wake();
}

void X11WindowBackend::StackChanged(const std::vector<HWND>& topmost_first) {
  State& s = *state_;
  std::vector<::Window> ids;
  std::vector<HWND> moved;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    std::vector<HWND> shown;
    for (HWND hwnd : topmost_first) {
      auto it = s.windows.find(hwnd);
      if (it == s.windows.end())
        continue;
      ids.push_back(it->second.id);
      if (it->second.mapped)
        shown.push_back(hwnd);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i >= s.stacked.size() || s.stacked[i] != shown[i])
        moved.push_back(shown[i]);
    }
    s.stacked = shown;
  }
  if (ids.empty())
    return;
  XRaiseWindow(s.display, ids[0]);
  XRestackWindows(s.display, ids.data(), static_cast<int>(ids.size()));
  XFlush(s.display);
  // What a raised window uncovers shows its pixels at once, not only when
  // the event thread gets to the expose events.
  for (HWND hwnd : moved)
    s.Present(hwnd);
}

void X11WindowBackend::ContentChanged(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  state_->Present(top ? top : hwnd);
}

std::vector<MonitorDescription> X11WindowBackend::Monitors() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->monitors;
}

void X11WindowBackend::WindowActivated(HWND hwnd) {
  State& s = *state_;
  State::Shown shown;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.focus_wanted = nullptr;
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end())
      return;
    shown = it->second;
    if (!shown.mapped) {
      // Focus follows once the window is on the screen.
      s.focus_wanted = hwnd;
      return;
    }
  }
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.display, &focus, &revert);
  if (focus != shown.id) {
    XSetInputFocus(s.display, shown.id, RevertToParent, CurrentTime);
    XFlush(s.display);
  }
  s.Wake();
}

void X11WindowBackend::CursorChanged(HCURSOR cursor) {
  State& s = *state_;
  uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
  Cursor shape = 0;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    auto it = s.cursors.find(id);
    if (it != s.cursors.end())
      shape = it->second;
  }
  if (!shape && cursor) {
    unsigned int font_shape = XC_left_ptr;
    const char* name =
        CursorName(id >= 0x30000 ? id - 0x30000 : 0, &font_shape);
    shape = XcursorLibraryLoadCursor(s.display, name);
    if (!shape)
      shape = XCreateFontCursor(s.display, font_shape);
    std::lock_guard<std::mutex> hold(s.mutex);
    s.cursors[id] = shape;
  }
  std::vector<::Window> ids;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.cursor = shape;
    for (const auto& entry : s.windows)
      ids.push_back(entry.second.id);
  }
  for (::Window w : ids)
    XDefineCursor(s.display, w, shape);
  XFlush(s.display);
}

void X11WindowBackend::ClipboardOffered(const ClipboardOffer& offer) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> hold(s.selection_mutex);
    s.offered = offer;
  }
  XSetSelectionOwner(s.display, s.A("CLIPBOARD"), s.clip_window, CurrentTime);
  XFlush(s.display);
  s.Wake();
}

bool X11WindowBackend::ClipboardOfOthers(ClipboardOffer* offer) {
  State& s = *state_;
  ::Window owner = XGetSelectionOwner(s.display, s.A("CLIPBOARD"));
  s.Wake();
  if (!owner || owner == s.clip_window)
    return false;
  std::string bytes;
  if (s.Convert(s.A("CLIPBOARD"), s.A("UTF8_STRING"), CurrentTime, &bytes)) {
    offer->has_text = true;
    offer->text = kernel::Utf8ToWide(bytes);
  }
  if (s.Convert(s.A("CLIPBOARD"), s.A("text/uri-list"), CurrentTime, &bytes))
    offer->files = FilesFromUriList(bytes);
  return true;
}

bool X11WindowBackend::GrabHotKey(UINT modifiers, UINT vk) {
  State& s = *state_;
  std::vector<int> codes = s.KeycodesOf(vk);
  if (codes.empty())
    return false;
  unsigned int mask = ModifierMask(modifiers);
  std::lock_guard<std::mutex> hold(s.grab_mutex);
  int refused = g_grabs_refused.load();
  // Reported to the root whichever window has the focus, ours included.
  for (int code : codes) {
    for (unsigned int locks : s.LockVariants())
      XGrabKey(s.display, code, mask | locks, s.root, False, GrabModeAsync,
               GrabModeAsync);
  }
  // A refusal comes back as an error, handled by the time the round trip
  // returns.
  XSync(s.display, False);
  s.Wake();
  if (g_grabs_refused.load() == refused)
    return true;
  s.Ungrab(codes, mask);
  XSync(s.display, False);
  s.Wake();
  return false;
}

void X11WindowBackend::ReleaseHotKey(UINT modifiers, UINT vk) {
  State& s = *state_;
  std::lock_guard<std::mutex> hold(s.grab_mutex);
  s.Ungrab(s.KeycodesOf(vk), ModifierMask(modifiers));
  XFlush(s.display);
  s.Wake();
}

bool X11WindowBackend::State::Convert(Atom selection,
                                      Atom target,
                                      Time time,
                                      std::string* bytes) {
  std::unique_lock<std::mutex> hold(selection_mutex);
  // One conversion at a time: the answer comes to one property.
  selection_answered.wait(hold, [this] { return !converting; });
  converting = true;
  converted = false;
  hold.unlock();
  XConvertSelection(display, selection, target, A("QIRVO_SELECTION"),
                    clip_window, time);
  XFlush(display);
  Wake();
  hold.lock();
  // A program that never answers must not hang the caller.
  bool answered = selection_answered.wait_for(hold, std::chrono::seconds(2),
                                              [this] { return converted; });
  bool ok = answered && conversion_ok;
  if (ok)
    bytes->swap(conversion);
  conversion.clear();
  converting = false;
  selection_answered.notify_all();
  return ok;
}

void X11WindowBackend::State::AnswerRequest(
    const XSelectionRequestEvent& request) {
  Atom property = request.property ? request.property : request.target;
  ClipboardOffer offer;
  {
    std::lock_guard<std::mutex> hold(selection_mutex);
    offer = offered;
  }
  bool answered = true;
  if (request.selection != A("CLIPBOARD")) {
    answered = false;
  } else if (request.target == A("TARGETS")) {
    std::vector<Atom> targets = {A("TARGETS")};
    if (offer.has_text) {
      targets.push_back(A("UTF8_STRING"));
      targets.push_back(XA_STRING);
    }
    if (!offer.files.empty())
      targets.push_back(A("text/uri-list"));
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32,
                    PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
  } else if ((request.target == A("UTF8_STRING") ||
              request.target == XA_STRING) &&
             offer.has_text) {
    std::string utf8 = kernel::WideToUtf8(offer.text);
    XChangeProperty(display, request.requestor, property, request.target, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
  } else if (request.target == A("text/uri-list") && !offer.files.empty()) {
    std::string list = UriListFromFiles(offer.files);
    XChangeProperty(display, request.requestor, property, request.target, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
  } else {
    answered = false;
  }
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = answered ? property : 0;
  reply.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, 0, &reply);
  XFlush(display);
}

void X11WindowBackend::ExternalDragAnswered(const ExternalDragEvent& event,
                                            DWORD effect) {
  State& s = *state_;
  bool position = event.kind == ExternalDragEvent::kPosition;
  if (!position && event.kind != ExternalDragEvent::kDrop)
    return;
  State::Shown shown;
  if (!s.Find(event.window, &shown))
    return;
  Atom action = 0;
  if (effect & DROPEFFECT_COPY)
    action = s.A("XdndActionCopy");
  else if (effect & DROPEFFECT_MOVE)
    action = s.A("XdndActionMove");
  else if (effect & DROPEFFECT_LINK)
    action = s.A("XdndActionLink");
  ::Window source = static_cast<::Window>(event.source);
  XEvent reply = {};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = s.display;
  reply.xclient.window = source;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(shown.id);
  if (position) {
    reply.xclient.message_type = s.A("XdndStatus");
    // Bit 1: send every position (no rectangle to stay quiet in).
    reply.xclient.data.l[1] = (action ? 1 : 0) | 2;
    reply.xclient.data.l[4] = static_cast<long>(action);
  } else {
    reply.xclient.message_type = s.A("XdndFinished");
    reply.xclient.data.l[1] = action ? 1 : 0;
    reply.xclient.data.l[2] = static_cast<long>(action);
  }
  XSendEvent(s.display, source, False, NoEventMask, &reply);
  XFlush(s.display);
}

bool X11WindowBackend::ExternalDragFiles(const ExternalDragEvent& event,
                                         std::vector<std::wstring>* files) {
  State& s = *state_;
  std::string bytes;
  if (!s.Convert(s.A("XdndSelection"), s.A("text/uri-list"),
                 static_cast<Time>(event.time), &bytes))
    return false;
  *files = FilesFromUriList(bytes);
  return true;
}

bool X11WindowBackend::State::HandleXdnd(const XClientMessageEvent& message) {
  Atom type = message.message_type;
  ExternalDragEvent event;
  if (type == A("XdndEnter"))
    event.kind = ExternalDragEvent::kEnter;
  else if (type == A("XdndPosition"))
    event.kind = ExternalDragEvent::kPosition;
  else if (type == A("XdndLeave"))
    event.kind = ExternalDragEvent::kLeave;
  else if (type == A("XdndDrop"))
    event.kind = ExternalDragEvent::kDrop;
  else
    return false;
  event.window = HwndOf(message.window);
  if (!event.window)
    return true;
  ::Window source = static_cast<::Window>(message.data.l[0]);
  event.source = source;
  switch (event.kind) {
    case ExternalDragEvent::kEnter: {
      std::vector<Atom> types;
      if (message.data.l[1] & 1) {
        // More than three types: the list is on the source's window.
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, source, A("XdndTypeList"), 0, 4096,
                               False, XA_ATOM, &actual, &format, &items, &after,
                               &data) == Success &&
            actual == XA_ATOM && format == 32) {
          const auto* listed = reinterpret_cast<const long*>(data);
          for (unsigned long i = 0; i < items; ++i)
            types.push_back(static_cast<Atom>(listed[i]));
        }
        if (data)
          XFree(data);
      } else {
        for (int i = 2; i < 5; ++i) {
          if (message.data.l[i])
            types.push_back(static_cast<Atom>(message.data.l[i]));
        }
      }
      event.has_files = std::find(types.begin(), types.end(),
                                  A("text/uri-list")) != types.end();
      break;
    }
    case ExternalDragEvent::kPosition: {
      unsigned long at = static_cast<unsigned long>(message.data.l[2]);
      event.point = {static_cast<LONG>((at >> 16) & 0xFFFF),
                     static_cast<LONG>(at & 0xFFFF)};
      event.time = static_cast<unsigned long>(message.data.l[3]);
      // A copy is always allowed; the source may ask for more.
      Atom action = static_cast<Atom>(message.data.l[4]);
      event.effects = DROPEFFECT_COPY;
      if (action == A("XdndActionMove"))
        event.effects |= DROPEFFECT_MOVE;
      else if (action == A("XdndActionLink"))
        event.effects |= DROPEFFECT_LINK;
      break;
    }
    case ExternalDragEvent::kDrop:
      event.time = static_cast<unsigned long>(message.data.l[2]);
      break;
    case ExternalDragEvent::kLeave:
      break;
  }
  ole::QueueExternalDrag(event);
  return true;
}

unsigned long X11WindowBackend::XWindowOf(HWND hwnd) const {
  State::Shown shown;
  return state_->Find(hwnd, &shown) ? shown.id : 0;
}

void X11WindowBackend::CompositionMoved(HWND hwnd, POINT point) {
  State::Shown shown;
  if (!state_->Find(hwnd, &shown) || !shown.ic || !shown.over_the_spot)
    return;
  XPoint spot = {static_cast<short>(point.x), static_cast<short>(point.y)};
  XVaNestedList preedit =
      XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(shown.ic, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
  XFlush(state_->display);
}

bool X11WindowBackend::CompositionSpot(HWND hwnd, POINT* point) const {
  State::Shown shown;
  if (!state_->Find(hwnd, &shown) || !shown.ic || !shown.over_the_spot)
    return false;
  XPoint* spot = nullptr;
  XVaNestedList preedit =
      XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  bool read =
      !XGetICValues(shown.ic, XNPreeditAttributes, preedit, nullptr) && spot;
  XFree(preedit);
  if (read)
    *point = {spot->x, spot->y};
  if (spot)
    XFree(spot);
  return read;
}

void X11WindowBackend::Sync() {
  XSync(state_->display, False);
  state_->Wake();
}

bool X11WindowBackend::compositing() const {
  return state_->compositing;
}

bool X11WindowBackend::shared_memory() const {
  std::lock_guard<std::mutex> hold(state_->present_mutex);
  return state_->shm_available;
}

void X11WindowBackend::State::Run() {
  pthread_setname_np(pthread_self(), "x11-events");
  const int fd = ConnectionNumber(display);
  while (!stopping.load()) {
    std::vector<XEvent> batch;
    XLockDisplay(display);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      // The input method takes the key events it composes with.
      if (XFilterEvent(&event, 0))
        continue;
      batch.push_back(event);
    }
    XUnlockDisplay(display);
    Handle(batch);
    if (!batch.empty())
      continue;
    // Another thread's request that waited for a reply may have read our
    // events into Xlib's queue: it wakes us through the pipe.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    if (poll(fds, 2, 500) > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      if (read(wake[0], drain, sizeof(drain)) < 0) {
        // Nothing to drain.
      }
    }
  }
}

void X11WindowBackend::State::HandleKey(XKeyEvent* key, bool repeat_follows) {
  HWND hwnd = HwndOf(key->window);
  if (!hwnd)
    return;
  bool down = key->type == KeyPress;
  if (!down && repeat_follows)
    return;  // Auto-repeat: the key stays down.
  // The key's own meaning (unshifted), whatever the modifiers type.
  KeySym plain = XLookupKeysym(key, 0);
  UINT vk = VirtualKeyFromKeysym(plain);
  std::wstring typed;
  if (down) {
    KeySym keysym = 0;
    char buffer[64];
    int length = 0;
    XIC ic = nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex);
      auto it = windows.find(hwnd);
      if (it != windows.end())
        ic = it->second.ic;
    }
    if (ic) {
      Status status = 0;
      length = Xutf8LookupString(ic, key, buffer, sizeof(buffer) - 1, &keysym,
                                 &status);
      if (status == XBufferOverflow)
        length = 0;
      if (length > 0)
        typed = kernel::Utf8ToWide(std::string(buffer, length));
    } else {
      length = XLookupString(key, buffer, sizeof(buffer) - 1, &keysym, nullptr);
      if (wchar_t ch = CharacterFromKeysym(keysym))
        typed = std::wstring(1, ch);
    }
  }
  if (vk) {
    // TranslateMessage makes the characters of keys the layer knows.
    user::QueueInputFor(
        hwnd, [vk, down] { user::RouteKey(vk, down); }, QS_KEY);
    return;
  }
  // Text the input method committed, or a key the layer has no code for.
  if (!typed.empty()) {
    user::QueueInputFor(
        hwnd,
        [typed] {
          user::RouteKey(VK_PROCESSKEY, true);
          user::RouteChars(typed);
          user::RouteKey(VK_PROCESSKEY, false);
        },
        QS_KEY);
  }
}

void X11WindowBackend::State::Handle(const std::vector<XEvent>& events) {
  for (size_t i = 0; i < events.size(); ++i) {
    XEvent event = events[i];
    if (tray->Handle(event))
      continue;
    if (has_randr && event.type == randr_event_base + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&event);
      ReadMonitors();
      for (HWND top : TopLevels())
        PostMessageW(top, WM_DISPLAYCHANGE, 32, 0);
      continue;
    }
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) {
          if (HWND hwnd = HwndOf(event.xexpose.window))
            Present(hwnd);
        }
        break;
      case MapNotify: {
        HWND hwnd = HwndOf(event.xmap.window);
        bool focus;
        {
          std::lock_guard<std::mutex> hold(mutex);
          focus = hwnd && focus_wanted == hwnd;
          if (focus)
            focus_wanted = nullptr;
        }
        if (focus)
          XSetInputFocus(display, event.xmap.window, RevertToParent,
                         CurrentTime);
        break;
      }
      case MotionNotify: {
        // Only the newest position of a run of moves matters.
        if (i + 1 < events.size() && events[i + 1].type == MotionNotify)
          break;
        int x = event.xmotion.x_root, y = event.xmotion.y_root;
        if (HWND hwnd = HwndOf(event.xmotion.window)) {
          user::QueueInputFor(
              hwnd, [x, y] { user::RouteMouseMove(x, y); }, QS_MOUSEMOVE);
        }
        break;
      }
      case EnterNotify: {
        int x = event.xcrossing.x_root, y = event.xcrossing.y_root;
        if (HWND hwnd = HwndOf(event.xcrossing.window)) {
          user::QueueInputFor(
              hwnd, [x, y] { user::RouteMouseMove(x, y); }, QS_MOUSEMOVE);
        }
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        HWND hwnd = HwndOf(event.xbutton.window);
        if (!hwnd)
          break;
        bool down = event.type == ButtonPress;
        int x = event.xbutton.x_root, y = event.xbutton.y_root;
        unsigned int button = event.xbutton.button;
        user::QueueInputFor(
            hwnd, [x, y, button, down] { RouteButton(x, y, button, down); },
            QS_MOUSEBUTTON);
        break;
      }
      case KeyPress:
        if (event.xkey.window == root) {
          // A grabbed hot key.
          KeySym plain = XLookupKeysym(&event.xkey, 0);
          user::RouteHotKey(ModifiersOf(event.xkey.state),
                            VirtualKeyFromKeysym(plain));
          break;
        }
        [[fallthrough]];
      case KeyRelease: {
        if (event.xkey.window == root)
          break;
        bool repeat = event.type == KeyRelease && i + 1 < events.size() &&
                      events[i + 1].type == KeyPress &&
                      events[i + 1].xkey.keycode == event.xkey.keycode &&
                      events[i + 1].xkey.time == event.xkey.time;
        HandleKey(&event.xkey, repeat);
        break;
      }
      case FocusIn: {
        if (event.xfocus.mode == NotifyGrab ||
            event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyPointer ||
            event.xfocus.detail == NotifyInferior)
          break;
        HWND hwnd = HwndOf(event.xfocus.window);
        if (!hwnd)
          break;
        XIC ic = nullptr;
        {
          std::lock_guard<std::mutex> hold(mutex);
          auto it = windows.find(hwnd);
          if (it != windows.end())
            ic = it->second.ic;
        }
        if (ic)
          XSetICFocus(ic);
        // The window manager (or a click) gave the window the focus.
        user::QueueInputFor(
            hwnd,
            [hwnd] {
              if (GetActiveWindow() != hwnd &&
                  !(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
                user::ActivateWindow(hwnd, WA_ACTIVE);
            },
            QS_POSTMESSAGE);
        break;
      }
      case FocusOut: {
        if (event.xfocus.mode == NotifyGrab ||
            event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyPointer ||
            event.xfocus.detail == NotifyInferior)
          break;
        HWND hwnd = HwndOf(event.xfocus.window);
        if (!hwnd)
          break;
        XIC ic = nullptr;
        {
          std::lock_guard<std::mutex> hold(mutex);
          auto it = windows.find(hwnd);
          if (it != windows.end())
            ic = it->second.ic;
        }
        if (ic)
          XUnsetICFocus(ic);
        // The focus left for another program's window: none of ours is
        // active.
        ::Window now = 0;
        int revert = 0;
        XGetInputFocus(display, &now, &revert);
        if (!HwndOf(now)) {
          user::QueueInputFor(
              hwnd,
              [hwnd] {
                if (GetActiveWindow() == hwnd)
                  user::ActivateWindow(nullptr, WA_INACTIVE);
              },
              QS_POSTMESSAGE);
        }
        break;
      }
      case MappingNotify:
        // Another layout: key codes mean other keysyms from now on.
        if (event.xmapping.request != MappingPointer)
          XRefreshKeyboardMapping(&event.xmapping);
        break;
      case PropertyNotify: {
        if (event.xproperty.window != root ||
            event.xproperty.atom != A("_NET_WORKAREA"))
          break;
        ReadMonitors();
        for (HWND top : TopLevels())
          PostMessageW(top, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
        break;
      }
      case SelectionRequest:
        if (event.xselectionrequest.owner == clip_window)
          AnswerRequest(event.xselectionrequest);
        break;
      case SelectionNotify: {
        if (event.xselection.requestor != clip_window)
          break;
        std::string bytes;
        bool ok = false;
        if (event.xselection.property) {
          Atom type = 0;
          int format = 0;
          unsigned long items = 0, after = 0;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(display, clip_window,
                                 event.xselection.property, 0, 1 << 24, True,
                                 AnyPropertyType, &type, &format, &items,
                                 &after, &data) == Success &&
              type != A("INCR") && format == 8) {
            bytes.assign(reinterpret_cast<const char*>(data), items);
            ok = true;
          }
          if (data)
            XFree(data);
        }
        std::lock_guard<std::mutex> hold(selection_mutex);
        if (converting) {
          converted = true;
          conversion_ok = ok;
          conversion.swap(bytes);
          selection_answered.notify_all();
        }
        break;
      }
      case SelectionClear:
        if (event.xselectionclear.window == clip_window) {
          // Another program took the clipboard.
          std::lock_guard<std::mutex> hold(selection_mutex);
          offered = ClipboardOffer();
        }
        break;
      case ClientMessage: {
        if (HandleXdnd(event.xclient))
          break;
        HWND hwnd = HwndOf(event.xclient.window);
        if (!hwnd || event.xclient.message_type != A("WM_PROTOCOLS"))
          break;
        Atom protocol = static_cast<Atom>(event.xclient.data.l[0]);
        if (protocol == A("WM_DELETE_WINDOW")) {
          PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (protocol == A("WM_TAKE_FOCUS")) {
          XSetInputFocus(display, event.xclient.window, RevertToParent,
                         static_cast<Time>(event.xclient.data.l[1]));
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace backend
}  // namespace platform
