// The play state kept in the settings between runs: "queue|song|position",
// three whole numbers.

#ifndef APPCONTROL_PLAY_STATE_PLAY_STATE_TEXT_H_
#define APPCONTROL_PLAY_STATE_PLAY_STATE_TEXT_H_

#include <stdint.h>

#include <string>

// False unless |text| is exactly three whole numbers between bars; the
// outputs are then set.
bool ParsePlayState(const std::wstring& text,
                    long* queue_id,
                    long* song_id,
                    int64_t* position);

std::wstring FormatPlayState(long queue_id, long song_id, int position);

#endif  // APPCONTROL_PLAY_STATE_PLAY_STATE_TEXT_H_
