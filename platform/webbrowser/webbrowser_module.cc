// webbrowser.so: serves CLSID_WebBrowser. The layer loads it when the first
// browser is created on a display; GTK starts then, on the thread creating
// it (the UI thread), and GLib runs from that thread's message loop.

#include <stdlib.h>

#include <atomic>

#include "platform/com.h"
#include "platform/web_browser.h"
// After the layer's headers: GDK's X headers define macros they trip over.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include "browser_control.h"
#include "glib_pump.h"

namespace webbrowser {
namespace {

// Starts GTK once on this thread; false without a display it can open.
bool StartToolkit() {
  static DWORD started_on = 0;
  static bool started = false;
  if (started_on)
    return started && started_on == GetCurrentThreadId();
  started_on = GetCurrentThreadId();
  // The view lives in an X window of ours, and a virtual display has no
  // GPU to share buffers with.
  gdk_set_allowed_backends("x11");
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  started = gtk_init_check(nullptr, nullptr);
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

// GTK cannot be unloaded once started.
PLATFORM_EXPORT HRESULT DllCanUnloadNow() {
  return S_FALSE;
}

}  // extern "C"
