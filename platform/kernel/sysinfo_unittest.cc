/*
 * Exercises the system information calls through their public entry points, checking results and
 * last errors together. The adapter tests build a small interface tree in a temporary folder and
 * point PLATFORM_SYSFS_ROOT at it, so their answers do not depend on the machine. The screen size
 * provider and the file version records are process-wide state, set by registration calls before
 * the queries that depend on them.
 */
#include "platform/sysinfo.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

TEST(SysinfoTest, FixedVersionAnswer) {
  OSVERSIONINFOEXW ex = {};
  // The size must be set before the call, because it selects the structure to fill.
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(6u, ex.dwMajorVersion);
  EXPECT_EQ(1u, ex.dwMinorVersion);
  EXPECT_EQ(7601u, ex.dwBuildNumber);
  EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), ex.dwPlatformId);
  EXPECT_EQ(VER_NT_WORKSTATION, ex.wProductType);
  OSVERSIONINFOW basic = {};
  // Matches neither of the two accepted structure sizes.
  basic.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&basic));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

  SYSTEM_INFO info;
  GetNativeSystemInfo(&info);
  EXPECT_EQ(PROCESSOR_ARCHITECTURE_AMD64, info.wProcessorArchitecture);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

// Returns TRUE with two positive sizes, which GetSystemMetrics requires before it uses a
// provider's answer.
BOOL SmallScreen(int* width, int* height) {
  *width = 800;
  *height = 600;
  return TRUE;
}

TEST(SysinfoTest, ScreenSizeFromTheBackendOrADefault) {
  // No provider is set yet, so these two values come from SystemMetric and not from the defaults
  // in GetSystemMetrics.
  EXPECT_EQ(1920, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(1080, GetSystemMetrics(SM_CYSCREEN));
  PlatformSetScreenSizeProvider(SmallScreen);
  EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(600, GetSystemMetrics(SM_CYSCREEN));
  // The provider is global and would otherwise carry over into later tests.
  PlatformSetScreenSizeProvider(nullptr);
  EXPECT_EQ(0, GetSystemMetrics(SM_SERVERR2));
}

class FakeSysfs : public testing::Test {
 protected:
  void SetUp() override {
    // With an empty root the folders below would be made at the top of the file system, so setup
    // stops here.
    ASSERT_FALSE(root_.empty());
    // mkdir makes one level at a time, so the parent comes first.
    mkdir((root_ + "/class").c_str(), 0755);
    mkdir((root_ + "/class/net").c_str(), 0755);
  }
  void AddInterface(const std::string& name,
                    int index,
                    int type,
                    const std::string& address) {
    std::string folder = root_ + "/class/net/" + name;
    mkdir(folder.c_str(), 0755);
    // Each temporary stream closes at the end of its statement, so the file is complete before
    // GetAdaptersInfo reads it.
    std::ofstream(folder + "/ifindex") << index << "\n";
    std::ofstream(folder + "/type") << type << "\n";
    std::ofstream(folder + "/address") << address << "\n";
  }

  // Order matters: root_ copies the path of folder_, and sysfs_root_ uses root_. Destruction runs
  // in reverse, so the folder goes last.
  test_support::TempFolder folder_;
  const std::string root_ = folder_.path();
  test_support::ScopedEnvironment sysfs_root_{"PLATFORM_SYSFS_ROOT", root_};
};

TEST_F(FakeSysfs, AdaptersInIndexOrderWithoutLoopback) {
  ULONG size = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_DATA), GetAdaptersInfo(nullptr, &size));
  AddInterface("lo", 1, 772, "00:00:00:00:00:00");
  // wlan0 is added before eth0 although its index is higher, so the expected order shows the sort
  // at work. Of the four interfaces, lo drops out by type and tun0 by its blank address, leaving
  // two.
  AddInterface("wlan0", 3, 1, "02:aa:bb:cc:dd:ee");
  AddInterface("eth0", 2, 1, "52:54:00:12:34:56");
  AddInterface("tun0", 4, 65534, "");
  EXPECT_EQ(static_cast<DWORD>(ERROR_BUFFER_OVERFLOW),
            GetAdaptersInfo(nullptr, &size));
  ASSERT_EQ(2 * sizeof(IP_ADAPTER_INFO), size);
  std::vector<IP_ADAPTER_INFO> adapters(2);
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetAdaptersInfo(adapters.data(), &size));
  EXPECT_STREQ("eth0", adapters[0].AdapterName);
  EXPECT_EQ(6u, adapters[0].AddressLength);
  const BYTE eth0[] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
  EXPECT_EQ(0, memcmp(eth0, adapters[0].Address, 6));
  EXPECT_EQ(&adapters[1], adapters[0].Next);
  EXPECT_STREQ("wlan0", adapters[1].AdapterName);
  EXPECT_EQ(nullptr, adapters[1].Next);
}

TEST(SysinfoTest, VersionRecordsOfOurFiles) {
  test_support::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // The file must exist, because the lookup calls stat before it searches the records; its content
  // is not read.
  std::string file = folder.Path("Probe");
  std::ofstream(file) << "elf";
  std::wstring path(file.begin(), file.end());
  DWORD handle = 1;
  EXPECT_EQ(0u, GetFileVersionInfoSizeW(path.c_str(), &handle));

  VS_FIXEDFILEINFO record = {};
  record.dwSignature = VS_FFI_SIGNATURE;
  record.dwFileVersionMS = 0x00020001;
  record.dwFileVersionLS = 0x00050007;
  PlatformRegisterFileVersion(L"Probe", &record);
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));
  void* fixed = nullptr;
  UINT length = 0;
  // The block holds only the fixed record, so any query but the root one fails.
  EXPECT_FALSE(
      VerQueryValueW(block.data(), L"\\StringFileInfo", &fixed, &length));
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &length));
  EXPECT_EQ(sizeof(VS_FIXEDFILEINFO), length);
  EXPECT_EQ(0x00050007u,
            static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS);

  std::wstring missing = path + L".missing";
  EXPECT_EQ(0u, GetFileVersionInfoSizeW(missing.c_str(), &handle));
  // A folder passes stat but is not a regular file, so it has no record.
  const std::wstring folder_path = test_support::Wide(folder.path());
  EXPECT_EQ(0u, GetFileVersionInfoSizeW(folder_path.c_str(), &handle));
}

TEST(SysinfoTest, ShutdownPrivilegeIsHeld) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(),
                               TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME,
                                    &privileges.Privileges[0].Luid));
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  ASSERT_TRUE(
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  // The call returns TRUE in both cases, so the last error is what tells them apart.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  privileges.Privileges[0].Luid.LowPart = 9999;
  ASSERT_TRUE(
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED), GetLastError());
  EXPECT_TRUE(CloseHandle(token));
  // Once closed, the handle no longer resolves to a token.
  EXPECT_FALSE(
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
}

}  // namespace
