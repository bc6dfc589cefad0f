// The disk scan dialog over a real file tool, song center and playlist
// manager: a folder tree with a link back to its own root stands for the
// disks. The dialog's end is kept as a picture (QIRVO_SCREENSHOT_DIR).

#include "AppUI/Form/scan_driver_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// A file big enough for a scan to take it as music (sparse: no disk used).
void MakeScanSong(const std::string& path, off_t size) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(0, ftruncate(fd, size));
  close(fd);
}

class ScanDriverFormTest : public form_test::SongLibraryFormTest {
 protected:
  ScanDriverFormTest()
      : root_(library_.folder().Path("disk")),
        tool_(Layout(), library_.songs(), nullptr) {}

  LocalMusicFileTool::DriveLayout Layout() {
    LocalMusicFileTool::DriveLayout layout;
    layout.drives = {UTF8ToWide(root_)};
    return layout;
  }
  ScanDriverForm::Services Services(bool with_lists) {
    ScanDriverForm::Services services;
    services.files = &tool_;
    services.lists = with_lists ? library_.lists() : nullptr;
    services.songs = library_.songs();
    return services;
  }
  std::vector<std::wstring> LocalFiles() {
    std::vector<long> ids;
    for (const PlaylistItem& item :
         library_.lists()
             ->GetPlaylist(ScanDriverForm::kLocalMusicListId)
             ->CopyItems()) {
      ids.push_back(item.SongId);
    }
    std::vector<std::wstring> files;
    for (const SongItemPtr& song : library_.songs()->FindSongItems(ids))
      files.push_back(song ? song->FileName : L"?");
    std::sort(files.begin(), files.end());
    return files;
  }

  const std::string root_;
  LocalMusicFileTool tool_;
};

TEST_F(ScanDriverFormTest, ALoopingTreeIsScannedOnceAndItsSongsAdded) {
  mkdir(root_.c_str(), 0755);
  mkdir((root_ + "/a").c_str(), 0755);
  mkdir((root_ + "/b").c_str(), 0755);
  MakeScanSong(root_ + "/a/new.mp3", 2 << 20);
  MakeScanSong(root_ + "/a/tiny.mp3", 1000);  // too small for music
  MakeScanSong(root_ + "/b/known.mp3", 2 << 20);
  // The folder leads back to the root, and so on without end.
  ASSERT_EQ(0, symlink(root_.c_str(), (root_ + "/a/loop").c_str()));
  const long known = library_.AddSong(
      {L"known", L"", L"", UTF8ToWide(root_ + "/b/known.mp3")});
  const long gone =
      library_.AddSong({L"gone", L"", L"", UTF8ToWide(root_ + "/gone.mp3")});
  const long nameless = library_.AddSong({L"nameless", L"", L"", L""});
  library_.AddToList(ScanDriverForm::kLocalMusicListId,
                     {known, gone, nameless});

  std::vector<long> missing;
  std::vector<std::wstring> found;
  ScanDriverForm form(&missing, &found, Services(true));
  std::wstring count;
  std::wstring message;
  std::wstring button;
  const int code = Run(&form, [&] {
    ASSERT_TRUE(Pump([&] { return form.finished(); }));
    count = form.count_label()->GetText();
    message = form.panel()->GetMessageLabel()->GetText();
    button = form.panel()->cancel_button()->text();
    EXPECT_FALSE(form.folder_label()->IsVisible());
    EXPECT_FALSE(forms_.Keep(form.GetHwnd(), "scan_driver_form.png").empty());
    // Finished: closes without waiting.
    form_test::ClickOrClose(form.panel()->cancel_button());
  });
  EXPECT_EQ(1, code);
  EXPECT_EQ(L"已发现 1 首歌曲", count);
  EXPECT_EQ(ScanDriverForm::kScanned, message);
  EXPECT_EQ(L"完成", button);
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ((std::vector<long>{gone, nameless}), missing);
  EXPECT_EQ((std::vector<std::wstring>{UTF8ToWide(root_ + "/a/new.mp3")}),
            found);

  ScanDriverForm::ApplyResults(library_.lists(), missing, found);
  const std::vector<std::wstring> expected = {
      UTF8ToWide(root_ + "/a/new.mp3"), UTF8ToWide(root_ + "/b/known.mp3")};
  EXPECT_TRUE(Pump([&] {
    library_.lists()->WaitForIdle();
    return LocalFiles() == expected;
  }));
}

// Counts the found-count messages and, at each, whether another waits
// behind it; the window is busy a while at the first, as a window doing
// other work is while a big disk is scanned.
class CountingScanDriverForm : public ScanDriverForm {
 public:
  using ScanDriverForm::ScanDriverForm;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message == kScanMessage && wparam == kFileFound) {
      // The window stays busy with the first count until the scan has
      // found every file: none of them may queue another count message.
      if (++count_messages == 1)
        scan_ended_while_busy =
            test_support::PollUntil([this] { return scan_ended(); });
      MSG next;
      if (PeekMessageW(&next, GetHwnd(), kScanMessage, kScanMessage,
                       PM_NOREMOVE) &&
          next.wParam == kFileFound) {
        ++queued_behind;
      }
    }
    return ScanDriverForm::HandleMessage(message, wparam, lparam, result);
  }
  int count_messages = 0;
  int queued_behind = 0;
  bool scan_ended_while_busy = false;
};

TEST_F(ScanDriverFormTest, ManyFoundFilesQueueOneCountMessageAtATime) {
  const int kFiles = 400;
  mkdir(root_.c_str(), 0755);
  for (int i = 0; i < kFiles; ++i)
    MakeScanSong(root_ + "/song" + std::to_string(i) + ".mp3", 2 << 20);
  std::vector<long> missing;
  std::vector<std::wstring> found;
  CountingScanDriverForm form(&missing, &found, Services(true));
  std::wstring count;
  Run(&form, [&] {
    ASSERT_TRUE(Pump([&] { return form.finished(); }));
    count = form.count_label()->GetText();
    form_test::ClickOrClose(form.panel()->cancel_button());
  });
  EXPECT_EQ(static_cast<size_t>(kFiles), found.size());
  EXPECT_EQ(L"已发现 " + std::to_wstring(kFiles) + L" 首歌曲", count);
  EXPECT_TRUE(form.scan_ended_while_busy);
  EXPECT_EQ(0, form.queued_behind);
  EXPECT_LT(form.count_messages, kFiles / 2);
}

TEST_F(ScanDriverFormTest, WithoutALocalListNothingStartsAndCloseDoesNotWait) {
  std::vector<long> missing;
  std::vector<std::wstring> found;
  ScanDriverForm form(&missing, &found, Services(false));
  bool started = true;
  const int code = Run(&form, [&] {
    started = form.scan_started();
    form_test::ClickOrClose(form.panel()->close_button());
  });
  EXPECT_EQ(1, code);
  EXPECT_FALSE(started);
  EXPECT_TRUE(found.empty());
}

TEST_F(ScanDriverFormTest, ASystemCloseWhileScanningStopsTheScanFirst) {
  mkdir(root_.c_str(), 0755);
  for (int i = 0; i < 200; ++i) {
    const std::string folder = root_ + "/f" + std::to_string(i);
    mkdir(folder.c_str(), 0755);
    MakeScanSong(folder + "/s.mp3", 2 << 20);
  }
  std::vector<long> missing;
  std::vector<std::wstring> found;
  size_t found_at_close = 0;
  {
    ScanDriverForm form(&missing, &found, Services(true));
    const int code = Run(&form, [&] {
      PostMessageW(form.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(2, code);
    found_at_close = found.size();
  }
  // Nothing more arrives once the dialog is gone.
  library_.main_loop().RunAllPending();
  velk_ui::PumpMessages();
  EXPECT_EQ(found_at_close, found.size());
  EXPECT_LE(found.size(), 200u);
}

// A folder import that holds the file-scan thread until it is let go (or
// a bound passes).
class HeldImport : public ScanLocalFileNotify {
 public:
  void OnScanBegin() override {
    running_ = true;
    released_.TimedWait(base::TimeDelta::FromMilliseconds(kHoldMs));
    running_ = false;
  }
  void OnScanEnd() override { ended_.Signal(); }
  void OnFileFound(const std::wstring& path) override {}

  void Release() { released_.Signal(); }
  bool running() const { return running_; }
  bool WaitForEnd() {
    return ended_.TimedWait(
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs));
  }

 private:
  // Long enough that a close waiting for it is plain.
  static constexpr int kHoldMs = 10000;
  std::atomic<bool> running_{false};
  base::WaitableEvent released_{true, false};
  base::WaitableEvent ended_{true, false};
};

// The scan queues behind a folder import on its thread: a close meanwhile
// closes at once, and the scan, when its turn comes, reaches neither the
// gone dialog nor the caller's lists.
TEST_F(ScanDriverFormTest, ACloseDuringAnImportDoesNotWaitForIt) {
  mkdir(root_.c_str(), 0755);
  MakeScanSong(root_ + "/new.mp3", 2 << 20);
  const long gone =
      library_.AddSong({L"gone", L"", L"", UTF8ToWide(root_ + "/gone.mp3")});
  library_.AddToList(ScanDriverForm::kLocalMusicListId, {gone});
  struct Case {
    const char* how;
    int code;
  } cases[] = {{"cancel", 1}, {"system close", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto import = std::make_shared<HeldImport>();
    tool_.ScanDirectories(UTF8ToWide(root_), import);
    ASSERT_TRUE(test_support::PollUntil([&] { return import->running(); }));
    std::vector<long> missing;
    std::vector<std::wstring> found;
    bool importing_at_close = false;
    {
      ScanDriverForm form(&missing, &found, Services(true));
      const int code = Run(&form, [&] {
        ASSERT_TRUE(form.scan_started());
        if (c.code == 1) {
          form_test::ClickOrClose(form.panel()->cancel_button());
        } else {
          PostMessageW(form.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
      });
      importing_at_close = import->running();
      EXPECT_EQ(c.code, code);
    }
    import->Release();
    ASSERT_TRUE(import->WaitForEnd());
    // The scan's turn comes after the import; a scan queued behind it ends
    // after the dialog's.
    auto after = std::make_shared<HeldImport>();
    after->Release();
    tool_.ScanDirectories(UTF8ToWide(root_), after);
    ASSERT_TRUE(after->WaitForEnd());
    library_.main_loop().RunAllPending();
    velk_ui::PumpMessages();
    EXPECT_TRUE(importing_at_close);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(found.empty());
  }
}

}  // namespace
