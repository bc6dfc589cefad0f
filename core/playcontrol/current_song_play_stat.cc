/*
 * Keeps one record for the current song: a song change stamps the song and its listener and clears
 * the rest, and progress reports then overwrite the position.
 */
#include "core/playcontrol/current_song_play_stat.h"

#include <utility>

// static
CurrentSongPlayStat* CurrentSongPlayStat::GetInstance() {
  return Singleton<CurrentSongPlayStat>::get();
}

CurrentSongPlayStat::CurrentSongPlayStat(UserIdSource user_id_source)
    : user_id_source_(std::move(user_id_source)) {}

CurrentSongPlayStat::~CurrentSongPlayStat() = default;

void CurrentSongPlayStat::SetUserIdSource(UserIdSource source) {
  user_id_source_ = std::move(source);
}

void CurrentSongPlayStat::OnWillPlaySongChanged(long new_song_id,
                                                long old_song_id) {
  song_id = new_song_id;
  // Asked once per song change, so a user who signs in halfway through a song is counted from the
  // next one.
  user_id = user_id_source_ ? user_id_source_() : 0;
  played_position = 0;
  skipped = false;
  collected = false;
  loved = false;
  hated = false;
}

void CurrentSongPlayStat::OnProgressUpdate(long song_id_reported,
                                           int64_t position) {
  played_position = position;
}
