/*
 * Signs a user in through a provider's web page in an embedded browser. Loading a page records the
 * provider and the redirect address expected at the end; when the browser arrives there, the code
 * or token is cut out of the address and handed to the login functions in logins_. Their answer
 * comes back through OnThirdUserInfo, which stores the identity and asks the window to close,
 * after which GetThirdUserInfo reads it. identity_lock_ guards the provider, user id and token
 * between these steps.
 */
#include "AppUI/Form/Login/login_web_container.h"

#include <utility>

#include "ui_framework/core/windows/window_container.h"

const char LoginWebContainer::kSinaAuthorize[] =
    "https://api.weibo.com/oauth2/authorize";
const char LoginWebContainer::kQQAuthorize[] =
    "https://graph.qq.com/oauth2.0/authorize";
const wchar_t LoginWebContainer::kSinaRedirect[] =
    L"http://www.qirvo.com/?fsc=weibo";
const wchar_t LoginWebContainer::kQQRedirect[] = L"http://fm.qirvo.com/";

namespace {

// The Sina Weibo app key is the user manager's (kSinaAppKey).
const char kQQAppId[] = "361582905";
// The page address is formatted into a buffer of this many characters.
const size_t kAddressBuffer = 260;

// Converts character by character, which is right for ASCII only; the addresses built here are
// ASCII.
std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

std::string Narrow(const std::wstring& ascii) {
  std::string out;
  for (wchar_t c : ascii)
    out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

LoginWebContainer::Logins LoginWebContainer::Logins::Program() {
  return Of(nullptr);
}

// The functions keep the users pointer, so a manager passed in has to outlive every copy of them.
// Null selects the program's own manager.
LoginWebContainer::Logins LoginWebContainer::Logins::Of(UserManager* users) {
  // The program's manager is looked up when used, not when the window is
  // built.
  auto manager = [users] { return users ? users : UserManager::GetInstance(); };
  Logins logins;
  logins.set_callback = [manager](UserManager::ThirdUserInfoCallback callback) {
    manager()->SetThirdUserInfoCallback(std::move(callback));
  };
  logins.with_sina = [manager](const std::wstring& code, bool login) {
    manager()->LoginWithSina(code, login);
  };
  logins.with_qq = [manager](const std::wstring& token,
                             const std::wstring& expires, bool login) {
    manager()->LoginWithQQ(token, expires, login);
  };
  return logins;
}

LoginWebContainer::LoginWebContainer(Logins logins)
    : logins_(std::move(logins)),
      browser_(std::make_shared<WebBrowser>()),
      overlay_label_(nullptr) {
  host_.set_element_name("WebBrowserContainer");
  AddHeldChild(&host_);
  host_.SetVisible(true);
  browser_->SetCallback(this);
  set_element_name("WebContainer");
  overlay_.set_element_name("Foreground");
  overlay_.SetVisible(false);
  AddHeldChild(&overlay_);
  overlay_label_.set_element_name("ForegroundLabel");
  overlay_.AddHeldChild(&overlay_label_);
  overlay_label_.SetText(L"正在登录...");
  overlay_label_.set_horizontal_alignment(1);
}

LoginWebContainer::~LoginWebContainer() {
  // A late answer must not reach a container that is gone.
  if (provider_ && logins_.set_callback)
    logins_.set_callback(nullptr);
  // browser_ is a shared pointer, so the browser may outlive this container and must not call back
  // into it.
  browser_->SetCallback(nullptr);
  // The host lets go of the browser's window before the reference to the browser is dropped.
  if (host_.hosted_window())
    host_.AttachHostedWindow(nullptr);
  browser_.reset();
}

// Asks for response_type=code, so the redirect carries a code that ParseSinaCode looks for. The QQ
// page asks for a token instead, hence the separate parser.
void LoginWebContainer::LoadSinaLoginPage(bool login) {
  std::wstring address = Widen(kSinaAuthorize) + L"?client_id=" + kSinaAppKey +
                         L"&redirect_uri=" + kSinaRedirect +
                         L"&response_type=code";
  LoadPage(kThirdUserSina, kSinaRedirect, login, address);
}

void LoginWebContainer::LoadQQLoginPage(bool login) {
  std::string address = std::string(kQQAuthorize) +
                        "?response_type=token&client_id=" + kQQAppId +
                        "&redirect_uri=" + Narrow(kQQRedirect) + "&state=begin";
  LoadPage(kThirdUserQQ, kQQRedirect, login, Widen(address));
}

// The provider, redirect address, login flag and answer callback are all in place before Navigate,
// because OnNavigateComplete and the login that follows depend on them.
void LoginWebContainer::LoadPage(int provider,
                                 const std::wstring& redirect,
                                 bool login,
                                 const std::wstring& address) {
  {
    std::lock_guard<std::mutex> hold(identity_lock_);
    provider_ = provider;
  }
  redirect_ = redirect;
  login_ = login;
  velk_ui::WindowContainer* window = GetWindowContainer();
  // Remembered here so that OnThirdUserInfo can close the window without looking it up. Without a
  // window it stays null and no close is posted.
  window_ = window ? window->GetHwnd() : nullptr;
  if (logins_.set_callback) {
    logins_.set_callback(
        [this](const std::wstring& user_id, const std::wstring& token,
               ThirdUserType type) { OnThirdUserInfo(user_id, token, type); });
  }
  // The browser is created on the first load and reused by later ones.
  if (!browser_->hwnd()) {
    browser_->Create(nullptr);
    host_.AttachHostedWindow(browser_->hwnd());
  }
  overlay_.SetVisible(true);
  // Passes on at most 259 characters, leaving room for a terminator in a buffer of kAddressBuffer.
  browser_->Navigate(address.substr(0, kAddressBuffer - 1));
}

void LoginWebContainer::OnNavigateComplete(IDispatch*, VARIANT* url) {
  std::wstring address;
  if (url && url->vt == VT_BSTR && url->bstrVal)
    address.assign(url->bstrVal, SysStringLen(url->bstrVal));
  // compare returns nonzero unless the address starts with redirect_, so the provider's own pages
  // pass by unnoticed. The empty check is needed because an empty prefix would match every
  // address.
  if (redirect_.empty() || address.compare(0, redirect_.size(), redirect_))
    return;
  host_.SetVisible(false);  // Uncovers "正在登录...".
  int provider = 0;
  {
    // The provider is copied and the lock released before parsing. OnThirdUserInfo takes the same
    // non-recursive mutex, so a login that answered during the call would otherwise deadlock.
    std::lock_guard<std::mutex> hold(identity_lock_);
    provider = provider_;
  }
  if (provider == kThirdUserSina)
    ParseSinaCode(address);
  else if (provider == kThirdUserQQ)
    ParseQQToken(address);
}

void LoginWebContainer::ParseSinaCode(const std::wstring& url) {
  const std::wstring kKey = L"code=";
  // Takes everything after the last "code=" up to the end of the address: "fsc=weibo&code=ab12"
  // gives "ab12". A missing or empty code starts no login.
  size_t at = url.rfind(kKey);
  if (at == std::wstring::npos || at + kKey.size() >= url.size())
    return;
  if (logins_.with_sina)
    logins_.with_sina(url.substr(at + kKey.size()), login_);
}

// Cuts out two values that end at the next '&' or at the end of the address:
// "access_token=AB12&expires_in=7776000&state=begin" gives "AB12" and "7776000". The lifetime is
// searched for only behind the token, and without it no login starts.
void LoginWebContainer::ParseQQToken(const std::wstring& url) {
  const std::wstring kToken = L"access_token=", kExpires = L"&expires_in=";
  size_t at = url.find(kToken);
  if (at == std::wstring::npos || at + kToken.size() >= url.size())
    return;
  size_t start = at + kToken.size();
  size_t end = url.find(L'&', start);
  std::wstring token =
      url.substr(start, end == std::wstring::npos ? end : end - start);
  size_t expires = url.find(kExpires, start + token.size());
  if (expires == std::wstring::npos)
    return;
  start = expires + kExpires.size();
  end = url.find(L'&', start);
  std::wstring expires_in =
      url.substr(start, end == std::wstring::npos ? end : end - start);
  if (logins_.with_qq)
    logins_.with_qq(token, expires_in, login_);
}

void LoginWebContainer::OnThirdUserInfo(const std::wstring& user_id,
                                        const std::wstring& token,
                                        ThirdUserType type) {
  {
    std::lock_guard<std::mutex> hold(identity_lock_);
    provider_ = type;
    user_id_ = user_id;
    token_ = token;
  }
  // Posted after the identity is stored and the lock released, so the data is ready when the
  // window handles the close. Posting does not wait for the window's thread.
  if (HWND window = window_)
    PostMessageW(window, WM_CLOSE, 1, 0);
}

// Copies the values under one lock, so they belong together; either pointer may be null. LoadPage
// already sets the provider, so a nonzero result alone does not mean that a login has succeeded.
int LoginWebContainer::GetThirdUserInfo(std::wstring* user_id,
                                        std::wstring* token) {
  std::lock_guard<std::mutex> hold(identity_lock_);
  if (user_id)
    *user_id = user_id_;
  if (token)
    *token = token_;
  return provider_;
}
