// The web browser control hosted in place: navigates, hands the browser's
// events to one WebBrowserCallback, gives pages their window.external and
// answers the browser's questions to its host (no context menu, no drops,
// no scroll bars and no 3D border).

#ifndef APPUI_CONTENTPANEL_WEB_BROWSER_H_
#define APPUI_CONTENTPANEL_WEB_BROWSER_H_

#include <functional>
#include <string>
#include <utility>

#include "AppUI/ContentPanel/activex_control.h"
#include "AppUI/ContentPanel/web_browser_callback.h"
#include "platform/html_document.h"
#include "platform/web_browser.h"

class WebBrowser : public ActiveXControl, public IDocHostUIHandler {
 public:
  WebBrowser();
  ~WebBrowser() override;

  // Does nothing while the browser has no control (no page was shown yet,
  // or its creation failed).
  void Navigate(const std::wstring& url);
  // Loads the last requested URL again when the browser shows
  // "about:blank" (where a failed navigation ends), else refreshes.
  void Reload();
  void GoBack();
  void GoForward();
  // The script object of the page shown (one reference); null without one.
  IDispatch* GetScript();
  // Null: the pages get no window.external.
  void SetExternal(IDispatch* external);
  // Null: the do-nothing callback.
  void SetCallback(WebBrowserCallback* callback);
  // Run when the browser module cannot be loaded (empty: nothing more than
  // telling the web actions).
  void SetModuleMissingFunction(std::function<void()> function) {
    module_missing_ = std::move(function);
  }
  IWebBrowser2* browser() const { return browser_; }

  void OnCreate() override;
  void OnDestroy() override;
  void OnControlCreated() override;
  // A missing browser module is told to the program's web actions and to
  // the module-missing function.
  void OnControlFailed(HRESULT hr) override;
  // Shows the page asked for while the control was not there yet.
  void OnControlReady() override;
  void OnControlReleasing() override;

  // IUnknown, for every face.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ActiveXControl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return ActiveXControl::Release(); }

  // The event sink.
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS* params,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override;

  // IDocHostUIHandler.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    return S_OK;
  }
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
  // The control site's TranslateAccelerator stays beside the host's.
  using ActiveXControl::TranslateAccelerator;
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override;
  STDMETHODIMP GetExternal(IDispatch** dispatch) override;
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject**) override {
    return E_NOTIMPL;
  }

  // Turns the page's scroll bars off ("no" for the body's scroll).
  static void DisableBodyScroll(IDispatch* page);

 private:
  IWebBrowser2* browser_ = nullptr;
  std::wstring url_;
  IDispatch* external_ = nullptr;
  WebBrowserCallback* callback_;
  std::function<void()> module_missing_;
};

#endif  // APPUI_CONTENTPANEL_WEB_BROWSER_H_
