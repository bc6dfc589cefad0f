// The edit gallery of the program's skin on a real X display under a
// person's hands: typed text, a selection copied for another program
// (xclip -o) and its text pasted back (xclip -i), the caret and the
// selection on the screen (saved as a picture), a combo box whose typed
// text is completed from its items, its drop list opened, steered and closed
// by the mouse and the keys, and text an input method server composed.

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "AppControl/combobox/simple_combobox.h"
#include "AppControl/preview/preview_form.h"
#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "platform/display.h"
#include "support/clipboard_keys.h"
#include "support/display_backend.h"
#include "support/file_bytes.h"
#include "support/input_method_server.h"
#include "support/screenshot.h"
#include "support/timer_steps.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/combobox/dropbox_wnd.h"
#include "ui_framework/widgets/combobox/simple_dropbox.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/picture/picture_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::AwaitScreenArea;
using test_support::ClipboardText;
using test_support::CommandOutput;
using test_support::Person;
using velk_ui::PumpUntil;

// A gallery form of the program's skin on the screen ("EditGallery" unless
// named).
class EditGallery {
 public:
  explicit EditGallery(const char* form = "EditGallery") {
    velk_ui::SkinManager::SetGlobal(&manager_);
    at_exit_ = std::make_unique<base::AtExitManager>();
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    form_ = PreviewForm::Build(form);
    if (form_)
      shown_ = form_->CreateAndShow(false);
  }
  ~EditGallery() {
    form_.reset();
    at_exit_.reset();
    velk_ui::SkinManager::SetGlobal(nullptr);
    velk_ui::UiShutdown();
  }

  bool shown() const { return shown_; }
  template <typename T>
  T* Get(const std::string& name) {
    T* control = form_->FindAs<T>(name);
    EXPECT_TRUE(control) << name;
    return control;
  }

 private:
  velk_ui::SkinManager manager_;
  std::unique_ptr<base::AtExitManager> at_exit_;
  std::unique_ptr<PreviewForm> form_;
  bool shown_ = false;
};

POINT At(velk_ui::Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

RECT GalleryScreenRect(velk_ui::Control* control) {
  POINT top_left = At(control, 0, 0);
  return RECT{top_left.x, top_left.y, top_left.x + control->GetWidth(),
              top_left.y + control->GetHeight()};
}

void Chord(Person* person, UINT modifier, UINT key) {
  person->Key(modifier, true);
  person->Key(key, true);
  person->Key(key, false);
  person->Key(modifier, false);
}

void PressKey(Person* person, UINT key) {
  person->Key(key, true);
  person->Key(key, false);
}

bool Contains(const std::vector<uint32_t>& pixels, uint32_t color) {
  for (uint32_t pixel : pixels) {
    if ((pixel & 0xFFFFFF) == color)
      return true;
  }
  return false;
}

TEST(EditGalleryTest, APersonTypesCopiesPastesAndCompletesOnAnXDisplay) {
  if (system("command -v xclip >/dev/null") != 0)
    GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
  test_support::RunOnDisplayBackend(test_support::DisplayBackend::kX11, {}, [] {
    EditGallery gallery;
    ASSERT_TRUE(gallery.shown());
    Person person;
    velk_ui::EditBox* box = gallery.Get<velk_ui::EditBox>("Edit_Placeholder");
    ASSERT_TRUE(box);
    POINT inside = At(box, 20, box->GetHeight() / 2);
    person.Click(inside.x, inside.y);
    ASSERT_TRUE(PumpUntil([box] { return box->focused(); }));
    person.Type(L"Latin text");
    ASSERT_TRUE(PumpUntil([box] { return box->GetText() == L"Latin text"; }))
        << testing::PrintToString(box->GetText());

    // Copied for another program; the selection shows in the highlight
    // colour.
    Chord(&person, VK_CONTROL, 'A');
    Chord(&person, VK_CONTROL, 'C');
    ASSERT_TRUE(PumpUntil([] { return ClipboardText() == L"Latin text"; }));
    EXPECT_EQ("Latin text",
              CommandOutput("xclip -o -selection clipboard -t UTF8_STRING"));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t selected = ((highlight & 0xFF) << 16) |
                              (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
    const RECT area = GalleryScreenRect(box);
    std::vector<uint32_t> shot =
        AwaitScreenArea(area, [selected](const std::vector<uint32_t>& seen) {
          return Contains(seen, selected);
        });
    EXPECT_TRUE(Contains(shot, selected));
    EXPECT_FALSE(
        test_support::KeepScreenshot(area, shot, "edit_box_selection.png")
            .empty());

    // The caret blinks at the end of the text in the text colour. The
    // screen shows a blink after the box has made it, and a loaded machine
    // can take longer over that than a blink lasts: the two are not asked
    // of the same moment.
    person.Key(VK_END, true);
    person.Key(VK_END, false);
    bool blinked = false;
    shot = AwaitScreenArea(area, [&](const std::vector<uint32_t>& seen) {
      blinked = blinked || box->caret_shown();
      return blinked && Contains(seen, 0xE6E8EC);
    });
    EXPECT_TRUE(blinked);
    EXPECT_TRUE(Contains(shot, 0xE6E8EC));
    EXPECT_FALSE(
        test_support::KeepScreenshot(area, shot, "edit_box_caret.png").empty());

    // Another program's text pasted in.
    const std::string file = std::string(getenv("TMPDIR")) + "/pasted";
    ASSERT_TRUE(test_support::WriteFileBytes(
        file, std::string(" pasted \xe9\x9f\xb3\xe4\xb9\x90")));
    CommandOutput("xclip -i -selection clipboard -t UTF8_STRING " + file +
                  " >/dev/null 2>&1");
    ASSERT_TRUE(PumpUntil([] { return ClipboardText() == L" pasted 音乐"; }));
    Chord(&person, VK_CONTROL, 'V');
    EXPECT_TRUE(PumpUntil([box] {
      return box->GetText() == L"Latin text pasted 音乐";
    })) << testing::PrintToString(box->GetText());

    // A combo box completes typed text from its items.
    auto* combobox = gallery.Get<SimpleCombobox>("Combo_Items");
    ASSERT_TRUE(combobox);
    combobox->set_auto_complete(true);
    velk_ui::ComboboxEdit* edit = combobox->edit();
    inside = At(edit, 20, edit->GetHeight() / 2);
    person.Click(inside.x, inside.y);
    ASSERT_TRUE(PumpUntil([edit] { return edit->focused(); }));
    Chord(&person, VK_CONTROL, 'A');
    person.Type(L"19");
    EXPECT_TRUE(PumpUntil([combobox] {
      return combobox->GetText() == L"192 kbps";
    })) << testing::PrintToString(combobox->GetText());
  });
}

// The pinyin method of a real XIM server composes "yin" into 音 and commits
// it; the box gets the committed text, not the letters typed for it.
TEST(EditGalleryTest, TextAnInputMethodCommitsReachesTheBox) {
  test_support::RunOnDisplayBackend(test_support::DisplayBackend::kX11, {}, [] {
    std::string why;
    std::unique_ptr<test_support::InputMethodServer> server =
        test_support::InputMethodServer::Start(&why);
    if (!server)
      GTEST_SKIP() << why;
    EditGallery gallery;
    ASSERT_TRUE(gallery.shown());
    Person person;
    velk_ui::EditBox* box = gallery.Get<velk_ui::EditBox>("Edit_Placeholder");
    ASSERT_TRUE(box);
    POINT inside = At(box, 20, box->GetHeight() / 2);
    person.Click(inside.x, inside.y);
    ASSERT_TRUE(PumpUntil([box] { return box->focused(); }));
    person.Type(L"ab");
    ASSERT_TRUE(PumpUntil([box] { return box->GetText() == L"ab"; }))
        << testing::PrintToString(box->GetText());
    // The method on, "yin", its first candidate, committed.
    Chord(&person, VK_SHIFT, VK_SPACE);
    person.Type(L"yin");
    PressKey(&person, VK_SPACE);
    PressKey(&person, VK_RETURN);
    EXPECT_TRUE(PumpUntil([box] { return box->GetText() == L"ab\x97F3"; }))
        << testing::PrintToString(box->GetText());
    // Off again, letters are letters.
    Chord(&person, VK_SHIFT, VK_SPACE);
    person.Type(L"c");
    EXPECT_TRUE(PumpUntil([box] {
      return box->GetText() ==
             L"ab\x97F3"
             L"c";
    })) << testing::PrintToString(box->GetText());
  });
}

// A combo box's drop list under the mouse and the keys: opened by its button
// and by Down, its highlight moved by the keys, text typed into the box
// completed meanwhile, and closed by Return, a click outside, Escape and a
// row's click.
TEST(EditGalleryTest, AComboBoxDropListOpensStepsAndCloses) {
  test_support::RunOnDisplayBackend(test_support::DisplayBackend::kX11, {}, [] {
    EditGallery gallery;
    ASSERT_TRUE(gallery.shown());
    Person person;
    auto* combobox = gallery.Get<SimpleCombobox>("Combo_Items");
    auto* title = gallery.Get<velk_ui::Control>("Title");
    ASSERT_TRUE(combobox && title);
    ASSERT_EQ(L"320 kbps", combobox->GetText());
    combobox->set_auto_complete(true);
    std::vector<int> chosen;
    combobox->set_selection_function(
        [&chosen](velk_ui::Combobox*, int row) { chosen.push_back(row); });
    velk_ui::ComboboxEdit* edit = combobox->edit();
    velk_ui::Control* button = edit->button();

    auto list = [combobox]() -> velk_ui::SimpleDropbox* {
      velk_ui::DropboxWnd* window = combobox->drop_window();
      return window && window->GetHwnd() && IsWindowVisible(window->GetHwnd())
                 ? window->list()
                 : nullptr;
    };
    auto closed = [combobox] { return !combobox->drop_window(); };
    // A list closed moments ago does not open again (the click that closed
    // it may have been on its button).
    DWORD closed_at = 0;
    auto reopenable = [combobox, &closed_at] {
      return !combobox->drop_window() &&
             GetTickCount() - closed_at > velk_ui::Combobox::kReopenDelayMs;
    };
    auto note_close = [&closed_at] { closed_at = GetTickCount(); };
    auto click = [&person](velk_ui::Control* control, int x, int y) {
      POINT point = At(control, x, y);
      person.Click(point.x, point.y);
    };
    const int button_x = button->GetWidth() / 2;
    const int button_y = button->GetHeight() / 2;

    test_support::TimerSteps steps;
    steps.Then("open by the button",
               [&] { click(button, button_x, button_y); });
    steps.Then(
        "the selected row is highlighted; Down moves on",
        [&] { return list() != nullptr; },
        [&] {
          EXPECT_EQ(2, list()->current_row());
          EXPECT_EQ(velk_ui::CheckBoxButton::kFull,
                    edit->button()->check_state());
          PressKey(&person, VK_DOWN);
        });
    steps.Then(
        "Return chooses the highlighted row",
        [&] { return list() && list()->current_row() == 3; },
        [&] { PressKey(&person, VK_RETURN); });
    steps.Then("closed with the row chosen", closed, [&] {
      EXPECT_EQ(L"\x65E0\x635F", combobox->GetText());
      EXPECT_EQ(std::vector<int>{3}, chosen);
      EXPECT_EQ(0, edit->button()->check_state());
      note_close();
    });
    steps.Then("Down opens it from the keyboard", reopenable,
               [&] { PressKey(&person, VK_DOWN); });
    steps.Then(
        "typing while it is open completes the text",
        [&] { return list() != nullptr; },
        [&] {
          Chord(&person, VK_CONTROL, 'A');
          person.Type(L"19");
        });
    steps.Then(
        "a click outside closes it",
        [&] { return combobox->GetText() == L"192 kbps" && list(); },
        [&] { click(title, 4, 4); });
    steps.Then("closed, the typed text kept", closed, [&] {
      EXPECT_EQ(L"192 kbps", combobox->GetText());
      EXPECT_EQ(std::vector<int>{3}, chosen);
      note_close();
    });
    steps.Then("open again", reopenable,
               [&] { click(button, button_x, button_y); });
    steps.Then(
        "Escape closes it", [&] { return list() != nullptr; },
        [&] { PressKey(&person, VK_ESCAPE); });
    steps.Then("closed by Escape", closed, note_close);
    steps.Then("and once more", reopenable,
               [&] { click(button, button_x, button_y); });
    steps.Then(
        "a row clicked", [&] { return list() != nullptr; },
        [&] {
          // A person clicks what the screen shows: the list with its
          // highlighted row (a layered window takes clicks where it drew).
          const std::vector<uint32_t> seen =
              AwaitScreenArea(GalleryScreenRect(list()),
                              [](const std::vector<uint32_t>& pixels) {
                                return Contains(pixels, 0x43B1E0);
                              });
          EXPECT_TRUE(Contains(seen, 0x43B1E0));
          // Rows of 20 pixels from 3 down; the first row.
          click(list(), 30, 3 + 10);
        });
    steps.Then("closed with the clicked row", closed, [&] {
      EXPECT_EQ(L"128 kbps", combobox->GetText());
      EXPECT_EQ(0, chosen.back());
      EXPECT_EQ(0, combobox->selected_index());
    });
    EXPECT_TRUE(PumpUntil([&steps] { return steps.done(); }))
        << "waiting for: " << steps.waiting();
    EXPECT_FALSE(combobox->drop_window());
  });
}

// The picker gallery under a person's hands: a chord pressed into a hot-key
// box shows with the keys' names, and a picture dragged behind its viewport
// follows the pointer.
TEST(EditGalleryTest, AChordIsShownAndAPictureIsDraggedOnAnXDisplay) {
  test_support::RunOnDisplayBackend(test_support::DisplayBackend::kX11, {}, [] {
    EditGallery gallery("PickerGallery");
    ASSERT_TRUE(gallery.shown());
    Person person;
    auto* box = gallery.Get<velk_ui::HotKey>("HotKey_Empty");
    ASSERT_TRUE(box);
    POINT inside = At(box, 20, box->GetHeight() / 2);
    person.Click(inside.x, inside.y);
    ASSERT_TRUE(PumpUntil([box] { return box->HasFocus(); }));
    person.Key(VK_CONTROL, true);
    person.Key(VK_MENU, true);
    PressKey(&person, 'P');
    person.Key(VK_MENU, false);
    person.Key(VK_CONTROL, false);
    EXPECT_TRUE(PumpUntil([box] { return box->text() == L"Ctrl + Alt + P"; }))
        << testing::PrintToString(box->text());
    EXPECT_EQ(0x650, box->hot_key());
    // Escape stays in the box; the chord with it.
    PressKey(&person, VK_ESCAPE);
    const RECT area = GalleryScreenRect(box);
    std::vector<uint32_t> shot =
        AwaitScreenArea(area, [](const std::vector<uint32_t>& seen) {
          return Contains(seen, 0xE6E8EC);
        });
    EXPECT_TRUE(Contains(shot, 0xE6E8EC));
    EXPECT_FALSE(
        test_support::KeepScreenshot(area, shot, "hot_key_chord.png").empty());
    EXPECT_EQ(0x650, box->hot_key());

    // The picture covers its 200 x 200 viewport; dragged left and up it
    // follows, dragged on to the right it stops at the viewport's edge.
    auto* picture = gallery.Get<velk_ui::PictureControl>("Picture_Plain");
    ASSERT_TRUE(picture);
    ASSERT_EQ(266, picture->frame().right);
    POINT from = At(picture, 100, 100);
    person.MoveTo(from.x, from.y);
    person.Button(true);
    ASSERT_TRUE(PumpUntil([picture] { return picture->pressed(); }));
    person.MoveTo(from.x - 40, from.y - 30);
    EXPECT_TRUE(PumpUntil([picture] {
      return picture->frame().left == -40 && picture->frame().top == -30;
    })) << picture->frame().left
        << ", " << picture->frame().top;
    person.MoveTo(from.x + 60, from.y - 30);
    EXPECT_TRUE(PumpUntil([picture] {
      return picture->frame().left == 0 && picture->frame().top == -30;
    })) << picture->frame().left
        << ", " << picture->frame().top;
    person.Button(false);
    ASSERT_TRUE(PumpUntil([picture] { return !picture->pressed(); }));
    EXPECT_EQ(266, picture->frame().right);
    const RECT view = GalleryScreenRect(picture);
    shot = AwaitScreenArea(
        view, [](const std::vector<uint32_t>& seen) { return !seen.empty(); });
    EXPECT_FALSE(test_support::KeepScreenshot(view, shot, "picture_dragged.png")
                     .empty());
  });
}

}  // namespace
