// The error modules of the core: each raising component's MyError turns one
// of its indexes into a code carrying the component's registered module id.

#ifndef KESTREL_ENGINE_PLAYER_ERROR_MODULES_H_
#define KESTREL_ENGINE_PLAYER_ERROR_MODULES_H_

#include <string>
#include <vector>

#include "kestrel/engine/player/modularized_error.h"

namespace async_playback_control_error {

enum { kGeneralError = 0, kUnrecognizedMedia = 1 };

struct Traits {
  static std::string Name();
  static std::vector<modularized_error::ErrorCodeInfo> Table();
};

class MyError : public modularized_error::detail::ErrorBase {
 public:
  MyError(int cookie, int index, int hresult, int extra);
};

}  // namespace async_playback_control_error

namespace graph_builder_error {

enum { kNoAudioDevice = 0, kVideoDeviceError = 1 };

struct Traits {
  static std::string Name();
  static std::vector<modularized_error::ErrorCodeInfo> Table();
};

// The graph builder has no play cookie: its errors carry -1.
class MyError : public modularized_error::detail::ErrorBase {
 public:
  MyError(int index, int hresult, int extra);
};

}  // namespace graph_builder_error

#endif  // KESTREL_ENGINE_PLAYER_ERROR_MODULES_H_
