// The play state the settings keep between runs, any text: read as the
// start-up restore reads it, and what it held written as the program saves
// it reads back the same.

#include <stddef.h>
#include <stdint.h>

#include <limits>
#include <string>

#include "AppControl/play_state/play_state_text.h"
#include "base/utf_string_conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  UTF8ToWide(reinterpret_cast<const char*>(data), size, &text);
  long queue = 0, song = 0;
  int64_t position = 0;
  if (!ParsePlayState(text, &queue, &song, &position))
    return 0;
  // The program keeps the position as an int.
  const int kept = static_cast<int>(position < std::numeric_limits<int>::min()
                                        ? std::numeric_limits<int>::min()
                                    : position > std::numeric_limits<int>::max()
                                        ? std::numeric_limits<int>::max()
                                        : position);
  long queue_again = 0, song_again = 0;
  int64_t position_again = 0;
  if (!ParsePlayState(FormatPlayState(queue, song, kept), &queue_again,
                      &song_again, &position_again) ||
      queue_again != queue || song_again != song || position_again != kept)
    __builtin_trap();
  return 0;
}
