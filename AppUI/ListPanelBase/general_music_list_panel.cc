#include "AppUI/ListPanelBase/general_music_list_panel.h"

#include <utility>

#include "AppUI/ListPanelBase/song_list_colors.h"

namespace {

const UINT kTextColumnFormat = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
const UINT kTimeColumnFormat = DT_VCENTER;
const int kTextOffset = 15;

}  // namespace

// static
std::vector<MusicListPanelBase::ColumnSpec>
GeneralMusicListPanel::SongColumns() {
  return {
      {70, L" ", 40, 0, DT_CENTER | DT_VCENTER},
      {-1, L"歌曲名称", 150, kTextOffset, kTextColumnFormat},
      {120, L"歌手名", 120, kTextOffset, kTextColumnFormat},
      {100, L"时长", 60, kTextOffset, kTimeColumnFormat},
  };
}

GeneralMusicListPanel::GeneralMusicListPanel(SongItemCenter* songs)
    : MusicListPanelBase(songs),
      tree_(std::make_shared<CustomMusicTreeList>(&factory_)) {
  set_element_name("GeneralListPanel");
  column_head()->set_element_name("ListHead");
  column_head()->set_title_color(kSongListTextColor);
  InsertColumns(SongColumns());
  AddHeldChild(column_head());
  tree_->set_element_name("GeneralList");
  tree_->SetColumnHead(column_head());
  tree_->SetScrollBar(scroll_bar());
  tree_->set_multi_select(true);
  tree_->SetDefaultRowHeight(kSongRowHeight);
  AddHeldChild(tree_.get());
  scroll_bar()->set_element_name("ListScrollBar");
  AddHeldChild(scroll_bar());
}

GeneralMusicListPanel::~GeneralMusicListPanel() {
  SetDataAdapter(nullptr);
  RemoveChild(tree_.get());
  tree_->RemoveAllNodes();
  tree_.reset();
}

std::shared_ptr<CustomMusicTreeList> GeneralMusicListPanel::GetTreeView()
    const {
  return tree_;
}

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
  if (group != -1)
    return;
  UpdateSongRow(nullptr, index, song_id, field);
}

void GeneralMusicListPanel::OnSongItemUpdateEx(long,
                                               int index,
                                               int group,
                                               const SongItemUpdateEx& update) {
  if (!(update.kind & kFavouriteChanged) || group != -1)
    return;
  auto* row =
      dynamic_cast<PlaylistTreeNode*>(tree_->GetChildNode(nullptr, index));
  if (row)
    row->SetLiked(update.value);
}
