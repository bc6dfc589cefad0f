// The edit gallery of the program's skin on a real X display under a
// person's hands: typed text, a selection copied for another program
// (xclip -o) and its text pasted back (xclip -i), the caret and the
// selection on the screen (saved as a picture), and a combo box whose typed
// text is completed from its items.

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
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::AwaitScreenArea;
using test_support::ClipboardText;
using test_support::CommandOutput;
using test_support::Person;
using velk_ui::PumpUntil;

class EditGallery {
 public:
  EditGallery() {
    velk_ui::SkinManager::SetGlobal(&manager_);
    at_exit_ = std::make_unique<base::AtExitManager>();
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    form_ = PreviewForm::Build("EditGallery");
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

RECT ScreenRect(velk_ui::Control* control) {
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
    const RECT area = ScreenRect(box);
    std::vector<uint32_t> shot =
        AwaitScreenArea(area, [selected](const std::vector<uint32_t>& seen) {
          return Contains(seen, selected);
        });
    EXPECT_TRUE(Contains(shot, selected));
    EXPECT_FALSE(
        test_support::KeepScreenshot(area, shot, "edit_box_selection.png")
            .empty());

    // The caret blinks at the end of the text in the text colour.
    person.Key(VK_END, true);
    person.Key(VK_END, false);
    shot = AwaitScreenArea(area, [box](const std::vector<uint32_t>& seen) {
      return box->caret_shown() && Contains(seen, 0xE6E8EC);
    });
    EXPECT_TRUE(box->caret_shown());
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

}  // namespace
