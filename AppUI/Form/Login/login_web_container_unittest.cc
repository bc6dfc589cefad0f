// The web login's page addresses, its recognition of the redirect and the
// code or token it takes out of it, through the fake browser.

#include <string>
#include <vector>

#include "AppUI/Form/Login/login_web_container.h"
#include "AppUI/Form/Login/login_web_form.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/fake_web_browser.h"

namespace {

// Gives each test a container whose three calls to the user manager are replaced by lambdas, so
// nothing is really logged in. The identity callback lands in identity_, where a test can call it
// as the manager would. Codes and tokens are written to sent_ as one line each, such as "sina 2
// login" or "qq T1 7776000", the last word present only when login was true.
class LoginWebTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    LoginWebContainer::Logins logins;
    logins.set_callback = [this](UserManager::ThirdUserInfoCallback callback) {
      // An empty function passed here withdraws the callback, so identity_ becomes false again
      // while the count still rises.
      identity_ = std::move(callback);
      ++callbacks_set_;
    };
    logins.with_sina = [this](const std::wstring& code, bool login) {
      sent_.push_back(L"sina " + code + (login ? L" login" : L""));
    };
    logins.with_qq = [this](const std::wstring& token,
                            const std::wstring& expires, bool login) {
      sent_.push_back(L"qq " + token + L" " + expires +
                      (login ? L" login" : L""));
    };
    container_ = std::make_unique<LoginWebContainer>(logins);
  }
  void TearDown() override {
    // The container goes first, while OLE is still initialised and the members its lambdas write
    // to are alive. Its destruction calls set_callback once more, and identity_ is declared after
    // container_, so leaving this to the fixture's own destruction would write to a member already
    // gone.
    container_.reset();
    OleUninitialize();
  }

  test_support::FakeWebBrowserClass browsers_;
  std::unique_ptr<LoginWebContainer> container_;
  UserManager::ThirdUserInfoCallback identity_;
  int callbacks_set_ = 0;
  std::vector<std::wstring> sent_;
};

TEST_F(LoginWebTest, SinaWeiboRedirectsHandTheLastCode) {
  container_->LoadSinaLoginPage(true);
  test_support::FakeWebBrowser* page = browsers_.last();
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(1u, page->requested_urls().size());
  EXPECT_EQ(
      L"https://api.weibo.com/oauth2/authorize?client_id=5816027439"
      L"&redirect_uri=http://www.qirvo.com/?fsc=weibo"
      L"&response_type=code",
      page->requested_urls()[0]);
  EXPECT_TRUE(container_->overlay()->IsVisible());
  // The first address holds the redirect only inside its query, so it is no redirect and the
  // browser stays. The second is one with an empty code: the browser hides but nothing is sent. In
  // the third the last of two codes wins.
  struct Case {
    const wchar_t* url;
    std::vector<std::wstring> sent;
    bool browser_hidden;
  } cases[] = {
      {L"https://api.weibo.com/login?next=http://www.qirvo.com/?fsc=weibo"
       L"&code=x",
       {},
       false},
      {L"http://www.qirvo.com/?fsc=weibo&code=", {}, true},
      {L"http://www.qirvo.com/?fsc=weibo&code=1&code=2",
       {L"sina 2 login"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.url);
    sent_.clear();
    // A recognised redirect hides the host, so it is shown again to keep one case from deciding
    // the next.
    container_->host()->SetVisible(true);
    page->ClickLink(c.url);
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.browser_hidden, !container_->host()->IsVisible());
  }
}

TEST_F(LoginWebTest, QQRedirectsHandTheTokenAndItsExpiry) {
  container_->LoadQQLoginPage(false);
  test_support::FakeWebBrowser* page = browsers_.last();
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(
      L"https://graph.qq.com/oauth2.0/authorize?response_type=token"
      L"&client_id=361582905&redirect_uri=http://fm.qirvo.com/"
      L"&state=begin",
      page->requested_urls()[0]);
  const std::wstring base = L"http://fm.qirvo.com/#";
  // The token ends at the next ampersand and the expiry is read with or without a parameter after
  // it. A token without an expiry, as with T3, sends nothing, and neither does an empty one.
  struct Case {
    std::wstring fragment;
    std::vector<std::wstring> sent;
  } cases[] = {
      {L"access_token=T1&expires_in=7776000&state=begin", {L"qq T1 7776000"}},
      {L"access_token=T2&expires_in=60", {L"qq T2 60"}},
      {L"state=begin&access_token=T3", {}},
      {L"access_token=", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fragment);
    sent_.clear();
    page->ClickLink(base + c.fragment);
    EXPECT_EQ(c.sent, sent_);
  }
}

TEST_F(LoginWebTest, TheIdentityIsKeptAndItsCallbackWithdrawnAtTheEnd) {
  container_->LoadSinaLoginPage(false);
  ASSERT_TRUE(identity_);
  std::wstring user_id = L"x", token = L"y";
  // The provider is known as soon as its page is loaded, while both strings are overwritten with
  // empty ones until the identity comes.
  EXPECT_EQ(kThirdUserSina, container_->GetThirdUserInfo(&user_id, &token));
  EXPECT_EQ(L"", user_id);
  EXPECT_EQ(L"", token);
  identity_(L"5550001", L"sina-token-1", kThirdUserSina);
  EXPECT_EQ(kThirdUserSina, container_->GetThirdUserInfo(&user_id, &token));
  EXPECT_EQ(L"5550001", user_id);
  EXPECT_EQ(L"sina-token-1", token);
  container_.reset();
  // One call set the callback and the second, made as the container went, emptied it.
  EXPECT_EQ(2, callbacks_set_);
  EXPECT_FALSE(identity_);
}

}  // namespace

namespace {

// The form loads the page of its provider once its window exists, ends
// with 1 when the identity arrives and with 2 from its close button.
class LoginWebFormTest : public LoginWebTest {
 protected:
  // Only the callback is recorded. with_sina and with_qq stay empty, which holds as long as no
  // test here follows a redirect.
  LoginWebContainer::Logins Recording() {
    LoginWebContainer::Logins logins;
    logins.set_callback = [this](UserManager::ThirdUserInfoCallback callback) {
      identity_ = std::move(callback);
    };
    return logins;
  }
  // The wParam of the WM_CLOSE waiting for |window|; -1 when none.
  static int PostedClose(HWND window) {
    MSG msg;
    // Removing the message lets the next call see only a close posted after this one.
    if (!PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE))
      return -1;
    return static_cast<int>(msg.wParam);
  }
};

TEST_F(LoginWebFormTest, EndsWithTheIdentityOrItsCloseButton) {
  struct Case {
    int type;
    size_t pages;
  } cases[] = {{kThirdUserQQ, 1}, {kThirdUserSina, 1}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The fake keeps the browsers of earlier cases, so the pages of this form are counted as a
    // difference. Type 3 belongs to no provider and opens none.
    size_t before = browsers_.browsers().size();
    LoginWebForm form(c.type, true, Recording());
    ASSERT_TRUE(form.Create(nullptr));
    EXPECT_EQ(c.pages, browsers_.browsers().size() - before);
    // The button only posts its close and nothing here dispatches it, so the same window can go on
    // to receive the identity and post 1.
    form.close_button()->OnClick(0, 0);
    EXPECT_EQ(2, PostedClose(form.GetHwnd()));
    if (c.pages) {
      identity_(L"id", L"token", static_cast<ThirdUserType>(c.type));
      EXPECT_EQ(1, PostedClose(form.GetHwnd()));
      std::wstring user_id, token;
      EXPECT_EQ(c.type, form.GetThirdUserInfo(&user_id, &token));
      EXPECT_EQ(L"id", user_id);
    }
    // The posted closes were taken off the queue undelivered, so the window still exists and has
    // to be destroyed by hand.
    DestroyWindow(form.GetHwnd());
  }
}

}  // namespace
