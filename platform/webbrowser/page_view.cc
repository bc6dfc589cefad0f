#include "page_view.h"

#include <string.h>

#include "platform/input.h"
#include "platform/window_manager.h"
// The toolkit's and X's headers last: X defines macros (None, Bool, Status)
// the layer's headers would trip over.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include "glib_pump.h"
#include "page_script_text.h"
#include "web_network.h"

namespace webbrowser {
namespace {

const wchar_t kViewClass[] = L"QirvoWebView";
// The layer's notice that an ancestor of the view's window moved, was sized,
// shown, hidden or re-parented: the window itself hears nothing of those.
const UINT kAncestorChanged = WM_APP + 1;

// XEmbed messages (the embedder's side of the protocol).
const long kEmbeddedNotify = 0;
const long kWindowActivate = 1;
const long kRequestFocus = 3;
const long kFocusIn = 4;
const long kFocusOut = 5;
const long kFocusCurrent = 0;

Display* XDisplay() {
  return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

Atom EmbedAtom() {
  static Atom atom = XInternAtom(XDisplay(), "_XEMBED", False);
  return atom;
}

// Keys the page gets from the child window: the virtual key's keysym.
KeySym KeysymOf(WPARAM vk) {
  static const struct {
    WPARAM vk;
    KeySym keysym;
  } kKeys[] = {
      {VK_BACK, XK_BackSpace}, {VK_TAB, XK_Tab},
      {VK_RETURN, XK_Return},  {VK_ESCAPE, XK_Escape},
      {VK_SPACE, XK_space},    {VK_PRIOR, XK_Prior},
      {VK_NEXT, XK_Next},      {VK_END, XK_End},
      {VK_HOME, XK_Home},      {VK_LEFT, XK_Left},
      {VK_UP, XK_Up},          {VK_RIGHT, XK_Right},
      {VK_DOWN, XK_Down},      {VK_DELETE, XK_Delete},
      {VK_SHIFT, XK_Shift_L},  {VK_CONTROL, XK_Control_L},
  };
  for (const auto& key : kKeys) {
    if (key.vk == vk)
      return key.keysym;
  }
  if ((vk >= '0' && vk <= '9'))
    return static_cast<KeySym>(vk);
  if (vk >= 'A' && vk <= 'Z')
    return static_cast<KeySym>(vk - 'A' + 'a');
  return NoSymbol;
}

}  // namespace

// The view's signal handlers, with the view as their data.
struct PageView::Signals {
  static gboolean DecidePolicy(WebKitWebView*,
                               WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type,
                               gpointer data) {
    auto* self = static_cast<PageView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string url = webkit_uri_request_get_uri(
        webkit_navigation_action_get_request(action));
    bool proceed = self->delegate_->OnBeforeNavigate(url);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // The page asked for a window: it opens here instead.
      webkit_policy_decision_ignore(decision);
      if (proceed)
        webkit_web_view_load_uri(self->view_, url.c_str());
      return TRUE;
    }
    if (proceed)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void LoadChanged(WebKitWebView* view,
                          WebKitLoadEvent event,
                          gpointer data) {
    auto* self = static_cast<PageView*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    std::string url = uri ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
      self->failed_ = false;
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response =
          resource ? webkit_web_resource_get_response(resource) : nullptr;
      guint status =
          response ? webkit_uri_response_get_status_code(response) : 0;
      if (status >= 400)
        self->delegate_->OnFailed(url, static_cast<int>(status));
      self->delegate_->OnCommitted(url);
    } else if (event == WEBKIT_LOAD_FINISHED) {
      if (!self->failed_)
        self->delegate_->OnFinished(url);
      self->delegate_->OnEnded();
    }
  }

  static gboolean LoadFailed(WebKitWebView*,
                             WebKitLoadEvent,
                             gchar* failing_uri,
                             GError* error,
                             gpointer data) {
    auto* self = static_cast<PageView*>(data);
    self->failed_ = true;
    // A navigation the host cancelled, or one that replaced this one.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR,
                        WEBKIT_NETWORK_ERROR_CANCELLED) ||
        error->domain == WEBKIT_POLICY_ERROR) {
      return TRUE;
    }
    // INET_E_RESOURCE_NOT_FOUND: the page could not be reached.
    const int kNotFound = static_cast<int>(0x800C0005u);
    self->delegate_->OnFailed(failing_uri ? failing_uri : "", kNotFound);
    return TRUE;  // No error page of the browser's own.
  }

  static gboolean TlsErrors(WebKitWebView* view,
                            gchar* failing_uri,
                            GTlsCertificate* certificate,
                            GTlsCertificateFlags,
                            gpointer data) {
    auto* self = static_cast<PageView*>(data);
    std::string url = failing_uri ? failing_uri : "";
    self->failed_ = true;
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    std::string host =
        parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
    if (parsed)
      g_uri_unref(parsed);
    // Trusted once per host: a second refusal is the server's fault.
    if (!self->trusted_hosts_.count(host) &&
        AcceptByCaFile(view, certificate, host)) {
      self->trusted_hosts_.insert(host);
      self->retry_url_ = url;
      // Loaded again once the network process holds the trust: the new
      // load's request, sent by another process, could reach it first.
      if (!self->retry_wait_) {
        self->retry_wait_ = g_cancellable_new();
        AwaitNetwork(view, self->retry_wait_, &Signals::Retry, self);
      }
      return TRUE;
    }
    // INET_E_INVALID_CERTIFICATE.
    const int kInvalidCertificate = static_cast<int>(0x800C0019u);
    self->delegate_->OnFailed(url, kInvalidCertificate);
    return TRUE;
  }

  static void Retry(GObject* source, GAsyncResult* result, gpointer data) {
    if (!NetworkHeard(source, result))
      return;  // The page went, or the host navigated meanwhile.
    auto* self = static_cast<PageView*>(data);
    g_clear_object(&self->retry_wait_);
    if (self->view_)
      webkit_web_view_load_uri(self->view_, self->retry_url_.c_str());
  }

  static gboolean ContextMenu(WebKitWebView*,
                              WebKitContextMenu*,
                              GdkEvent* event,
                              WebKitHitTestResult*,
                              gpointer data) {
    gdouble x = 0, y = 0;
    if (event)
      gdk_event_get_coords(event, &x, &y);
    return static_cast<PageView*>(data)->delegate_->OnContextMenu(
        static_cast<int>(x), static_cast<int>(y));
  }

  static gboolean ScriptDialog(WebKitWebView*,
                               WebKitScriptDialog* dialog,
                               gpointer data) {
    auto* self = static_cast<PageView*>(data);
    // The page's own alerts and questions show nothing (a silent browser).
    if (webkit_script_dialog_get_dialog_type(dialog) !=
            WEBKIT_SCRIPT_DIALOG_PROMPT ||
        strcmp(webkit_script_dialog_get_message(dialog), kExternalMarker) !=
            0) {
      return TRUE;
    }
    ++self->external_depth_;
    std::string reply = self->delegate_->OnExternal(
        webkit_script_dialog_prompt_get_default_text(dialog));
    --self->external_depth_;
    webkit_script_dialog_prompt_set_text(dialog, reply.c_str());
    return TRUE;
  }

  static GdkFilterReturn SocketEvent(GdkXEvent* native,
                                     GdkEvent*,
                                     gpointer data) {
    auto* self = static_cast<PageView*>(data);
    XEvent* event = static_cast<XEvent*>(native);
    if (event->type == ClientMessage &&
        event->xclient.message_type == EmbedAtom() &&
        event->xclient.data.l[1] == kRequestFocus && self->hwnd_) {
      SetFocus(self->hwnd_);  // The page was clicked.
    }
    return GDK_FILTER_CONTINUE;
  }

  // The display window holding ours went (its window became another's
  // child): the view waits, unparented, to be embedded again.
  static void PlugDestroyed(GtkWidget* plug, gpointer data) {
    auto* self = static_cast<PageView*>(data);
    if (self->plug_ != plug)
      return;
    gtk_container_remove(GTK_CONTAINER(plug), GTK_WIDGET(self->view_));
    self->plug_ = nullptr;
    self->plug_window_ = 0;
    self->socket_ = 0;
    self->top_level_ = 0;
    self->shown_ = false;
  }
};

PageView::PageView(Delegate* delegate) : delegate_(delegate) {}

PageView::~PageView() {
  Discard();
}

bool PageView::Create(HWND parent, const RECT& rect) {
  static bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &PageView::WindowProc;
    wc.lpszClassName = kViewClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered)
    return false;
  hwnd_ =
      CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, rect.left,
                      rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      parent, nullptr, nullptr, this);
  if (!hwnd_)
    return false;
  ApplyNetworkSettings();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge = webkit_user_script_new(
      kExternalScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr)));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_hardware_acceleration_policy(
      settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  ConnectSignals();
  PlatformWatchAncestors(hwnd_, kAncestorChanged);
  Sync();
  GlibPump::Get()->Schedule();
  return true;
}

void PageView::ConnectSignals() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Signals::DecidePolicy),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Signals::LoadChanged),
                   this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&Signals::LoadFailed),
                   this);
  g_signal_connect(view_, "load-failed-with-tls-errors",
                   G_CALLBACK(&Signals::TlsErrors), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&Signals::ContextMenu),
                   this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&Signals::ScriptDialog),
                   this);
}

void PageView::SetRect(const RECT& rect) {
  if (hwnd_) {
    SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Sync();
}

void PageView::RefuseDrops() {
  if (view_)
    gtk_drag_dest_unset(GTK_WIDGET(view_));
}

void PageView::SetNoScroll(bool no_scroll) {
  if (!view_ || !no_scroll)
    return;
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      "html{overflow:hidden !important}", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(
      webkit_web_view_get_user_content_manager(view_), sheet);
  webkit_user_style_sheet_unref(sheet);
}

void PageView::Embed(unsigned long top_level) {
  Display* display = XDisplay();
  top_level_ = top_level;
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes = {};
  attributes.colormap = DefaultColormap(display, screen);
  attributes.background_pixel = WhitePixel(display, screen);
  attributes.border_pixel = 0;
  // The default visual even inside a window with alpha: the page is opaque.
  socket_ = XCreateWindow(
      display, top_level, 0, 0, 1, 1, 0, DefaultDepth(display, screen),
      InputOutput, DefaultVisual(display, screen),
      CWColormap | CWBackPixel | CWBorderPixel, &attributes);
  GdkWindow* socket_window = gdk_x11_window_foreign_new_for_display(
      gdk_display_get_default(), socket_);
  gdk_window_add_filter(socket_window, &Signals::SocketEvent, this);
  plug_ = gtk_plug_new(socket_);
  g_signal_connect(plug_, "destroy", G_CALLBACK(&Signals::PlugDestroyed), this);
  gtk_container_add(GTK_CONTAINER(plug_), GTK_WIDGET(view_));
  gtk_widget_show_all(plug_);
  plug_window_ = GDK_WINDOW_XID(gtk_widget_get_window(plug_));
  // The embedder maps the plug and tells it where it lives.
  XMapWindow(display, plug_window_);
  SendEmbedMessage(kEmbeddedNotify, 0);
  SendEmbedMessage(kWindowActivate, 0);
  if (focused_)
    SendEmbedMessage(kFocusIn, kFocusCurrent);
  XFlush(display);
}

void PageView::Sync() {
  if (!hwnd_ || !IsWindow(hwnd_))
    return;
  HWND top = GetAncestor(hwnd_, GA_ROOT);
  ULONG_PTR display_window = 0;
  // Embedded once shown: a host window made a child of another window
  // after the page was created loses its own display window.
  bool visible = IsWindowVisible(hwnd_) && !IsIconic(top) &&
                 PlatformGetDisplayWindow(top, &display_window);
  if (visible && socket_ && display_window != top_level_) {
    // Another top-level window holds the page now.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    XReparentWindow(XDisplay(), socket_,
                    static_cast<unsigned long>(display_window), 0, 0);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    top_level_ = static_cast<unsigned long>(display_window);
    shown_ = false;
  }
  if (visible && !socket_)
    Embed(static_cast<unsigned long>(display_window));
  if (!socket_)
    return;  // Not shown yet: showing an ancestor brings a notice.
  RECT window = {}, top_rect = {};
  GetWindowRect(hwnd_, &window);
  GetWindowRect(top, &top_rect);
  OffsetRect(&window, -top_rect.left, -top_rect.top);
  bool show =
      visible && window.right > window.left && window.bottom > window.top;
  if (show == shown_ && (!show || EqualRect(&window, &placed_)))
    return;
  Display* display = XDisplay();
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  if (show) {
    int width = window.right - window.left, height = window.bottom - window.top;
    XMoveResizeWindow(display, socket_, window.left, window.top, width, height);
    XMoveResizeWindow(display, plug_window_, 0, 0, width, height);
    gtk_window_resize(GTK_WINDOW(plug_), width, height);
    XMapWindow(display, socket_);
  } else {
    XUnmapWindow(display, socket_);
  }
  // The engine hears of a page nobody sees (a hidden panel, a minimised
  // window) only through its view's mapping, which the windows above the
  // plug do not change: unmapped, the page is told it is hidden and its
  // timers, animations and painting are held back.
  if (show)
    gtk_widget_show(GTK_WIDGET(view_));
  else
    gtk_widget_hide(GTK_WIDGET(view_));
  XFlush(display);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  shown_ = show;
  placed_ = window;
}

void PageView::Detach() {
  if (!socket_)
    return;
  // The top-level window's display window is destroyed after its children
  // heard WM_DESTROY, and with it every window inside: the toolkit's own
  // among them, which it would go on using until it heard of it (an error
  // that ends the program). Moved out first, they stay the toolkit's until
  // the page is discarded.
  Display* display = XDisplay();
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  XUnmapWindow(display, socket_);
  XReparentWindow(display, socket_, DefaultRootWindow(display), 0, 0);
  // Done at the display before the other connection destroys the parent.
  XSync(display, False);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  top_level_ = DefaultRootWindow(display);
  shown_ = false;
}

void PageView::SendEmbedMessage(long message, long detail) {
  if (!plug_window_)
    return;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = plug_window_;
  event.xclient.message_type = EmbedAtom();
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = message;
  event.xclient.data.l[2] = detail;
  event.xclient.data.l[3] = static_cast<long>(socket_);
  event.xclient.data.l[4] = 0;  // Protocol version.
  // The plug's window may be gone already at the display (its top-level
  // window destroyed there first): the error for it is no error of ours.
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  XSendEvent(XDisplay(), plug_window_, False, NoEventMask, &event);
  XFlush(XDisplay());
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

void PageView::ForwardKey(UINT message, WPARAM vk) {
  KeySym keysym = KeysymOf(vk);
  if (!plug_window_ || keysym == NoSymbol)
    return;
  Display* display = XDisplay();
  XEvent event = {};
  bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  event.xkey.type = down ? KeyPress : KeyRelease;
  event.xkey.display = display;
  event.xkey.window = plug_window_;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(display, keysym);
  if (GetKeyState(VK_SHIFT) < 0)
    event.xkey.state |= ShiftMask;
  if (GetKeyState(VK_CONTROL) < 0)
    event.xkey.state |= ControlMask;
  gdk_x11_display_error_trap_push(gdk_display_get_default());  // As above.
  XSendEvent(display, plug_window_, True, down ? KeyPressMask : KeyReleaseMask,
             &event);
  XFlush(display);
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  GlibPump::Get()->Schedule();
}

LRESULT CALLBACK PageView::WindowProc(HWND hwnd,
                                      UINT message,
                                      WPARAM wparam,
                                      LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self =
      reinterpret_cast<PageView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && self->hwnd_ == hwnd &&
      self->HandleMessage(message, wparam, lparam))
    return 0;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool PageView::HandleMessage(UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_ERASEBKGND:
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(hwnd_, &paint);
      EndPaint(hwnd_, &paint);
      Sync();
      return true;
    }
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW:
      Sync();
      return false;
    case kAncestorChanged:
      Sync();
      return true;
    case WM_SETFOCUS:
      focused_ = true;
      SendEmbedMessage(kFocusIn, kFocusCurrent);
      return false;
    case WM_KILLFOCUS:
      focused_ = false;
      SendEmbedMessage(kFocusOut, 0);
      return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
      ForwardKey(message, wparam);
      return true;
    case WM_DESTROY:
      Detach();
      return false;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      return false;
    default:
      return false;
  }
}

void PageView::DropRetry() {
  if (!retry_wait_)
    return;
  g_cancellable_cancel(retry_wait_);
  g_clear_object(&retry_wait_);
}

void PageView::Discard() {
  if (hwnd_)
    PlatformWatchAncestors(hwnd_, 0);
  DropRetry();
  if (view_) {
    // Late signals (a load finishing, a script's call) find no handler.
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_stop_loading(view_);
  }
  // The windows may be gone with the top-level window already.
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  if (socket_) {
    GdkWindow* socket_window =
        gdk_x11_window_lookup_for_display(gdk_display_get_default(), socket_);
    if (socket_window)
      gdk_window_remove_filter(socket_window, &Signals::SocketEvent, this);
  }
  if (plug_) {
    g_signal_handlers_disconnect_by_data(plug_, this);
    gtk_widget_destroy(plug_);
    plug_ = nullptr;
    plug_window_ = 0;
  }
  if (view_) {
    g_object_unref(view_);
    view_ = nullptr;
  }
  if (socket_) {
    XDestroyWindow(XDisplay(), socket_);
    XFlush(XDisplay());
    socket_ = 0;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  if (hwnd_) {
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
  }
  if (GlibPump::Get())
    GlibPump::Get()->Schedule();
}

}  // namespace webbrowser
