// An account's round under a person's hands, on the headless screen and on
// a real X display with simulated input, against the user service's
// stand-in: register, log in, see the profile, change the nick name and the
// head picture (the stand-in receives a JPEG that decodes), log out. What
// the screen showed is kept as pictures (QIRVO_SCREENSHOT_DIR).

#include <functional>
#include <sstream>
#include <string>

#include "AppUI/Form/Login/user_login_form.h"
#include "AppUI/Form/about_me_form.h"
#include "AppUI/Form/account_test_util.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_pictures.h"
#include "AppUI/Form/modify_nick_name_form.h"
#include "AppUI/Form/modify_user_head_form.h"
#include "base/utf_string_conversions.h"
#include "common/decode_image.h"
#include "core/user/user_info.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "support/display_backend.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

// A person's click in the middle of |control|.
void AccountsScreenClick(Person* person, velk_ui::Control* control) {
  POINT point = {control->GetWidth() / 2, control->GetHeight() / 2};
  control->ClientToScreen(&point);
  person->Click(point.x, point.y);
}

// Clicks into the empty |box| and types |text| once the box has the
// keyboard.
void AccountsScreenType(account_test::AccountWorld* world,
                        Person* person,
                        velk_ui::EditBox* box,
                        const wchar_t* text) {
  AccountsScreenClick(person, box);
  EXPECT_TRUE(world->PumpUntil([box] { return box->focused(); }));
  person->Type(text);
  EXPECT_TRUE(world->PumpUntil([box, text] { return box->GetText() == text; }))
      << "the box holds \"" << WideToUTF8(box->GetText()) << "\"";
}

// A 96-pixel blue head picture as the service would serve it.
std::string AccountsScreenHead() {
  velk_ui::Bitmap bitmap;
  bitmap.Allocate(96, 96);
  bitmap.Erase(0xFF2060C0);
  std::string jpeg;
  form_pictures::EncodeJpeg(bitmap, &jpeg);
  return jpeg;
}

// What a sign-in dialog that stayed open showed, and what the service was
// asked and answered by then.
std::string AccountsScreenState(account_test::AccountWorld* world,
                                UserLoginForm* form) {
  std::ostringstream out;
  out << "message \"" << WideToUTF8(form->panel()->GetMessageLabel()->GetText())
      << "\", password of " << form->password_box()->GetText().size()
      << " characters, confirmation of "
      << form->confirm_box()->GetText().size() << "; requests:";
  for (const service_standin::RecordedRequest& request :
       world->standin.requests()) {
    out << " " << request.path << " (" << request.status << ", code "
        << request.code << ")";
  }
  return out.str();
}

class AccountsScreenTest : public testing::TestWithParam<DisplayBackend> {};

TEST_P(AccountsScreenTest, RegisterLogInChangeTheProfileAndLogOut) {
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string suffix = "_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [suffix] {
    account_test::AccountWorld world;
    Person person;

    // Register: the name set (a person's keys have no at sign), the
    // passwords typed.
    {
      UserLoginForm form(UserLoginForm::kRegister, world.users.get());
      const int code = world.RunModal(&form, [&] {
        form.register_name_box()->SetText(L"neo@mail.com");
        AccountsScreenType(&world, &person, form.password_box(), L"pw1");
        AccountsScreenType(&world, &person, form.confirm_box(), L"pw2");
        AccountsScreenClick(&person, form.panel()->ok_button());
        ASSERT_TRUE(world.PumpUntil([&] {
          return form.panel()->GetMessageLabel()->GetText() ==
                 UserLoginForm::kPasswordsDifferMessage;
        }));
        AccountsScreenClick(&person, form.confirm_box());
        person.Key(VK_BACK, true);
        person.Key(VK_BACK, false);
        person.Type(L"1");
        EXPECT_FALSE(
            world.forms.Keep(form.GetHwnd(), "accounts_register" + suffix)
                .empty());
        AccountsScreenClick(&person, form.panel()->ok_button());
        ASSERT_TRUE(world.PumpUntil([&] { return form.closing(); }))
            << AccountsScreenState(&world, &form);
      });
      ASSERT_EQ(1, code);
    }
    // A registration logs the new account in by itself; it is logged out
    // once it is in (its answer, if still on its way, is told before the
    // logout and does not reach the login form below).
    ASSERT_TRUE(world.PumpUntil([&] { return world.users->IsLoggedIn(); }));
    world.users->Logout();
    ASSERT_TRUE(world.PumpUntil([&] { return !world.users->IsLoggedIn(); }));
    world.accounts->SetHeadPicture("neo@mail.com", AccountsScreenHead());

    // Log in: a wrong password first, which changes nothing.
    {
      UserLoginForm form(UserLoginForm::kLogin, world.users.get());
      const int code = world.RunModal(&form, [&] {
        form.user_box()->SetText(L"neo@mail.com");
        form.password_box()->SetText(L"");
        AccountsScreenType(&world, &person, form.password_box(), L"nope");
        AccountsScreenClick(&person, form.panel()->ok_button());
        ASSERT_TRUE(world.PumpUntil([&] {
          const std::wstring text = form.panel()->GetMessageLabel()->GetText();
          return !text.empty() && text != UserLoginForm::kLoggingInMessage;
        }));
        EXPECT_FALSE(world.users->IsLoggedIn());
        EXPECT_FALSE(
            world.forms.Keep(form.GetHwnd(), "accounts_refused" + suffix)
                .empty());
        form.password_box()->SetText(L"");
        AccountsScreenType(&world, &person, form.password_box(), L"pw1");
        person.Key(VK_RETURN, true);
        person.Key(VK_RETURN, false);
        ASSERT_TRUE(world.PumpUntil([&] { return form.closing(); }))
            << AccountsScreenState(&world, &form);
      });
      ASSERT_EQ(1, code);
    }
    ASSERT_TRUE(world.PumpUntil([&] {
      return world.users->GetUserSession()->GetUserInfo()->GetHeadImage() !=
             nullptr;
    }));

    // The profile: nick name and head picture changed, then log out.
    AboutMeForm profile(world.users.get());
    velk_ui::NestedLoopStepper child;
    const int code = world.RunModal(&profile, [&] {
      EXPECT_FALSE(profile.head_bitmap().empty());
      EXPECT_FALSE(
          world.forms.Keep(profile.GetHwnd(), "accounts_profile" + suffix)
              .empty());
      child.When(
          [&] {
            return profile.running_child() &&
                   IsWindowVisible(profile.running_child()->GetHwnd());
          },
          [&] {
            auto* nick =
                static_cast<ModifyNickNameForm*>(profile.running_child());
            velk_ui::PumpMessages();
            AccountsScreenType(&world, &person, nick->nick_name_box(), L"Neo");
            AccountsScreenClick(&person, nick->panel()->ok_button());
          });
      // A new account has no nick name to click: its edit mark stands alone.
      ASSERT_TRUE(profile.nick_name()->GetText().empty());
      ASSERT_TRUE(profile.edit_nick_name_button()->IsVisible());
      AccountsScreenClick(&person, profile.edit_nick_name_button());
      ASSERT_TRUE(world.PumpUntil(
          [&] { return profile.nick_name()->GetText() == L"Neo"; }));

      child.When(
          [&] {
            return profile.running_child() &&
                   IsWindowVisible(profile.running_child()->GetHwnd());
          },
          [&] {
            auto* head =
                static_cast<ModifyUserHeadForm*>(profile.running_child());
            velk_ui::PumpMessages();
            EXPECT_FALSE(
                world.forms.Keep(head->GetHwnd(), "accounts_head" + suffix)
                    .empty());
            AccountsScreenClick(&person, head->panel()->ok_button());
          });
      AccountsScreenClick(&person, profile.head());
      ASSERT_TRUE(world.PumpUntil(
          [&] { return !world.accounts->LastUpload().empty(); }));
      AccountsScreenClick(&person, profile.logout_link());
      world.PumpUntil([&] { return profile.closing(); });
    });
    EXPECT_EQ(0, code);
    const std::string upload = world.accounts->LastUpload();
    HBITMAP decoded = nullptr;
    EXPECT_TRUE(DecodeImageFromMemory(upload.data(), upload.size(), &decoded));
    if (decoded)
      DeleteObject(decoded);
    service_standin::UserServices::Account account;
    ASSERT_TRUE(world.accounts->FindAccount("neo@mail.com", &account));
    EXPECT_EQ("Neo", account.nick_name);
    EXPECT_TRUE(world.PumpUntil([&] { return !world.users->IsLoggedIn(); }));
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         AccountsScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
