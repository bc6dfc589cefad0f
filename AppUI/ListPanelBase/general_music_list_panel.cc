/*
 * Builds a flat song table and keeps its rows in step with the song source. The constructor sets
 * up the head and the tree, whose rows come from factory_. After that each notification goes
 * either to the base class's flat-row calls, for loads, additions and removals, or to one row, for
 * updates. Songs are root rows, so an index alone finds one, and the update handlers take only
 * group -1.
 */
#include "AppUI/ListPanelBase/general_music_list_panel.h"

#include <memory>

#include "AppUI/ListPanelBase/song_list_colors.h"

namespace {

const UINT kTextColumnFormat = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
const UINT kTimeColumnFormat = DT_VCENTER;
const int kTextOffset = 15;

}  // namespace

// static
std::vector<MusicListPanelBase::ColumnSpec>
GeneralMusicListPanel::SongColumns() {
  // LocalMusicListPanel takes this same list and appends a fifth column, so a change here alters
  // both tables.
  return {
      {70, L" ", 40, 0, DT_CENTER | DT_VCENTER},
      {-1, L"歌曲名称", 150, kTextOffset, kTextColumnFormat},
      {120, L"歌手名", 120, kTextOffset, kTextColumnFormat},
      {100, L"时长", 60, kTextOffset, kTimeColumnFormat},
  };
}

GeneralMusicListPanel::GeneralMusicListPanel(SongItemCenter* songs)
    : MusicListPanelBase(songs) {
  set_element_name("GeneralListPanel");
  column_head()->set_element_name("ListHead");
  column_head()->set_title_color(kSongListTextColor);
  InsertColumns(SongColumns());
  CustomMusicTreeList* tree =
      AddTree(std::make_unique<CustomMusicTreeList>(&factory_));
  tree->set_element_name("GeneralList");
  tree->set_multi_select(true);
  tree->SetDefaultRowHeight(kSongRowHeight);
  scroll_bar()->set_element_name("ListScrollBar");
}

GeneralMusicListPanel::~GeneralMusicListPanel() = default;

void GeneralMusicListPanel::OnSongItemLoaded(const std::vector<Group>& groups) {
  LoadFlatRows(groups);
}

void GeneralMusicListPanel::OnSongItemAdd(const std::vector<long>& song_ids,
                                          int position,
                                          int group) {
  AddFlatRows(song_ids, position, group);
}

void GeneralMusicListPanel::OnSongItemDelete(std::vector<int> positions,
                                             int group) {
  RemoveFlatRows(positions, group);
}

void GeneralMusicListPanel::OnSongItemUpdate(long song_id,
                                             int index,
                                             int group,
                                             SongUpdateField field) {
  // nullptr as the parent means the root level, the only level with rows here, so an update for a
  // group has no row to reach.
  if (group != -1)
    return;
  UpdateSongRow(nullptr, index, song_id, field);
}

void GeneralMusicListPanel::OnSongItemUpdateEx(long,
                                               int index,
                                               int group,
                                               const SongItemUpdateEx& update) {
  // kind is tested as a bit mask, so the like box follows even when the same update carries other
  // changes.
  if (!(update.kind & kFavouriteChanged) || group != -1)
    return;
  // A null node or a row of another type both come out of the cast as null and are passed over.
  auto* row = dynamic_cast<PlaylistTreeNode*>(
      GetTreeView()->GetChildNode(nullptr, index));
  if (row)
    row->SetLiked(update.value);
}
