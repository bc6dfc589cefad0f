/*
 * Shows the layer's top-level windows as X11 windows and carries their changes to the display.
 * Open connects, gathers what the server and window manager offer, and as its last step starts the
 * event thread; the destructor stops that thread before it frees anything. The window calls update
 * the records in State under mutex and make their X calls from copies, so the lock isn't held
 * across requests. WindowChanged is where moving, showing, hiding and style changes meet: creation
 * and style changes both go through it. Calls that wait for a server reply wake the event thread
 * afterwards, since reading a reply can move events into Xlib's queue, where polling the socket no
 * longer reveals them.
 */
#include "platform/backend/x11/x11_window_backend.h"

#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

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
#include "platform/window_manager.h"

// Last: it brings X11's headers, whose macros (None, Bool, Status, ...)
// would break the layer's headers.
#include "platform/backend/x11/x11_backend_state.h"

namespace platform {
namespace backend {

namespace {

// Errors of requests on windows that went away meanwhile are expected; the
// default handler would end the process.
std::atomic<int> g_x_errors{0};

// Xlib calls this for failed requests in the whole process. The count is also handed to
// X11WindowPictures by pointer in Open.
int CountError(Display*, XErrorEvent*) {
  g_x_errors.fetch_add(1);
  return 0;
}

// The X modifier mask of MOD_* bits.
unsigned int ModifierMask(UINT modifiers) {
  // MOD_CONTROL | MOD_ALT gives ControlMask | Mod1Mask, 4 | 8 = 12. Alt and the Windows key are
  // taken to be Mod1 and Mod4, their usual places.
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

// The Motif hints' layout: flags, functions, decorations, input mode,
// status; flag 2 says the decorations field is set.
constexpr long kMotifDecorationsFlag = 2;

// Popups, menus and hints are placed by the program alone; forms (windows
// with a system menu, a caption or sizing, or unowned ones) are managed.
bool WantsOverrideRedirect(DWORD style, DWORD exstyle, HWND owner) {
  // Tested first, so a window that must not be activated bypasses the window manager even if it
  // has a caption.
  if (exstyle & WS_EX_NOACTIVATE)
    return true;
  if ((style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                WS_MAXIMIZEBOX)) ||
      (exstyle & WS_EX_APPWINDOW))
    return false;
  // An owned window without any of the frame styles above is placed by the program; an unowned one
  // is managed unless it is a tool window.
  return owner != nullptr || (exstyle & WS_EX_TOOLWINDOW);
}

// A minimized window counts as not shown, so WindowChanged unmaps it.
bool Shows(DWORD style) {
  return (style & WS_VISIBLE) && !(style & WS_MINIMIZE);
}

}  // namespace

// Builds the list in a local vector and takes mutex just to publish it, so Monitors doesn't wait
// for the round trips made here. The list always has at least one entry.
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
      // The primary monitor goes to the front, whatever order the server lists them in.
      if (info[i].primary)
        found.insert(found.begin(), m);
      else
        found.push_back(m);
    }
    if (info)
      XRRFreeMonitors(info);
  }
  // Without RandR, or when it reports nothing, the whole screen stands as one monitor.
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
    // The property holds x, y, width and height, turned into edges here: 0, 30, 1920, 1050 becomes
    // {0, 30, 1920, 1080}. Reading four items takes the first desktop's area.
    RECT work = {static_cast<LONG>(area[0]), static_cast<LONG>(area[1]),
                 static_cast<LONG>(area[0] + area[2]),
                 static_cast<LONG>(area[1] + area[3])};
    for (MonitorDescription& m : found) {
      RECT inside;
      // A monitor that the work area doesn't touch keeps its full size as its work area.
      if (IntersectRect(&inside, &m.monitor, &work))
        m.work = inside;
    }
  }
  if (data)
    XFree(data);
  std::lock_guard<std::mutex> hold(mutex);
  monitors = found;
}

// Searches the whole keycode range by each key's unshifted symbol in the first layout. Several
// keys can share a virtual key, so there may be several codes; an empty result means the keyboard
// has no such key.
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

// A key grab matches an exact modifier state, so one exists for each combination of lock keys.
// They are undone one by one, with the same codes and mask as when grabbed.
void X11WindowBackend::State::Ungrab(const std::vector<int>& codes,
                                     unsigned int mask) {
  for (int code : codes) {
    for (unsigned int locks : LockVariants())
      XUngrabKey(display, code, mask | locks, root);
  }
}

// Sets window states in the two ways the window manager convention asks for: by writing the
// property on an unmapped window, or by messages to the root for a mapped one.
void X11WindowBackend::State::SetNetState(::Window id,
                                          bool mapped,
                                          const std::vector<Atom>& on,
                                          const std::vector<Atom>& off) {
  // Replacing the whole property also clears the states in |off|, so these need no step of their
  // own here.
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
    // Sent to the root with the substructure masks, which is how a request reaches the window
    // manager instead of the window itself.
    XSendEvent(display, root, False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  };
  for (Atom a : on)
    send(a, 1);
  for (Atom a : off)
    send(a, 0);
}

// Tells the window manager how to treat a window: decorations, owner, type, focus, place and
// states. Takes mutex to look up the owner, so the caller must not hold it.
void X11WindowBackend::State::SetHints(const Shown& shown, HWND hwnd) {
  ::Window id = shown.id;
  // Just the decorations field is marked as set, and its 0 asks for no frame or title bar.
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
  // An owner without a window here clears the hint, so that a relation set earlier doesn't linger.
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
  // The US flags mark the place and size as the user's own choice, which window managers respect
  // more than the P flags alone.
  size.flags = USPosition | USSize | PPosition | PSize;
  size.x = shown.rect.left;
  size.y = shown.rect.top;
  size.width = std::max<LONG>(1, shown.rect.right - shown.rect.left);
  size.height = std::max<LONG>(1, shown.rect.bottom - shown.rect.top);
  XSetWMNormalHints(display, id, &size);
  // Each state goes into one of the two lists, so a style that was dropped is also taken back. An
  // owned dialog without WS_EX_APPWINDOW or WS_EX_TOPMOST gives the two skip states in |on| and
  // the above state in |off|.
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

// Connects to the display and prepares what the windows share. XInitThreads has to come before the
// other Xlib calls, and the event thread starts last, when the fields it may read are filled in.
// Returns null when the library, its thread support, the display or the wake pipe can't be had.
std::unique_ptr<X11WindowBackend> X11WindowBackend::Open(
    const std::string& display_name) {
  if (!X11Library::Get())
    return nullptr;
  // Several threads use the connection (the window code's and ours).
  static const bool threads = XInitThreads() != 0;
  if (!threads)
    return nullptr;
  // Given a null name, Xlib takes the display from the DISPLAY environment variable.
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
  // A 32-bit visual gives windows an alpha channel; without one they use the screen's default
  // visual and depth.
  if (XMatchVisualInfo(display, s.screen, 32, TrueColor, &info)) {
    s.visual = info.visual;
    s.depth = 32;
  } else {
    s.visual = DefaultVisual(display, s.screen);
    s.depth = DefaultDepth(display, s.screen);
  }
  // Needed because a window can't use the root's colormap when its visual differs.
  s.colormap = XCreateColormap(display, s.root, s.visual, AllocNone);
  // A graphics context fits drawables of the depth it was made for. This pixmap provides that
  // depth and can go once the context exists.
  Pixmap probe =
      XCreatePixmap(display, s.root, 1, 1, static_cast<unsigned>(s.depth));
  s.gc = XCreateGC(display, probe, 0, nullptr);
  XFreePixmap(display, probe);
  int event_base = 0, error_base = 0;
  // Num Lock's modifier bit (hot keys fire whether it is on or not).
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    // The map has eight rows of max_keypermod keycodes, a row for each modifier bit. With four per
    // row, Num Lock at index 17 is in row 4, which gives 1 << 4 = 16, Mod2Mask. A keyboard without
    // the key skips the search.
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
  // tray announces itself to the root; the manager restacks its frames.
  XSelectInput(
      display, s.root,
      PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask);
  X11WindowPictures::Connection connection;
  connection.display = display;
  connection.visual = s.visual;
  connection.depth = s.depth;
  connection.gc = s.gc;
  connection.has_shape = s.has_shape;
  // The words are copied into the server's view as they lie here.
  connection.shared_memory =
      XShmQueryExtension(display) && ImageByteOrder(display) == LSBFirst;
  s.pictures = std::make_unique<X11WindowPictures>(connection, &g_x_errors);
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
  // Fetches the atoms together instead of making a round trip for each name.
  XInternAtoms(display, const_cast<char**>(names), kNames, False, values);
  for (int i = 0; i < kNames; ++i)
    s.atoms[names[i]] = values[i];
  char cm_name[32];
  snprintf(cm_name, sizeof(cm_name), "_NET_WM_CM_S%d", s.screen);
  // A compositing manager owns this selection for its screen while it runs, so an owner means that
  // windows are blended.
  s.compositing =
      XGetSelectionOwner(display, XInternAtom(display, cm_name, False)) != 0;
  // Typed text comes through the input method when one answers (the
  // built-in one otherwise composes nothing but keeps Xutf8LookupString).
  XSetLocaleModifiers("");
  s.im = XOpenIM(display, nullptr, nullptr, nullptr);
  XIMStyles* styles = nullptr;
  // XGetIMValues returns null on success, otherwise the name of the value it couldn't get.
  if (s.im && !XGetIMValues(s.im, XNQueryInputStyle, &styles, nullptr) &&
      styles) {
    for (unsigned short i = 0; i < styles->count_styles; ++i) {
      if (styles->supported_styles[i] ==
          (XIMPreeditPosition | XIMStatusNothing))
        s.im_over_the_spot = true;
    }
    XFree(styles);
  }
  // Drawing the composition at the caret needs a font set; if none can be made, the plainer input
  // style is used instead.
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
  // Runs before the thread starts and before the backend is returned, so Monitors has entries from
  // the first call.
  s.ReadMonitors();
  s.tray = std::make_unique<X11SystemTray>(display, s.screen);
  XSetWindowAttributes clip = {};
  clip.event_mask = PropertyChangeMask;
  // A tiny window outside the screen that isn't mapped here. It owns the clipboard and receives
  // conversions; the property mask lets it see data arrive on its properties.
  s.clip_window = XCreateWindow(display, s.root, -10, -10, 1, 1, 0, 0,
                                InputOnly, CopyFromParent, CWEventMask, &clip);
  if (pipe(s.wake) != 0) {
    XCloseDisplay(display);
    return nullptr;
  }
  s.WatchQueuedEvents();
  // The pointer stays valid after the unique_ptr is moved into the backend, since the State itself
  // doesn't move, and the destructor joins the thread before State is freed.
  State* raw = state.get();
  s.event_thread = std::thread([raw] { raw->Run(); });
  return std::unique_ptr<X11WindowBackend>(
      new X11WindowBackend(std::move(state)));
}

// The window's input context: over the spot when the method draws its
// composition there, else one that leaves the composition to the method.
void X11WindowBackend::State::CreateInputContext(Shown* shown,
                                                 long event_mask) {
  if (im_over_the_spot) {
    // Until the caret is placed the composition starts at the corner.
    XPoint spot = {0, 0};
    XVaNestedList preedit = XVaCreateNestedList(
        0, XNSpotLocation, &spot, XNFontSet, preedit_fonts, nullptr);
    shown->ic =
        XCreateIC(im, XNInputStyle, XIMPreeditPosition | XIMStatusNothing,
                  XNClientWindow, shown->id, XNFocusWindow, shown->id,
                  XNPreeditAttributes, preedit, nullptr);
    // Frees the argument list alone; the input context doesn't need it after its creation.
    XFree(preedit);
    shown->over_the_spot = shown->ic != nullptr;
  }
  // Reached when there is no caret style or its context couldn't be made. This attempt can fail
  // too, leaving ic null, which the code that destroys contexts tests for.
  if (!shown->ic) {
    shown->ic =
        XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                  XNClientWindow, shown->id, XNFocusWindow, shown->id, nullptr);
  }
  // The events the method asks for besides ours.
  long filter = 0;
  // XSelectInput replaces the window's mask, so our own events must be included or the window
  // would stop receiving them.
  if (shown->ic && !XGetICValues(shown->ic, XNFilterEvents, &filter, nullptr))
    XSelectInput(display, shown->id, event_mask | filter);
}

X11WindowBackend::X11WindowBackend(std::unique_ptr<State> state)
    : state_(std::move(state)) {}

// Stops and joins the event thread first, because it uses what is freed below. Then the order
// follows dependence: input contexts before their windows and the input method, and everything
// made through the display before the display is closed.
X11WindowBackend::~X11WindowBackend() {
  State& s = *state_;
  s.stopping.store(true);
  s.Wake();
  s.event_thread.join();
  {
    std::lock_guard<std::mutex> present_hold(s.present_mutex);
    s.pictures.reset();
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
  s.UnwatchQueuedEvents();
  close(s.wake[0]);
  close(s.wake[1]);
}

// Creates the X window unmapped, records it, then passes through WindowChanged, which maps it if
// its style shows it. The record must exist by then, since the title and change calls look the
// window up by its handle.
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
  // Border pixel and colormap are given because the window's depth may differ from the root's,
  // which the server would otherwise refuse.
  a.border_pixel = 0;
  // With no background the server doesn't paint newly exposed areas, which avoids a flash before
  // the window's own pixels arrive.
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
  // X rejects a width or height of 0, so an empty rectangle becomes a 1 x 1 window.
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
  // The instance name is the window's class, so a person (xprop) or a test
  // can tell the program's windows apart.
  XClassHint class_hint;
  std::string res_name = window.class_name.empty()
                             ? std::string("qirvo")
                             : kernel::WideToUtf8(window.class_name);
  char res_class[] = "Qirvo";
  class_hint.res_name = &res_name[0];
  class_hint.res_class = res_class;
  XSetClassHint(s.display, shown.id, &class_hint);
  // The call works on locals by reference, and shown, with its new ic, is copied into windows just
  // below. So this relies on OnEventThread returning after the call has run.
  if (s.im)
    s.OnEventThread([&] { s.CreateInputContext(&shown, a.event_mask); });
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    // Both maps change under one lock, so a handle and its X id are found together or not at all.
    s.windows[window.hwnd] = shown;
    s.by_id[shown.id] = window.hwnd;
  }
  s.SetHints(shown, window.hwnd);
  WindowTitleChanged(window.hwnd, window.title);
  WindowChanged(window);
}

// Takes the record out first, so lookups by handle or X id fail before the resources go. The input
// context is destroyed before the window it belongs to. An unknown handle is ignored.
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
    // Drops a focus request still waiting for this window to be shown.
    if (s.focus_wanted == hwnd)
      s.focus_wanted = nullptr;
  }
  if (shown.ic)
    s.OnEventThread([&shown] { XDestroyIC(shown.ic); });
  // Holds present_mutex over both steps, so code that takes it to use the pictures can't run
  // between forgetting the window's pictures and destroying the window.
  std::lock_guard<std::mutex> present_hold(s.present_mutex);
  s.pictures->Forget(shown.id);
  XDestroyWindow(s.display, shown.id);
  XFlush(s.display);
  s.Wake();
}

// Writes the title twice: window managers that follow the newer convention read _NET_WM_NAME,
// others the older WM_NAME.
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

// Names the window in the form desktop services use for a parent window: id 0x3a00007 gives
// "x11:3a00007". Empty when the handle has no X window.
std::string X11WindowBackend::DesktopWindowHandle(HWND hwnd) {
  unsigned long id = XWindowOf(hwnd);
  if (!id)
    return std::string();
  char handle[32];
  snprintf(handle, sizeof(handle), "x11:%lx", id);
  return handle;
}

void X11WindowBackend::WindowStyleChanged(HWND hwnd,
                                          DWORD style,
                                          DWORD exstyle) {
  State::Shown shown;
  if (!state_->Find(hwnd, &shown))
    return;
  // Owner and rectangle are filled in from the record, so WindowChanged sees a change of style
  // alone and doesn't move the window.
  WindowPresentation window;
  window.hwnd = hwnd;
  window.owner = shown.owner;
  window.rect = shown.rect;
  window.style = style;
  window.exstyle = exstyle;
  WindowChanged(window);
}

// Updates the record under the lock while keeping copies of the old and new state, then sends the
// server what differs between them. A repeated call with the same values therefore sends no move,
// mapping or hint requests.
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
    // A null owner means no news here: the owner known so far is kept.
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
    // An empty list of rectangles leaves no area that takes input, so the pointer reaches what
    // lies below. A mask of 0 (None) in the other branch restores the default input area.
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
    // Set before mapping, since the server uses this flag to decide whether the map request goes
    // to the window manager.
    a.override_redirect = after.override_redirect ? True : False;
    XChangeWindowAttributes(s.display, after.id, CWOverrideRedirect, &a);
    s.SetHints(after, window.hwnd);
    XMapRaised(s.display, after.id);
    // In the layer's order among the windows already shown, not above all
    // of them (a float shown again over a form under the dialog opened
    // from it). A managed window is placed again once its manager framed
    // and mapped it.
    s.RestackShown();
  } else if (!after.mapped && before.mapped) {
    XUnmapWindow(s.display, after.id);
  } else if (after.mapped && ((before.exstyle ^ after.exstyle) &
                              (WS_EX_TOPMOST | WS_EX_TOOLWINDOW))) {
    s.SetHints(after, window.hwnd);
  }
  XFlush(s.display);
  // Pixels are sent when the window appears or its size changes. A move alone, such as {0, 0, 100,
  // 50} to {20, 0, 120, 50}, keeps width 100 and height 50 and sends none.
  if (after.mapped &&
      (!before.mapped ||
       before.rect.right - before.rect.left != r.right - r.left ||
       before.rect.bottom - before.rect.top != r.bottom - r.top))
    s.Present(window.hwnd);
  s.Wake();
}

void X11WindowBackend::ContentChanged(HWND hwnd, const RECT* damage) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  // Damage to a top-level window is already in its own coordinates, and without damage there is
  // nothing to move.
  if (!top || top == hwnd || !damage) {
    state_->Present(top ? top : hwnd, damage);
    return;
  }
  // A child's damage, moved into its top-level window's coordinates.
  RECT child, parent;
  GetWindowRect(hwnd, &child);
  GetWindowRect(top, &parent);
  // With the child at (110, 70) and its parent at (100, 50), the offset is (10, 20), so damage {0,
  // 0, 20, 10} becomes {10, 20, 30, 30}.
  RECT moved = *damage;
  OffsetRect(&moved, child.left - parent.left, child.top - parent.top);
  state_->Present(top, &moved);
}

// Returns a copy, as ReadMonitors may replace the list at another time.
std::vector<MonitorDescription> X11WindowBackend::Monitors() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->monitors;
}

// Gives the activated window the keyboard focus on the server. A window not shown yet is
// remembered in focus_wanted instead.
void X11WindowBackend::WindowActivated(HWND hwnd) {
  State& s = *state_;
  State::Shown shown;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    // A newer activation cancels an older wish, even if this handle is unknown, so a window shown
    // late can't take the focus back.
    s.focus_wanted = nullptr;
    if (s.windows.find(hwnd) == s.windows.end())
      return;
    if (State::following_server_focus)
      return;  // The server's focus is where it went.
  }
  // A request of its own marks this moment in the server's order: focus
  // events with an older serial were made before it.
  XLockDisplay(s.display);
  // The display lock keeps another thread from sending a request between the two calls, so the
  // stored serial is that of this XNoOp.
  s.activated_serial->store(NextRequest(s.display));
  XNoOp(s.display);
  XUnlockDisplay(s.display);
  XFlush(s.display);
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    // Looked up again because the lock was released meanwhile and the window may be gone or
    // hidden.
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
  // Skips the request when the window already has the focus, sparing a needless change.
  if (focus != shown.id) {
    XSetInputFocus(s.display, shown.id, RevertToParent, CurrentTime);
    XFlush(s.display);
  }
  s.Wake();
}

// Takes the key in all its variants or not at all: if one grab is refused, the others are released
// and the result is false. A key the keyboard doesn't have also gives false.
bool X11WindowBackend::GrabHotKey(UINT modifiers, UINT vk) {
  State& s = *state_;
  std::vector<int> codes = s.KeycodesOf(vk);
  if (codes.empty())
    return false;
  unsigned int mask = ModifierMask(modifiers);
  // Held to the end, so a release or another grab can't slip in between these grabs and their
  // undoing.
  std::lock_guard<std::mutex> hold(s.grab_mutex);
  // Checked requests: a refusal (another client holds the key) comes back
  // here. Through Xlib's error handler it could be read by another thread
  // after this call returned, and a key the display refused would look
  // taken.
  const X11Library& x = Xlib();
  xcb_connection_t* connection = x.XGetXCBConnection(s.display);
  std::vector<xcb_void_cookie_t> grabs;
  // Reported to the root whichever window has the focus, ours included.
  for (int code : codes) {
    // Lock keys count as modifiers in a grab, so each keycode is grabbed once per variant: two
    // keycodes and four variants would make eight requests.
    for (unsigned int locks : s.LockVariants()) {
      grabs.push_back(x.xcb_grab_key_checked(
          connection, 0, static_cast<xcb_window_t>(s.root),
          static_cast<uint16_t>(mask | locks), static_cast<xcb_keycode_t>(code),
          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
  }
  bool refused = false;
  // Doesn't stop at the first refusal, because each checked request has a result that must be
  // collected and its error freed.
  for (xcb_void_cookie_t grab : grabs) {
    if (xcb_generic_error_t* error = x.xcb_request_check(connection, grab)) {
      refused = true;
      free(error);
    }
  }
  s.Wake();
  if (!refused)
    return true;
  // Only our own grabs go; the other client's stay.
  s.Ungrab(codes, mask);
  // Waits until the server has carried out the releases, so the key is free again when the caller
  // hears of the failure.
  XSync(s.display, False);
  s.Wake();
  return false;
}

// Computes the codes and mask in the same way as GrabHotKey, which the release must match.
// Releasing a key that isn't grabbed has no effect on the server.
void X11WindowBackend::ReleaseHotKey(UINT modifiers, UINT vk) {
  State& s = *state_;
  std::lock_guard<std::mutex> hold(s.grab_mutex);
  s.Ungrab(s.KeycodesOf(vk), ModifierMask(modifiers));
  XFlush(s.display);
  s.Wake();
}

// Returns 0, which is no window's id, for a handle without a record; DesktopWindowHandle relies on
// that.
unsigned long X11WindowBackend::XWindowOf(HWND hwnd) const {
  State::Shown shown;
  return state_->Find(hwnd, &shown) ? shown.id : 0;
}

// Returns once the server has processed the requests sent so far. Events read along the way are in
// Xlib's queue, hence the wake.
void X11WindowBackend::Sync() {
  XSync(state_->display, False);
  state_->Wake();
}

void X11WindowBackend::AwaitEvents() {
  // Comes first, so that events caused by earlier requests are in the queue before the rounds
  // below are counted.
  Sync();
  // A call runs at the top of the thread's round, before it reads the
  // events: the second runs after the round that read all the synced ones.
  state_->OnEventThread([] {});
  state_->OnEventThread([] {});
}

bool X11WindowBackend::compositing() const {
  return state_->compositing;
}

bool X11WindowBackend::shared_memory() const {
  // The pictures object is used under present_mutex here too, as in WindowDestroyed and the
  // destructor.
  std::lock_guard<std::mutex> hold(state_->present_mutex);
  return state_->pictures->shared_memory();
}

}  // namespace backend
}  // namespace platform
