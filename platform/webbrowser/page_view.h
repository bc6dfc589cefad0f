// One page in a WebKit view, shown in a child window of the host's: the
// view lives in a GtkPlug embedded (XEmbed) into an X window the module
// keeps at the child window's place inside the top-level window. Focus is
// handed over both ways: a click in the page asks for the focus (the child
// window takes it), and the child window's focus and keys go to the page.

#ifndef PLATFORM_WEBBROWSER_PAGE_VIEW_H_
#define PLATFORM_WEBBROWSER_PAGE_VIEW_H_

#include <set>
#include <string>

#include "platform/user.h"

typedef struct _GCancellable GCancellable;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace webbrowser {

class PageView {
 public:
  // What the page tells its browser, on the UI thread.
  class Delegate {
   public:
    // A navigation of the page (a link, a script, the browser's own): false
    // cancels it.
    virtual bool OnBeforeNavigate(const std::string& url) = 0;
    virtual void OnCommitted(const std::string& url) = 0;
    virtual void OnFinished(const std::string& url) = 0;
    virtual void OnFailed(const std::string& url, int status) = 0;
    // The load came to its end whichever way: after OnFinished, after
    // OnFailed, or alone for a load cancelled or refused by policy.
    virtual void OnEnded() = 0;
    // true: the browser shows no menu of its own.
    virtual bool OnContextMenu(int x, int y) = 0;
    // A window.external request of the page; answers the reply text.
    virtual std::string OnExternal(const std::string& request) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  explicit PageView(Delegate* delegate);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // The view's child window inside |parent| at |rect| (parent's client
  // coordinates).
  bool Create(HWND parent, const RECT& rect);
  void SetRect(const RECT& rect);
  HWND hwnd() const { return hwnd_; }
  WebKitWebView* view() const { return view_; }
  // While the page waits on a window.external answer it cannot run script.
  bool in_external_call() const { return external_depth_ > 0; }

  // Follows the child window's place and visibility on the display.
  void Sync();
  // Drops every signal the view may still send, then the view.
  void Discard();

  // The host navigates: a page trusted through the authority file after a
  // refusal is not loaded again over the newer navigation.
  void DropRetry();

  // No browser menu, no drops.
  void RefuseDrops();
  void SetNoScroll(bool no_scroll);

 private:
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  bool HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Embed(unsigned long top_level);
  // The view's window is being destroyed: the display windows leave the
  // top-level window's.
  void Detach();
  void SendEmbedMessage(long message, long detail);
  void ForwardKey(UINT message, WPARAM vk);
  void ConnectSignals();

  struct Signals;
  Delegate* delegate_;
  HWND hwnd_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* plug_ = nullptr;
  unsigned long top_level_ = 0;    // The X window of the top-level.
  unsigned long socket_ = 0;       // Ours, inside it.
  unsigned long plug_window_ = 0;  // GtkPlug's, inside ours.
  RECT placed_ = {};
  bool shown_ = false;
  bool focused_ = false;
  bool failed_ = false;  // The current load failed: no completion.
  int external_depth_ = 0;
  // A page refused for its certificate and then trusted through the
  // authority file loads again once the network process holds the trust;
  // cancelled when the page goes or the host navigates first.
  GCancellable* retry_wait_ = nullptr;
  std::string retry_url_;
  std::set<std::string> trusted_hosts_;
};

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_PAGE_VIEW_H_
