/*
 * Gives two components their error tables and packs a table index together with the component's
 * module id into one code. Index 0 is a general error in one table and a missing audio device in
 * the other, so an index means nothing without its module id.
 */
#include "kestrel/engine/player/error_modules.h"

using modularized_error::ErrorCodeInfo;
using modularized_error::MakeErrorCode;
using modularized_error::detail::ErrorModuleId;

namespace async_playback_control_error {

std::string Traits::Name() {
  return "Async Playback Control";
}

std::vector<ErrorCodeInfo> Traits::Table() {
  return {{kGeneralError, modularized_error::kGeneralError, "General error"},
          {kUnrecognizedMedia, modularized_error::kUnrecognizedMedia,
           "Unrecognized media"}};
}

// The index has to come from this namespace's enum, because the code is built with this
// component's id.
MyError::MyError(int cookie, int index, int hresult, int extra)
    : ErrorBase(cookie,
                MakeErrorCode(ErrorModuleId<Traits>::Get(), index),
                hresult,
                extra) {}

}  // namespace async_playback_control_error

namespace graph_builder_error {

std::string Traits::Name() {
  return "Graph Builder";
}

std::vector<ErrorCodeInfo> Traits::Table() {
  // Both entries have a text, but the video one has no kind.
  return {
      {kNoAudioDevice, modularized_error::kDeviceError,
       "No available audio device found"},
      {kVideoDeviceError, modularized_error::kNoKind, "Video Device Error"}};
}

MyError::MyError(int index, int hresult, int extra)
    : ErrorBase(-1,
                MakeErrorCode(ErrorModuleId<Traits>::Get(), index),
                hresult,
                extra) {}

}  // namespace graph_builder_error
