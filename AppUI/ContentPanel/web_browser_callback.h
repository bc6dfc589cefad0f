// How an embedded browser reports to its owner: its window's life, the
// page's navigation events (the event's own VARIANT pointers), and the
// page's window.external calls. Every report does nothing by default; an
// external call is refused (1).

#ifndef APPUI_CONTENTPANEL_WEB_BROWSER_CALLBACK_H_
#define APPUI_CONTENTPANEL_WEB_BROWSER_CALLBACK_H_

#include "platform/oleauto.h"

class WebBrowserCallback {
 public:
  virtual ~WebBrowserCallback() = default;
  virtual void OnBrowserWindowCreated() {}
  virtual void OnBrowserWindowDestroyed() {}
  virtual void OnBeforeNavigate(IDispatch* page,
                                VARIANT* url,
                                VARIANT* flags,
                                VARIANT* target_frame,
                                VARIANT* post_data,
                                VARIANT* headers,
                                VARIANT_BOOL* cancel) {}
  virtual void OnDocumentComplete(IDispatch* page, VARIANT* url) {}
  virtual void OnNavigateError(IDispatch* page,
                               VARIANT* url,
                               VARIANT* frame,
                               VARIANT* status_code,
                               VARIANT_BOOL* cancel) {}
  virtual void OnNavigateComplete(IDispatch* page, VARIANT* url) {}
  virtual void OnCommandStateChange(LONG command, VARIANT_BOOL enable) {}
  virtual long OnExternalCall(DISPID id, DISPPARAMS* params, VARIANT* result) {
    return 1;
  }
};

#endif  // APPUI_CONTENTPANEL_WEB_BROWSER_CALLBACK_H_
