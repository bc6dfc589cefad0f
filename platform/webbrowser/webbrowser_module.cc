// webbrowser.so: serves CLSID_WebBrowser. The layer loads it when the first
// browser is prepared or created on a display; GTK is initialised then (on
// the layer's preparing thread, or on the creating thread) and used from
// the first creating thread (the UI thread) only, whose message loop runs
// GLib.

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/com.h"
#include "platform/web_browser.h"
// After the layer's headers: GDK's X headers define macros they trip over.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include "browser_control.h"
#include "engine_heap.h"
#include "glib_pump.h"

namespace webbrowser {
namespace {

// Opens the toolkit's display connection, reads its settings and reaches
// the accessibility bus once, on whichever thread comes first: the layer
// does it on a thread of its own while the window's thread goes on (the
// toolkit is not used there before this ends, and only the window's
// thread uses it after). False without a display it can open.
bool PrepareToolkit() {
  static std::once_flag once;
  static bool prepared = false;
  std::call_once(once, [] {
    // The view lives in an X window of ours.
    gdk_set_allowed_backends("x11");
    // The program's locale is its own: the toolkit would set the
    // environment's for every thread (a decimal comma in numbers written).
    gtk_disable_setlocale();
    // The engine's environment was set as the layer loaded
    // (engine_environment.cc).
    EngineHeap::StopScavengerThread();
    prepared = gtk_init_check(nullptr, nullptr);
  });
  return prepared;
}

// Makes this thread the toolkit's (the first creating thread; a browser
// asked for on another fails) and runs GLib from its message loop.
bool StartToolkit() {
  static DWORD started_on = 0;
  static bool started = false;
  if (started_on)
    return started && started_on == GetCurrentThreadId();
  started_on = GetCurrentThreadId();
  started = PrepareToolkit();
  if (started)
    GlibPump::Start();
  return started;
}

class BrowserClass final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
      return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer,
                              REFIID riid,
                              void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (outer)
      return CLASS_E_NOAGGREGATION;
    if (!StartToolkit())
      return E_FAIL;
    BrowserControl* browser = new BrowserControl();
    HRESULT hr = browser->QueryInterface(riid, object);
    browser->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace
}  // namespace webbrowser

extern "C" {

PLATFORM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid,
                                          REFIID riid,
                                          LPVOID* object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_WebBrowser)
    return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new webbrowser::BrowserClass();
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

// Called by the layer on a thread of its own before the first browser is
// made (PlatformPrepareClass).
PLATFORM_EXPORT HRESULT DllPrepare() {
  return webbrowser::PrepareToolkit() ? S_OK : E_FAIL;
}

// GTK cannot be unloaded once started.
PLATFORM_EXPORT HRESULT DllCanUnloadNow() {
  return S_FALSE;
}

}  // extern "C"
