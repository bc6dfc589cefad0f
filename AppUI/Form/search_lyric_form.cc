/*
 * Lets the user pick a lyric for one song. BuildContent makes the controls and starts a first
 * search with the song's own title and artist; the search button repeats it with the edited text.
 * Answers come back through the OnLyric methods, which drop those for other songs.
 * OnLyricSearchEnd fills the rows and results_ together, and each row's tag holds its hit's id, by
 * which ApplySelection finds the hit to load when the dialog is confirmed.
 */
#include "AppUI/Form/search_lyric_form.h"

#include "core/lyric/lyric_manager.h"
#include "core/songcenter/song_item_center.h"
#include "platform/files.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

constexpr uint32_t kHeadTitleColor = 0xFF434343;
// DrawText flags of the cells.
constexpr UINT kCentred = 0x4;
// 0x8000 (DT_END_ELLIPSIS) plus the 0x4 (DT_VCENTER) above: text too long for its cell ends in
// dots. The centring is vertical, not horizontal.
constexpr UINT kCentredEllipsis = 0x8004;

// The order here is the column order: OnLyricSearchEnd writes its cells by the same index, 0 to 4.
// A column added, removed or moved needs the same change in the cells array and its loop bound.
const struct {
  const wchar_t* title;
  int width;
  int inset;
  UINT format;
} kColumns[] = {
    {L"序号", 50, 5, 0},
    {L"歌曲名", 220, 30, kCentredEllipsis},
    {L"歌手名", 130, 30, kCentredEllipsis},
    {L"格式", 70, 5, 0},
    {L"ID", 100, 10, kCentred},
};

}  // namespace

const wchar_t SearchLyricForm::kSearching[] = L"正在搜索歌词...";
const wchar_t SearchLyricForm::kNoHits[] = L"搜索不到歌词";
const wchar_t SearchLyricForm::kHitsPrefix[] = L"当前已关联歌词ID：";
const wchar_t SearchLyricForm::kDownloading[] = L"下载下载歌词...";
const wchar_t SearchLyricForm::kDownloadFailed[] = L"下载歌词失败！";
const wchar_t SearchLyricForm::kLoadedPrefix[] = L"已关联歌词ID：";
const wchar_t SearchLyricForm::kLoadFailed[] = L"加载歌词失败！";

SearchLyricForm::SearchLyricForm(long song_id)
    : SearchLyricForm(song_id,
                      LyricManager::GetInstance(),
                      SongItemCenter::GetInstance()) {}

SearchLyricForm::SearchLyricForm(long song_id,
                                 LyricManager* lyrics,
                                 SongItemCenter* songs)
    : lyrics_(lyrics),
      songs_(songs),
      song_id_(song_id),
      factory_(std::make_unique<velk_ui::DefaultExtTreeNodeFactory>()) {
  set_element_name("SearchLyricForm");
  // The id of the lyric the song already has is read from its lyric file's name. A song that is
  // not found, or has no lyric file, leaves associated_id_ at its initial value.
  SongItemPtr song = songs_->FindSongItem(song_id_);
  if (song && !song->LyricFile.empty())
    associated_id_ = LyricManager::GetLyricIdFromFileName(song->LyricFile);
  observed_lyrics_.Add(lyrics_);
}

SearchLyricForm::~SearchLyricForm() {
  results_.clear();
  // The window goes while the form's members still exist; they are destroyed only after this body.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

std::wstring SearchLyricForm::GetTitleText() {
  return L"搜索歌词";
}

std::wstring SearchLyricForm::GetOkText() {
  return L"确定";
}

// The order matters at the end: StartSearch writes to the tip label at once, so tip_ must exist
// before it is called.
void SearchLyricForm::BuildContent() {
  auto label = [this](const char* name, const wchar_t* text) {
    auto added = std::make_unique<velk_ui::Label>(nullptr);
    added->set_element_name(name);
    added->SetText(text);
    return AddChild(std::move(added));
  };
  auto edit = [this](const char* name) {
    auto added = std::make_unique<velk_ui::EditBox>(nullptr);
    added->set_element_name(name);
    return AddChild(std::move(added));
  };
  title_label_ = label("SongTitleLable", L"歌曲：");
  artist_label_ = label("SingerLable", L"歌手：");
  title_edit_ = edit("SongTitleEdit");
  artist_edit_ = edit("SingerEdit");
  auto search = std::make_unique<velk_ui::Button>();
  search->set_element_name("SearchLyricButton");
  search->SetText(L"搜索");
  search->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnSearchClicked(clicked); });
  search_ = AddChild(std::move(search));

  auto list_panel = std::make_unique<velk_ui::Container>();
  list_panel->set_element_name("ListPanel");
  list_panel_ = AddChild(std::move(list_panel));
  // The view gets a bare pointer; factory_ keeps ownership.
  auto view = std::make_unique<velk_ui::ExtTreeView>(factory_.get());
  view->set_element_name("TreeView");
  view->SetDefaultRowHeight(kRowHeight);
  // A double click does the same as OK: it applies the selection and closes.
  view->SetDoubleClickHandler(
      [this](velk_ui::ExtTreeView*, int, int) { OnOK(); });
  view_ = list_panel_->AddChild(std::move(view));
  auto head = std::make_unique<velk_ui::ColumnHead>();
  head->set_element_name("TreeViewHead");
  head->set_text_color(kHeadTitleColor);
  for (const auto& column : kColumns) {
    head->InsertColumn(-1, column.width, column.title, 0, column.inset,
                       column.format);
  }
  head_ = list_panel_->AddChild(std::move(head));
  auto bar = std::make_unique<velk_ui::ScrollBarControl>();
  bar->set_element_name("TreeViewScrollBar");
  bar_ = list_panel_->AddChild(std::move(bar));
  view_->SetColumnHead(head_);
  view_->SetScrollBar(bar_);
  tip_ = label("LyricTipsLabel", L"");

  SongItemPtr song = songs_->FindSongItem(song_id_);
  if (song) {
    title_edit_->SetText(song->Title.c_str());
    artist_edit_->SetText(song->Singer.c_str());
  }
  // A song that is not found leaves both edits blank and is searched for with empty strings.
  StartSearch(song ? song->Title : std::wstring(),
              song ? song->Singer : std::wstring());
}

void SearchLyricForm::SetTip(const std::wstring& text) {
  if (tip_->GetText() != text)
    tip_->SetText(text);
}

void SearchLyricForm::OnSearchClicked(velk_ui::Control* clicked) {
  if (clicked == search_)
    StartSearch(title_edit_->GetText(), artist_edit_->GetText());
}

// Title and artist may be text the user typed, but the id and length still come from the song. The
// length is the span between start and end, not the end position: a start of 60000 and an end of
// 240000 give 180000.
void SearchLyricForm::StartSearch(const std::wstring& title,
                                  const std::wstring& artist) {
  SetTip(kSearching);
  SongItemPtr song = songs_->FindSongItem(song_id_);
  // Without the song the length is unknown: 0.
  const int32_t length = song ? song->EndTime - song->StartTime : 0;
  lyrics_->SearchLyric(song_id_, title, artist, length);
}

void SearchLyricForm::OnLyricSearchEnd(long song_id,
                                       const std::vector<LyricSearchItem>& hits,
                                       bool manual) {
  if (song_id != song_id_)
    return;
  // Rows and results_ are emptied together, so a new answer replaces the previous one and no row
  // is left without its hit.
  results_.clear();
  view_->RemoveAllNodes();
  int position = 1;
  for (const LyricSearchItem& hit : hits) {
    velk_ui::ExtTreeNode* row = view_->AppendNode(nullptr);
    // A hit without a row is left out of results_ too and uses up no number: if the second of
    // three hits fails, the rows shown are 1 and 2.
    if (!row)
      continue;
    const std::wstring cells[] = {std::to_wstring(position++), hit.title,
                                  hit.artist, hit.trc ? L"TRC" : L"LRC",
                                  std::to_wstring(hit.id)};
    for (int column = 0; column < 5; ++column)
      view_->SetNodeText(column, row, cells[column]);
    // The current lyric starts out selected, so OK without another choice loads nothing.
    if (hit.id == associated_id_)
      view_->SetNodeSelected(row, true);
    row->SetTag(hit.id);
    results_.push_back(hit);
  }
  // Tests the hits that got a row, not the hits received.
  if (results_.empty())
    SetTip(kNoHits);
  else
    SetTip(kHitsPrefix + std::to_wstring(associated_id_));
}

// Only the first selected row counts. With 7 associated and hits 7 and 9, choosing 9 passes over 7
// and loads 9; choosing 7 runs through the loop and loads nothing.
void SearchLyricForm::ApplySelection() {
  std::vector<velk_ui::ExtTreeNode*> selected;
  view_->GetSelectedNodes(&selected);
  if (selected.empty())
    return;
  const int32_t chosen = selected[0]->GetTag();
  for (const LyricSearchItem& hit : results_) {
    // The lyric the song has already: nothing to do.
    if (hit.id == associated_id_)
      continue;
    if (hit.id != chosen)
      continue;
    // Set before the load starts, because OnLyricLoaded takes the new associated id from it.
    chosen_id_ = chosen;
    const std::wstring path = lyrics_->MakeLyricFilePath(hit);
    // A lyric file already on disk is loaded from its path; otherwise the manager is given the hit
    // itself.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      lyrics_->LoadLyricFile(song_id_, path);
    else
      lyrics_->LoadLyricItem(song_id_, hit);
    return;
  }
}

// Closes with 1 even when nothing was selected or loaded.
void SearchLyricForm::OnOK() {
  ApplySelection();
  CloseWith(1);
}

bool SearchLyricForm::HandleMessage(UINT message,
                                    WPARAM wparam,
                                    LPARAM lparam,
                                    LRESULT* result) {
  // The modal loop ends on this close; the lyric windows hear of the new
  // lyric through their own observers.
  if (message == WM_CLOSE)
    observed_lyrics_.RemoveAll();
  return FormBase::HandleMessage(message, wparam, lparam, result);
}

void SearchLyricForm::OnLyricDownloadBegin(long song_id, bool manual) {
  if (song_id == song_id_)
    SetTip(kDownloading);
}

// An empty path means the download failed; any other path clears the tip.
void SearchLyricForm::OnLyricDownloadEnd(long song_id,
                                         const std::wstring& path,
                                         bool manual) {
  if (song_id == song_id_)
    SetTip(path.empty() ? kDownloadFailed : L"");
}

void SearchLyricForm::OnLyricLoaded(long song_id,
                                    std::shared_ptr<qirvo::Lyric> lyric,
                                    bool manual) {
  // Another song's automatic load is not this dialog's choice.
  if (song_id != song_id_)
    return;
  // A failed load leaves associated_id_ alone, so ApplySelection still treats the earlier lyric as
  // the current one.
  if (!lyric) {
    SetTip(kLoadFailed);
    return;
  }
  associated_id_ = chosen_id_;
  chosen_id_ = 0;
  SetTip(kLoadedPrefix + std::to_wstring(associated_id_));
}
