// The lyric page and the colour chooser: the defaults shown, a colour
// picked in the system colour dialog moved to the front of its recent
// colours and reaching the preview at once and the desktop lyric's
// observers on OK; a cancelled chooser changes nothing; styles and sizes.

#include <vector>

#include "AppControl/combobox/simple_combobox.h"
#include "AppUI/Form/ConfigForm/color_button.h"
#include "AppUI/Form/ConfigForm/combobox_panel.h"
#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/lyric_config_panel.h"
#include "AppUI/Form/color_select_form.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/lyric_painter.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_changed_observer.h"
#include "gtest/gtest.h"
#include "platform/commdlg.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

typedef std::vector<uint32_t> Colors;

// The system colour dialog's answer: a COLORREF, or cancelled when 0.
COLORREF g_answer = 0;
// The first custom colour each opening of the system dialog saw.
std::vector<COLORREF> g_custom_seen;

// Stands in for the system colour dialog. It notes the first custom colour it was given, then
// overwrites it, so that the next opening shows whether the array was kept. On a cancelled answer
// |color| is left untouched.
BOOL AnswerColor(HWND, COLORREF* color, COLORREF* custom, void*) {
  g_custom_seen.push_back(custom[0]);
  custom[0] = 0x00123456;
  if (!g_answer)
    return FALSE;
  *color = g_answer;
  return TRUE;
}

class LyricCountingObserver : public ConfigChangedObserver {
 public:
  void OnConfigChanged() override { ++count; }
  int count = 0;
};

TEST(LyricConfigPanelTest, WithNothingStoredTheDefaultsShow) {
  config_test::ConfigWorld world;
  LyricConfigPanel page{ConfigServices()};
  page.LoadConfig();
  EXPECT_EQ(L"黑体", page.record().font.face);
  EXPECT_EQ(L"28", page.size_box()->GetItemText(
                       page.size_box()->box()->selected_index()));
  // Style row 1, that is weight 700 and upright.
  EXPECT_EQ(L"粗体", page.style_box()->GetItemText(
                         page.style_box()->box()->selected_index()));
  EXPECT_EQ(0xFFABABABu, page.unplayed_button()->color());
  EXPECT_EQ(0xFF43B1E0u, page.played_button()->color());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear, page.lock_box()->check_state());
  // Loading selects rows in the boxes, yet must not count as a change by the user.
  EXPECT_FALSE(page.modified());
}

TEST(LyricConfigPanelTest, MovingAColorToTheFront) {
  // In turn: a colour from the middle of the list, one not in it, which pushes out the last, and
  // one already in front, which changes nothing.
  const struct {
    Colors before;
    uint32_t color;
    Colors after;
  } cases[] = {
      {{0xFFABABAB, 0xFFFF00FF, 0xFFFFFF00},
       0xFFFF00FF,
       {0xFFFF00FF, 0xFFABABAB, 0xFFFFFF00}},
      {{0xFFABABAB, 0xFFFF00FF, 0xFFFFFF00},
       0xFF102030,
       {0xFF102030, 0xFFABABAB, 0xFFFF00FF}},
      {{0xFFABABAB, 0xFFFF00FF, 0xFFFFFF00},
       0xFFABABAB,
       {0xFFABABAB, 0xFFFF00FF, 0xFFFFFF00}},
  };
  for (const auto& c : cases) {
    Colors list = c.before;
    LyricConfigPanel::MoveColorToFront(&list, c.color);
    EXPECT_EQ(c.after, list);
  }
}

// Opens the chooser twice from the running settings dialog, first cancelling and then confirming,
// and checks at each stage how far the colour has got: button and preview after the chooser's OK,
// disk and observers after the dialog's OK.
TEST(LyricConfigPanelTest, AChosenColorReachesThePreviewAndTheDesktopLyric) {
  config_test::ConfigWorld world;
  LyricCountingObserver lyric;
  ConfigApply::GetInstance()->lyric_observers().AddObserver(&lyric);
  PlatformSetColorChooserHandler(&AnswerColor, nullptr);
  ConfigForm form(ConfigForm::kLyricPage, ConfigServices());
  auto* page =
      static_cast<LyricConfigPanel*>(form.page(ConfigForm::kLyricPage));
  velk_ui::NestedLoopStepper chooser_steps;
  // Runs |steps| in the colour chooser once it shows.
  auto in_chooser = [&](std::function<void(ColorSelectForm*)> steps) {
    // Must be set up before the click that opens the chooser, since that click does not return
    // until the chooser has closed.
    chooser_steps.When(
        [&form] {
          // The settings dialog may itself be the innermost modal window, so the steps wait for a
          // different one that is already visible.
          HWND top = velk_ui::GetInnermostModalWindow();
          return top && top != form.GetHwnd() && IsWindowVisible(top);
        },
        [steps] {
          // Lets pending messages be handled before the steps touch the chooser's controls.
          velk_ui::PumpMessages();
          steps(
              dynamic_cast<ColorSelectForm*>(velk_ui::WindowContainer::FromHwnd(
                  velk_ui::GetInnermostModalWindow())));
        });
  };
  std::vector<uint32_t> seen_swatches;
  EXPECT_EQ(2, world.Run(&form, [&] {
    EXPECT_FALSE(
        form_test::FormWorld::Keep(form.GetHwnd(), "config_lyric_page.png")
            .empty());
    // Cancelled in the system dialog, then the chooser cancelled.
    g_answer = 0;
    in_chooser([&](ColorSelectForm* chooser) {
      ASSERT_TRUE(chooser);
      for (int i = 0; i < ColorSelectForm::kSwatchCount; ++i)
        seen_swatches.push_back(chooser->swatch(i)->color());
      // The system dialog answers FALSE here, so the first swatch has to keep its colour.
      config_test::Click(chooser->add_color_button());
      EXPECT_EQ(0xFFABABABu, chooser->swatch(0)->color());
      config_test::Click(chooser->panel()->cancel_button());
    });
    config_test::Click(page->unplayed_button()->button());
    // Cancelling leaves both the shown colour and the modified flag alone.
    EXPECT_EQ(0xFFABABABu, page->unplayed_button()->color());
    EXPECT_FALSE(page->modified());

    // Magenta from the system dialog, confirmed.
    g_answer = 0x00FF00FF;
    in_chooser([&](ColorSelectForm* chooser) {
      ASSERT_TRUE(chooser);
      // Swatch 3 is the last recent colour, yellow. Picking it changes swatch 0, and the system
      // dialog's magenta then replaces that choice before OK.
      config_test::Click(chooser->swatch(3));
      EXPECT_EQ(0xFFFFFF00u, chooser->swatch(0)->color());
      config_test::Click(chooser->add_color_button());
      EXPECT_FALSE(form_test::FormWorld::Keep(chooser->GetHwnd(),
                                              "color_select_form.png")
                       .empty());
      config_test::Click(chooser->panel()->ok_button());
    });
    config_test::Click(page->unplayed_button()->button());
    // The COLORREF 0x00FF00FF comes back with its alpha byte set to FF.
    EXPECT_EQ(0xFFFF00FFu, page->unplayed_button()->color());
    EXPECT_EQ(0xFFFF00FFu, page->preview()->unplayed_colors().front());
    // The preview has the colour already, but observers hear nothing until the dialog's OK applies
    // the page.
    EXPECT_EQ(0, lyric.count);
    config_test::Click(form.ok_button());
  }));
  // Swatch 0 repeats the colour in use, and the three recent colours follow, so the first two
  // entries are equal.
  EXPECT_EQ((Colors{0xFFABABAB, 0xFFABABAB, 0xFFFF00FF, 0xFFFFFF00}),
            seen_swatches);
  // The list is stored as decimal numbers: 4294902015 is 0xFFFF00FF, now in front, followed by
  // 0xFFABABAB and 0xFFFFFF00. Magenta was already a recent colour, so it moved and none was
  // dropped.
  EXPECT_EQ(L"4294902015|4289440683|4294967040",
            world.OnDisk(L"DesktopLyricUnplayHistoryColorList"));
  EXPECT_EQ(1, lyric.count);
  // The custom colours start white and are kept from one opening to the
  // next.
  EXPECT_EQ((std::vector<COLORREF>{0x00FFFFFF, 0x00123456}), g_custom_seen);
  // The handler and the observer list outlast this test, while |lyric| is a local, so both
  // registrations are undone here.
  PlatformSetColorChooserHandler(nullptr, nullptr);
  ConfigApply::GetInstance()->lyric_observers().RemoveObserver(&lyric);
}

TEST(LyricConfigPanelTest, StylesAndSizesGoToTheRecordAndThePreview) {
  config_test::ConfigWorld world;
  LyricConfigPanel page{ConfigServices()};
  page.LoadConfig();
  const struct {
    int row;
    int weight;
    bool italic;
  } styles[] = {
      {0, 400, false}, {1, 700, false}, {2, 400, true}, {3, 700, true}};
  // Calls the handler directly with each row, covering the four combinations of the bold and
  // italic bits.
  for (const auto& style : styles) {
    page.OnComboSelected(page.style_box()->box(), style.row);
    EXPECT_EQ(style.weight, page.record().font.weight);
    EXPECT_EQ(style.italic, page.record().font.italic);
  }
  // The style rows above have set the flag, so it is cleared to see the size row set it again.
  page.set_modified(false);
  // The row already selected still counts as a change.
  page.OnComboSelected(page.size_box()->box(), 7);
  EXPECT_TRUE(page.modified());
  // Row 9 is the last size, 48; the preview takes it before anything is applied.
  page.OnComboSelected(page.size_box()->box(), 9);
  EXPECT_EQ(48, page.record().font.size);
  EXPECT_EQ(48.0f, page.preview()->unplayed_size());
  page.ApplyConfig();
  // The 700 and the 1 after it are the bold and italic left by style row 3, the last one selected
  // in the loop.
  EXPECT_EQ(L"黑体|48|700|1|0|0", world.OnDisk(L"DesktopLyricFont"));
}

}  // namespace
