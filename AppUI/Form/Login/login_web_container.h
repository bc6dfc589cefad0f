// The content of the web login window: the provider's authorization page
// in a browser, the redirect recognised, the Sina Weibo code or the QQ
// token taken out of it and handed to the user manager, and the identity
// it answers kept for the caller. While the login proceeds the browser is
// hidden over an overlay saying so.

#ifndef APPUI_FORM_LOGIN_LOGIN_WEB_CONTAINER_H_
#define APPUI_FORM_LOGIN_LOGIN_WEB_CONTAINER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "AppUI/ContentPanel/web_browser.h"
#include "AppUI/ContentPanel/web_browser_callback.h"
#include "core/user/user_bind_item.h"
#include "core/user/user_manager.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/widgets/label/label.h"

class LoginWebContainer : public velk_ui::Container, public WebBrowserCallback {
 public:
  // What the container asks of the user manager (the program's by default).
  struct Logins {
    std::function<void(UserManager::ThirdUserInfoCallback)> set_callback;
    std::function<void(const std::wstring& code, bool login)> with_sina;
    std::function<void(const std::wstring& token,
                       const std::wstring& expires_in,
                       bool login)>
        with_qq;
    static Logins Program();
    // Through |users|; the program's when null.
    static Logins Of(UserManager* users);
  };

  // The providers' authorization endpoints and the redirect addresses
  // registered for the app key and app id.
  static const char kSinaAuthorize[];
  static const char kQQAuthorize[];
  static const wchar_t kSinaRedirect[];
  static const wchar_t kQQRedirect[];

  explicit LoginWebContainer(Logins logins = Logins::Program());
  ~LoginWebContainer() override;

  void LoadSinaLoginPage(bool login);
  void LoadQQLoginPage(bool login);

  // WebBrowserCallback.
  void OnNavigateComplete(IDispatch* page, VARIANT* url) override;
  void OnNavigateError(IDispatch*,
                       VARIANT*,
                       VARIANT*,
                       VARIANT*,
                       VARIANT_BOOL*) override {}

  // The identity callback: any thread.
  void OnThirdUserInfo(const std::wstring& user_id,
                       const std::wstring& token,
                       ThirdUserType type);
  // The provider, user id and token the user manager gave (empty before).
  int GetThirdUserInfo(std::wstring* user_id, std::wstring* token);

  WebBrowser* browser() { return browser_.get(); }
  velk_ui::Container* overlay() { return &overlay_; }
  velk_ui::WindowControl* host() { return &host_; }

 private:
  void LoadPage(int provider,
                const std::wstring& redirect,
                bool login,
                const std::wstring& address);
  void ParseSinaCode(const std::wstring& url);
  void ParseQQToken(const std::wstring& url);

  Logins logins_;
  velk_ui::WindowControl host_;
  std::shared_ptr<WebBrowser> browser_;
  int provider_ = 0;
  bool login_ = false;
  std::mutex identity_lock_;  // The identity comes on another thread.
  std::wstring user_id_;
  std::wstring token_;
  velk_ui::Container overlay_;
  velk_ui::Label overlay_label_;
  std::wstring redirect_;
  std::atomic<HWND> window_{nullptr};  // Closed when the identity comes.
};

#endif  // APPUI_FORM_LOGIN_LOGIN_WEB_CONTAINER_H_
