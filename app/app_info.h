// The machine's installation record: device GUID and identifier, install,
// run and uninstall times, and run counters. It lives in its own small ini
// file in the Windows folder, section "AppInfo", written at once after
// every change. Also the client system record the web requests carry.

#ifndef APP_APP_INFO_H_
#define APP_APP_INFO_H_

#include <stdint.h>

#include <string>

#include "base/ref_counted.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"

class AutoSaveFile;
class UsageStats;

enum AppInfoKey {
  kAppInfoDeviceGuid = 0,
  kAppInfoDeviceId = 1,
  kAppInfoFirstInstallTime = 2,
  kAppInfoRunCountFromFirstInstall = 3,
  kAppInfoLastInstallTime = 4,
  kAppInfoRunCountFromLastInstall = 5,
  kAppInfoLastRunTime = 6,
  kAppInfoRunCountToday = 7,
  kAppInfoLastUninstallTime = 8,
  kAppInfoLastAutoRunTime = 9,
  kAppInfoKeyCount = 10,
};

struct ClientSystemInfo {
  std::wstring device_name;     // always "PC"
  std::wstring device_id;       // 32 lower-case hexadecimal digits
  std::wstring system_name;     // always "windows"
  std::wstring system_version;  // "major.minor.build"
  int screen_width = 0;
  int screen_height = 0;
};

class AppInfo : public SingletonAdapter<AppInfo> {
 public:
  static const wchar_t kSection[];  // "AppInfo"

  static const wchar_t* KeyText(AppInfoKey key);

  std::wstring GetString(AppInfoKey key);
  int GetInt(AppInfoKey key);
  int64_t GetInt64(AppInfoKey key);
  void SetInt64(AppInfoKey key, int64_t value);
  void SetInt(AppInfoKey key, int value);
  void SetString(AppInfoKey key, const std::wstring& value);
  AutoSaveFile* file() { return file_.get(); }

  // The launch counting, once the main window is shown: run counters and
  // times, statistics 130-132 in group 1, then the group's report.
  void ReportStartupStatistics(UsageStats* stats);

  // A copy of the process's client system record, refreshed first.
  ClientSystemInfo GetClientSystemInfo();

  // Tests: the file AppInfo is made over (before its first GetInstance).
  static void SetFilePathForTesting(const std::wstring& path);

 private:
  friend struct DefaultSingletonTraits<AppInfo>;

  AppInfo();
  ~AppInfo() override;

  scoped_refptr<AutoSaveFile> file_;
  base::Lock client_info_lock_;
  ClientSystemInfo client_info_;
};

// The device's name ("PC") and identifier; a missing or edited stored form
// is made afresh and stored.
void GetDeviceNameAndId(std::wstring* name, std::wstring* id);
// The identifier of this machine and its stored form (check part, then the
// identifier).
std::wstring MakeDeviceId(std::wstring* id);
bool IsValidDeviceId(const std::wstring& stored, std::wstring* id);
// AppInfo's record.
ClientSystemInfo GetClientSystemInfo();

#endif  // APP_APP_INFO_H_
