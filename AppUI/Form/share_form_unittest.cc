// The share dialog against the stand-in's Sina Weibo through the real user
// manager, with the browser's share page caught where the shell would
// open it. The dialog is kept as a picture (QIRVO_SCREENSHOT_DIR).

#include "AppUI/Form/share_form.h"

#include <atomic>
#include <string>
#include <vector>

#include "AppUI/Form/account_test_util.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "base/utf_string_conversions.h"
#include "core/user/user_info.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "platform/shell.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"

namespace {

using velk_ui::CheckBoxButton;

// The handler given to the platform layer is a plain function with no context argument, so it
// finds the running test's vector through this pointer. It is set only between the fixture's
// constructor and destructor.
std::vector<std::wstring>* g_share_opened = nullptr;

// Takes the place of the shell's open call and reports success. Only the target is kept; a null
// one is recorded as an empty string, so the size of the vector still equals the number of calls.
BOOL RecordShareOpen(PlatformShellRequestKind kind,
                     LPCWSTR target,
                     LPCWSTR arguments,
                     LPCWSTR directory,
                     INT show) {
  if (g_share_opened)
    g_share_opened->push_back(target ? target : L"");
  return TRUE;
}

class ShareFormTest : public testing::Test {
 protected:
  ShareFormTest() {
    // The pointer is set before the handler goes in, so an open request arriving at once is
    // already recorded.
    g_share_opened = &opened_;
    PlatformSetShellExecuteHandler(&RecordShareOpen);
    world_.sns->AddSinaAccount("code-1", "5550001", "sina-token-1");
    // The token works once the login page's code was exchanged for it.
    std::atomic<bool> exchanged{false};
    // The callback holds a reference to a local of this constructor, so it has to be taken out
    // again before the constructor returns.
    world_.users->SetThirdUserInfoCallback(
        [&exchanged](const std::wstring&, const std::wstring&, ThirdUserType) {
          exchanged = true;
        });
    world_.users->LoginWithSina(L"code-1", false);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and cannot
    // be used in a constructor.
    EXPECT_TRUE(world_.PumpUntil([&exchanged] { return exchanged.load(); }));
    world_.users->SetThirdUserInfoCallback(nullptr);
    world_.users->WaitForIdle();
  }
  ~ShareFormTest() override {
    PlatformSetShellExecuteHandler(nullptr);
    g_share_opened = nullptr;
  }

  // The number is what the replaced authorisation step returns. 1 hands over the user id and token
  // registered in the constructor; 2 leaves both outputs untouched and stands for a cancelled
  // login. The call is counted in either case. The function captures the fixture, so a form built
  // with it must not outlive the test.
  ShareForm::Services Services(int authorize_code) {
    ShareForm::Services services;
    services.users = world_.users.get();
    services.photos = world_.photos.get();
    services.songs = world_.songs.get();
    services.authorize = [this, authorize_code](HWND, std::wstring* user_id,
                                                std::wstring* token) {
      ++authorizations_;
      if (authorize_code == 1) {
        *user_id = L"5550001";
        *token = L"sina-token-1";
      }
      return authorize_code;
    };
    return services;
  }
  std::wstring Message(ShareForm* form) {
    return form->panel()->GetMessageLabel()->GetText();
  }

  account_test::AccountWorld world_;
  // Destroyed before world_, which is declared above it. The destructor body therefore unhooks the
  // handler and the pointer while this vector still exists.
  std::vector<std::wstring> opened_;
  int authorizations_ = 0;
};

// The forms here are never run; MakeTexts needs only the constructor's arguments. A null summary
// or title in a row means that text is not checked, and -1 stands where a kind has no second id.
// For a channel song the first id is the song and the second the channel: 300 and 9 give
// cid=9&mid=300.
TEST_F(ShareFormTest, TextsAndLinksOfEachKind) {
  const struct {
    int kind;
    const wchar_t* name;
    const wchar_t* second;
    int32_t id;
    int32_t second_id;
    const wchar_t* link;
    const wchar_t* summary;
    const wchar_t* title;
  } cases[] = {
      {ShareForm::kSong, L"夏夜", L"林默", 42, -1,
       L"http://www.qirvo.com/?song_id=42",
       L"我在听《夏夜 - 林默》，你也来听听吧！试听点这里 >>>"
       L"http://www.qirvo.com/?song_id=42",
       L"夏夜 - 林默"},
      // A local song without an online id is searched for by its title.
      {ShareForm::kSong, L"A&B", L"X", 0, -1,
       L"http://www.qirvo.com/#a=searchlist&q=A%26B", nullptr, nullptr},
      {ShareForm::kPlaylist, L"Road", L"Ann", 7, -1,
       L"http://community.qirvo.com/main.html#a=details&id=7", nullptr,
       L"Road - Ann"},
      {ShareForm::kChannel, L"Jazz", L"", 9, -1,
       L"http://radio.qirvo.com/share.html?cid=9", L"分享频道：Jazz", L"Jazz"},
      {ShareForm::kChannelSong, L"Blue", L"Kay", 300, 9,
       L"http://radio.qirvo.com/share.html?cid=9&mid=300",
       L"分享音乐：Blue - Kay", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // The second name comes before the name in the constructor, the reverse of the table's column
    // order. Swapping them would turn "夏夜 - 林默" around.
    ShareForm form(c.second, L"", c.name, c.id, c.second_id, c.kind,
                   Services(2));
    const ShareForm::Texts texts = form.MakeTexts(L"");
    EXPECT_EQ(c.link, texts.link);
    if (c.summary) {
      EXPECT_EQ(c.summary, texts.summary);
    }
    if (c.title) {
      EXPECT_EQ(c.title, texts.title);
    }
  }
  // A comment opens the Weibo text but not the summary.
  ShareForm song(L"林默", L"", L"夏夜", 42, -1, ShareForm::kSong, Services(2));
  const ShareForm::Texts texts = song.MakeTexts(L"好听");
  EXPECT_EQ(
      L"好听 （分享自@Qirvo ，好音质 #Qirvo# ）试听点这里 >>>"
      L"http://www.qirvo.com/?song_id=42",
      texts.weibo);
  EXPECT_EQ(L"好听", texts.description);
  // A channel has its own Weibo sentence with the link inside it, and with no second name the
  // title stands alone, without the dash.
  ShareForm channel(L"", L"", L"Jazz", 9, -1, ShareForm::kChannel, Services(2));
  EXPECT_EQ(
      L"《Jazz》这个频道不错！推荐大家收听：http://radio.qirvo.com/"
      L"share.html?cid=9（好音乐只在@ruzeroz ）",
      channel.MakeTexts(L"").weibo);
}

// The account is bound before the form is built, so ticking the box must not ask for
// authorisation. Services(2) makes a mistaken request visible twice: the counter would rise and
// the login would count as cancelled.
TEST_F(ShareFormTest, ABoundUserPostsToSinaWeiboAndTheAnswerCloses) {
  const int32_t tuid = world_.LogIn("ann@mail.com");
  world_.users->BindThirdAccount(L"sina-token-1", kThirdUserSina, tuid,
                                 L"5550001");
  ShareForm form(L"林默", L"", L"夏夜", 42, -1, ShareForm::kSong, Services(2));
  const int code = world_.RunModal(&form, [&] {
    EXPECT_FALSE(world_.forms.Keep(form.GetHwnd(), "share_form.png").empty());
    account_test::Click(form.box(ShareForm::kSinaWeibo));
    EXPECT_EQ(CheckBoxButton::kFull,
              form.box(ShareForm::kSinaWeibo)->check_state());
    EXPECT_EQ(0, authorizations_);
    // Typed by an input method, as Chinese text is.
    form.comment_box()->SetText(L"好听");
    account_test::Click(form.panel()->ok_button());
    // Checked before messages are pumped again: the request is on its way and the dialog waits
    // behind its foreground. The pump below then lets the answer in, which closes the dialog with
    // code 0.
    EXPECT_TRUE(form.foreground()->IsVisible());
    world_.PumpUntil([&] { return form.closing(); });
  });
  EXPECT_EQ(0, code);
  const std::vector<service_standin::SnsServices::Share> shares =
      world_.sns->Shares();
  // Fatal, because the lines below index the first share.
  ASSERT_EQ(1u, shares.size());
  EXPECT_EQ("sina-token-1", shares[0].token);
  EXPECT_EQ(WideToUTF8(L"好听 （分享自@Qirvo ，好音质 #Qirvo# ）试听点这里 >>>"
                       L"http://www.qirvo.com/?song_id=42"),
            shares[0].status);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(ShareFormTest, AnAuthorisationServesThisDialogAndQZoneOpensItsPage) {
  ShareForm form(L"", L"http://media.test/c.jpg", L"Jazz", 9, -1,
                 ShareForm::kChannel, Services(1));
  const int code = world_.RunModal(&form, [&] {
    account_test::Click(form.box(ShareForm::kSinaWeibo));
    EXPECT_EQ(1, authorizations_);
    account_test::Click(form.box(ShareForm::kQZone));
    account_test::Click(form.panel()->ok_button());
    world_.PumpUntil([&] { return form.closing(); });
  });
  EXPECT_EQ(0, code);
  ASSERT_EQ(1u, world_.sns->Shares().size());
  EXPECT_EQ("sina-token-1", world_.sns->Shares()[0].token);
  // In the page address below, the colon of the picture's link first becomes %3A and then %253A,
  // as its percent sign is escaped again. The "url" value is escaped once and keeps %3A.
  ASSERT_EQ(1u, opened_.size());
  // The keys in order; "pics" escaped twice.
  EXPECT_EQ(std::wstring(ShareForm::kQZonePage) +
                L"?desc=&pics=http%253A%252F%252Fmedia%252Etest%252Fc%252Ejpg"
                L"&summary=%E5%88%86%E4%BA%AB%E9%A2%91%E9%81%93%EF%BC%9AJazz"
                L"&title=Jazz&url=http%3A%2F%2Fradio%2Eqirvo%2Ecom%2Fshare%"
                L"2Ehtml%3Fcid%3D9",
            opened_[0]);
  // A new dialog has no authorisation: it asks again.
  ShareForm again(L"", L"", L"Jazz", 9, -1, ShareForm::kChannel, Services(2));
  world_.RunModal(&again, [&] {
    account_test::Click(again.box(ShareForm::kSinaWeibo));
    // Cancelled: the box clears.
    EXPECT_EQ(CheckBoxButton::kClear,
              again.box(ShareForm::kSinaWeibo)->check_state());
    account_test::Click(again.panel()->close_button());
  });
  // One request from the first dialog and one from the second; the counter belongs to the fixture
  // and runs on across both.
  EXPECT_EQ(2, authorizations_);
}

// Both refusals happen in one run of one dialog, which also shows that the first leaves it usable
// for the second. Each message is copied out at once, before the next attempt replaces it.
TEST_F(ShareFormTest, RefusalsKeepTheDialogOpenWithTheirMessage) {
  ShareForm form(L"林默", L"", L"夏夜", 42, -1, ShareForm::kSong, Services(1));
  std::vector<std::wstring> messages;
  const int code = world_.RunModal(&form, [&] {
    account_test::Click(form.panel()->ok_button());
    messages.push_back(Message(&form));
    // Ticked without a binding (as a stored flag would leave it): the
    // failure is shown, not closed over at once.
    form.box(ShareForm::kSinaWeibo)->SetCheckState(CheckBoxButton::kFull);
    account_test::Click(form.panel()->ok_button());
    messages.push_back(Message(&form));
    // With the foreground gone again, the controls can be used for another try.
    EXPECT_FALSE(form.foreground()->IsVisible());
    EXPECT_FALSE(form.closing());
    account_test::Click(form.panel()->cancel_button());
  });
  // The cancel button's code, where a finished share gives 0: the dialog was still open when
  // cancel was clicked.
  EXPECT_EQ(2, code);
  EXPECT_EQ(
      (std::vector<std::wstring>{ShareForm::kNoPlatform, ShareForm::kFailed}),
      messages);
  EXPECT_TRUE(world_.sns->Shares().empty());
}

}  // namespace
