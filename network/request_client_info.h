// The client record most web requests carry (device, system, screen). The
// application installs its source at start-up; until then, and in tests
// that install their own, the fields are empty and left out.

#ifndef NETWORK_REQUEST_CLIENT_INFO_H_
#define NETWORK_REQUEST_CLIENT_INFO_H_

#include <stdint.h>

#include <functional>
#include <string>

struct RequestClientInfo {
  std::wstring deviceName;
  std::wstring deviceId;
  std::wstring osName;
  std::wstring osVersion;
  // -1: unknown, left out.
  int32_t screenWidth = -1;
  int32_t screenHeight = -1;
};

typedef std::function<RequestClientInfo()> RequestClientInfoSource;

// Installed before the first request; an empty function removes it.
void SetRequestClientInfoSource(RequestClientInfoSource source);
RequestClientInfo GetRequestClientInfo();

#endif  // NETWORK_REQUEST_CLIENT_INFO_H_
