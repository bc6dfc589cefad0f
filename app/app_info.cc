/*
 * Keeps the machine's installation record in an ini file and builds the client system record from
 * it and from the platform. The getters and setters share one AutoSaveFile; code that reaches its
 * ini object directly holds the file's lock meanwhile. The launch counting compares the stored
 * times with the clock before overwriting them, so that order matters. The device identifier is
 * stored behind a check part, tested at each use and rebuilt from the hardware when the test
 * fails.
 */
#include "app/app_info.h"

#include "app/usage_stats.h"
#include "base/md5.h"
#include "base/string_number_conversions.h"
#include "base/stringprintf.h"
#include "base/synchronization/lock.h"
#include "base/time.h"
#include "common/auto_save_file.h"
#include "common/code_page_util.h"
#include "common/format_util.h"
#include "common/machine_info.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "platform/sysinfo.h"

namespace {

// Indexed by AppInfoKey, so the order must follow the enum: position 7 is RunCountToday. These are
// also the names in the file; renaming one leaves the value stored under the old name unread.
const wchar_t* const kKeys[kAppInfoKeyCount] = {
    L"DeviceGuid",        L"DeviceId",
    L"FirstInstallTime",  L"RunCountFromFirstInstall",
    L"LastInstallTime",   L"RunCountFromLastInstall",
    L"LastRunTime",       L"RunCountToday",
    L"LastUninstallTime", L"LastAutoRunTime",
};

const char kDeviceIdSalt[] = "7C2F04B1-9E63-4A58-8D17-E3B60C9F2A45";
// An MD5 digest in hexadecimal has 32 characters; the check part fills the first 32 of the stored
// form.
const size_t kCheckLength = 32;

// Statistics of the launch counting, all in report group 1.
const int kLaunchGroup = 1;
const int kStatLaunch = 130;
const int kStatFirstLaunchOfDay = 131;
const int kStatFirstAutoLaunchOfDay = 132;

// The string is never deleted, so it stays usable while other statics are being destroyed.
std::wstring& FilePathForTesting() {
  static std::wstring* path = new std::wstring;
  return *path;
}

class ScopedFileLock {
 public:
  explicit ScopedFileLock(AutoSaveFile* file) : file_(file) { file_->Lock(); }
  ~ScopedFileLock() { file_->Unlock(); }

 private:
  AutoSaveFile* file_;
};

int64_t Now() {
  return static_cast<int64_t>(base::Time::Now().ToTimeT());
}

}  // namespace

const wchar_t AppInfo::kSection[] = L"AppInfo";

// static
const wchar_t* AppInfo::KeyText(AppInfoKey key) {
  return kKeys[key];
}

// static
void AppInfo::SetFilePathForTesting(const std::wstring& path) {
  FilePathForTesting() = path;
}

AppInfo::AppInfo() {
  std::wstring path = FilePathForTesting();
  if (path.empty())
    path = GetWindowsFolder() + L"qirvo.ini";
  file_ = new AutoSaveFile(path, true);
  // A missing or unreadable file gives every key its default.
  ScopedFileLock lock(file_.get());
  file_->GetIniFile()->Load();
}

AppInfo::~AppInfo() {}

std::wstring AppInfo::GetString(AppInfoKey key) {
  return file_->ReadString(kSection, kKeys[key], std::wstring());
}

int AppInfo::GetInt(AppInfoKey key) {
  ScopedFileLock lock(file_.get());
  return file_->GetIniFile()->GetInt(kSection, kKeys[key], 0);
}

int64_t AppInfo::GetInt64(AppInfoKey key) {
  ScopedFileLock lock(file_.get());
  return file_->ReadInt64(kSection, kKeys[key], 0);
}

void AppInfo::SetInt64(AppInfoKey key, int64_t value) {
  file_->WriteString(kSection, kKeys[key], base::Int64ToString16(value));
}

void AppInfo::SetInt(AppInfoKey key, int value) {
  file_->WriteInt(kSection, kKeys[key], value);
}

void AppInfo::SetString(AppInfoKey key, const std::wstring& value) {
  file_->WriteString(kSection, kKeys[key], value);
}

void AppInfo::ReportStartupStatistics(UsageStats* stats) {
  // One reading of the clock serves all comparisons and stored times, so a launch running across
  // midnight is not split between two days.
  int64_t now = Now();
  // A time never stored reads as 0, which falls on another day, so the first launch after an
  // install sets the counter to 1.
  if (DaysBetween(GetInt64(kAppInfoLastRunTime), now) != 0) {
    SetInt(kAppInfoRunCountToday, 1);
    stats->StatCount(kStatFirstLaunchOfDay, kLaunchGroup);
  } else {
    SetInt(kAppInfoRunCountToday, GetInt(kAppInfoRunCountToday) + 1);
  }
  SetInt64(kAppInfoLastRunTime, now);
  if (ConfigEx::GetInstance()->GetBool(kConfigAutoLaunch)) {
    // Auto launch keeps a day mark of its own: when the setting is turned on after a launch today,
    // the next launch today still counts 132, though not 131.
    if (DaysBetween(GetInt64(kAppInfoLastAutoRunTime), now) != 0)
      stats->StatCount(kStatFirstAutoLaunchOfDay, kLaunchGroup);
    SetInt64(kAppInfoLastAutoRunTime, now);
  }
  SetInt(kAppInfoRunCountFromLastInstall,
         GetInt(kAppInfoRunCountFromLastInstall) + 1);
  stats->StatCount(kStatLaunch, kLaunchGroup);
  SetInt(kAppInfoRunCountFromFirstInstall,
         GetInt(kAppInfoRunCountFromFirstInstall) + 1);
  stats->ReportStatInfo(kLaunchGroup);
}

ClientSystemInfo AppInfo::GetClientSystemInfo() {
  std::wstring name;
  std::wstring id;
  // Done before client_info_lock_ is taken, so the file access and a possible rebuild of the
  // identifier don't hold up other callers.
  GetDeviceNameAndId(&name, &id);
  std::wstring version;
  OSVERSIONINFOEXW extended = {};
  extended.dwOSVersionInfoSize = sizeof(extended);
  OSVERSIONINFOW basic = {};
  basic.dwOSVersionInfoSize = sizeof(basic);
  // The extended structure is tried first, the basic one only if that call fails. If both fail,
  // version stays empty and the record keeps its earlier one.
  if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended))) {
    version =
        base::StringPrintf(L"%d.%d.%d", extended.dwMajorVersion,
                           extended.dwMinorVersion, extended.dwBuildNumber);
  } else if (GetVersionExW(&basic)) {
    version = base::StringPrintf(L"%d.%d.%d", basic.dwMajorVersion,
                                 basic.dwMinorVersion, basic.dwBuildNumber);
  }
  // Callers on several threads: the record changes under the lock and each
  // gets its own copy.
  base::AutoLock lock(client_info_lock_);
  client_info_.device_name = name;
  client_info_.device_id = id;
  if (!version.empty())
    client_info_.system_version = version;
  client_info_.system_name = L"windows";
  client_info_.screen_width = GetSystemMetrics(SM_CXSCREEN);
  client_info_.screen_height = GetSystemMetrics(SM_CYSCREEN);
  return client_info_;
}

void GetDeviceNameAndId(std::wstring* name, std::wstring* id) {
  *name = L"PC";
  AppInfo* info = AppInfo::GetInstance();
  std::wstring stored = info->GetString(kAppInfoDeviceId);
  // At least 33 characters are needed, as 32 would be a check part with an empty identifier.
  // Either branch fills |id|: the validation when it succeeds, MakeDeviceId otherwise.
  if (stored.size() < kCheckLength + 1 || !IsValidDeviceId(stored, id))
    info->SetString(kAppInfoDeviceId, MakeDeviceId(id));
}

std::wstring MakeDeviceId(std::wstring* id) {
  MachineInfo machine;
  std::wstring text =
      machine.GetCpuId() + machine.GetDiskSerial() + machine.GetMacAddress();
  std::string identifier = base::MD5String(WideToAnsi(text));
  // The check covers the identifier plus the salt. A changed salt makes the stored forms fail
  // validation, and they are then rebuilt.
  std::string check = base::MD5String(identifier + kDeviceIdSalt);
  *id = AnsiToWide(identifier);
  return AnsiToWide(check + identifier);
}

bool IsValidDeviceId(const std::wstring& stored, std::wstring* id) {
  std::string text = WideToAnsi(stored);
  // substr throws when its start lies past the end, so shorter texts are turned away first. On
  // failure |id| is left untouched.
  if (text.size() < kCheckLength)
    return false;
  std::string identifier = text.substr(kCheckLength);
  if (base::MD5String(identifier + kDeviceIdSalt) !=
      text.substr(0, kCheckLength))
    return false;
  *id = AnsiToWide(identifier);
  return true;
}

ClientSystemInfo GetClientSystemInfo() {
  return AppInfo::GetInstance()->GetClientSystemInfo();
}
