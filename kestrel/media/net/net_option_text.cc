/*
 * Validates time ranges and playing speeds given as text, and rewrites unit notation as plain
 * seconds. check_time_range splits at the first hyphen and sends a side that is neither empty nor
 * "now" to one of two parsers: ConvertUnits when it holds a unit letter, else CheckClock, which
 * only checks. Both return null for good text or a constant reason, which is passed on to the
 * caller. The sides are then joined again and handed out only if a conversion took place.
 */
#include "kestrel/media/net/net_option_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Colon notation: [[h:]m:]s with an optional fraction on the seconds.
const char* CheckClock(const std::string& side) {
  int colons = 0;
  for (char c : side)
    colons += c == ':';
  if (colons > 2)
    return "too many colons";
  // A single colon is refused too: 12:30 fails, while 750 and 0:12:30 pass.
  if (colons != 0 && colons != 2)
    return "there must be exactly 2 or 0colons";
  bool seen_dot = false;
  for (size_t i = 0; i < side.size(); ++i) {
    const char c = side[i];
    const bool first = i == 0;
    const bool last = i + 1 == side.size();
    if (c == ':') {
      // Testing first before the rest keeps side[i - 1] in range. A colon after a dot fails, so
      // only the seconds can carry a fraction.
      if (first || last || side[i - 1] == ':' || seen_dot)
        return "':' at invalid position";
    } else if (c == '.') {
      if (first || last || side[i - 1] == ':')
        return "'.' at the beginning or end of string, or right after colon";
      if (seen_dot)
        return "invalid character after '.'";
      seen_dot = true;
    } else if (!IsDigit(c)) {
      return seen_dot ? "invalid character after '.'" : "invalid character";
    }
  }
  if (colons == 2) {
    const size_t first_colon = side.find(':');
    const size_t second_colon = side.find(':', first_colon + 1);
    const int minutes =
        atoi(side.substr(first_colon + 1, second_colon).c_str());
    const int seconds = atoi(side.substr(second_colon + 1).c_str());
    if (minutes > 59 || seconds > 59)
      return "value more than 59 in mmss";
  }
  return nullptr;
}

// Unit notation: digits followed by d, h, m, s or y, each unit once; the
// last number may carry a fraction.
const char* ConvertUnits(const std::string& side, std::string* seconds_text) {
  if (side.find(':') != std::string::npos)
    return "confusing time separator";
  unsigned long long total = 0;
  unsigned long long number = 0;
  bool have_number = false;
  std::string fraction;
  bool seen[5] = {false, false, false, false, false};
  static const char kUnits[] = "dhmsy";
  static const char* const kAgain[] = {
      "day already specified", "hour already specified",
      "minute already specified", "second already specified",
      "year already specified"};
  static const unsigned long long kSeconds[] = {86400, 3600, 60, 1,
                                                365ULL * 86400};
  for (size_t i = 0; i < side.size(); ++i) {
    const char c = side[i];
    if (IsDigit(c)) {
      if (fraction.empty()) {
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, which keeps number from overflowing. As a unit is taken only
        // once, the largest term is 1000000000 years, about 3.2e16 seconds, and total stays well
        // within 64 bits.
        if (number > 1000000000ULL)
          return "invalid character";
      } else {
        fraction += c;
      }
      have_number = true;
      continue;
    }
    if (c == '.') {
      if (!have_number || !fraction.empty())
        return "'.' at the beginning or end of string, or right after colon";
      fraction = ".";
      continue;
    }
    // strchr also finds the terminating NUL, so side must hold none; check_time_range cuts it from
    // a C string.
    const char* unit = strchr(kUnits, c);
    if (!unit || !have_number)
      return "invalid character";
    const size_t index = static_cast<size_t>(unit - kUnits);
    if (seen[index])
      return kAgain[index];
    seen[index] = true;
    // For 1h30m this adds 3600 and then 30 * 60 = 1800, giving 5400.
    total += number * kSeconds[index];
    number = 0;
    have_number = false;
    // A fraction ends the text: it belongs to the last unit given.
    if (!fraction.empty() && i + 1 != side.size())
      return "invalid character after '.'";
  }
  // A last number without a unit counts as seconds: 1m30 gives 90.
  if (have_number)
    total += number;
  if (fraction == ".")
    return "'.' at the beginning or end of string, or right after colon";
  char text[32];
  snprintf(text, sizeof(text), "%llu", total);
  *seconds_text = text + fraction;
  return nullptr;
}

bool HasUnit(const std::string& side) {
  return side.find_first_of("dhmsy") != std::string::npos && side != "now";
}

}  // namespace

int check_time_range(const char* range,
                     std::string* converted,
                     const char** reason) {
  // Only the first hyphen splits: in 1-2-3 the second side is 2-3, which fails on its own hyphen.
  const char* hyphen = strchr(range, '-');
  if (!hyphen) {
    *reason = "must use '-' to tell range";
    return TIME_RANGE_INVALID;
  }
  const std::string sides[2] = {std::string(range, hyphen),
                                std::string(hyphen + 1)};
  bool any_converted = false;
  std::string result;
  for (int i = 0; i < 2; ++i) {
    const std::string& side = sides[i];
    std::string written = side;
    if (!side.empty() && side != "now") {
      const char* problem = nullptr;
      if (HasUnit(side)) {
        problem = ConvertUnits(side, &written);
        any_converted = true;
      } else {
        problem = CheckClock(side);
      }
      if (problem) {
        *reason = problem;
        return TIME_RANGE_INVALID;
      }
    }
    result += written;
    if (i == 0)
      result += '-';
  }
  // Without a conversion *converted is left alone and the caller's range stands as it is. With
  // one, 1h30m-now becomes 5400-now.
  if (!any_converted)
    return TIME_RANGE_VALID;
  *converted = result;
  return TIME_RANGE_CONVERTED;
}

const char* check_speed(const char* speed) {
  if (speed[0] == '.')
    return "'.' at the beginning of speed string";
  bool seen_dot = false;
  for (const char* c = speed; *c; ++c) {
    if (*c == '.' && !seen_dot) {
      seen_dot = true;
      continue;
    }
    // A second dot lands here, as only the first is skipped above: 1.2.3 fails with the reason for
    // text after a dot.
    if (!IsDigit(*c))
      return seen_dot ? "invalid char after '.'" : "invalid character";
  }
  return *speed ? nullptr : "invalid character";
}
