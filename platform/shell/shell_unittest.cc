/*
 * Exercises the shell calls inside a temporary home: special folders, cutting a path's last
 * component, opening or starting things, and copying and deleting files. ShellExecuteW is tested
 * from two sides. A recording handler stores what it is asked through g_requests, and the default
 * handler is run with a script named by an environment variable, so neither reaches the desktop.
 * The fixture's teardown resets the handler, which keeps a recorder from outliving the test that
 * installed it.
 */
#include "platform/shell.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/temp_home.h"

namespace {

using test_support::Wide;

// Does not follow links, so even a dangling link counts as present and a delete that left one
// behind would show.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

using test_support::ReadFileString;
using test_support::WriteFileBytes;

// A temporary HOME with its XDG folders; the environment is put back after.
class ShellTest : public testing::Test {
 protected:
  // With an empty root, paths such as root_ + "/tree" would land in the real root folder. A fatal
  // failure here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  void TearDown() override { PlatformSetShellExecuteHandler(nullptr); }

  // Must be declared before root_, whose initializer reads it.
  test_support::TempHome home_;
  const std::string root_ = home_.path();
};

TEST_F(ShellTest, SpecialFoldersAreTheXdgFolders) {
  mkdir((root_ + "/config").c_str(), 0755);
  // Moves only the music folder; the desktop is left out to show its default. $HOME must expand to
  // the temporary home.
  WriteFileBytes(root_ + "/config/user-dirs.dirs",
                 "# comment\nXDG_MUSIC_DIR=\"$HOME/Songs\"\n");
  const struct {
    int csidl;
    std::string path;
  } cases[] = {
      {CSIDL_COMMON_APPDATA, root_ + "/data"},
      {CSIDL_APPDATA, root_ + "/data"},
      {CSIDL_WINDOWS, root_ + "/data/platform/windows"},
      {CSIDL_SYSTEM, root_ + "/data/platform/windows/system32"},
      {CSIDL_MYMUSIC, root_ + "/Songs"},
      {CSIDL_DESKTOP, root_ + "/Desktop"},
  };
  WCHAR path[MAX_PATH];
  for (const auto& c : cases) {
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE))
        << c.csidl;
    EXPECT_EQ(Wide(c.path), path) << c.csidl;
  }
  // The loop above asked without creating, so the folder is still missing and its path comes with
  // S_FALSE. The next call creates it, after which the same query gives S_OK. The order of these
  // checks matters.
  EXPECT_EQ(S_FALSE,
            SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, path));
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_WINDOWS, TRUE));
  EXPECT_TRUE(Exists(root_ + "/data/platform/windows"));
  EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, path));
  // An identifier that names no folder fails in both functions, each in its own way.
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x7777, FALSE));
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, 0x7777, nullptr, 0, path));
}

TEST(PathRemoveFileSpecTest, RemovesTheLastComponent) {
  // A trailing slash counts as an empty last component, so "/a/b/" loses just the slash. The root
  // stays whole and reports FALSE, while "a" becomes empty and reports TRUE.
  const struct {
    const wchar_t* in;
    const wchar_t* out;
    BOOL removed;
  } cases[] = {
      {L"/a/b", L"/a", TRUE}, {L"/a/b/", L"/a/b", TRUE}, {L"/a", L"/", TRUE},
      {L"/", L"/", FALSE},    {L"a", L"", TRUE},         {L"", L"", FALSE},
  };
  for (const auto& c : cases) {
    WCHAR path[MAX_PATH];
    // The call edits its argument in place, so each case needs a writable copy.
    wcscpy(path, c.in);
    EXPECT_EQ(c.removed, PathRemoveFileSpecW(path)) << c.in;
    EXPECT_EQ(std::wstring(c.out), path) << c.in;
  }
}

// Owns copies of the strings, as the handler's pointers lead into locals of ShellExecuteW that are
// gone once it returns.
struct Request {
  PlatformShellRequestKind kind;
  std::wstring target;
  std::wstring arguments;
};
// The handler is a plain function with no context argument, so it finds its list here. It must be
// set before RecordRequest runs, which does not check it.
std::vector<Request>* g_requests = nullptr;

BOOL RecordRequest(PlatformShellRequestKind kind,
                   LPCWSTR target,
                   LPCWSTR arguments,
                   LPCWSTR directory,
                   INT show) {
  g_requests->push_back({kind, target, arguments ? arguments : L""});
  return TRUE;
}

// Turns the handle into a number that can be compared with 32 and the SE_ERR codes.
INT_PTR Execute(LPCWSTR verb, const std::wstring& file, LPCWSTR params) {
  return reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, verb, file.c_str(), params, nullptr, SW_SHOW));
}

TEST_F(ShellTest, ShellExecuteTurnsRequestsIntoOpenOrStart) {
  std::vector<Request> requests;
  g_requests = &requests;
  PlatformSetShellExecuteHandler(RecordRequest);
  std::string program = root_ + "/uploader";
  WriteFileBytes(program, "#!/bin/sh\n");
  // The execute bit is what makes this a program; without it, the call with parameters would be
  // refused. The script never runs, since the recorder only notes the request.
  chmod(program.c_str(), 0755);

  // This file is never created: the folder to show is worked out from the text alone.
  std::wstring song = Wide(root_) + L"/Music/a b.mp3";
  EXPECT_GT(Execute(L"open", L"explorer.exe",
                    (L"/n,/select,\"" + song + L"\"").c_str()),
            32);
  EXPECT_GT(Execute(L"open", L"explorer.exe", L"\"/srv/music\""), 32);
  EXPECT_GT(Execute(nullptr, L"https://example.com/?a=1", nullptr), 32);
  EXPECT_GT(Execute(L"open", Wide(program), L"/stack 12 \"/tmp/r e.txt\""), 32);
  EXPECT_EQ(SE_ERR_NOASSOC, Execute(L"edit", L"/tmp/x.txt", nullptr));
  // Five calls but four requests, because the "edit" verb is refused before the handler. Fatal, as
  // the lines below index the list.
  ASSERT_EQ(4u, requests.size());
  EXPECT_EQ(PLATFORM_SHELL_OPEN, requests[0].kind);
  EXPECT_EQ(Wide(root_) + L"/Music", requests[0].target);
  EXPECT_EQ(L"/srv/music", requests[1].target);
  EXPECT_EQ(L"https://example.com/?a=1", requests[2].target);
  EXPECT_EQ(PLATFORM_SHELL_PROGRAM, requests[3].kind);
  EXPECT_EQ(Wide(program), requests[3].target);
  // The handler gets the arguments unsplit, quotes included; splitting is left to the default
  // handler.
  EXPECT_EQ(L"/stack 12 \"/tmp/r e.txt\"", requests[3].arguments);
  g_requests = nullptr;
}

TEST_F(ShellTest, DefaultHandlerRunsTheReplaceableOpenCommand) {
  // A recorder in place of xdg-open: nothing reaches the desktop.
  std::string recorder = root_ + "/record-open";
  std::string log = root_ + "/opened.txt";
  // Writes under a temporary name and then renames, so the log appears only once complete and the
  // polling below cannot read half of it.
  WriteFileBytes(recorder, "#!/bin/sh\necho \"$1\" > '" + log +
                               ".tmp' && mv '" + log + ".tmp' '" + log + "'\n");
  chmod(recorder.c_str(), 0755);
  setenv("PLATFORM_SHELL_OPEN_COMMAND", recorder.c_str(), 1);
  EXPECT_GT(Execute(L"open", L"https://example.com/x y", nullptr), 32);
  // The variable is read during the call itself, so it can go before the script has run.
  unsetenv("PLATFORM_SHELL_OPEN_COMMAND");
  // The command runs in a process of its own: a minute for a loaded machine.
  for (int i = 0; i < 6000 && !Exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The space shows that the address arrived as a single argument; echo adds the newline.
  EXPECT_EQ("https://example.com/x y\n", ReadFileString(log));
}

int FileOperation(UINT function,
                  const std::vector<std::string>& from,
                  const std::string& to,
                  FILEOP_FLAGS flags) {
  // Builds the list form the call expects: "/a" and "/b" become "/a", NUL, "/b", NUL, NUL.
  std::wstring list;
  for (const std::string& path : from)
    list += Wide(path) + L'\0';
  list += L'\0';
  std::wstring target = Wide(to) + L'\0';
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = function;
  operation.pFrom = list.c_str();
  // An empty destination is passed as null, which the deletes use.
  operation.pTo = to.empty() ? nullptr : target.c_str();
  operation.fFlags = flags;
  // Set to TRUE beforehand so that the check below proves the call cleared it, also when the
  // operation fails.
  operation.fAnyOperationsAborted = TRUE;
  int result = SHFileOperationW(&operation);
  EXPECT_FALSE(operation.fAnyOperationsAborted);
  return result;
}

TEST_F(ShellTest, FileOperationsDeleteAndCopy) {
  const FILEOP_FLAGS quiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  std::string tree = root_ + "/tree";
  mkdir(tree.c_str(), 0755);
  // A folder named like a song, so that the pattern further down matches it as well.
  mkdir((tree + "/sub.mp3").c_str(), 0755);
  WriteFileBytes(tree + "/a.mp3", "a");
  WriteFileBytes(tree + "/b.txt", "b");
  WriteFileBytes(tree + "/sub.mp3/c.mp3", "c");

  // Copies: a file onto a new name, and a folder tree into a folder.
  EXPECT_EQ(
      0, FileOperation(FO_COPY, {tree + "/a.mp3"}, root_ + "/copy/renamed.mp3",
                       quiet | FOF_NOCONFIRMMKDIR));
  EXPECT_EQ("a", ReadFileString(root_ + "/copy/renamed.mp3"));
  // Relies on the first copy having created this folder: as it exists, the tree lands inside it as
  // "copy/tree".
  EXPECT_EQ(0, FileOperation(FO_COPY, {tree}, root_ + "/copy", quiet));
  EXPECT_EQ("c", ReadFileString(root_ + "/copy/tree/sub.mp3/c.mp3"));

  // Files only: a pattern spares the folder it also matches.
  EXPECT_EQ(0, FileOperation(FO_DELETE, {tree + "/*.MP3"}, "",
                             quiet | FOF_FILESONLY));
  // The pattern was in upper case, so this also shows that matching ignores case.
  EXPECT_FALSE(Exists(tree + "/a.mp3"));
  EXPECT_TRUE(Exists(tree + "/b.txt"));
  // The pattern applies to the named folder only and does not reach into subfolders.
  EXPECT_TRUE(Exists(tree + "/sub.mp3/c.mp3"));
  EXPECT_EQ(0, FileOperation(FO_DELETE, {tree}, "", quiet));
  EXPECT_FALSE(Exists(tree));
  // Repeats the delete on the tree just removed, to get the error for a missing source.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, FileOperation(FO_DELETE, {tree}, "", quiet));
}

}  // namespace
