// The new-list dialog over a real playlist manager: typed names checked as
// they are typed and when confirmed, a name a list already has refused,
// the accepted name trimmed and handed back.

#include <functional>
#include <string>
#include <vector>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/new_list_form.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

void ClickOn(velk_ui::Control* control) {
  form_test::ClickOrClose(control);
  velk_ui::PumpMessages();
}

void Press(UINT vk) {
  PlatformHeadlessKey(vk, TRUE);
  PlatformHeadlessKey(vk, FALSE);
  velk_ui::PumpMessages();
}

void Type(const wchar_t* text) {
  EXPECT_TRUE(PlatformHeadlessType(text));
  velk_ui::PumpMessages();
}

// Text no keyboard layout has keys for, as an input method hands it to the
// window with the keyboard: one character message each.
void TypeThroughAnInputMethod(const wchar_t* text) {
  for (const wchar_t* at = text; *at; ++at)
    SendMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(*at), 1);
  velk_ui::PumpMessages();
}

class NewListFormTest : public testing::Test {
 protected:
  NewListFormTest() { library_.lists()->AddPlaylist(L"Road trip"); }

  // Runs the dialog modally, |steps| done inside its loop; answers the
  // loop's close code.
  int Run(NewListForm* form, std::function<void()> steps) {
    EXPECT_TRUE(form->Create(world_.main_form()->GetHwnd()));
    velk_ui::NestedLoopStepper stepper;
    stepper.When([form] { return IsWindowVisible(form->GetHwnd()) != 0; },
                 [form, steps] {
                   // The name box has the keyboard as the dialog opens.
                   velk_ui::PumpMessages();
                   EXPECT_TRUE(form->name_box()->focused());
                   if (!form->name_box()->focused())
                     ClickOn(form->name_box());
                   steps();
                 });
    return velk_ui::RunModal(form);
  }
  std::wstring Message(NewListForm* form) {
    return form->panel()->GetMessageLabel()->GetText();
  }

  list_test::SongLibrary library_;
  form_test::FormWorld world_;
};

TEST_F(NewListFormTest, ANameIsCheckedWhenConfirmedAndAcceptedTrimmed) {
  NewListForm form(L"", true, library_.lists());
  struct Refusal {
    const wchar_t* text;
    const wchar_t* message;
  };
  const Refusal refusals[] = {
      {L"", NewListForm::kEmptyMessage},
      {L"   ", NewListForm::kEmptyMessage},
      {L"Road trip", NewListForm::kExistsMessage},
      {L" Road trip ", NewListForm::kExistsMessage},
      // The built-in lists' names are taken too.
      {L"我的最爱", NewListForm::kExistsMessage},
  };
  std::wstring placeholder;
  const int code = Run(&form, [&] {
    placeholder = form.name_box()->placeholder();
    EXPECT_FALSE(world_.Keep(form.GetHwnd(), "new_list_form.png").empty());
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(refusal.text)));
      form.name_box()->SetText(refusal.text);
      velk_ui::PumpMessages();
      ClickOn(form.panel()->ok_button());
      EXPECT_EQ(refusal.message, Message(&form));
      EXPECT_TRUE(IsWindowVisible(form.GetHwnd()));
    }
    form.name_box()->SetText(L"");
    // The buttons took the keyboard: a person clicks into the box again.
    ClickOn(form.name_box());
    // Return is the OK button.
    Type(L"  Night drive ");
    Press(VK_RETURN);
  });
  EXPECT_EQ(1, code);
  EXPECT_EQ(L"Night drive", form.GetListName());
  EXPECT_EQ(NewListForm::kPlaceholder, placeholder);
}

TEST_F(NewListFormTest, IllegalCharactersAndTheLengthLimitAreRefusedAsTyped) {
  NewListForm form(L"", true, library_.lists());
  std::wstring filtered_text;
  std::wstring filtered_message;
  std::wstring long_text;
  const int code = Run(&form, [&] {
    Type(L"a*b?c");
    filtered_text = form.name_box()->GetText();
    filtered_message = Message(&form);
    form.name_box()->SetText(L"");
    Type(L"abcdefghijklmnopqrstu");
    long_text = form.name_box()->GetText();
    EXPECT_EQ(NewListForm::kLengthMessage, Message(&form));
    EXPECT_FALSE(
        world_.Keep(form.GetHwnd(), "new_list_form_message.png").empty());
    ClickOn(form.panel()->cancel_button());
  });
  EXPECT_EQ(2, code);
  EXPECT_EQ(L"abc", filtered_text);
  EXPECT_EQ(NewListForm::kIllegalMessage, filtered_message);
  EXPECT_EQ(L"abcdefghijklmnopqrst", long_text);
  // Cancelled: no name handed back.
  EXPECT_EQ(L"", form.GetListName());
}

TEST_F(NewListFormTest, RenamingShowsTheNameSelectedAndRefusesItsOwnName) {
  NewListForm form(L"Road trip", false, library_.lists());
  std::wstring title;
  const int code = Run(&form, [&] {
    title = form.panel()->title()->GetText();
    // The whole name is selected: what is typed replaces it.
    Type(L"Road");
    EXPECT_EQ(L"Road", form.name_box()->GetText());
    form.name_box()->SetText(L"Road trip");
    ClickOn(form.panel()->ok_button());
    EXPECT_EQ(NewListForm::kExistsMessage, Message(&form));
    ClickOn(form.name_box());
    form.name_box()->SelectAll();
    Type(L"Road trip 2");
    ClickOn(form.panel()->ok_button());
  });
  EXPECT_EQ(1, code);
  EXPECT_EQ(NewListForm::kRenameTitle, title);
  EXPECT_EQ(L"Road trip 2", form.GetListName());
}

TEST_F(NewListFormTest, ASuggestedNameIsShownInsteadOfThePlaceholder) {
  NewListForm form(L"新建歌单1", true, library_.lists());
  std::wstring text;
  std::wstring title;
  const int code = Run(&form, [&] {
    text = form.name_box()->GetText();
    title = form.panel()->title()->GetText();
    ClickOn(form.panel()->close_button());
  });
  EXPECT_EQ(2, code);
  EXPECT_EQ(L"新建歌单1", text);
  EXPECT_EQ(NewListForm::kCreateTitle, title);
}

// Names in any script, typed as a person types them: right-to-left text,
// combining marks, emoji and a name at the length limit are taken whole,
// kept by the list after a restart and found again as taken.
TEST_F(NewListFormTest, NamesOfAnyScriptAreTakenWholeAndKeptOverARestart) {
  const wchar_t* const names[] = {
      L"قائمة الليل",
      L"שירים ו-songs",
      L"Cafe\u0301 noir \u0915\u094d\u0937",
      L"Road \U0001F697 trip \U0001F468\u200D\U0001F469\u200D\U0001F467",
      L"abcdefghijklmnopqr\U0001F3B5\U0001F3B6",
  };
  std::vector<long> ids;
  for (const wchar_t* name : names) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    NewListForm form(L"", true, library_.lists());
    std::wstring typed;
    const int code = Run(&form, [&] {
      TypeThroughAnInputMethod(name);
      typed = form.name_box()->GetText();
      if (ids.empty())
        world_.Keep(form.GetHwnd(), "new_list_form_script.png");
      Press(VK_RETURN);
    });
    EXPECT_EQ(1, code);
    EXPECT_EQ(name, typed);
    EXPECT_EQ(name, form.GetListName());
    ids.push_back(library_.lists()->AddPlaylist(form.GetListName()));
  }
  library_.Reopen(true);
  for (size_t i = 0; i < ids.size(); ++i) {
    PlaylistPtr list = library_.lists()->GetPlaylist(ids[i]);
    ASSERT_TRUE(list) << i;
    EXPECT_EQ(names[i], list->GetName());
  }
  // Taken now: the same name, typed again, is refused.
  NewListForm again(L"", true, library_.lists());
  std::wstring message;
  const int code = Run(&again, [&] {
    TypeThroughAnInputMethod(names[3]);
    ClickOn(again.panel()->ok_button());
    message = Message(&again);
    ClickOn(again.panel()->cancel_button());
  });
  EXPECT_EQ(2, code);
  EXPECT_EQ(NewListForm::kExistsMessage, message);
}

}  // namespace
