// The download page over stored settings: levels outside a row's range
// shown as the default, a stored cache limit outside the bar's range kept,
// folders taken from the folder chooser, the cache emptied at the click.

#include <memory>
#include <string>

#include "AppControl/combobox/simple_combobox.h"
#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/directory_panel.h"
#include "AppUI/Form/ConfigForm/download_config_panel.h"
#include "AppUI/Form/ConfigForm/quality_priority_option.h"
#include "core/Config/config_ex.h"
#include "core/songcenter/file_dialogs.h"
#include "core/songcenter/local_music_file_tool.h"
#include "gtest/gtest.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace {

using config_test::Click;

// Each page is read straight after construction, with no dialog run and no LoadConfig call from
// the test, so the checks cover what building the page alone leaves in its controls and its
// record.
TEST(DownloadConfigPanelTest, StoredValuesAreShownWithinTheirRanges) {
  struct Case {
    const char* ini;
    int download_level;
    int play_level;
    int bar;
    const wchar_t* size;
    // In bytes, while size is in megabytes of 1048576 bytes: 104857600 gives 100M and 4294967296
    // gives 4096M. The last case no longer fits in 32 bits, hence the 64-bit type.
    int64_t kept_limit;
  };
  const Case cases[] = {
      {"", 3, 3, 512, L"512M", 0x20000000},
      // Outside 3-5 and 2-4: the default level.
      {"[QirvoConfig]\r\nDownloadQualityLevel=2\r\nPlayOnlineQualityLevel="
       "5\r\n",
       3, 3, 512, L"512M", 0x20000000},
      {"[QirvoConfig]\r\nDownloadQualityLevel=5\r\nPlayOnlineQualityLevel="
       "2\r\n",
       5, 2, 512, L"512M", 0x20000000},
      // Below the bar's range: the bar at its end, the label and the
      // record keep the stored limit.
      {"[QirvoConfig]\r\nCacheLimitSizeInByte=104857600\r\n", 3, 3, 512,
       L"100M", 104857600},
      {"[QirvoConfig]\r\nCacheLimitSizeInByte=4294967296\r\n", 3, 3, 2048,
       L"4096M", 4294967296},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Must exist before the page, which takes its values from the stored settings as it is built.
    // A fresh world for each case keeps one case's settings out of the next.
    config_test::ConfigWorld world(c.ini);
    DownloadConfigPanel page{ConfigServices()};
    // Runs over both rows' ranges together, so level 2 is also asked of the download row and level
    // 5 of the online row. Those buttons must exist and stay unselected.
    for (int level = 2; level <= 5; ++level) {
      EXPECT_EQ(level == c.download_level,
                page.download_quality()->button(level)->selected());
      EXPECT_EQ(level == c.play_level,
                page.play_quality()->button(level)->selected());
    }
    EXPECT_EQ(c.bar, page.cache_limit_bar()->position());
    EXPECT_EQ(c.size, page.cache_size_label()->GetText());
    EXPECT_EQ(c.kept_limit, page.record().cache_limit);
    // Filling the controls is not an edit, even where a stored level was replaced by the default
    // or the bar stopped at its end.
    EXPECT_FALSE(page.modified());
    ConfigEx* config = ConfigEx::GetInstance();
    EXPECT_EQ(config->GetFolder(kConfigDownloadDirectory, false),
              page.record().download_folder);
    EXPECT_EQ(config->GetFolder(kConfigCacheDirectory, false),
              page.record().cache_folder);
    // "5" and "全速下载".
    EXPECT_EQ(4, page.downloads_box()->selected_index());
    EXPECT_EQ(0, page.speed_box()->selected_index());
  }
}

TEST(DownloadConfigPanelTest, FoldersComeFromTheChooserAndTheLimitInMegabytes) {
  config_test::ConfigWorld world;
  auto dialogs = std::make_shared<ScriptedFileDialogs>();
  LocalMusicFileTool::GetInstance()->SetDialogs(dialogs);
  int cleaned = 0;
  ConfigServices services;
  // Set before the form is built, because the page keeps its own const copy of the services; a
  // callback added later would not reach it.
  services.clean_cache = [&cleaned] { ++cleaned; };
  ConfigForm form(ConfigForm::kDownloadPage, services);
  auto* page =
      static_cast<DownloadConfigPanel*>(form.page(ConfigForm::kDownloadPage));
  std::wstring stored_cache;
  EXPECT_EQ(2, world.Run(&form, [&] {
    // Kept for the check after the run: the cache folder is never touched, so OK must write back
    // the same text.
    stored_cache = page->cache_folder()->edit()->GetText();
    EXPECT_EQ(L"5", page->downloads_box()->GetText());
    EXPECT_EQ(L"全速下载", page->speed_box()->GetText());
    // Cancelled: nothing changes.
    Click(page->download_folder()->change_button());
    EXPECT_EQ(1, dialogs->shown_count());
    EXPECT_FALSE(page->modified());
    // The first click found no queued answer and counted as cancelled. This answer has no trailing
    // slash; the row and the stored setting both show it with one.
    dialogs->QueueFolderAnswer(L"/music/new");
    Click(page->download_folder()->change_button());
    EXPECT_EQ(L"/music/new/", page->download_folder()->edit()->GetText());
    EXPECT_TRUE(page->modified());
    page->cache_limit_bar()->SetPos(1024);
    EXPECT_EQ(L"1024M", page->cache_size_label()->GetText());
    // Emptied at once, whatever follows.
    Click(page->clear_cache_button());
    EXPECT_EQ(1, cleaned);
    Click(form.ok_button());
  }));
  EXPECT_EQ(L"/music/new/", world.OnDisk(L"DownloadDirectory"));
  EXPECT_EQ(stored_cache, world.OnDisk(L"CacheDirectory"));
  // The 1024 set on the bar, stored in bytes: 1024 * 1048576 = 1073741824.
  EXPECT_EQ(L"1073741824", world.OnDisk(L"CacheLimitSizeInByte"));
  // The index is stored, not the number shown: "5" is entry 4 of the choices 1 to 9.
  EXPECT_EQ(L"4", world.OnDisk(L"MaxDownloadingCount"));
}

}  // namespace
