// How the playlist service's answers become songs of the song model: an
// online id is looked up, or a song is made for it, and songs are checked
// for a playable URL. The answers are read on the transfer's worker thread,
// so every call may block while the song model's threads answer.

#ifndef CORE_PLAYLIST_ONLINE_SONG_RESOLVER_H_
#define CORE_PLAYLIST_ONLINE_SONG_RESOLVER_H_

#include <stdint.h>

#include <string>

class SongItemCenter;
class SongUrlCenter;

class OnlineSongResolver {
 public:
  struct NewSong {
    long music_id = 0;
    std::wstring title;
    std::wstring singer;
    int32_t singer_id = 0;
  };

  virtual ~OnlineSongResolver() {}

  // The local id of the song with that online id, -1 when there is none.
  virtual long FindByMusicId(long music_id) = 0;
  // A new song; its local id.
  virtual long AddSong(const NewSong& song) = 0;
  // Whether the song can be played online (may ask the server).
  virtual bool HasPlayOnlineUrl(long song_id) = 0;
};

// Over the program's song center and song URL center.
class SongModelResolver : public OnlineSongResolver {
 public:
  SongModelResolver(SongItemCenter* songs, SongUrlCenter* urls)
      : songs_(songs), urls_(urls) {}

  long FindByMusicId(long music_id) override;
  long AddSong(const NewSong& song) override;
  bool HasPlayOnlineUrl(long song_id) override;

 private:
  SongItemCenter* songs_;
  // May be null: every song then counts as playable.
  SongUrlCenter* urls_;
};

#endif  // CORE_PLAYLIST_ONLINE_SONG_RESOLVER_H_
