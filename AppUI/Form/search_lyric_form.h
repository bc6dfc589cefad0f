// The dialog in which the listener searches the lyric service for the
// playing song's lyric by title and artist, sees the hits and picks the one
// that becomes the song's lyric. Searching, downloading and loading are the
// lyric manager's; the dialog starts them and shows their progress. Only
// the events of its own song reach it. UI thread only.

#ifndef APPUI_FORM_SEARCH_LYRIC_FORM_H_
#define APPUI_FORM_SEARCH_LYRIC_FORM_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/form_base.h"
#include "base/scoped_observer.h"
#include "core/lyric/lyric_event_observer.h"
#include "core/lyric/lyric_search_item.h"

class LyricManager;
class SongItemCenter;

namespace velk_ui {
class Button;
class ColumnHead;
class Container;
class DefaultExtTreeNodeFactory;
class EditBox;
class ExtTreeView;
class Label;
class ScrollBarControl;
}  // namespace velk_ui

class SearchLyricForm : public FormBase, public LyricEventObserver {
 public:
  static constexpr int kRowHeight = 31;
  static const wchar_t kSearching[];
  static const wchar_t kNoHits[];
  static const wchar_t kHitsPrefix[];
  static const wchar_t kDownloading[];
  static const wchar_t kDownloadFailed[];
  static const wchar_t kLoadedPrefix[];
  static const wchar_t kLoadFailed[];

  SearchLyricForm(long song_id, LyricManager* lyrics, SongItemCenter* songs);
  explicit SearchLyricForm(long song_id);
  ~SearchLyricForm() override;

  // FormBase:
  void OnOK() override;
  void BuildContent() override;
  std::wstring GetTitleText() override;
  std::wstring GetOkText() override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;

  void StartSearch(const std::wstring& title, const std::wstring& artist);
  void OnSearchClicked(velk_ui::Control* clicked);
  void ApplySelection();

  // LyricEventObserver:
  void OnLyricSearchBegin(long song_id, bool manual) override {}
  void OnLyricSearchEnd(long song_id,
                        const std::vector<LyricSearchItem>& hits,
                        bool manual) override;
  void OnLyricDownloadBegin(long song_id, bool manual) override;
  void OnLyricDownloadEnd(long song_id,
                          const std::wstring& path,
                          bool manual) override;
  void OnLyricLoaded(long song_id,
                     std::shared_ptr<qirvo::Lyric> lyric,
                     bool manual) override;
  void OnOffsetChanged(long song_id, int32_t offset) override {}

  int32_t associated_id() const { return associated_id_; }
  const std::vector<LyricSearchItem>& results() const { return results_; }
  velk_ui::EditBox* title_box() const { return title_edit_; }
  velk_ui::EditBox* artist_box() const { return artist_edit_; }
  velk_ui::Button* search_button() const { return search_; }
  velk_ui::ExtTreeView* view() const { return view_; }
  velk_ui::Label* tip() const { return tip_; }

 private:
  void SetTip(const std::wstring& text);

  LyricManager* const lyrics_;
  SongItemCenter* const songs_;
  const long song_id_;
  int32_t associated_id_ = 0;
  int32_t chosen_id_ = 0;
  std::vector<LyricSearchItem> results_;
  std::unique_ptr<velk_ui::DefaultExtTreeNodeFactory> factory_;
  // The controls belong to the form or the list panel.
  velk_ui::Label* title_label_ = nullptr;
  velk_ui::Label* artist_label_ = nullptr;
  velk_ui::EditBox* title_edit_ = nullptr;
  velk_ui::EditBox* artist_edit_ = nullptr;
  velk_ui::Button* search_ = nullptr;
  velk_ui::Container* list_panel_ = nullptr;
  velk_ui::ExtTreeView* view_ = nullptr;
  velk_ui::ColumnHead* head_ = nullptr;
  velk_ui::ScrollBarControl* bar_ = nullptr;
  velk_ui::Label* tip_ = nullptr;
  base::ScopedObserver<LyricEventObserver> observed_lyrics_{this};
};

#endif  // APPUI_FORM_SEARCH_LYRIC_FORM_H_
