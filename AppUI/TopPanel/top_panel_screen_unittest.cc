// The top bar of the program's skin under a person's hands, on the headless
// screen and on a real X display: the mouse over the close button lights it
// in the danger colour and its tip says what closing does; a click on the
// login prompt opens the login form. What the screen showed is kept as a
// picture (QIRVO_SCREENSHOT_DIR).

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/search_panel.h"
#include "AppUI/TopPanel/SearchPanel/search_test_util.h"
#include "AppUI/TopPanel/top_panel.h"
#include "gtest/gtest.h"
#include "support/display_backend.h"
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

// The skin's danger colour behind the close button under the mouse.
const uint32_t kDanger = 0xE5484D;
// The bar's panel colour and the program mark's square.
const uint32_t kTopSurface = 0x1C1F26;
const uint32_t kTopAccent = 0x1DB9A0;

POINT TopPanelAt(velk_ui::Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

class TopPanelScreenTest : public testing::TestWithParam<DisplayBackend> {
 protected:
  ~TopPanelScreenTest() override { velk_ui::UiShutdown(); }
};

TEST_P(TopPanelScreenTest, ThePersonSeesWhatTheButtonsDo) {
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string suffix = "_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [suffix] {
    search_test::SearchWorld world;
    velk_ui::SkinManager manager;
    velk_ui::SkinManager::SetGlobal(&manager);
    manager.Load(L"" QIRVO_SKIN_PACKAGE);
    manager.ApplyRootAttributes();
    {
      std::vector<std::string> opened;
      TopPanel::Services services;
      services.users = world.users.get();
      services.close_selection = [] { return 1; };
      services.show_login = [&opened] { opened.push_back("login"); };
      services.make_search_panel = [&world] {
        return std::make_unique<SearchPanel>(world.services());
      };
      auto form = std::make_unique<velk_ui::Form>();
      form->set_element_name("TopPanelGallery");
      form->DisableMaximize();
      auto* panel = new TopPanel(services);
      form->AddChild(panel);
      ASSERT_TRUE(form->Create(nullptr));
      form->ShowWindow(true, false);

      Person person;
      velk_ui::Button* close = panel->close_button();
      const POINT corner = TopPanelAt(close, 2, 2);
      const POINT middle = TopPanelAt(close, close->GetWidth() / 2, 4);
      person.MoveTo(middle.x, middle.y);
      EXPECT_EQ(kDanger,
                test_support::AwaitScreenPixel(corner.x, corner.y, kDanger));
      EXPECT_EQ(L"退出", close->tooltip());

      velk_ui::Label* name = panel->user_name();
      const RECT text = name->text_rect();
      const POINT on_name =
          TopPanelAt(name, text.left + 4, (text.top + text.bottom) / 2);
      person.Click(on_name.x, on_name.y);
      ASSERT_TRUE(world.PumpUntil([&opened] { return !opened.empty(); }));
      EXPECT_EQ(std::vector<std::string>{"login"}, opened);

      const POINT origin = TopPanelAt(panel, 0, 0);
      const RECT shot = {origin.x, origin.y, origin.x + panel->GetWidth(),
                         origin.y + panel->GetHeight()};
      std::vector<uint32_t> seen = test_support::AwaitScreenArea(
          shot, [](const std::vector<uint32_t>&) { return true; });
      EXPECT_FALSE(
          test_support::KeepScreenshot(shot, seen, "top_bar" + suffix).empty());
      form.reset();
    }
    velk_ui::SkinManager::SetGlobal(nullptr);
  });
}

// The bar lies on the surface and reads, left to right: the program's mark
// and name, the search box, the user's picture and name, the buttons.
TEST(TopPanelLookTest, TheProgramLeadsTheBarOnTheSurface) {
  test_support::RunOnDisplayBackend(DisplayBackend::kHeadless, {}, [] {
    search_test::SearchWorld world;
    velk_ui::SkinManager manager;
    velk_ui::SkinManager::SetGlobal(&manager);
    manager.Load(L"" QIRVO_SKIN_PACKAGE);
    manager.ApplyRootAttributes();
    {
      TopPanel::Services services;
      services.users = world.users.get();
      services.make_search_panel = [&world] {
        return std::make_unique<SearchPanel>(world.services());
      };
      auto form = std::make_unique<velk_ui::Form>();
      form->set_element_name("TopPanelGallery");
      form->DisableMaximize();
      auto* panel = new TopPanel(services);
      form->AddChild(panel);
      ASSERT_TRUE(form->Create(nullptr));
      form->ShowWindow(true, false);

      velk_ui::Control* order[] = {
          panel->program_mark(), panel->program_name(), panel->search_panel(),
          panel->user_image(),   panel->user_name(),    panel->option_button()};
      for (size_t i = 1; i < std::size(order); ++i) {
        EXPECT_LE(order[i - 1]->GetBounds().right, order[i]->GetBounds().left)
            << i;
      }
      EXPECT_EQ(TopPanel::kProgramName, panel->program_name()->GetText());
      velk_ui::Image* mark = panel->program_mark();
      const POINT square = TopPanelAt(mark, mark->GetWidth() / 2, 3);
      EXPECT_EQ(kTopAccent,
                test_support::AwaitScreenPixel(square.x, square.y, kTopAccent));
      // Between the name and the search box: the bar itself.
      const POINT blank =
          TopPanelAt(panel, panel->search_panel()->GetBounds().left - 8, 4);
      EXPECT_EQ(kTopSurface,
                test_support::AwaitScreenPixel(blank.x, blank.y, kTopSurface));
      form.reset();
    }
    velk_ui::SkinManager::SetGlobal(nullptr);
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         TopPanelScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
