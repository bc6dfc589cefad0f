// The fixed texts the program shows and sends for sizes, times, versions and
// identifiers.

#ifndef COMMON_FORMAT_UTIL_H_
#define COMMON_FORMAT_UTIL_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/sysinfo.h"

// "0KB", "<n>KB" below 1000 KB, then "%.2fM" below 1000 MB, else "%.2fG".
std::wstring FormatFileSize(int64_t bytes);
// "mm:ss" (minutes not capped), "-" in front of a negative value.
std::wstring SecondsToTimeText(int seconds);
std::wstring MillisecondsToTimeText(int milliseconds);
// Local calendar days from the first time to the second (seconds since
// 1970-01-01 UTC); negative when the second is earlier.
int DaysBetween(int64_t first, int64_t second);

// The version number: the decimal digits of major, minor and build written
// one after another as "%d%01d%02d" and read back (2.1.5 -> 2105, 1.0.12 ->
// 1012, 1.12.3 -> 11203). |revision| (optional) receives the fourth part.
int VersionToNumber(const VS_FIXEDFILEINFO& info, int* revision = nullptr);
// "major.minor.build" of a version number: n / 1000, n % 1000 / 100, n % 100.
std::wstring VersionNumberToText(int number);
// The same with the fourth part: "major.minor.build.fourth".
std::wstring VersionNumberToText(int number, int fourth);

// A new GUID as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case, no
// braces); empty when none could be made.
std::wstring CreateGuidString();
std::string BytesToHexUpper(const void* bytes, size_t length);

#endif  // COMMON_FORMAT_UTIL_H_
