// A host for the browser in tests: the client and in-place sites, the
// document host UI handler and the event sink, recording what the browser
// tells it and answering as a test says.

#ifndef PLATFORM_WEBBROWSER_BROWSER_HOST_TEST_UTIL_H_
#define PLATFORM_WEBBROWSER_BROWSER_HOST_TEST_UTIL_H_

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/html_document.h"
#include "platform/web_browser.h"

namespace webbrowser {

// One event of the browser: its DISPID and URL (empty for others).
struct BrowserEvent {
  DISPID id;
  std::wstring url;
  bool operator==(const BrowserEvent& other) const {
    return id == other.id && url == other.url;
  }
};

class TestHost : public IOleClientSite,
                 public IOleInPlaceSite,
                 public IDocHostUIHandler,
                 public IDispatch {
 public:
  explicit TestHost(HWND window) : window_(window) {}
  virtual ~TestHost() = default;

  // Creates the browser in |window_| at |rect|, its events advised here.
  bool Create(const RECT& rect);
  // Closes and releases the browser.
  void Destroy();
  IWebBrowser2* browser() const { return browser_; }
  // The browser's own window.
  HWND browser_window() const;
  // Navigates and waits for the document (true) or an error (false).
  bool Load(const std::wstring& url);
  // Calls |function| of the page's script with text arguments.
  HRESULT CallPage(const std::wstring& function,
                   const std::vector<std::wstring>& arguments,
                   VARIANT* result);

  std::vector<BrowserEvent> events;
  // URLs this answers true for are cancelled in BeforeNavigate2.
  std::function<bool(const std::wstring&)> cancel;
  // window.external (not owned; may be null).
  IDispatch* external = nullptr;
  int context_menus = 0;

  // IUnknown (one object; no counting: the test owns it).
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IOleClientSite.
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return S_OK; }

  // IOleInPlaceSite.
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame**,
                                IOleInPlaceUIWindow**,
                                LPRECT,
                                LPRECT,
                                LPOLEINPLACEFRAMEINFO) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }

  // IDocHostUIHandler.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD,
                      IOleInPlaceActiveObject*,
                      IOleCommandTarget*,
                      IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetExternal(IDispatch** dispatch) override;
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject**) override {
    return E_NOTIMPL;
  }

  // IDispatch: the event sink.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS* params,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override;

 private:
  HWND window_;
  RECT rect_ = {};
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  DWORD cookie_ = 0;
};

// window.external for tests: "Echo" (DISPID 1) answers its arguments
// joined with "|" (numbers as digits); "Count" (DISPID 2) answers how often
// it was called. Other names are unknown.
class TestExternal : public IDispatch {
 public:
  std::vector<std::wstring> calls;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID,
                             LPOLESTR* names,
                             UINT count,
                             LCID,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS* params,
                      VARIANT* result,
                      EXCEPINFO*,
                      UINT*) override;
};

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_BROWSER_HOST_TEST_UTIL_H_
