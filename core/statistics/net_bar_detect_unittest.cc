/*
 * Runs the uncached detection against real registry keys and a real process, and checks the code
 * it returns. Both tests change state that the whole machine shares, so they hold a process-names
 * lock and undo their changes, ending with a look that must give -1 again. They need a machine
 * where none of the listed products is present.
 */
#include "core/statistics/net_bar_detect.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/registry.h"
#include "support/file_bytes.h"
#include "support/process_names_lock.h"
#include "support/temp_folder.h"

// POSIX leaves this declaration to the program; it hands the child this process's environment.
extern char** environ;

namespace {

// Returns void because ASSERT_EQ leaves the function with a plain return. A failure is recorded,
// but the calling test goes on.
void MakeMachineKey(const wchar_t* path) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr));
  RegCloseKey(key);
}

void DeleteMachineKey(const wchar_t* path) {
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
}

TEST(NetBarDetectTest, RegistryKeysInTheirOrder) {
  test_support::ProcessNamesLock no_product_started;
  EXPECT_EQ(-1, DetectNetBarSoftwareNow());
  MakeMachineKey(L"SOFTWARE\\MpSoft\\smenu");
  EXPECT_EQ(2, DetectNetBarSoftwareNow());
  // An earlier test wins.
  MakeMachineKey(L"SOFTWARE\\Hintsoft\\PubwinClient");
  // The other key still exists, so 0 instead of 2 shows that the table's order decides.
  EXPECT_EQ(0, DetectNetBarSoftwareNow());
  DeleteMachineKey(L"SOFTWARE\\Hintsoft\\PubwinClient");
  DeleteMachineKey(L"SOFTWARE\\MpSoft\\smenu");
  EXPECT_EQ(-1, DetectNetBarSoftwareNow());
}

TEST(NetBarDetectTest, ARunningProcessOfAProductsName) {
  test_support::ProcessNamesLock no_product_started;
  test_support::TempFolder folder;
  // Any program will do under the product's name, whatever its case.
  const std::string program = folder.Path("TXWU.exe");
  // A copy of sleep is enough, because detection compares only the executable's name.
  ASSERT_TRUE(test_support::WriteFileBytes(
      program, test_support::ReadFileString("/bin/sleep")));
  ASSERT_EQ(0, chmod(program.c_str(), 0755));
  // The child sleeps 30 seconds, long enough to be seen, and ends by itself if the test stops
  // early.
  char* const args[] = {const_cast<char*>(program.c_str()),
                        const_cast<char*>("30"), nullptr};
  pid_t child = 0;
  ASSERT_EQ(
      0, posix_spawn(&child, program.c_str(), nullptr, nullptr, args, environ));
  EXPECT_EQ(20, DetectNetBarSoftwareNow());
  kill(child, SIGKILL);
  // Waits until the child is gone and reaped; otherwise the next look could still find it in the
  // process list.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(-1, DetectNetBarSoftwareNow());
}

}  // namespace
