/*
 * Sends one error message, prefixed and ended with a newline, to the debug output as wide text and
 * to standard error as the original bytes.
 */
#include "platform/audio/audio_log.h"

#include <unistd.h>

#include "platform/kernel.h"

namespace platform {
namespace audio {

void LogAudioError(const std::string& text) {
  const std::string line = "audio: " + text + "\n";
  const int wide_length =
      MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
  // The count includes the terminating NUL, so zero means the conversion failed; standard error
  // still gets the line then.
  if (wide_length > 0) {
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, &wide[0], wide_length);
    OutputDebugStringW(wide.c_str());
  }
  ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

}  // namespace audio
}  // namespace platform
