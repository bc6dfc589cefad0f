/*
 * Writes a skin folder with a numbered picture list, loads it and reads pictures back through the
 * singleton. The colour of each picture holds its id, so one pixel tells which entry a lookup
 * returned. The steps run in order: one instance seen from two threads, a picture found, indexes
 * without one, then null after the deletion.
 */
#include "AppControl/bitmaps/app_bitmap_list.h"

#include <thread>

#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

class AppBitmapListTest : public velk_ui::WidgetTest {
 protected:
  // A list of |count| entries "_i" under id i, each with a picture.
  void LoadList(int count) {
    velk_ui::TestSkin skin;
    skin.definition =
        "<SkinRoot><Forms><List Name=\"AppBitmapList\""
        " BitmapCount=\"" +
        std::to_string(count) + "\">";
    for (int i = 0; i < count; ++i) {
      const std::string name = "p" + std::to_string(i) + ".png";
      skin.definition += "<I Name=\"_" + std::to_string(i) + "\" BitmapID=\"" +
                         std::to_string(i) + "\" Icon=\"" + name + "\"/>";
      // The id fills the low bits of an opaque colour, so id 5 gives 0xFF000005.
      skin.files[name] = velk_ui::MakePng(1, 1, 0xFF000000u | i);
    }
    skin.definition += "</List></Forms></SkinRoot>";
    ASSERT_TRUE(skin.WriteFolder(folder_.Path("skin")));
    manager_.Load(folder_.WidePath("skin"));
  }

  base::AtExitManager at_exit_;
};

TEST_F(AppBitmapListTest, PicturesByIndexWhileTheSkinHasThem) {
  LoadList(8);
  AppBitmapList* list = AppBitmapList::GetInstance();
  AppBitmapList* other = nullptr;
  std::thread([&other] { other = AppBitmapList::GetInstance(); }).join();
  EXPECT_EQ(list, other);
  const velk_ui::Bitmap* local = list->GetBitmap(kAppBitmapLocalMusic);
  ASSERT_NE(nullptr, local);
  EXPECT_EQ(0xFF000005u, local->At(0, 0));
  EXPECT_TRUE(list->loaded());
  // A skin with fewer pictures than the index: none.
  EXPECT_EQ(nullptr, list->GetBitmap(kAppBitmapDownloads));
  // A negative index passes the size comparison and is turned away by the search in the table.
  EXPECT_EQ(nullptr, list->GetBitmap(-4));
  // This comes last, since GetBitmap does not make a deleted list again.
  list->DeleteBitmaps();
  EXPECT_EQ(nullptr, list->GetBitmap(kAppBitmapLocalMusic));
}

}  // namespace
