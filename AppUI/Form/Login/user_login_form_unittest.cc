// The login and register dialog against the user service's stand-in: typed
// by a person on the headless screen, answers through the real user
// manager. The screen under each layout is kept (QIRVO_SCREENSHOT_DIR).

#include "AppUI/Form/Login/user_login_form.h"

#include <string>
#include <vector>

#include "AppUI/Form/account_test_util.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "core/user/user_manager.h"
#include "gtest/gtest.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"

namespace {

using velk_ui::CheckBoxButton;

// Reads the panel's one message line, where progress texts, refusals and service errors all
// appear. An empty result after a click on OK means the form said nothing.
std::wstring LoginMessage(UserLoginForm* form) {
  return form->panel()->GetMessageLabel()->GetText();
}

// Typing names no target, so the click has to come first to put the box in focus.
void LoginTypeInto(velk_ui::Control* box, const wchar_t* text) {
  account_test::Click(box);
  account_test::Type(text);
}

// Sets just the fields that the list model's filter and lookup rest on: an empty name or a local
// mode other than 0 keeps an item out of the list in the test below.
std::shared_ptr<UserHistoryItem> RememberedAccount(const wchar_t* name,
                                                   int32_t tuid,
                                                   int local_mode) {
  auto item = std::make_shared<UserHistoryItem>();
  item->UserName = name;
  item->TUID = tuid;
  item->LocalLoginMode = local_mode;
  return item;
}

// The last '.' must stand at index 1 or later, and the at sign may stand anywhere, even after it.
// So "a.@" passes with its '.' at index 1, ".ann@mailtest" fails with its at 0, and
// "ann.mail.test" fails for want of an at sign.
TEST(UserLoginFormRulesTest, AccountNames) {
  const struct {
    const wchar_t* name;
    bool valid;
  } cases
      [] =
          {
              {L"ann@mail.test", true},
              {L"ann.lee@mailtest", true},  // the '.' may come first
              {L"a.@", true},
              {L".ann@mailtest", false},  // its only '.' is the first character
              {L"ann@mailtest", false},
              {L"ann.mail.test", false},
              {L"", false},
          };
  // The name is streamed into the check so that a failure tells which row broke.
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, IsValidAccountName(c.name)) << c.name;
}

// Four remembered items go in, oldest first. The second and third are filtered out, and the other
// two come back in reverse, b before a.
TEST(UserLoginFormRulesTest, TheModelListsNameLoginsLatestFirst) {
  UserLoginForm::UserListModel model({
      RememberedAccount(L"a@x.test", 1, 0),
      RememberedAccount(L"", 2, 0),             // no name: skipped
      RememberedAccount(L"sina@x.test", 3, 1),  // an outside login: skipped
      RememberedAccount(L"b@x.test", 4, 0),
  });
  ASSERT_EQ(2, model.RowCount());
  EXPECT_EQ(L"b@x.test", model.GetText(0, 0));
  EXPECT_EQ(L"a@x.test", model.GetText(1, 0));
  // A row past the end reads as an empty text instead of failing.
  EXPECT_EQ(L"", model.GetText(2, 0));
  EXPECT_EQ(1, model.FindTuid(1));
  // A skipped account cannot be found by its id either, since the lookup sees just the listed
  // rows.
  EXPECT_EQ(-1, model.FindTuid(3));
  int key = -1;
  std::shared_ptr<UserHistoryItem> item;
  ASSERT_TRUE(model.GetItem(1, &key, &item));
  EXPECT_EQ(0, key);
  EXPECT_FALSE(model.GetItem(2, &key, &item));
  model.RemoveAt(5);
  model.RemoveAt(0);
  EXPECT_EQ(L"a@x.test", model.GetText(0, 0));
}

// The test framework builds this fixture anew for each test, so accounts and logins do not carry
// over. Each form is a local of the test body and is therefore destroyed before the world whose
// user manager it observes.
class UserLoginFormTest : public testing::Test {
 protected:
  account_test::AccountWorld world_;
};

// Takes one open dialog through an empty password, a wrong one, a name against the rule and at
// last a good login. The script runs while the dialog is modal; what it saw is kept in locals and
// compared after the dialog has closed.
TEST_F(UserLoginFormTest, AWrongPasswordShowsTheAnswerAndChangesNothing) {
  world_.accounts->AddAccount("ann@mail.test", "secret", "Ann");
  UserLoginForm form(UserLoginForm::kLogin, world_.users.get());
  const size_t history_before = world_.users->GetUserHistory().size();
  std::wstring refused;
  std::wstring bad_name;
  // This and the 99 below are values that the final checks reject, so a script that stops early
  // cannot pass by accident.
  bool logged_in_after_refusal = true;
  size_t history_after_refusal = 99;
  const int code = world_.RunModal(&form, [&] {
    EXPECT_FALSE(
        world_.forms.Keep(form.GetHwnd(), "user_login_form.png").empty());
    // No remembered account: empty, nothing to drop, both boxes on.
    EXPECT_EQ(L"", form.user_box()->GetText());
    EXPECT_EQ(CheckBoxButton::kFull, form.save_password_box()->check_state());
    EXPECT_EQ(CheckBoxButton::kFull, form.auto_login_box()->check_state());
    // An empty password: OK does nothing at all.
    LoginTypeInto(form.user_box()->edit(), L"ann@mail.test");
    account_test::Click(form.panel()->ok_button());
    EXPECT_EQ(L"", LoginMessage(&form));

    LoginTypeInto(form.password_box(), L"wrong");
    account_test::Click(form.panel()->ok_button());
    // The progress text is expected straight after the click, before the wait below lets the
    // service's answer in.
    EXPECT_EQ(UserLoginForm::kLoggingInMessage, LoginMessage(&form));
    // The wording is taken from the manager's own table, so a changed text does not break the
    // test. The check for an empty text in the wait keeps a missing entry from counting as a match
    // with a cleared label.
    const std::wstring expected = UserManager::GetErrorText(0, 30302);
    EXPECT_TRUE(world_.PumpUntil(
        [&] { return LoginMessage(&form) == expected && !expected.empty(); }));
    refused = LoginMessage(&form);
    logged_in_after_refusal = world_.users->IsLoggedIn();
    history_after_refusal = world_.users->GetUserHistory().size();
    // A refusal must leave the typed password in place.
    EXPECT_EQ(L"wrong", form.password_box()->GetText());
    EXPECT_FALSE(
        world_.forms.Keep(form.GetHwnd(), "user_login_refused.png").empty());

    // A name against the rule is not sent.
    form.user_box()->SetText(L"ann");
    // The password box still holds "wrong", so the click is not ignored for an empty password and
    // the name rule is what answers.
    account_test::Click(form.panel()->ok_button());
    bad_name = LoginMessage(&form);

    form.user_box()->SetText(L"ann@mail.test");
    // Emptied first, so that what is typed next is the whole password.
    form.password_box()->SetText(L"");
    // Return in the password box is the OK button.
    LoginTypeInto(form.password_box(), L"secret");
    account_test::Press(VK_RETURN);
    // The outcome of this wait is not checked here; the closing code and the login state below
    // stand for it.
    world_.PumpUntil([&] { return form.closing(); });
  });
  EXPECT_EQ(1, code);
  EXPECT_FALSE(refused.empty());
  EXPECT_FALSE(logged_in_after_refusal);
  // A refused login must not be remembered as an account.
  EXPECT_EQ(history_before, history_after_refusal);
  EXPECT_EQ(UserLoginForm::kBadNameMessage, bad_name);
  EXPECT_TRUE(world_.users->IsLoggedIn());
  EXPECT_EQ(L"ann@mail.test",
            world_.users->GetUserSession()->GetUserInfo()->GetUserName());
}

// Goes through differing passwords, a bad name, a switch to login mode and back, and then a good
// registration, all in one dialog.
TEST_F(UserLoginFormTest, RegisterModeChecksThePasswordsAndRegisters) {
  UserLoginForm form(UserLoginForm::kRegister, world_.users.get());
  std::vector<std::wstring> texts;
  std::wstring differ;
  std::wstring bad_name;
  bool sent_while_differing = true;
  const int code = world_.RunModal(&form, [&] {
    // Title, button and link are read while the dialog is up and compared with the register
    // constants once it has closed.
    texts = {form.panel()->title()->GetText(),
             form.panel()->ok_button()->text(), form.mode_link()->GetText()};
    EXPECT_TRUE(form.register_name_box()->IsVisible());
    EXPECT_TRUE(form.confirm_box()->IsVisible());
    EXPECT_FALSE(form.user_box()->IsVisible());
    EXPECT_FALSE(form.save_password_box()->IsVisible());
    EXPECT_FALSE(
        world_.forms.Keep(form.GetHwnd(), "user_register_form.png").empty());

    LoginTypeInto(form.register_name_box(), L"new@mail.test");
    LoginTypeInto(form.password_box(), L"one");
    LoginTypeInto(form.confirm_box(), L"two");
    account_test::Click(form.panel()->ok_button());
    differ = LoginMessage(&form);
    service_standin::UserServices::Account account;
    // Asks the service's own records instead of the form. Only the returned bool counts here; the
    // account filled in is not used.
    sent_while_differing =
        world_.accounts->FindAccount("new@mail.test", &account);
    // A name against the rule is refused as at the login, before the
    // passwords are compared.
    form.register_name_box()->SetText(L"new@mailtest");
    // The password boxes still hold "one" and "two". If the comparison came before the name rule,
    // the message would be the one about differing passwords.
    account_test::Click(form.panel()->ok_button());
    bad_name = LoginMessage(&form);
    // The good name is put back before the switch and never entered again, so the registration at
    // the end also proves that this box keeps its text through both mode changes.
    form.register_name_box()->SetText(L"new@mail.test");

    // To the login layout and back: both password boxes emptied.
    account_test::Click(form.mode_link());
    EXPECT_EQ(UserLoginForm::kLogin, form.mode());
    EXPECT_TRUE(form.user_box()->IsVisible());
    EXPECT_FALSE(form.confirm_box()->IsVisible());
    // Both modes share this password box, so what was typed for a registration must not be left
    // for the login.
    EXPECT_EQ(L"", form.password_box()->GetText());
    EXPECT_EQ(UserLoginForm::kLoginTitle, form.panel()->title()->GetText());
    account_test::Click(form.mode_link());
    EXPECT_EQ(L"", form.confirm_box()->GetText());

    LoginTypeInto(form.password_box(), L"pw");
    LoginTypeInto(form.confirm_box(), L"pw");
    // Return in the repeat box registers.
    account_test::Press(VK_RETURN);
    EXPECT_EQ(UserLoginForm::kRegisteringMessage, LoginMessage(&form));
    world_.PumpUntil([&] { return form.closing(); });
  });
  EXPECT_EQ(1, code);
  EXPECT_EQ((std::vector<std::wstring>{UserLoginForm::kRegisterTitle,
                                       UserLoginForm::kRegisterButton,
                                       UserLoginForm::kToLoginLink}),
            texts);
  EXPECT_EQ(UserLoginForm::kPasswordsDifferMessage, differ);
  EXPECT_FALSE(sent_while_differing);
  EXPECT_EQ(UserLoginForm::kBadNameMessage, bad_name);
  service_standin::UserServices::Account account;
  ASSERT_TRUE(world_.accounts->FindAccount("new@mail.test", &account));
  EXPECT_EQ("pw", account.password);
}

// The accounts log in as a, then b, which makes b row 0 and a row 1 in the dialog. Their differing
// flags show how a selected row fills the password and the two check boxes.
TEST_F(UserLoginFormTest, RememberedAccountsFillTheFormAndCanBeDeleted) {
  world_.accounts->AddAccount("a@mail.test", "secret", "A");
  world_.accounts->AddAccount("b@mail.test", "secret", "B");
  // a: password remembered; b: neither flag, so both boxes stay on.
  world_.users->Login(L"a@mail.test", L"secret", true, false);
  ASSERT_TRUE(world_.PumpUntil([&] { return world_.users->IsLoggedIn(); }));
  world_.users->Logout();
  world_.users->Login(L"b@mail.test", L"secret", false, false);
  // Being logged in is not enough here: the dialog below needs both accounts, so the wait also
  // covers the second history entry.
  ASSERT_TRUE(world_.PumpUntil([&] {
    return world_.users->IsLoggedIn() &&
           world_.users->GetUserHistory().size() == 2;
  }));
  world_.users->Logout();
  ASSERT_TRUE(world_.PumpUntil([&] { return !world_.users->IsLoggedIn(); }));

  UserLoginForm form(UserLoginForm::kLogin, world_.users.get());
  const int code = world_.RunModal(&form, [&] {
    // The remembered accounts arrive from the manager's thread.
    ASSERT_TRUE(
        world_.PumpUntil([&] { return form.model()->RowCount() == 2; }));
    // Row 0 is chosen without a click. Its password stays empty because b logged in without having
    // it remembered.
    EXPECT_EQ(L"b@mail.test", form.user_box()->GetText());
    EXPECT_EQ(L"", form.password_box()->GetText());
    EXPECT_EQ(CheckBoxButton::kFull, form.save_password_box()->check_state());
    EXPECT_EQ(CheckBoxButton::kFull, form.auto_login_box()->check_state());

    // Row 1 is a, saved with remembering on and auto login off, so the password comes back and
    // just the first box is checked.
    form.SelectRememberedUser(1);
    EXPECT_EQ(L"a@mail.test", form.user_box()->GetText());
    EXPECT_EQ(L"secret", form.password_box()->GetText());
    EXPECT_EQ(CheckBoxButton::kFull, form.save_password_box()->check_state());
    EXPECT_EQ(CheckBoxButton::kClear, form.auto_login_box()->check_state());

    // Auto login on turns remembering on; remembering off turns auto
    // login off; auto login off leaves remembering alone.
    account_test::Click(form.save_password_box());
    EXPECT_EQ(CheckBoxButton::kClear, form.save_password_box()->check_state());
    account_test::Click(form.auto_login_box());
    EXPECT_EQ(CheckBoxButton::kFull, form.save_password_box()->check_state());
    account_test::Click(form.save_password_box());
    EXPECT_EQ(CheckBoxButton::kClear, form.auto_login_box()->check_state());
    // From both boxes off, these clicks turn remembering on, auto login on and auto login off
    // again, which must leave remembering on.
    account_test::Click(form.save_password_box());
    account_test::Click(form.auto_login_box());
    account_test::Click(form.auto_login_box());
    EXPECT_EQ(CheckBoxButton::kFull, form.save_password_box()->check_state());

    // Deleting another account leaves the fields; the shown one empties
    // them. Rows go once the manager confirmed.
    form.OnUserDeleteClicked(form.user_box(), 0);
    // Row 0 is b while a is shown, so the row goes and the typed fields stay.
    ASSERT_TRUE(
        world_.PumpUntil([&] { return form.model()->RowCount() == 1; }));
    EXPECT_EQ(L"a@mail.test", form.user_box()->GetText());
    // With b gone, a has moved up to row 0, so the same index now names the account on show.
    form.OnUserDeleteClicked(form.user_box(), 0);
    ASSERT_TRUE(
        world_.PumpUntil([&] { return form.model()->RowCount() == 0; }));
    EXPECT_EQ(L"", form.user_box()->GetText());
    EXPECT_EQ(L"", form.password_box()->GetText());
    account_test::Click(form.panel()->close_button());
  });
  // The close button ends the dialog with 2, which callers can tell from the 1 of a success.
  EXPECT_EQ(2, code);
  EXPECT_TRUE(world_.users->GetUserHistory().empty());
}

}  // namespace
