// The dialog that shows what is known of one song: title, artist and album
// of its record, length, size, format and bitrate, and for a song of the
// local music or download list with a file, the audio properties and tags
// its file holds (read by the song center's tag reader in its helper
// processes, on a worker thread) and its path; for other songs its lyric
// text. OK stores the title, artist and album shown into the song record.
// UI thread, apart from the load, which reaches the dialog only through a
// link the dialog cuts when it goes.

#ifndef APPUI_FORM_SONG_INFO_FORM_H_
#define APPUI_FORM_SONG_INFO_FORM_H_

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/text_list_model.h"
#include "core/songcenter/song_item.h"
#include "ui_framework/core/windows/form.h"

class CommonFormPanelBase;
class PlaylistManager;
class SongItemCenter;
class SongUrlCenter;
class MessageLoop;

namespace velk_ui {
class Combobox;
class EditBox;
class Label;
}  // namespace velk_ui

class SongInfoForm : public velk_ui::Form {
 public:
  static constexpr int kLabelCount = 22;
  static constexpr int kEditCount = 6;
  static constexpr int kTextCount = 30;
  // Indexes of the information texts.
  enum Text {
    kLength = 5,
    kSize = 7,
    kFormat = 9,
    kBitrate = 12,
    kSamplingRate = 15,
    kChannels = 17,
    kPath = 19,
    kMissing = 21,
    kTitle = 22,
    kArtist = 23,
    kAlbum = 24,
    kYear = 25,
    kTrack = 26,
    kComment = 27,
    kGenre = 28,
    kLyric = 29,
  };
  static const wchar_t kEmptyTitleMessage[];
  static const wchar_t kMissingNote[];
  static const wchar_t kNoLyric[];

  struct Services {
    static Services Program();
    SongItemCenter* songs = nullptr;
    PlaylistManager* lists = nullptr;
    SongUrlCenter* urls = nullptr;
    // Where the load runs; null runs it on the calling thread.
    MessageLoop* worker = nullptr;
  };

  SongInfoForm(long song_id, long list_id, Services services);
  SongInfoForm(long song_id, long list_id);
  ~SongInfoForm() override;

  void OnWindowCreated() override;
  void OnOK();
  // On the UI thread: shows what the load found.
  void NotifySongInfo(const std::vector<std::wstring>& texts);

  bool full_layout() const { return full_; }
  bool loaded() const { return loaded_; }
  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::Label* label(int index) const { return labels_[index]; }
  velk_ui::EditBox* edit(int index) const { return edits_[index]; }
  velk_ui::Combobox* genre_box() const { return genre_box_; }
  velk_ui::EditBox* lyric_box() const { return lyric_box_; }

 private:
  struct Link;

  void AddLabel(int index, const char* element);
  velk_ui::EditBox* AddEdit(int index, const char* element);
  // On the worker: fills the texts from the record, the file and the play
  // link, then hands them to the UI loop through |link|.
  static void LoadSongInfo(std::shared_ptr<Link> link,
                           SongItem song,
                           Services services,
                           bool with_lyric);

  const Services services_;
  const long song_id_;
  bool full_ = false;
  bool loaded_ = false;
  // The controls belong to the panel, the panel to the form.
  CommonFormPanelBase* panel_ = nullptr;
  std::vector<velk_ui::Label*> labels_;
  std::vector<velk_ui::EditBox*> edits_;
  TextListModel genre_model_;
  velk_ui::Combobox* genre_box_ = nullptr;
  velk_ui::EditBox* lyric_box_ = nullptr;
  std::shared_ptr<Link> link_;
};

#endif  // APPUI_FORM_SONG_INFO_FORM_H_
