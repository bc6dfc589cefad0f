// The file and folder choosers on the desktop's services: the portal over a
// session bus of the test's own, zenity, the tests' handler, and none.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/com.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/window_manager.h"
#include "support/fake_file_chooser_portal.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/session_bus_daemon.h"
#include "support/temp_folder.h"

namespace {

using test_support::FakeFileChooserPortal;
using test_support::Wide;

// A window that runs the test's hook for WM_USER: what the person does
// while a chooser is open.
std::function<void()>* g_hook = nullptr;

LRESULT CALLBACK HookProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER && g_hook)
    (*g_hook)();
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = HookProc;
    cls.lpszClassName = L"ChooserTestWindow";
    RegisterClassW(&cls);
    registered = true;
  }
  return CreateWindowExW(0, L"ChooserTestWindow", L"owner", WS_POPUP, 0, 0, 100,
                         100, nullptr, nullptr, nullptr, nullptr);
}

// The choosers with nothing but what each test gives them: no zenity on
// the PATH, no display.
class ChooserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    mkdir(folder_.Path("music").c_str(), 0755);
    test_support::WriteFileBytes(music_ + "/a.mp3", "a");
    test_support::WriteFileBytes(music_ + "/b c.mp3", "b");
    owner_ = MakeWindow();
    ASSERT_TRUE(owner_);
  }
  void TearDown() override {
    g_hook = nullptr;
    PlatformSetChooserHandler(nullptr, nullptr);
    DestroyWindow(owner_);
  }

  // Starts a bus with the fake portal on it; false (and the test skipped)
  // without dbus-daemon.
  bool StartPortal() {
    std::string why;
    {
      // The bus itself is found on the machine's PATH.
      test_support::ScopedEnvironment path("PATH", machine_path_);
      bus_ = test_support::SessionBusDaemon::Start(&why);
    }
    if (!bus_) {
      skip_why_ = why;
      return false;
    }
    portal_ = std::make_unique<FakeFileChooserPortal>();
    return portal_->Start();
  }

  // OPENFILENAMEW as the widgets fill it.
  OPENFILENAMEW Dialog(DWORD flags) {
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = L"All files\0*.*\0Audio\0*.mp3;*.WMA\0";
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = buffer_;
    ofn.nMaxFile = sizeof(buffer_) / sizeof(buffer_[0]);
    ofn.Flags = flags;
    return ofn;
  }

  // The buffer's double-NUL list as items.
  std::vector<std::wstring> Items() const {
    std::vector<std::wstring> items;
    for (const WCHAR* at = buffer_; *at; at += wcslen(at) + 1)
      items.push_back(at);
    return items;
  }

  test_support::TempFolder folder_;
  const std::string music_ = folder_.Path("music");
  const std::string machine_path_ = getenv("PATH") ? getenv("PATH") : "";
  test_support::ScopedEnvironment no_display_{"DISPLAY"};
  test_support::ScopedEnvironment no_wayland_{"WAYLAND_DISPLAY"};
  test_support::ScopedEnvironment path_{"PATH", folder_.path()};
  std::unique_ptr<test_support::SessionBusDaemon> bus_;
  std::unique_ptr<FakeFileChooserPortal> portal_;
  std::string skip_why_;
  HWND owner_ = nullptr;
  WCHAR buffer_[1024] = {};
};

const DWORD kMultiple =
    OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT;

TEST_F(ChooserTest, PortalAnswersAMultipleSelectionInItsOrder) {
  if (!StartPortal())
    GTEST_SKIP() << skip_why_;
  FakeFileChooserPortal::Answer answer;
  answer.uris = {"file://" + music_ + "/b%20c.mp3",
                 "file://" + music_ + "/a.mp3"};
  answer.filter = "Audio";
  portal_->QueueAnswer(answer);
  OPENFILENAMEW ofn = Dialog(kMultiple);
  std::wstring start = Wide(music_);
  ofn.lpstrInitialDir = start.c_str();
  ofn.lpstrTitle = L"添加文件";
  ofn.nFilterIndex = 2;

  ASSERT_TRUE(GetOpenFileNameW(&ofn)) << CommDlgExtendedError();
  EXPECT_EQ((std::vector<std::wstring>{Wide(music_), L"b c.mp3", L"a.mp3"}),
            Items());
  EXPECT_EQ(Wide(music_).size() + 1, ofn.nFileOffset);
  EXPECT_EQ(2u, ofn.nFilterIndex);

  std::vector<FakeFileChooserPortal::Request> asked = portal_->requests();
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("添加文件", asked[0].title);
  EXPECT_TRUE(asked[0].multiple);
  EXPECT_TRUE(asked[0].modal);
  EXPECT_FALSE(asked[0].directory);
  EXPECT_EQ(music_, asked[0].folder);
  ASSERT_EQ(2u, asked[0].filters.size());
  EXPECT_EQ("Audio", asked[0].filters[1].name);
  // The desktop compares patterns with case; the platform's dialog did not.
  EXPECT_EQ((std::vector<std::string>{"*.[mM][pP]3", "*.[wW][mM][aA]"}),
            asked[0].filters[1].patterns);
  EXPECT_EQ("Audio", asked[0].current_filter);
}

TEST_F(ChooserTest, SingleSelectionsCancellationAndASmallBuffer) {
  if (!StartPortal())
    GTEST_SKIP() << skip_why_;
  FakeFileChooserPortal::Answer one;
  one.uris = {"file://" + music_ + "/a.mp3"};
  portal_->QueueAnswer(one);
  FakeFileChooserPortal::Answer cancel;
  cancel.response = 1;
  portal_->QueueAnswer(cancel);
  portal_->QueueAnswer(one);

  // One file of a multiple selection: its whole path, then two NULs.
  OPENFILENAMEW ofn = Dialog(kMultiple);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ((std::vector<std::wstring>{Wide(music_ + "/a.mp3")}), Items());
  EXPECT_EQ(Wide(music_).size() + 1, ofn.nFileOffset);
  EXPECT_EQ(Wide(music_).size() + 3, ofn.nFileExtension);

  ofn = Dialog(kMultiple);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(0u, CommDlgExtendedError());

  ofn = Dialog(kMultiple);
  ofn.nMaxFile = 4;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(static_cast<DWORD>(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
  EXPECT_EQ(Wide(music_ + "/a.mp3").size() + 2, buffer_[0]);
}

// While the chooser is open the owner is disabled and the thread's messages
// keep flowing; the owner is enabled again after.
TEST_F(ChooserTest, OwnerIsDisabledAndMessagesFlowMeanwhile) {
  if (!StartPortal())
    GTEST_SKIP() << skip_why_;
  FakeFileChooserPortal::Answer held;
  held.uris = {"file://" + music_ + "/a.mp3"};
  held.hold = true;
  portal_->QueueAnswer(held);
  HWND other = MakeWindow();
  bool owner_enabled = true;
  std::function<void()> hook = [&] {
    owner_enabled = IsWindowEnabled(owner_) != FALSE;
    portal_->Release();
  };
  g_hook = &hook;
  PostMessageW(other, WM_USER, 0, 0);
  OPENFILENAMEW ofn = Dialog(kMultiple);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_FALSE(owner_enabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ((std::vector<std::wstring>{Wide(music_ + "/a.mp3")}), Items());
  DestroyWindow(other);
}

// A WM_QUIT while the chooser is open closes it as cancelled and is seen
// by the loop outside.
TEST_F(ChooserTest, QuitClosesTheChooser) {
  if (!StartPortal())
    GTEST_SKIP() << skip_why_;
  FakeFileChooserPortal::Answer held;
  held.hold = true;
  portal_->QueueAnswer(held);
  HWND other = MakeWindow();
  std::function<void()> hook = [] { PostQuitMessage(3); };
  g_hook = &hook;
  PostMessageW(other, WM_USER, 0, 0);
  OPENFILENAMEW ofn = Dialog(kMultiple);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_TRUE(portal_->WaitUntil([&] { return !portal_->closed().empty(); }));
  EXPECT_EQ(portal_->requests()[0].path, portal_->closed()[0]);
  DestroyWindow(other);
}

// The callback picks the start folder and refuses the file system's root;
// the chooser then opens again where the person was.
int CALLBACK NoRootCallback(HWND dialog, UINT msg, LPARAM item, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data)
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  if (msg == BFFM_SELCHANGED) {
    WCHAR path[MAX_PATH] = {};
    BOOL has_path =
        SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(item), path);
    if (has_path)
      SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0,
                   reinterpret_cast<LPARAM>(path));
    SendMessageW(dialog, BFFM_ENABLEOK, 0, has_path && !PathIsRootW(path));
  }
  return 0;
}

TEST_F(ChooserTest, FolderBrowserTakesAFolderAndItsCallbackRefusesTheRoot) {
  if (!StartPortal())
    GTEST_SKIP() << skip_why_;
  FakeFileChooserPortal::Answer root, network, folder;
  root.uris = {"file:///"};
  network.uris = {"smb://server/share/"};
  folder.uris = {"file://" + music_};
  portal_->QueueAnswer(root);
  portal_->QueueAnswer(network);
  portal_->QueueAnswer(folder);
  std::wstring start = Wide(folder_.path());
  WCHAR name[MAX_PATH];
  BROWSEINFOW info = {};
  info.hwndOwner = owner_;
  info.pszDisplayName = name;
  info.lpszTitle = L"选择目录";
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_VALIDATE | BIF_EDITBOX |
                 BIF_RETURNFSANCESTORS | BIF_DONTGOBELOWDOMAIN;
  info.lpfn = NoRootCallback;
  info.lParam = reinterpret_cast<LPARAM>(start.c_str());

  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  ASSERT_TRUE(chosen);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(Wide(music_), path);
  EXPECT_STREQ(L"music", name);
  CoTaskMemFree(chosen);

  std::vector<FakeFileChooserPortal::Request> asked = portal_->requests();
  ASSERT_EQ(3u, asked.size());
  EXPECT_TRUE(asked[0].directory);
  EXPECT_EQ("选择目录", asked[0].title);
  EXPECT_EQ(folder_.path(), asked[0].folder);
  EXPECT_EQ("/", asked[1].folder);  // Refused: opened again there.

  // Refused without a next answer: cancelled, nothing chosen.
  portal_->QueueAnswer(root);
  EXPECT_EQ(nullptr, SHBrowseForFolderW(&info));
  EXPECT_EQ(0u, CommDlgExtendedError());
}

TEST(PathIsRootTest, OnlyTheFileSystemsRoot) {
  EXPECT_TRUE(PathIsRootW(L"/"));
  EXPECT_TRUE(PathIsRootW(L"//"));
  EXPECT_FALSE(PathIsRootW(L"/music"));
  EXPECT_FALSE(PathIsRootW(L""));
  EXPECT_FALSE(PathIsRootW(nullptr));
  WCHAR path[MAX_PATH] = L"x";
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(L'\0', path[0]);
}

// Without a session bus, a portal or zenity, each chooser fails as a
// dialog that could not start, at once.
TEST_F(ChooserTest, WithoutAnyChooserEachCallFails) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  auto start = std::chrono::steady_clock::now();
  OPENFILENAMEW ofn = Dialog(kMultiple);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());
  BROWSEINFOW info = {};
  info.hwndOwner = owner_;
  EXPECT_EQ(nullptr, SHBrowseForFolderW(&info));
  EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // A bus without a portal: the same.
  if (!StartPortal())
    GTEST_SKIP() << skip_why_;
  portal_.reset();
  ofn = Dialog(kMultiple);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());
}

// Without the portal, zenity (here a script recording its arguments).
TEST_F(ChooserTest, ZenityStandsInForTheMissingPortal) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  test_support::ScopedEnvironment display("DISPLAY", ":99");
  std::string script = folder_.Path("zenity");
  std::string record = folder_.Path("zenity-args");
  test_support::WriteFileBytes(
      script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > " +
                  record + "\nprintf '" + music_ + "/a.mp3\\n" + music_ +
                  "/b c.mp3\\n'\n");
  chmod(script.c_str(), 0755);
  OPENFILENAMEW ofn = Dialog(kMultiple);
  ofn.lpstrTitle = L"Add";
  ASSERT_TRUE(GetOpenFileNameW(&ofn)) << CommDlgExtendedError();
  EXPECT_EQ((std::vector<std::wstring>{Wide(music_), L"a.mp3", L"b c.mp3"}),
            Items());
  EXPECT_EQ(
      "--file-selection|--title=Add|--multiple|--separator=\n|"
      "--file-filter=Audio | *.[mM][pP]3 *.[wW][mM][aA]|"
      "--file-filter=All files | *.*|",
      test_support::ReadFileString(record));

  // zenity's cancel.
  test_support::WriteFileBytes(script, "#!/bin/sh\nexit 1\n");
  ofn = Dialog(kMultiple);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(0u, CommDlgExtendedError());
}

// What zenity says on its error output (the toolkit's warnings) goes to
// the debug output line by line, not to the program's own error output.
std::wstring* g_debug_output = nullptr;

void RecordDebugOutput(LPCWSTR text) {
  if (g_debug_output)
    *g_debug_output += text;
}

TEST_F(ChooserTest, ZenitysWarningsGoToTheDebugOutput) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  test_support::ScopedEnvironment display("DISPLAY", ":99");
  std::string script = folder_.Path("zenity");
  test_support::WriteFileBytes(
      script,
      "#!/bin/sh\n"
      "echo '(zenity:7): Gtk-WARNING **: no theme' >&2\n"
      "printf '" +
          music_ +
          "/a.mp3\\n'\n"
          "printf 'dconf-WARNING: unable to open file' >&2\n");
  chmod(script.c_str(), 0755);
  std::wstring said;
  g_debug_output = &said;
  PlatformSetDebugOutputSink(&RecordDebugOutput);
  testing::internal::CaptureStderr();
  OPENFILENAMEW ofn = Dialog(0);
  const bool chosen = GetOpenFileNameW(&ofn);
  const std::string terminal = testing::internal::GetCapturedStderr();
  PlatformSetDebugOutputSink(nullptr);
  g_debug_output = nullptr;
  ASSERT_TRUE(chosen) << CommDlgExtendedError();
  EXPECT_EQ(Wide(music_ + "/a.mp3"), std::wstring(buffer_));
  EXPECT_EQ(
      L"zenity: (zenity:7): Gtk-WARNING **: no theme\n"
      L"zenity: dconf-WARNING: unable to open file\n",
      said);
  EXPECT_EQ(std::string::npos, terminal.find("WARNING")) << terminal;
}

// The tests' handler answers in the desktop's place, with the owner
// disabled.
TEST_F(ChooserTest, HandlerAnswersFirst) {
  struct Seen {
    HWND owner;
    bool owner_enabled;
    std::wstring title;
    DWORD filter_index;
    std::wstring answer;
  } seen = {};
  seen.answer = Wide(music_ + "/a.mp3") + L'\0';
  PlatformSetChooserHandler(
      [](const PLATFORM_CHOOSER_REQUEST* request, DWORD* filter_index,
         void* context) -> LPCWSTR {
        auto* s = static_cast<Seen*>(context);
        s->owner = request->owner;
        s->owner_enabled = IsWindowEnabled(request->owner) != FALSE;
        s->title = request->title;
        s->filter_index = request->filter_index;
        *filter_index = 1;
        return s->answer.c_str();
      },
      &seen);
  OPENFILENAMEW ofn = Dialog(kMultiple);
  ofn.lpstrTitle = L"T";
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ((std::vector<std::wstring>{Wide(music_ + "/a.mp3")}), Items());
  EXPECT_EQ(owner_, seen.owner);
  EXPECT_FALSE(seen.owner_enabled);
  EXPECT_EQ(L"T", seen.title);
  EXPECT_EQ(2u, seen.filter_index);
  EXPECT_EQ(1u, ofn.nFilterIndex);
}

}  // namespace
