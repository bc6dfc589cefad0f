/*
 * Turns sizes, times, versions, GUIDs and raw bytes into fixed texts, and works out day
 * differences and version numbers. The wide results are formatted into a local char buffer and
 * passed through Widen, while BytesToHexUpper stays narrow. Nothing is kept between calls, but
 * DaysBetween depends on the local time zone of the process.
 */
#include "common/format_util.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "platform/com.h"

namespace {

// Each char becomes one wchar_t without decoding, so the input has to be ASCII.
std::wstring Widen(const char* ascii) {
  std::wstring out;
  for (const char* p = ascii; *p; ++p)
    out += static_cast<wchar_t>(*p);
  return out;
}

// Days since a fixed origin for a local calendar date; March is the first
// month so the leap day ends the year.
int64_t DayNumber(int64_t seconds) {
  time_t value = static_cast<time_t>(seconds);
  struct tm local = {};
  if (!localtime_r(&value, &local))
    return 0;
  int64_t year = local.tm_year + 1900;
  int64_t month = local.tm_mon + 1;
  int64_t day = local.tm_mday;
  // March is month 0 and February month 11 of the year before: 2024-02-29 gives m = 11, y = 2023,
  // and the next day m = 0, y = 2024. (306 * m + 5) / 10 is the number of days before month m: 0,
  // 31, 61 and so on up to 337.
  int64_t m = (month + 9) % 12;
  int64_t y = year - m / 10;
  return 365 * y + y / 4 - y / 100 + y / 400 + (306 * m + 5) / 10 + day;
}

}  // namespace

std::wstring FormatFileSize(int64_t bytes) {
  // Rounds up, so a single byte already shows as 1KB and only 0 bytes give 0KB.
  int64_t kb = (bytes + 1023) / 1024;
  char text[64];
  if (kb == 0)
    return L"0KB";
  if (kb < 1000) {
    snprintf(text, sizeof(text), "%lldKB", static_cast<long long>(kb));
    return Widen(text);
  }
  // The rounded-up count only picks the unit; the printed value comes from the exact bytes.
  // 1024000 bytes are 1000 KB and print as 0.98M.
  int64_t mb = (kb + 1023) / 1024;
  if (mb < 1000)
    snprintf(text, sizeof(text), "%.2fM", static_cast<double>(bytes) / 1048576);
  else
    snprintf(text, sizeof(text), "%.2fG",
             static_cast<double>(bytes) / 1073741824);
  return Widen(text);
}

std::wstring SecondsToTimeText(int seconds) {
  // Widened first, because the lowest int has no positive counterpart in 32 bits.
  int64_t value = seconds;
  bool negative = value < 0;
  if (negative)
    value = -value;
  char text[32];
  snprintf(text, sizeof(text), "%s%.2lld:%.2lld", negative ? "-" : "",
           static_cast<long long>(value / 60),
           static_cast<long long>(value % 60));
  return Widen(text);
}

std::wstring MillisecondsToTimeText(int milliseconds) {
  return SecondsToTimeText(milliseconds / 1000);
}

int DaysBetween(int64_t first, int64_t second) {
  return static_cast<int>(DayNumber(second) - DayNumber(first));
}

int VersionToNumber(const VS_FIXEDFILEINFO& info, int* revision) {
  if (revision)
    *revision = LOWORD(info.dwFileVersionLS);
  // The digits of the three parts one after another; wider parts widen the
  // digit string (1.12.3 gives 11203). Each part is a 16-bit word, so the
  // text fits a 64-bit value; a number past the int range saturates.
  char digits[32];
  snprintf(digits, sizeof(digits), "%d%01d%02d",
           static_cast<int>(HIWORD(info.dwFileVersionMS)),
           static_cast<int>(LOWORD(info.dwFileVersionMS)),
           static_cast<int>(HIWORD(info.dwFileVersionLS)));
  long long number = strtoll(digits, nullptr, 10);
  return number > INT_MAX ? INT_MAX : static_cast<int>(number);
}

// Undoes VersionToNumber only for a one-digit minor and a build below 100: 11203 reads as 11.2.3,
// though 1.12.3 gives it too.
std::wstring VersionNumberToText(int number) {
  char text[48];
  snprintf(text, sizeof(text), "%d.%d.%d", number / 1000, (number % 1000) / 100,
           number % 100);
  return Widen(text);
}

std::wstring VersionNumberToText(int number, int fourth) {
  char text[64];
  snprintf(text, sizeof(text), "%d.%d.%d.%d", number / 1000,
           (number % 1000) / 100, number % 100, fourth);
  return Widen(text);
}

std::wstring CreateGuidString() {
  HRESULT init = CoInitialize(nullptr);
  GUID guid;
  HRESULT made = CoCreateGuid(&guid);
  // Each successful CoInitialize, also one on a thread that was already initialized, needs its own
  // CoUninitialize. A failed one must not be balanced.
  if (SUCCEEDED(init))
    CoUninitialize();
  if (FAILED(made))
    return std::wstring();
  char text[40];
  snprintf(text, sizeof(text),
           "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3,
           guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
           guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return Widen(text);
}

std::string BytesToHexUpper(const void* bytes, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}
