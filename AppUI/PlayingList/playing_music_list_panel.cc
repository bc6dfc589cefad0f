/*
 * Fills the playing list's song table: its columns and rows, the red of unplayable songs and the
 * text for a missing singer. The panel's song notices load, add, remove or update flat rows
 * through the base class, while the tree paints each row from the playable state kept on its node.
 * The set singers_as_stored_ is shared between the notices and SongCellText, and decides whether
 * an empty singer is shown as unknown or left blank. Each notice that touches that set does so
 * before it passes the change to the base, so that cell text read from then on follows the new
 * state.
 */
#include "AppUI/PlayingList/playing_music_list_panel.h"

#include <memory>
#include <string>
#include <utility>

#include "AppUI/ListPanelBase/song_list_colors.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "common/format_util.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace {

const UINT kNumberFormat = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;

}  // namespace

const wchar_t PlayingMusicListPanel::kUnknownSinger[] = L"未知歌手";

PlayinglistTreeNode::PlayinglistTreeNode(velk_ui::ExtTreeNode* parent,
                                         int index,
                                         velk_ui::ExtTreeView* view)
    : PlaylistTreeNode(parent, kRowHeight, index, view) {
  set_element_name("PlayinglistNode");
}

// True means the cell is dealt with, false that nothing was drawn here. The number comes from the
// row's present place, not from the song: row_index 0 draws "1", and rows renumber when one above
// them goes.
bool PlayinglistTreeNode::PaintCell(velk_ui::Canvas* canvas,
                                    int row_index,
                                    int column,
                                    const RECT& cell) {
  // The hover tools stand there (over the number in column 0).
  if (!cells(column).empty())
    return true;
  if (column != kNumberColumn)
    return false;
  const velk_ui::RectF rect = {
      static_cast<float>(cell.left), static_cast<float>(cell.top),
      static_cast<float>(cell.right), static_cast<float>(cell.bottom)};
  velk_ui::DrawText(canvas, rect, std::to_wstring(row_index + 1), kNumberFormat,
                    view() ? view()->font_color() : 0xFF000000);
  return true;
}

// Tells whether the state changed, so that OnSongItemUpdate repaints only for a real change. It
// does not repaint by itself.
bool PlayinglistTreeNode::SetUnplayable(bool unplayable) {
  if (unplayable_ == unplayable)
    return false;
  unplayable_ = unplayable;
  return true;
}

// Makes the same row type whatever the unnamed argument; the static_casts to PlayinglistTreeNode
// in the tree and the panel depend on that.
std::unique_ptr<velk_ui::ExtTreeNode> PlayinglistTreeNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return std::make_unique<PlayinglistTreeNode>(parent, index, view);
}

PlayingMusicTreeList::PlayingMusicTreeList(velk_ui::ExtTreeNodeFactory* factory)
    : CustomMusicTreeList(factory) {}

void PlayingMusicTreeList::PaintRowContent(velk_ui::Canvas* canvas,
                                           velk_ui::ExtTreeNode* node,
                                           int index,
                                           const velk_ui::RectF& row) {
  auto* song_row = static_cast<PlayinglistTreeNode*>(node);
  if (!song_row->unplayable()) {
    CustomMusicTreeList::PaintRowContent(canvas, node, index, row);
    return;
  }
  // The font colour belongs to the whole view, and PaintCell reads it for the number too. It is
  // swapped for this one row and put back, or the rows painted next would turn red as well.
  const uint32_t color = font_color();
  set_font_color(kUnplayableColor);
  CustomMusicTreeList::PaintRowContent(canvas, node, index, row);
  set_font_color(color);
}

PlayingMusicListPanel::PlayingMusicListPanel(SongItemCenter* songs)
    : MusicListPanelBase(songs) {
  set_element_name("PlayingMusicListPanel");
  column_head()->set_element_name("PlayinglistHead");
  column_head()->set_title_color(kSongListTextColor);
  // The order here sets the column indexes: number 0, song name 1, singer 2, duration 3. Moving a
  // column means changing kNumberColumn and kSingerColumn with it.
  InsertColumns({
      {30, L"", 10, 0, DT_CENTER | DT_VCENTER | DT_NOPREFIX},
      {-1, L"歌曲名称", 100, 5, DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS},
      {100, L"歌手", 100, 5,
       DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS},
      {100, L"时长", 100, 5, DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS},
  });
  CustomMusicTreeList* tree =
      AddTree(std::make_unique<PlayingMusicTreeList>(&factory_));
  tree->set_element_name("Playinglist");
  tree->set_multi_select(true);
  tree->SetDefaultRowHeight(30);
  scroll_bar()->set_element_name("PlayinglistScrollBar");
}

PlayingMusicListPanel::~PlayingMusicListPanel() = default;

void PlayingMusicListPanel::FillSongRow(velk_ui::ExtTreeNode* node,
                                        const SongItem& song) {
  static_cast<PlayinglistTreeNode*>(node)->SetUnplayable(!song.Playable);
}

std::wstring PlayingMusicListPanel::SongCellText(const SongItem& song,
                                                 int row,
                                                 int column) {
  // An empty singer reads as unknown until an update of that field arrives for the song; after
  // that the stored text is shown even when empty.
  if (column == kSingerColumn && song.Singer.empty() &&
      !singers_as_stored_.count(song.SongId)) {
    return kUnknownSinger;
  }
  return MusicListPanelBase::SongCellText(song, row, column);
}

void PlayingMusicListPanel::OnSongItemLoaded(const std::vector<Group>& groups) {
  // Only the loaded songs start over; ids of other songs stay in the set until they are added,
  // loaded or the list is cleared.
  for (const Group& group : groups) {
    for (long id : group.second)
      singers_as_stored_.erase(id);
  }
  LoadFlatRows(groups);
}

void PlayingMusicListPanel::OnSongItemAdd(const std::vector<long>& song_ids,
                                          int position,
                                          int group) {
  // A song added again starts with its singer unknown, as a new row.
  for (long id : song_ids)
    singers_as_stored_.erase(id);
  AddFlatRows(song_ids, position, group);
}

void PlayingMusicListPanel::OnSongItemDelete(std::vector<int> positions,
                                             int group) {
  // Positions carry no song ids, so singers_as_stored_ keeps those of removed songs; adding or
  // loading such a song again drops its id first.
  RemoveFlatRows(positions, group);
}

void PlayingMusicListPanel::OnSongItemUpdate(long song_id,
                                             int index,
                                             int group,
                                             SongUpdateField field) {
  // The rows lie flat under the root, which goes by group -1.
  if (group != -1)
    return;
  // Noted before the row is looked up, since a row not made yet must also show the stored singer
  // later. The fields are bit flags, so one notice can carry several.
  if (field & kSongFieldSinger)
    singers_as_stored_.insert(song_id);
  // A bare row takes the song's state when it is made.
  auto* row = static_cast<PlayinglistTreeNode*>(
      GetTreeView()->GetMadeChildNode(nullptr, index));
  SongItem song;
  // The order matters: the song is copied only for a made row whose playable flag was updated, and
  // SetUnplayable, which changes the row, runs last on a filled copy.
  if (row && (field & kSongFieldPlayable) &&
      songs()->GetSongItemCopy(song_id, &song) &&
      row->SetUnplayable(!song.Playable)) {
    GetTreeView()->Invalidate(nullptr);
  }
  // The base tells the model and the owner.
  UpdateSongRow(nullptr, index, song_id, field);
}

void PlayingMusicListPanel::OnSongItemClear() {
  singers_as_stored_.clear();
  MusicListPanelBase::OnSongItemClear();
}
