/*
 * Finds a cell's text in two steps: the row gives the view's key, and the key gives the song
 * record that cell_text_ reads. Without a view there are no rows, and GetText returns an empty
 * text.
 */
#include "AppUI/ListPanelBase/song_list_model.h"

#include <utility>
#include <vector>

#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

SongListModel::SongListModel(SongItemCenter* songs, CellText cell_text)
    : songs_(songs), cell_text_(std::move(cell_text)) {}

SongListModel::~SongListModel() = default;

int SongListModel::RowCount() {
  return view_ ? view_->GetChildCount(nullptr) : 0;
}

std::wstring SongListModel::GetText(int row, int column) {
  if (!view_ || row < 0 || row >= RowCount())
    return std::wstring();
  return SongText(view_->RootKey(row), row, column);
}

std::wstring SongListModel::SongText(long song_id, int row, int column) {
  std::wstring text;
  // Also ends the lookup for a row without a song, whose key is -1.
  if (song_id <= 0 || !songs_)
    return text;
  // One field of one record, read in place under the records' lock: a
  // paint copies no song.
  songs_->VisitSongItems({song_id}, [&](const SongItem* song) {
    if (song)
      text = cell_text_(*song, row, column);
  });
  return text;
}
