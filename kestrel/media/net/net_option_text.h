// Checks of the option texts a caller hands the streaming protocols: a
// time range ("start-end", each side empty, "now", seconds, h:m:s or unit
// notation like 1h30m) and a playing speed.

#ifndef KESTREL_MEDIA_NET_NET_OPTION_TEXT_H_
#define KESTREL_MEDIA_NET_NET_OPTION_TEXT_H_

#include <string>

enum {
  TIME_RANGE_INVALID = -1,
  TIME_RANGE_VALID = 0,
  // Unit notation was rewritten as seconds into |*converted|.
  TIME_RANGE_CONVERTED = 1,
};

// |*reason| gets the problem of an invalid range.
int check_time_range(const char* range,
                     std::string* converted,
                     const char** reason);
// Null when |speed| is digits with an optional fraction, else the reason.
const char* check_speed(const char* speed);

#endif  // KESTREL_MEDIA_NET_NET_OPTION_TEXT_H_
