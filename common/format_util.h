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

// The version number major*1000 + minor*100 + build (2.1.5 -> 2105), the
// digits of "%d%01d%02d". A version whose minor part is above 9 or whose
// build is above 99 has no such number: -1, so no two versions ever share
// a number. |revision| (optional) receives the fourth part.
int VersionToNumber(const VS_FIXEDFILEINFO& info, int* revision = nullptr);
// "major.minor.build" of a version number; empty for a negative number.
std::wstring VersionNumberToText(int number);
// The same with the fourth part: "major.minor.build.fourth".
std::wstring VersionNumberToText(int number, int fourth);

// A new GUID as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case, no
// braces); empty when none could be made.
std::wstring CreateGuidString();
std::string BytesToHexUpper(const void* bytes, size_t length);

#endif  // COMMON_FORMAT_UTIL_H_
