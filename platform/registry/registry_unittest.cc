/*
 * Drives the registry calls end to end and checks three views of the result: what the calls
 * return, what the hive files contain, and what a second process sees. The fixture points
 * XDG_CONFIG_HOME at a fresh folder before a test body runs, and spawned children inherit that
 * setting, so parent and child share one registry. The helpers wrap the string and key calls, run
 * the child program and read files back. Some tests overwrite a hive file directly and then go on
 * through the ordinary calls, which have to notice the replaced file by themselves.
 */
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn passes on the
// XDG_CONFIG_HOME set by the fixture; with another environment the child would look for its hives
// in a different folder.
extern char** environ;

namespace {

std::string ChildPath() {
  return std::string(QIRVO_BINARY_DIR) + "/bin/registry_test_child";
}

// Runs the helper program; |out| gets what it printed.
int RunChild(const std::vector<std::string>& args, std::string* out) {
  // Returns the child's exit code, or -1 when the pipe or the spawn fails or a signal ends the
  // child. |out| is emptied only after a successful spawn, so on the earlier failures it keeps its
  // old text.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the pipe's write end, and the read end, which only the
  // parent uses, is closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string path = ChildPath();
  // The array only borrows the characters of |path| and |args|, so both must stay alive and
  // unchanged until posix_spawn returns. The cast is needed because the argv type takes non-const
  // pointers.
  std::vector<char*> argv = {const_cast<char*>(path.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno, so any nonzero result
  // means that no child was started.
  int rc =
      posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Has to happen before the read loop: while the parent holds a write end of its own, read()
  // never reports end of file and the loop would hang.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    return -1;
  }
  out->clear();
  char buffer[256];
  ssize_t n;
  // Reads to end of file before waiting. The other way round, a child printing more than the pipe
  // can hold would block on its write while the parent blocked in waitpid.
  while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0)
    out->append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stores the terminator too, and counts two bytes per character, so this needs a 16-bit wchar_t:
// L"ab" is written as (2 + 1) * 2 = 6 bytes. A null |name| sets the key's default value.
LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
  return RegSetValueExW(key, name, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * 2));
}

// The REG_SZ value without its terminator, or "<error n>".
std::wstring GetText(HKEY key, const wchar_t* name) {
  // Room for 512 characters with the terminator. A longer value comes back as "<error 234>", which
  // is ERROR_MORE_DATA. The value's type is fetched but not compared with REG_SZ.
  WCHAR buffer[512];
  DWORD size = 512 * 2;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type,
                                    reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS)
    return L"<error " + std::to_wstring(status) + L">";
  // |size| now holds the bytes stored, not the buffer's size: L"y" gives 4 bytes, so 2 characters,
  // and dropping the one terminator leaves 1. The check for empty text matters because a value may
  // hold no bytes at all.
  std::wstring text(buffer, size / 2);
  if (!text.empty() && text.back() == 0)
    text.pop_back();
  return text;
}

// Opens the key if it exists and creates it, with any missing parents, if not; |disposition| tells
// which. The caller closes the handle. It uses EXPECT because gtest's ASSERT macros work only in
// functions returning void.
HKEY Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, disposition));
  return key;
}

// Binary mode keeps the bytes as they are, for exact comparison with hive text. A file that can't
// be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Leaves out names starting with '.', which covers "." and "..". The order is whatever readdir
// gives, and a folder that can't be opened gives an empty list.
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

// Every test gets a registry of its own under a temporary configuration
// folder.
class RegistryTest : public testing::Test {
 protected:
  // With an empty folder name the registry path would become "/qirvo/registry", outside any
  // temporary folder, so the test stops before its body runs.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }
  std::string RegistryFolder() const { return folder_ + "/qirvo/registry"; }

  // The order of these three members matters: each is built from the one above it, and they are
  // destroyed in reverse, so the environment setting goes away before the folder does.
  test_support::TempFolder temp_;
  const std::string folder_ = temp_.path();
  test_support::ScopedEnvironment config_home_{"XDG_CONFIG_HOME", folder_};
};

TEST_F(RegistryTest, CreateReadEnumerateDelete) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Qirvo\\Test", &disposition);
  EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
  // The same path in other letter case must find the key made above instead of making a second
  // one.
  HKEY again =
      Create(HKEY_CURRENT_USER, L"software\\QIRVO\\test", &disposition);
  EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(again));

  // Strings: sizes count two bytes per character, terminator included.
  ASSERT_EQ(ERROR_SUCCESS, SetText(key, L"Name", L"音乐 player"));
  // A query without a buffer succeeds and reports only type and size. The text has 2 + 1 + 6 = 9
  // characters, 10 with the terminator, hence 20 bytes.
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(key, L"name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ(10u * 2, size);
  // Four characters are 8 bytes, too few for 20. The call fails but still puts the needed size
  // into |size|, so a caller can allocate and try again.
  WCHAR small[4];
  size = 4 * 2;
  EXPECT_EQ(ERROR_MORE_DATA,
            RegQueryValueExW(key, L"Name", nullptr, &type,
                             reinterpret_cast<BYTE*>(small), &size));
  EXPECT_EQ(10u * 2, size);
  EXPECT_EQ(L"音乐 player", GetText(key, L"Name"));

  DWORD number = 0xA1B2C3D4;
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(key, L"Count", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&number), 4));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(key, L"Marker", 0, REG_NONE, nullptr, 0));
  // |size| goes in as the buffer's capacity and comes out as the value's size, so it is set again
  // before each call that passes a buffer. Here it must drop from 16 to 0, as the value exists but
  // has no data.
  size = 16;
  BYTE bytes[16];
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(key, L"Marker", nullptr, &type, bytes, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_NONE), type);
  EXPECT_EQ(0u, size);

  // Values come back in the order they were first set.
  WCHAR name[32];
  // Counted in characters, unlike |size|. It goes in as the capacity with the terminator and is
  // overwritten by the call, so it too is reset before reuse.
  DWORD name_length = 32;
  size = sizeof(bytes);
  // Name, Count and Marker were set in that order, so index 1 is Count, and index 3 below is the
  // first one past the end.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key, 1, name, &name_length, nullptr,
                                         &type, bytes, &size));
  EXPECT_EQ(std::wstring(L"Count"), name);
  EXPECT_EQ(4u, size);
  EXPECT_EQ(0xA1B2C3D4u, *reinterpret_cast<DWORD*>(bytes));
  name_length = 32;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS,
            RegEnumValueW(key, 3, name, &name_length, nullptr, nullptr, nullptr,
                          nullptr));

  // Subkeys are listed in case-insensitive name order.
  for (const wchar_t* sub : {L"beta", L"Alpha", L"gamma\\deeper"})
    RegCloseKey(Create(key, sub));
  // The third path above made two keys, but only gamma is a direct child, so three names are
  // expected. Alpha comes first although beta was made earlier.
  std::vector<std::wstring> listed;
  for (DWORD i = 0;; ++i) {
    name_length = 32;
    LSTATUS status = RegEnumKeyExW(key, i, name, &name_length, nullptr, nullptr,
                                   nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS)
      break;
    ASSERT_EQ(ERROR_SUCCESS, status);
    listed.push_back(name);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}), listed);
  // "Alpha" needs 6 characters with its terminator, so a capacity of 3 is refused.
  name_length = 3;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(key, 0, name, &name_length, nullptr,
                                           nullptr, nullptr, nullptr));
  DWORD subkeys = 0;
  DWORD values = 0;
  DWORD longest_value = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                             nullptr, &values, nullptr, &longest_value, nullptr,
                             nullptr));
  EXPECT_EQ(3u, subkeys);
  EXPECT_EQ(3u, values);
  // In bytes: Name holds 20, Count 4 and Marker 0.
  EXPECT_EQ(20u, longest_value);

  // Deletion: values, leaf keys; never a key that has subkeys.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, L"COUNT"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(key, L"Count"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(key, L"gamma"));
  // This handle stays open across the deletion of its key. Later use reports ERROR_KEY_DELETED,
  // yet the handle remains in the table until it is closed, so the first close succeeds and the
  // second finds nothing.
  HKEY deeper = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(key, L"gamma\\deeper", 0, KEY_READ, &deeper));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key, L"gamma\\deeper"));
  EXPECT_EQ(ERROR_KEY_DELETED,
            RegQueryValueExW(deeper, L"x", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(deeper));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(deeper));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key, L"gamma"));
  HKEY missing = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExW(key, L"gamma", 0, KEY_READ, &missing));
  RegCloseKey(key);
}

// Rights belong to the handle, not to the key: each handle is limited to the access it was opened
// with, even though the key itself was created with full access.
TEST_F(RegistryTest, RightsAndPathsAreChecked) {
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\Qirvo"));
  HKEY reader = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qirvo",
                                         0, KEY_READ, &reader));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetText(reader, L"x", L"y"));
  RegCloseKey(reader);
  HKEY writer = nullptr;
  // KEY_SET_VALUE doesn't include reading, so this handle can write x but can't query the value it
  // has just written.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qirvo",
                                         0, KEY_SET_VALUE, &writer));
  EXPECT_EQ(ERROR_SUCCESS, SetText(writer, L"x", L"y"));
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegQueryValueExW(writer, L"x", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(writer);
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_BAD_PATHNAME,
            RegCreateKeyExW(HKEY_CURRENT_USER, L"\\Software", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // An empty subkey names the key itself, here the root of a hive, which can't be deleted.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, L""));
}

TEST_F(RegistryTest, ClassesRootIsTheMergedView) {
  HKEY machine_mp3 = Create(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mp3");
  ASSERT_EQ(ERROR_SUCCESS, SetText(machine_mp3, nullptr, L"mp3file"));
  // Opened while only the machine's key exists. The handle stands for a path and not for a node,
  // so the same handle later shows the user's key once that is made, and the machine's again after
  // the user's is deleted.
  HKEY classes_mp3 = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L".MP3", 0,
                                         KEY_ALL_ACCESS, &classes_mp3));
  EXPECT_EQ(L"mp3file", GetText(classes_mp3, nullptr));

  // The user's key hides the machine's, and writes through the merged view
  // go to it once it exists.
  HKEY user_mp3 = Create(HKEY_CURRENT_USER, L"Software\\Classes\\.mp3");
  ASSERT_EQ(ERROR_SUCCESS, SetText(user_mp3, nullptr, L"Qirvo.MP3"));
  EXPECT_EQ(L"Qirvo.MP3", GetText(classes_mp3, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, SetText(classes_mp3, L"Backup", L"mp3file"));
  EXPECT_EQ(L"mp3file", GetText(user_mp3, L"Backup"));
  // Error 2 is ERROR_FILE_NOT_FOUND: the write through the merged handle left the machine's key
  // untouched.
  EXPECT_EQ(L"<error 2>", GetText(machine_mp3, L"Backup"));

  // New keys made through the merged view belong to the machine; listings
  // are the union of both sides.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, L"Qirvo.FLAC\\DefaultIcon"));
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\Classes\\Qirvo.MP3"));
  HKEY check = nullptr;
  EXPECT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          L"Software\\Classes\\Qirvo.FLAC\\DefaultIcon", 0,
                          KEY_READ, &check));
  RegCloseKey(check);
  std::vector<std::wstring> listed;
  WCHAR name[64];
  for (DWORD i = 0;; ++i) {
    DWORD length = 64;
    if (RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &length, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    listed.push_back(name);
  }
  // .mp3 exists on both sides but is listed once; Qirvo.FLAC comes from the machine and Qirvo.MP3
  // from the user.
  EXPECT_EQ((std::vector<std::wstring>{L".mp3", L"Qirvo.FLAC", L"Qirvo.MP3"}),
            listed);

  // Deleting through the merged view removes the user's key first.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CLASSES_ROOT, L".mp3"));
  EXPECT_EQ(L"mp3file", GetText(classes_mp3, nullptr));
  for (HKEY key : {machine_mp3, classes_mp3, user_mp3})
    RegCloseKey(key);
}

TEST_F(RegistryTest, HiveFileHoldsExplicitBytes) {
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\A b");
  ASSERT_EQ(ERROR_SUCCESS, SetText(key, L"n%", L"ab"));
  RegCloseKey(key);
  // The value line carries type 1, REG_SZ, then the data in hex: 6100 for a, 6200 for b, 0000 for
  // the terminator. In names the escape sign itself becomes %25 and a space %20.
  std::string file = ReadFile(RegistryFolder() + "/HKEY_CURRENT_USER.hive");
  // UTF-16LE with its terminator; names escaped.
  EXPECT_NE(std::string::npos, file.find("\nV 1 610062000000 n%25\n")) << file;
  EXPECT_NE(std::string::npos, file.find(" Software\\A%20b\n")) << file;

  // A damaged hive is set aside, not overwritten by the next change.
  std::ofstream(RegistryFolder() + "/HKEY_CURRENT_USER.hive")
      << "QIRVO-REGISTRY 1\nK 0 Soft";
  // Opening is only a read, so the damaged file counts as having no keys but stays in place. The
  // Create that follows holds the lock file and may move it to .corrupt before writing a new hive.
  HKEY reopened = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\A b", 0, KEY_READ,
                          &reopened));
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\New"));
  EXPECT_EQ("QIRVO-REGISTRY 1\nK 0 Soft",
            ReadFile(RegistryFolder() + "/HKEY_CURRENT_USER.hive.corrupt"));
}

TEST_F(RegistryTest, LoadingKeepsTheFileTimes) {
  // A key's subkeys follow it in the file; adding them while loading must
  // not make the key look changed now.
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Other"));  // makes the folder
  // The temporary stream is closed at the end of the statement, so the whole text is on disk
  // before the next call. The child's time is one tick later than its parent's, so a time taken
  // from the wrong key would show. The 3 and 0 on the E line match the three K lines and the
  // absence of V lines.
  std::ofstream(RegistryFolder() + "/HKEY_CURRENT_USER.hive")
      << "QIRVO-REGISTRY 1\nK 0 \nK 133000000000000000 Software\n"
         "K 133000000000000001 Software\\Child\nE 3 0\n";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key));
  FILETIME written = {0, 0};
  ASSERT_EQ(
      ERROR_SUCCESS,
      RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, &written));
  // The cast comes before the shift because dwHighDateTime has 32 bits and shifting it by 32 would
  // otherwise be undefined.
  EXPECT_EQ(133000000000000000ull,
            (static_cast<uint64_t>(written.dwHighDateTime) << 32) |
                written.dwLowDateTime);
  RegCloseKey(key);
}

// Repeats "k\" |depth| times, without the last '\'.
std::wstring NestedPath(size_t depth, const std::wstring& name = L"k") {
  // The separator goes before each name except the first, so |depth| names of length n take depth
  // * n + depth - 1 characters, and a depth of 0 gives an empty path.
  std::wstring path;
  for (size_t i = 0; i < depth; ++i)
    path += (i ? L"\\" : L"") + name;
  return path;
}

TEST_F(RegistryTest, NestingBeyondWhatHivesHoldIsRefused) {
  // 512 levels below a hive's root and 32767 characters of path are the
  // most a key gets, through the calls and from a file.
  HKEY deepest = Create(HKEY_CURRENT_USER, NestedPath(512).c_str());
  ASSERT_EQ(ERROR_SUCCESS, SetText(deepest, L"v", L"deep"));
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_BAD_PATHNAME,
            RegCreateKeyExW(deepest, L"one_more", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr));
  RegCloseKey(deepest);
  // Below HKEY_CLASSES_ROOT a key sits two levels down, in Software\Classes.
  EXPECT_EQ(
      ERROR_BAD_PATHNAME,
      RegCreateKeyExW(HKEY_CLASSES_ROOT, NestedPath(511).c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // Now the length is at its limit while the depth is small: 128 names of 255 characters and 127
  // separators make 32640 + 127 = 32767. Adding "\x" makes 32769, which is refused.
  const std::wstring name(255, L'n');
  HKEY longest = Create(HKEY_CURRENT_USER, NestedPath(128, name).c_str());
  RegCloseKey(longest);
  EXPECT_EQ(ERROR_BAD_PATHNAME,
            RegCreateKeyExW(
                HKEY_CURRENT_USER, (NestedPath(128, name) + L"\\x").c_str(), 0,
                nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));

  // A file nesting deeper (written by something else) is damaged: set
  // aside, while the other hive and new keys keep working. Deep enough
  // that walking it recursively would overflow the stack.
  HKEY machine = Create(HKEY_LOCAL_MACHINE, L"Software\\Kept");
  ASSERT_EQ(ERROR_SUCCESS, SetText(machine, L"v", L"kept"));
  std::string deep = "QIRVO-REGISTRY 1\nK 0 ";
  for (int i = 0; i < 300000; ++i)
    deep += i ? "\\a" : "a";
  deep += "\nE 1 0\n";
  const std::string hive = RegistryFolder() + "/HKEY_CURRENT_USER.hive";
  std::ofstream(hive) << deep;
  // The read finds no key a, since nothing from the damaged file is taken over; the machine hive,
  // a separate file, still answers.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExW(HKEY_CURRENT_USER, L"a", 0, KEY_READ, &key));
  EXPECT_EQ(L"kept", GetText(machine, L"v"));
  RegCloseKey(machine);
  HKEY fresh = Create(HKEY_CURRENT_USER, L"Software\\Fresh");
  ASSERT_EQ(ERROR_SUCCESS, SetText(fresh, L"v", L"new"));
  EXPECT_EQ(L"new", GetText(fresh, L"v"));
  RegCloseKey(fresh);
  // The whole file was kept byte for byte under the new name, and the small size of the new hive
  // shows that none of the deep path was carried into it.
  EXPECT_EQ(deep, ReadFile(hive + ".corrupt"));
  EXPECT_LT(ReadFile(hive).size(), 1000u);
}

TEST_F(RegistryTest, ChangesReachOtherProcesses) {
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Shared");
  ASSERT_EQ(ERROR_SUCCESS, SetText(key, L"from_parent", L"hello"));
  std::string out;
  EXPECT_EQ(0, RunChild({"get", "Software\\Shared", "from_parent"}, &out));
  EXPECT_EQ("hello\n", out);

  // The child rewrites the hive file while the parent has its own copy loaded. The parent's next
  // query must notice the changed file and reload it, through the handle it already holds.
  EXPECT_EQ(0,
            RunChild({"set", "Software\\Shared", "from_child", "world"}, &out));
  EXPECT_EQ(L"world", GetText(key, L"from_child"));
  // The parent's earlier value survived the child's rewrite of the hive.
  EXPECT_EQ(L"hello", GetText(key, L"from_parent"));

  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, L"from_child"));
  // Exit code 1 is the helper's answer for a value it can't read, here because the parent has just
  // deleted it.
  EXPECT_EQ(1, RunChild({"get", "Software\\Shared", "from_child"}, &out));
  RegCloseKey(key);
}

// The child is spawned directly instead of through RunChild, which returns only after the child
// has ended; this test has to read the numbers while the child runs and then kill it.
TEST_F(RegistryTest, KillDuringWritesLeavesLastCompleteState) {
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::string path = ChildPath();
  char command[] = "loop";
  char key_path[] = "Software\\Loop";
  char* argv[] = {const_cast<char*>(path.c_str()), command, key_path, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0,
            posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ));
  posix_spawn_file_actions_destroy(&actions);
  // Without this the draining loop after the kill would never see end of file, because the parent
  // itself would keep the pipe open.
  close(pipe_fds[1]);

  // Let it complete a good number of writes, then kill it mid-stream.
  FILE* reader = fdopen(pipe_fds[0], "r");
  unsigned last = 0;
  // Also ends if the child stops early, and then the check for 60 below fails instead of the test
  // hanging.
  while (last < 60 && fscanf(reader, "%u", &last) == 1) {
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Numbers printed before the kill may still be in the pipe. Reading them all makes |last| the
  // final reported write; a failed fscanf leaves it unchanged.
  while (fscanf(reader, "%u", &last) == 1) {
  }
  fclose(reader);
  ASSERT_GE(last, 60u);

  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Loop",
                                         0, KEY_READ, &key));
  DWORD counter = 0;
  DWORD size = sizeof(counter);
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(key, L"counter", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&counter), &size));
  // Every reported write is there; at most the unreported next one too.
  EXPECT_GE(counter, last);
  // The kill can fall between a finished write and its report: with 61 as the last number read,
  // the counter may be 61 or 62.
  EXPECT_LE(counter, last + 1);
  // Text and counter are separate values, so the kill can also fall between setting them: beside a
  // counter of 62 the text may be v62 or already v63.
  std::wstring text = GetText(key, L"text");
  EXPECT_TRUE(text == L"v" + std::to_wstring(counter) ||
              text == L"v" + std::to_wstring(counter + 1))
      << counter;
  RegCloseKey(key);

  // The next writer clears what the killed one left behind.
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\After"));
  // The calls after the kill only read, so the Create above is this process's first change in the
  // folder. A .corrupt file here would mean that the kill had left a damaged hive.
  for (const std::string& name : ListFolder(RegistryFolder())) {
    EXPECT_EQ(std::string::npos, name.find(".tmp.")) << name;
    EXPECT_EQ(std::string::npos, name.find(".corrupt")) << name;
  }
}

}  // namespace
