/*
 * Checks the version and machine queries against fixed tables, hand-built bytes and the running
 * system. The Windows codes are tested through the pure table function first, then through the
 * calls that ask the platform layer. The adapter test redirects the sysfs root to a temporary
 * folder, so its answer does not depend on the host's network cards.
 */
#include "common/system_info.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>

#include "common/format_util.h"
#include "common/machine_info.h"
#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

TEST(SystemInfoTest, WindowsVersionCodes) {
  const DWORD nt = VER_PLATFORM_WIN32_NT;
  const DWORD nine = VER_PLATFORM_WIN32_WINDOWS;
  const WORD x64 = PROCESSOR_ARCHITECTURE_AMD64;
  const WORD x86 = PROCESSOR_ARCHITECTURE_INTEL;
  const BYTE work = VER_NT_WORKSTATION;
  const BYTE server = VER_NT_SERVER;
  // Version 5.2 depends on more than its number: a workstation gives 4 on AMD64 but 10 on x86, and
  // the R2 server row gives 10. Version 6.0 gives 7 for a workstation and 6 for a server.
  const struct {
    DWORD platform, major, minor;
    BYTE product;
    WORD arch;
    bool r2;
    int code;
  } cases[] = {
      {0, 3, 1, work, x86, false, 0},      {nine, 4, 0, work, x86, false, 2},
      {nine, 4, 10, work, x86, false, 3},  {nine, 4, 90, work, x86, false, 5},
      {nine, 4, 20, work, x86, false, -1}, {nt, 4, 0, work, x86, false, 5},
      {nt, 5, 0, work, x86, false, 9},     {nt, 5, 1, work, x86, false, 4},
      {nt, 5, 2, server, x86, true, 10},   {nt, 5, 2, work, x64, false, 4},
      {nt, 5, 2, work, x86, false, 10},    {nt, 6, 0, work, x64, false, 7},
      {nt, 6, 0, server, x64, false, 6},   {nt, 6, 1, work, x64, false, 8},
      {nt, 6, 2, work, x64, false, -1},    {nt, 5, 3, work, x64, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.code, WindowsVersionCodeFor(c.platform, c.major, c.minor,
                                            c.product, c.arch, c.r2))
        << c.platform << " " << c.major << "." << c.minor;
  }
  // The layer presents 6.1.
  EXPECT_EQ(8, GetWindowsVersionCode());
  EXPECT_TRUE(EnableShutdownPrivilege());
  // GetWindowsVersionCode above keeps no name, so the text is still empty. This check has to
  // precede the first GetOSVersionName of the process.
  EXPECT_TRUE(GetOSVersionNameText().empty());
  EXPECT_EQ(8, GetOSVersionName());
  EXPECT_EQ(L"Windows 7", GetOSVersionNameText());
  EXPECT_STREQ(L"Other", OSVersionNameOfCode(-1));
  EXPECT_STREQ(L"Unknown", OSVersionNameOfCode(0));
}

// The build stamps the project version into the program's file.
TEST(SystemInfoTest, ProgramVersionRecord) {
  const VS_FIXEDFILEINFO& record = GetAppFileVersionInfo();
  // A failed read leaves the record all zero, so the signature shows that it was really filled.
  EXPECT_EQ(static_cast<DWORD>(VS_FFI_SIGNATURE), record.dwSignature);
  // Each DWORD packs two parts, the first in the high 16 bits: 2.3 would be 0x00020003.
  EXPECT_EQ(static_cast<DWORD>(QIRVO_VERSION_MAJOR << 16 | QIRVO_VERSION_MINOR),
            record.dwFileVersionMS);
  EXPECT_EQ(static_cast<DWORD>(QIRVO_VERSION_PATCH << 16 | QIRVO_VERSION_TWEAK),
            record.dwFileVersionLS);
  // Starts at a value no version part has, so an output left unset fails the check below.
  int revision = -1;
  EXPECT_EQ(VersionToNumber(record, &revision), GetAppVersionNumber());
  EXPECT_EQ(QIRVO_VERSION_TWEAK, revision);
  EXPECT_LT(0, GetAppVersionNumber());
  EXPECT_FALSE(ReadFileVersionInfo(L"/nonexistent/file"));
  EXPECT_FALSE(ReadFileVersionInfo(L"/tmp"));
}

TEST(MachineInfoTest, SerialFromIdentifyData) {
  unsigned char identify[512] = {0};
  // Words 10-19 hold "WD-WX1  " high byte first, then NUL padding.
  const char serial[] = "WD-WX1  ";
  // The XOR swaps the bytes of each word: 'W' (i = 0) goes to byte 21 and 'D' (i = 1) to byte 20,
  // where word 10 begins.
  for (int i = 0; i < 8; ++i)
    identify[20 + (i ^ 1)] = static_cast<unsigned char>(serial[i]);
  EXPECT_EQ(L"WD-WX1", MachineInfo::SerialFromIdentifyData(identify));
  EXPECT_EQ(L"AB12CD", MachineInfo::CleanSerial("  AB 12 CD  "));
}

TEST(MachineInfoTest, CpuIdRestoresTheAffinity) {
  cpu_set_t before;
  // Pid 0 means the calling thread, so both masks describe the thread that runs GetCpuId.
  ASSERT_EQ(0, sched_getaffinity(0, sizeof(before), &before));
  MachineInfo info;
  std::wstring id = info.GetCpuId();
  EXPECT_TRUE(std::regex_match(
      id, std::wregex(L"[0-9A-F]{8}-[0-9A-F]{8}-[0-9A-F]{8}-[0-9A-F]{8}")))
      << id;
  EXPECT_EQ(id, info.GetCpuId());
  cpu_set_t after;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof(after), &after));
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(MachineInfoTest, MacAddressOfTheFirstAdapter) {
  test_support::TempFolder folder;
  const std::string root = folder.path();
  ASSERT_FALSE(root.empty());
  test_support::ScopedEnvironment sysfs_root("PLATFORM_SYSFS_ROOT", root);
  EXPECT_EQ(L"", MachineInfo().GetMacAddress());
  for (const auto& adapter :
       {std::make_pair("enp3s0", "3"), std::make_pair("enp2s0", "2")}) {
    std::string base = root + "/class/net/" + adapter.first;
    ASSERT_EQ(0, system(("mkdir -p '" + base + "'").c_str()));
    // Each temporary stream closes at the end of its statement, so the contents are on file before
    // GetMacAddress reads them.
    std::ofstream(base + "/ifindex") << adapter.second;
    std::ofstream(base + "/type") << "1";
    std::ofstream(base + "/address")
        << (adapter.second[0] == '2' ? "0a:1b:2c:3d:4e:5f"
                                     : "ff:ee:dd:cc:bb:aa");
  }
  // The adapter with ifindex 2 wins although it was made second; its colons are dropped and its
  // letters raised to upper case.
  EXPECT_EQ(L"0A1B2C3D4E5F", MachineInfo().GetMacAddress());
}

}  // namespace
