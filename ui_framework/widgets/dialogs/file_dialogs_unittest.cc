// The file and folder dialogs against the desktop portal on a session bus
// of the test's own, and the dialog's answer read into paths.

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user.h"
#include "support/fake_file_chooser_portal.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/session_bus_daemon.h"
#include "support/temp_folder.h"
#include "ui_framework/core/windows/modal_hooks.h"
#include "ui_framework/widgets/dialogs/folder_browser_dialog.h"
#include "ui_framework/widgets/dialogs/open_file_dialog.h"

namespace velk_ui {
namespace {

using test_support::FakeFileChooserPortal;
using test_support::Wide;

// The modal hooks' calls, in order.
std::vector<std::string>* g_hook_calls = nullptr;

void* Enter() {
  g_hook_calls->push_back("enter");
  return g_hook_calls;
}

void Leave(void* token) {
  g_hook_calls->push_back(token == g_hook_calls ? "leave with token"
                                                : "leave without");
}

// The dialogs with the fake portal as the desktop's chooser and nothing
// else (no zenity on the PATH).
class FileDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir(music_.c_str(), 0755);
    test_support::WriteFileBytes(music_ + "/a.mp3", "a");
    test_support::WriteFileBytes(music_ + "/b.mp3", "b");
    std::string why;
    bus_ = test_support::SessionBusDaemon::Start(&why);
    if (!bus_)
      GTEST_SKIP() << why;
    portal_ = std::make_unique<FakeFileChooserPortal>();
    ASSERT_TRUE(portal_->Start());
    g_hook_calls = &hook_calls_;
    SetModalHooks(&Enter, &Leave);
  }
  void TearDown() override {
    SetModalHooks(nullptr, nullptr);
    g_hook_calls = nullptr;
  }

  void Answer(const std::string& uri) {
    FakeFileChooserPortal::Answer answer;
    answer.uris = {uri};
    portal_->QueueAnswer(answer);
  }

  test_support::TempFolder folder_;
  const std::string music_ = folder_.Path("music");
  std::unique_ptr<test_support::SessionBusDaemon> bus_;
  std::unique_ptr<FakeFileChooserPortal> portal_;
  std::vector<std::string> hook_calls_;
};

TEST_F(FileDialogsTest, AMultipleSelectionComesBackInItsOrder) {
  FakeFileChooserPortal::Answer answer;
  answer.uris = {"file://" + music_ + "/b.mp3", "file://" + music_ + "/a.mp3"};
  portal_->QueueAnswer(answer);
  OpenFileDialogOptions options;
  options.filter = std::wstring(L"音频文件\0*.mp3;*.wma\0", 17);
  EXPECT_EQ((std::vector<std::wstring>{Wide(music_ + "/b.mp3"),
                                       Wide(music_ + "/a.mp3")}),
            OpenFileDialog::Show(options, nullptr));
  EXPECT_EQ((std::vector<std::string>{"enter", "leave with token"}),
            hook_calls_);
  std::vector<FakeFileChooserPortal::Request> asked = portal_->requests();
  ASSERT_EQ(1u, asked.size());
  EXPECT_TRUE(asked[0].multiple);
  ASSERT_EQ(1u, asked[0].filters.size());
  EXPECT_EQ("音频文件", asked[0].filters[0].name);

  // Cancelled: nothing.
  EXPECT_TRUE(OpenFileDialog::Show(options, nullptr).empty());
}

TEST_F(FileDialogsTest, FolderBrowserTakesAFolderAndRefusesTheRootWhenAsked) {
  FolderBrowserDialogOptions options;
  options.title = L"选择下载目录";
  options.initial_folder = Wide(music_);
  options.no_root = true;
  // The root is refused; the chooser opens again there and is cancelled.
  Answer("file:///");
  EXPECT_EQ(L"", FolderBrowserDialog::Show(options, nullptr));
  // A folder is taken.
  Answer("file://" + music_);
  EXPECT_EQ(Wide(music_), FolderBrowserDialog::Show(options, nullptr));
  // An item without a path cannot be chosen either.
  Answer("smb://server/share");
  EXPECT_EQ(L"", FolderBrowserDialog::Show(options, nullptr));
  // Without the flag the root is a folder like any other.
  options.no_root = false;
  Answer("file:///");
  EXPECT_EQ(L"/", FolderBrowserDialog::Show(options, nullptr));

  std::vector<FakeFileChooserPortal::Request> asked = portal_->requests();
  ASSERT_EQ(6u, asked.size());
  EXPECT_TRUE(asked[0].directory);
  EXPECT_EQ("选择下载目录", asked[0].title);
  EXPECT_EQ(music_, asked[0].folder);  // The initial folder, preselected.
  EXPECT_EQ("/", asked[1].folder);     // Reopened at the refused root.
  EXPECT_EQ(8u, hook_calls_.size());
}

TEST(FileDialogsWithoutABusTest, EachDialogGivesNothingAtOnce) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  test_support::ScopedEnvironment no_display("DISPLAY");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(OpenFileDialog::Show({}, nullptr).empty());
  EXPECT_EQ(L"", FolderBrowserDialog::Show({}, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(OpenFileDialogTest, ParseResultJoinsTheFolderAndEachName) {
  const struct {
    const char* name;
    std::wstring buffer;
    std::vector<std::wstring> paths;
  } cases[] = {
      {"one file", std::wstring(L"/music/a.mp3\0\0", 14), {L"/music/a.mp3"}},
      {"two files",
       std::wstring(L"/music\0a.mp3\0b.mp3\0\0", 20),
       {L"/music/a.mp3", L"/music/b.mp3"}},
      {"from the root",
       std::wstring(L"/\0a.mp3\0b.mp3\0\0", 15),
       {L"/a.mp3", L"/b.mp3"}},
      // '*' is a name's character on these file systems.
      {"a star in one name",
       std::wstring(L"/music/a*b.mp3\0\0", 16),
       {L"/music/a*b.mp3"}},
      {"a star among several",
       std::wstring(L"/music\0a*b.mp3\0c.mp3\0\0", 22),
       {L"/music/a*b.mp3", L"/music/c.mp3"}},
      {"nothing", std::wstring(L"\0\0", 2), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.paths, OpenFileDialog::ParseResult(c.buffer.c_str())) << c.name;
}

}  // namespace
}  // namespace velk_ui
