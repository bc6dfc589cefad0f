/*
 * Writes the queue, song and position as one line of text and reads it back, leaving the outputs
 * untouched when any part fails.
 */
#include "AppControl/play_state/play_state_text.h"

#include <errno.h>
#include <wchar.h>

#include <vector>

#include "base/string_util.h"

bool ParsePlayState(const std::wstring& text,
                    long* queue_id,
                    long* song_id,
                    int64_t* position) {
  std::vector<std::wstring> parts;
  SplitString(text, L'|', &parts);
  if (parts.size() != 3)
    return false;
  int64_t values[3];
  for (int i = 0; i < 3; ++i) {
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but never clears it, so a stale error would reject good text.
    errno = 0;
    values[i] = wcstoll(parts[i].c_str(), &end, 10);
    // An empty part would otherwise read as 0, its end already on the terminator.
    if (parts[i].empty() || *end != L'\0' || errno != 0)
      return false;
  }
  *queue_id = static_cast<long>(values[0]);
  *song_id = static_cast<long>(values[1]);
  *position = values[2];
  return true;
}

std::wstring FormatPlayState(long queue_id, long song_id, int position) {
  // At most 54 are needed: 20 for each 64-bit long, 11 for the int, two bars and the terminator.
  wchar_t text[96];
  swprintf(text, sizeof(text) / sizeof(text[0]), L"%ld|%ld|%d", queue_id,
           song_id, position);
  return text;
}
