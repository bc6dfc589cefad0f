// The profile dialog and the account change dialogs it opens, against the
// user service's stand-in through the real user manager, typed and clicked
// on the headless screen. Each dialog's screen is kept
// (QIRVO_SCREENSHOT_DIR).

#include "AppUI/Form/about_me_form.h"

#include <string>
#include <vector>

#include "AppUI/Form/account_test_util.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_pictures.h"
#include "AppUI/Form/modify_mail_form.h"
#include "AppUI/Form/modify_nick_name_form.h"
#include "AppUI/Form/modify_password_form.h"
#include "AppUI/Form/modify_user_head_form.h"
#include "common/decode_image.h"
#include "core/user/user_info.h"
#include "core/user/user_requests.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "support/fake_file_chooser_portal.h"
#include "support/file_bytes.h"
#include "support/session_bus_daemon.h"
#include "support/temp_folder.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/picture/picture_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

TEST(AboutMeRulesTest, MailNames) {
  // The rejected rows each break one part of the rule: a tail of "l.co", a missing at sign, a tail
  // of "@com" that has the sign but no dot, and a bare ".com" that is long enough but has no sign.
  const struct {
    const wchar_t* name;
    bool valid;
  } cases[] = {
      {L"ann@mail.com", true}, {L"ANN@MAIL.COM", true},
      {L"ann@mail.co", false}, {L"ann.mail.com", false},
      {L"@com", false},        {L".com", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, IsValidMailName(c.name)) << c.name;
}

TEST(AboutMeRulesTest, SignsAndDaysOfTheStoredDate) {
  velk_ui::Container container;
  DateWrapper date(&container);
  // The January pair and the December pair lie on either side of a change of sign. 22 December and
  // 19 January share one sign, which covers the wrap around the year's end.
  const struct {
    int month;
    int day;
    const wchar_t* sign;
  } signs[] = {
      {1, 19, L"摩羯座"},  {1, 20, L"水瓶座"}, {12, 21, L"射手座"},
      {12, 22, L"摩羯座"}, {3, 21, L"白羊座"}, {2, 29, L"双鱼座"},
  };
  for (const auto& s : signs) {
    // Seconds of noon UTC that day in 2001; the boxes have no text yet, so
    // the stored date counts.
    base::Time::Exploded e = {2001, s.month, 0, s.day, 12, 0, 0, 0};
    // 2001 has no 29 February, so that row needs a leap year.
    if (s.month == 2 && s.day == 29)
      e.year = 2004;
    date.SetDateText(
        std::to_wstring(base::Time::FromLocalExploded(e).ToTimeT()));
    EXPECT_EQ(s.sign, GetConstellationName(date)) << s.month << "/" << s.day;
  }
  // An empty birthday is 1970-01-01.
  date.SetDateText(L"");
  EXPECT_EQ(1970, date.date().year);
  EXPECT_EQ(L"摩羯座", GetConstellationName(date));
  // 2012 is a leap year and 2013 is not, so February has to differ between them.
  EXPECT_EQ(29, DateWrapper::DaysInMonth(2, 2012));
  EXPECT_EQ(28, DateWrapper::DaysInMonth(2, 2013));
  EXPECT_EQ(30, DateWrapper::DaysInMonth(4, 2013));
  EXPECT_EQ(31, DateWrapper::DaysInMonth(12, 2013));
}

class AboutMeFormTest : public testing::Test {
 protected:
  AboutMeFormTest() {
    world_.accounts->AddAccount("ann@mail.com", "secret", "Ann");
    // A head picture to start from, as the service serves it.
    velk_ui::Bitmap head;
    head.Allocate(64, 64);
    head.Erase(0xFF2060C0);
    std::string jpeg;
    EXPECT_TRUE(form_pictures::EncodeJpeg(head, &jpeg));
    world_.accounts->SetHeadPicture("ann@mail.com", jpeg);
    world_.LogIn("ann@mail.com");
    // The head picture comes in after the login. Waiting for it here lets each test open a profile
    // that already has a picture to show and to hand to the head dialog.
    EXPECT_TRUE(world_.PumpUntil([this] {
      return world_.users->GetUserSession()->GetUserInfo()->GetHeadImage() !=
             nullptr;
    }));
  }

  // Runs |steps| inside the change dialog the profile opens next.
  void InChild(AboutMeForm* form, std::function<void(velk_ui::Form*)> steps) {
    // Has to be called before the click that opens the dialog: that click runs the child's modal
    // loop and returns only once the child has closed. A second call replaces the stepper of the
    // first.
    child_stepper_ = std::make_unique<velk_ui::NestedLoopStepper>();
    child_stepper_->When(
        [form] {
          // running_child() is set before the modal loop starts, so the window's visibility is
          // tested as well.
          return form->running_child() &&
                 IsWindowVisible(form->running_child()->GetHwnd());
        },
        [form, steps] {
          // Handles the messages already queued before the steps start clicking and typing.
          velk_ui::PumpMessages();
          steps(form->running_child());
        });
  }
  std::wstring Message(AboutMeForm* form) {
    return form->panel()->GetMessageLabel()->GetText();
  }
  // Reads the service's own record and not the session's copy, so it shows what really arrived
  // there. It looks under the first mail address and fails once that has changed.
  service_standin::UserServices::Account Account() {
    service_standin::UserServices::Account account;
    EXPECT_TRUE(world_.accounts->FindAccount("ann@mail.com", &account));
    return account;
  }

  account_test::AccountWorld world_;
  // A member because the steps run after InChild has returned, inside the loop the next click
  // starts.
  std::unique_ptr<velk_ui::NestedLoopStepper> child_stepper_;
};

TEST_F(AboutMeFormTest, TheNickNameChangesThroughItsDialog) {
  AboutMeForm form(world_.users.get());
  // Filled inside the nested dialog and compared at the end, when both dialogs are gone.
  std::wstring refused;
  const int code = world_.RunModal(&form, [&] {
    EXPECT_EQ(L"Ann", form.nick_name()->GetText());
    EXPECT_EQ(L"ann@mail.com", form.mail_value()->GetText());
    EXPECT_EQ(AboutMeForm::kChangeMail, form.mail_link()->GetText());
    EXPECT_TRUE(form.password_link()->IsVisible());
    EXPECT_FALSE(
        world_.forms.Keep(form.GetHwnd(), "about_me_form.png").empty());
    InChild(&form, [&](velk_ui::Form* child) {
      auto* nick = static_cast<ModifyNickNameForm*>(child);
      EXPECT_EQ(ModifyNickNameForm::kPlaceholder,
                nick->nick_name_box()->placeholder());
      // OK on the empty box must leave the dialog open with its message, or the typing that
      // follows would have no box to go to.
      account_test::Click(nick->panel()->ok_button());
      refused = nick->GetMessage();
      account_test::Click(nick->nick_name_box());
      account_test::Type(L"Neo");
      EXPECT_FALSE(
          world_.forms.Keep(child->GetHwnd(), "modify_nick_name.png").empty());
      account_test::Click(nick->panel()->ok_button());
    });
    account_test::Click(form.nick_name());
    // The label changes only when the service's answer comes back through OnAlterInfo, so the loop
    // has to be pumped.
    EXPECT_TRUE(world_.PumpUntil(
        [&] { return form.nick_name()->GetText() == L"Neo"; }));
    account_test::Click(form.panel()->cancel_button());
  });
  // Cancel gives 2, yet the new name is stored: it was sent when its own dialog was confirmed and
  // doesn't wait for the profile's OK.
  EXPECT_EQ(2, code);
  EXPECT_EQ(ModifyNickNameForm::kEmptyMessage, refused);
  EXPECT_EQ("Neo", Account().nick_name);
}

TEST_F(AboutMeFormTest, TheHeadPictureIsSentAsAJpegThatDecodes) {
  AboutMeForm form(world_.users.get());
  const int code = world_.RunModal(&form, [&] {
    EXPECT_FALSE(form.head_bitmap().empty());
    InChild(&form, [&](velk_ui::Form* child) {
      auto* head = static_cast<ModifyUserHeadForm*>(child);
      EXPECT_FALSE(
          world_.forms.Keep(child->GetHwnd(), "modify_user_head.png").empty());
      // No picture is chosen here. The dialog was handed the current head picture, so a plain OK
      // encodes that one again and sends it.
      account_test::Click(head->panel()->ok_button());
    });
    account_test::Click(form.head());
    // The upload finishes after the click has returned, so the profile is kept open until the
    // service has received it.
    EXPECT_TRUE(world_.PumpUntil(
        [&] { return !world_.accounts->LastUpload().empty(); }));
    account_test::Click(form.panel()->close_button());
  });
  EXPECT_EQ(2, code);
  const std::string upload = world_.accounts->LastUpload();
  ASSERT_GT(upload.size(), 3u);
  // JPEG data begins with the bytes FF D8 FF. The decode below then shows that the rest is a whole
  // picture too.
  EXPECT_EQ("\xFF\xD8\xFF", upload.substr(0, 3));
  HBITMAP decoded = nullptr;
  EXPECT_TRUE(DecodeImageFromMemory(upload.data(), upload.size(), &decoded));
  if (decoded)
    DeleteObject(decoded);
}

TEST_F(AboutMeFormTest, OkSendsOnlyWhatChanged) {
  // Nothing changed (the empty birthday shows 1970-01-01 but was not
  // picked): closes with 0 and sends nothing.
  {
    // The inner scope ends this form before the next one opens on the same user manager.
    AboutMeForm form(world_.users.get());
    EXPECT_EQ(0, world_.RunModal(&form, [&] {
      account_test::Click(form.panel()->ok_button());
    }));
    EXPECT_EQ("", Account().birthday);
  }
  // Another sex: sent, and the answer closes with 1.
  AboutMeForm form(world_.users.get());
  EXPECT_EQ(1, world_.RunModal(&form, [&] {
    // The account starts with sex 0, so row 1 counts as a change and kAlterSex is the only flag
    // sent.
    form.sex_box()->SetSelectedIndex(1);
    account_test::Click(form.panel()->ok_button());
    // OnOk doesn't close the form when it has something to send, so the step waits for the answer
    // to do it.
    EXPECT_TRUE(world_.PumpUntil([&] { return form.closing(); }));
  }));
  EXPECT_EQ(1, Account().sex);
  // The date was never touched, so saving the sex must not store the 1970-01-01 that the boxes
  // show.
  EXPECT_EQ("", Account().birthday);
}

// The profile's load, asked for as the dialog opens, may answer after the
// listener picked, even after OK sent the pick: the pick stays on screen,
// and only the save's own answer closes the dialog as accepted.
TEST_F(AboutMeFormTest, ALateLoadKeepsThePickAndOnlyTheSaveCloses) {
  struct Answers : UserInfoEventObserver {
    void OnAlterInfo(int32_t code,
                     const std::wstring& text,
                     int32_t flags) override {
      flags_seen.push_back(flags);
    }
    std::vector<int32_t> flags_seen;
  } answers;
  // Counted from here, since requests made before the form opened must not be taken for its load.
  const size_t before = world_.standin.RequestCount("/user");
  service_standin::Fault hold;
  hold.kind = service_standin::FaultKind::kHold;
  world_.standin.AddFault("/user", hold);  // The load.
  world_.standin.AddFault("/user", hold);  // The save.
  AboutMeForm form(world_.users.get());
  world_.users->AddUserInfoObserver(&answers);
  const int code = world_.RunModal(&form, [&] {
    // Makes sure the load has reached the service before the pick, so the first held request is
    // the load and the second the save.
    ASSERT_TRUE(world_.standin.WaitForRequests("/user", before + 1));
    form.sex_box()->SetSelectedIndex(1);
    account_test::Click(form.panel()->ok_button());
    // Lets the load answer while the save is already on its way. Its flags aren't the ones OK
    // recorded, so the form must stay open.
    world_.standin.ReleaseHeld();
    ASSERT_TRUE(world_.PumpUntil([&] { return !answers.flags_seen.empty(); }));
    EXPECT_FALSE(form.closing());
    // The load brings sex 0, but the box shows 1 against a shown_sex_ of 0, so the pick is kept.
    EXPECT_EQ(1, form.sex_box()->selected_index());
    // Now the save's answer gets through. Its flags equal saving_flags_, and this one closes the
    // form.
    world_.standin.ReleaseHeld();
    EXPECT_TRUE(world_.PumpUntil([&] { return form.closing(); }));
  });
  world_.users->RemoveUserInfoObserver(&answers);
  EXPECT_EQ(1, code);
  // The order is part of the check: first the load, naming all the fields as 15, then the save
  // with the sex alone.
  EXPECT_EQ((std::vector<int32_t>{15, kAlterSex}), answers.flags_seen);
  EXPECT_EQ(1, Account().sex);
  EXPECT_EQ(1, world_.users->GetUserSession()->GetUserInfo()->GetSex());
}

// With the user service gone the load fails; its message stands clear of
// the answer buttons, where a person can read it.
TEST_F(AboutMeFormTest, TheFailedLoadsMessageStandsClearOfTheButtons) {
  service_standin::Fault gone;
  gone.kind = service_standin::FaultKind::kCloseEarly;
  world_.standin.AddFault("/user", gone);
  AboutMeForm form(world_.users.get());
  world_.RunModal(&form, [&] {
    // No OK was pressed, so OnAlterInfo words the failure as a failed fetch and not as a failed
    // change.
    ASSERT_TRUE(world_.PumpUntil(
        [&] { return Message(&form) == AboutMeForm::kFetchFailed; }));
    const RECT message = form.panel()->GetMessageLabel()->GetBounds();
    for (velk_ui::Control* button :
         {static_cast<velk_ui::Control*>(form.panel()->ok_button()),
          static_cast<velk_ui::Control*>(form.panel()->cancel_button())}) {
      const RECT other = button->GetBounds();
      RECT both;
      // IntersectRect returns false when the rectangles share no area; |both| is only there to
      // receive the overlap.
      EXPECT_FALSE(IntersectRect(&both, &message, &other))
          << message.top << ".." << message.bottom << " over " << other.top
          << ".." << other.bottom;
    }
    EXPECT_FALSE(
        world_.forms.Keep(form.GetHwnd(), "about_me_failed.png").empty());
    account_test::Click(form.panel()->cancel_button());
  });
}

TEST_F(AboutMeFormTest, ChangeDialogsRefuseEmptyInputAndLogoutCloses) {
  AboutMeForm form(world_.users.get());
  std::vector<std::wstring> messages;
  std::wstring bad_mail;
  const int code = world_.RunModal(&form, [&] {
    InChild(&form, [&](velk_ui::Form* child) {
      auto* password = static_cast<ModifyPasswordForm*>(child);
      // An empty old password is refused first, even with differing new
      // ones.
      password->new_box()->SetText(L"a");
      password->repeat_box()->SetText(L"b");
      account_test::Click(password->panel()->ok_button());
      messages.push_back(password->GetMessage());
      // With the old password filled in, the differing new ones, "a" and "b", are the next reason
      // to refuse.
      password->old_box()->SetText(L"secret");
      account_test::Click(password->panel()->ok_button());
      messages.push_back(password->GetMessage());
      password->repeat_box()->SetText(L"a");
      EXPECT_FALSE(
          world_.forms.Keep(child->GetHwnd(), "modify_password.png").empty());
      account_test::Click(password->panel()->ok_button());
    });
    account_test::Click(form.password_link());
    // The mail dialog below types "a" as the password, so the change has to be stored before the
    // test goes on.
    EXPECT_TRUE(world_.PumpUntil([&] { return Account().password == "a"; }));

    InChild(&form, [&](velk_ui::Form* child) {
      auto* mail = static_cast<ModifyMailForm*>(child);
      EXPECT_EQ(ModifyMailForm::kChangeTitle,
                mail->panel()->title()->GetText());
      mail->mail_box()->SetText(L"new@mail.co");
      account_test::Click(mail->panel()->ok_button());
      messages.push_back(mail->GetMessage());
      mail->password_box()->SetText(L"a");
      EXPECT_FALSE(
          world_.forms.Keep(child->GetHwnd(), "modify_mail.png").empty());
      account_test::Click(mail->panel()->ok_button());
    });
    // The click returns after the child has closed and the address was checked, so the message can
    // be read at once without pumping.
    account_test::Click(form.mail_link());
    // The address rule of the profile: ".com" only.
    bad_mail = Message(&form);
    account_test::Click(form.logout_link());
    // The result isn't checked here; the last line of the test does that after the dialog has
    // closed.
    world_.PumpUntil([&] { return !world_.users->IsLoggedIn(); });
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ((std::vector<std::wstring>{ModifyPasswordForm::kEmptyMessage,
                                       ModifyPasswordForm::kDifferMessage,
                                       ModifyMailForm::kEmptyMessage}),
            messages);
  EXPECT_EQ(AboutMeForm::kBadMailMessage, bad_mail);
  EXPECT_FALSE(world_.users->IsLoggedIn());
}

// A new mail goes with the password typed in its dialog, whatever the
// session holds: a wrong one is refused although the session knows the
// right one, and after an outside login, whose session has none, the typed
// one changes it.
TEST_F(AboutMeFormTest, AMailChangeSendsThePasswordTyped) {
  // The mail dialog over the profile, |password| typed; the code of the
  // service's answer to the change (the profile's load answers for all
  // fields at once).
  auto change_mail = [this](const wchar_t* mail, const wchar_t* password) {
    AboutMeForm form(world_.users.get());
    struct Answer : UserInfoEventObserver {
      void OnAlterInfo(int32_t code,
                       const std::wstring&,
                       int32_t flags) override {
        // Skips the load's answer, whose flags also contain kAlterUserName, so an equality test is
        // needed and not a bit test.
        if (flags == kAlterUserName)
          codes.push_back(code);
      }
      std::vector<int32_t> codes;
    } answer;
    world_.users->AddUserInfoObserver(&answer);
    world_.RunModal(&form, [&] {
      InChild(&form, [&](velk_ui::Form* child) {
        auto* dialog = static_cast<ModifyMailForm*>(child);
        dialog->mail_box()->SetText(mail);
        dialog->password_box()->SetText(password);
        account_test::Click(dialog->panel()->ok_button());
      });
      account_test::Click(form.mail_link());
      EXPECT_TRUE(world_.PumpUntil([&] { return !answer.codes.empty(); }));
      // A mail change isn't a save made with OK, so its answer leaves the profile open and the
      // test has to close it.
      account_test::Click(form.panel()->cancel_button());
    });
    // The observer is a local of this lambda and must be taken off the list before it goes out of
    // scope.
    world_.users->RemoveUserInfoObserver(&answer);
    // 0 stands for no answer, so a change that never answered can't pass for the success code 1.
    return answer.codes.empty() ? 0 : answer.codes[0];
  };
  service_standin::UserServices::Account account;

  // The refused change must leave the account under its old address, which the lookup below
  // confirms.
  EXPECT_NE(1, change_mail(L"ann2@mail.com", L"wrong"));
  EXPECT_TRUE(world_.accounts->FindAccount("ann@mail.com", &account));
  EXPECT_EQ(1, change_mail(L"ann2@mail.com", L"secret"));
  EXPECT_TRUE(world_.accounts->FindAccount("ann2@mail.com", &account));

  // An outside account with a bound mail, logged in through QQ again.
  world_.users->Logout();
  ASSERT_TRUE(world_.PumpUntil([&] { return !world_.users->IsLoggedIn(); }));
  world_.sns->AddQQAccount("qq-token-1", "QQOPENID1");
  auto qq_login = [this] {
    world_.users->LoginWithQQ(L"qq-token-1", L"7776000", true);
    return world_.PumpUntil([&] { return world_.users->IsLoggedIn(); });
  };
  ASSERT_TRUE(qq_login());
  world_.users->BindLocalUser(L"qq@mail.com", L"pw");
  ASSERT_TRUE(world_.PumpUntil(
      [&] { return world_.accounts->FindAccount("qq@mail.com", &account); }));
  // Logging out and in again gives a session that knows the bound mail but not its password. The
  // two asserts on |user| confirm this before the change is tried.
  world_.users->Logout();
  ASSERT_TRUE(world_.PumpUntil([&] { return !world_.users->IsLoggedIn(); }));
  ASSERT_TRUE(qq_login());
  std::shared_ptr<UserInfo> user =
      world_.users->GetUserSession()->GetUserInfo();
  ASSERT_EQ(L"qq@mail.com", user->GetUserName());
  ASSERT_EQ(L"", user->GetPassword());
  EXPECT_EQ(1, change_mail(L"qq2@mail.com", L"pw"));
  EXPECT_TRUE(world_.accounts->FindAccount("qq2@mail.com", &account));
  // |user| was fetched before the change, so this also shows that the same UserInfo object is
  // updated.
  EXPECT_EQ(L"qq2@mail.com", user->GetUserName());
}

TEST(ModifyMailFormTest, BindModeAsksForTheLoginPassword) {
  // The argument says whether a mail is already bound, as the profile passes it: false gives the
  // binding title and a placeholder, true leaves the placeholder empty.
  ModifyMailForm bind(false);
  EXPECT_EQ(ModifyMailForm::kBindTitle, bind.panel()->title()->GetText());
  EXPECT_EQ(ModifyMailForm::kBindPlaceholder,
            bind.password_box()->placeholder());
  ModifyMailForm change(true);
  EXPECT_EQ(L"", change.password_box()->placeholder());
  EXPECT_TRUE(change.password_box()->password());
}

// The picture chooser asks under its own caption for the picture kinds,
// and of several files picked shows the first.
TEST(ModifyUserHeadFormTest, TheChooserIsTitledAndTheFirstPickIsShown) {
  std::string why;
  auto bus = test_support::SessionBusDaemon::Start(&why);
  // Without a session bus the portal can't be reached, so the test is skipped with the reason and
  // not failed.
  if (!bus)
    GTEST_SKIP() << why;
  test_support::FakeFileChooserPortal portal;
  ASSERT_TRUE(portal.Start());
  test_support::TempFolder folder;
  test_support::FakeFileChooserPortal::Answer answer;
  // The side length tells the files apart. The first pick is neither the smallest nor the first by
  // name, so showing 20 or 30 would reveal a sorted list or the last file.
  for (int side : {40, 20, 30}) {
    velk_ui::Bitmap picture;
    picture.Allocate(side, side);
    picture.Erase(0xFF2060C0);
    std::string jpeg;
    ASSERT_TRUE(form_pictures::EncodeJpeg(picture, &jpeg));
    const std::string path = folder.Path(std::to_string(side) + ".jpg");
    test_support::WriteFileBytes(path, jpeg);
    answer.uris.push_back("file://" + path);
  }
  // Queued before the chooser is asked, because the picture is expected as soon as OnSelectImage
  // returns.
  portal.QueueAnswer(answer);
  form_test::FormWorld forms;
  std::shared_ptr<velk_ui::Bitmap> slot;
  ModifyUserHeadForm form(&slot);
  ASSERT_TRUE(form.Create(forms.main_form()->GetHwnd()));
  form.OnSelectImage(form.select_button());
  std::vector<test_support::FakeFileChooserPortal::Request> asked =
      portal.requests();
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("选择图片", asked[0].title);
  // Several files may be picked at once, although the dialog shows just one.
  EXPECT_TRUE(asked[0].multiple);
  ASSERT_EQ(4u, asked[0].filters.size());
  EXPECT_EQ("支持的图片格式", asked[0].filters[0].name);
  ASSERT_TRUE(form.picture()->displayed_picture());
  EXPECT_EQ(40, form.picture()->displayed_picture()->width());
  // The form was created without a modal loop to close it, so the test destroys its window itself.
  DestroyWindow(form.GetHwnd());
}

}  // namespace
