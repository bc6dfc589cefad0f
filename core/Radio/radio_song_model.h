// What the radio needs of the song model: the song behind a channel's
// current item (for the reports on the song being left), songs found or
// made for the server's offers, and their URL items. Every call may block
// while the song model's threads answer.

#ifndef CORE_RADIO_RADIO_SONG_MODEL_H_
#define CORE_RADIO_RADIO_SONG_MODEL_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "core/songurl/song_url_item.h"

class SongItemCenter;
class SongUrlCenter;

class RadioSongModel {
 public:
  struct SongFacts {
    int32_t music_id2 = 0;
    // EndTime minus StartTime, ms.
    int32_t duration_ms = 0;
  };
  struct NewSong {
    std::wstring title;
    std::wstring singer;
    std::wstring format;
    int32_t bitrate = 0;
    int32_t duration_ms = 0;
    uint32_t file_size = 0;
    int32_t music_id = 0;
    int32_t music_id2 = 0;
    uint32_t singer_id = 0;
  };

  virtual ~RadioSongModel() {}

  // False when no song has the id.
  virtual bool GetSongFacts(long song_id, SongFacts* facts) = 0;
  // -1 when no song has the id.
  virtual long FindByMusicId(long music_id) = 0;
  virtual long FindByMusicId2(long music_id2) = 0;
  virtual long AddSong(const NewSong& song) = 0;
  virtual bool HasUrl(long song_id, int32_t quality) = 0;
  virtual void AddUrl(const SongUrlItem& item) = 0;
};

// Over the program's song center and song URL center.
class SongCenterRadioModel : public RadioSongModel {
 public:
  SongCenterRadioModel(SongItemCenter* songs, SongUrlCenter* urls)
      : songs_(songs), urls_(urls) {}

  bool GetSongFacts(long song_id, SongFacts* facts) override;
  long FindByMusicId(long music_id) override;
  long FindByMusicId2(long music_id2) override;
  long AddSong(const NewSong& song) override;
  bool HasUrl(long song_id, int32_t quality) override;
  void AddUrl(const SongUrlItem& item) override;

 private:
  SongItemCenter* songs_;
  SongUrlCenter* urls_;
};

#endif  // CORE_RADIO_RADIO_SONG_MODEL_H_
