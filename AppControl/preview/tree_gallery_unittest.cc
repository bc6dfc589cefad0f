// The tree gallery of the program's skin on the headless screen: rows in
// their looks from the skin's pictures, the song list linked to its column
// head and scroll bar, and a picture of it kept for a person to look at.

#include <memory>
#include <string>
#include <vector>

#include "AppControl/preview/preview_form.h"
#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

using velk_ui::ExtTreeView;

const uint32_t kSurface = 0x1C1F26;
const uint32_t kHover = 0x2A2F3A;
const uint32_t kSelected = 0x303747;
const uint32_t kAccent = 0x1DB9A0;

POINT RowPointAt(velk_ui::Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

// A gallery of the program's skin shown on the headless screen; the UI and
// the skin go with it.
class ShownGallery {
 public:
  explicit ShownGallery(const char* name) {
    velk_ui::SkinManager::SetGlobal(&manager_);
    at_exit_ = std::make_unique<base::AtExitManager>();
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    form_ = PreviewForm::Build(name);
    if (form_ && !form_->CreateAndShow(false))
      form_.reset();
  }
  ~ShownGallery() {
    form_.reset();
    at_exit_.reset();
    velk_ui::SkinManager::SetGlobal(nullptr);
    velk_ui::UiShutdown();
  }

  // Null when the gallery could not be built or shown.
  PreviewForm* form() const { return form_.get(); }

 private:
  velk_ui::SkinManager manager_;
  std::unique_ptr<base::AtExitManager> at_exit_;
  std::unique_ptr<PreviewForm> form_;
};

TEST(TreeGalleryTest, RowsShowTheirLooksFromTheSkin) {
  ShownGallery gallery("TreeGallery");
  PreviewForm* form = gallery.form();
  ASSERT_TRUE(form);
  velk_ui::PumpMessages();
  auto* songs = form->FindAs<ExtTreeView>("SongTree");
  auto* folders = form->FindAs<ExtTreeView>("FolderTree");
  ASSERT_TRUE(songs && folders);
  EXPECT_EQ(form->FindAs<velk_ui::ColumnHead>("SongHead"),
            songs->column_head());
  auto* bar = form->FindAs<velk_ui::ScrollBarControl>("SongScrollBar");
  ASSERT_EQ(bar, songs->scroll_bar());
  EXPECT_EQ(200 * 34, bar->scroll_info().maximum);
  EXPECT_TRUE(bar->IsVisible());
  // 音乐库 > 本地音乐 > 华语 holds two songs, every level open.
  velk_ui::ExtTreeNode* chinese =
      folders->roots()[0]->child_nodes()[0]->child_nodes()[0];
  EXPECT_EQ(2u, chinese->child_nodes().size());
  EXPECT_TRUE(chinese->expanded());

  struct Look {
    ExtTreeView* view;
    int row_middle;
    int x;
    uint32_t color;
  } const looks[] = {
      {songs, 1 * 34 + 17, 300, kSurface},
      {songs, 2 * 34 + 17, 300, kSelected},
      {songs, 2 * 34 + 17, 1, kAccent},
      {songs, 6 * 34 + 17, 300, kHover},
      {folders, 3 * 28 + 14, 250, kSelected},
      {folders, 5 * 28 + 14, 250, kHover},
  };
  for (const Look& look : looks) {
    EXPECT_EQ(look.color, velk_ui::ScreenPixel(
                              RowPointAt(look.view, look.x, look.row_middle).x,
                              RowPointAt(look.view, look.x, look.row_middle).y))
        << look.view->element_name() << " " << look.row_middle;
  }

  const RECT area = form->GetBounds();
  std::vector<uint32_t> pixels((area.right - area.left) *
                               (area.bottom - area.top));
  ASSERT_TRUE(PlatformHeadlessReadScreen(&area, pixels.data()));
  EXPECT_FALSE(
      test_support::KeepScreenshot(area, pixels, "tree_gallery.png").empty());
}

// The navigation column is one surface from its top to the play bar: the
// scroll bar's lane while the tree fits and the current-song strip below the
// tree show it, not the darker window behind.
TEST(TreeGalleryTest, NavigationColumnIsOneSurface) {
  ShownGallery gallery("NavigationGallery");
  PreviewForm* form = gallery.form();
  ASSERT_TRUE(form);
  velk_ui::Control* bar = form->Find("MainNavigationScrollBar");
  velk_ui::Control* strip = form->Find("CurrentSongPanel");
  ASSERT_TRUE(bar && strip);
  bar->SetVisible(false);
  velk_ui::PumpMessages();
  const POINT points[] = {
      RowPointAt(bar, bar->GetWidth() / 2, 40),
      RowPointAt(strip, strip->GetWidth() - 4, 2),
      RowPointAt(strip, strip->GetWidth() / 2, strip->GetHeight() - 3),
  };
  for (const POINT& point : points) {
    EXPECT_EQ(kSurface, velk_ui::ScreenPixel(point.x, point.y))
        << point.x << "," << point.y;
  }
}

}  // namespace
