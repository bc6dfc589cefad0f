#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"

#include "AppUI/ListPanelBase/song_list_colors.h"
#include "common/format_util.h"
#include "core/songcenter/song_item_center.h"

namespace {

const int kTextColumn = 1;
const int kDurationColumn = 2;

std::wstring DurationText(const SongItem& song) {
  return MillisecondsToTimeText(song.EndTime - song.StartTime);
}

}  // namespace

std::wstring MiniSongText(const SongItem& song) {
  if (song.Singer.empty())
    return song.Title;
  return song.Title + L" - " + song.Singer;
}

MiniPlayinglistTreeNode::MiniPlayinglistTreeNode(velk_ui::ExtTreeNode* parent,
                                                 int index,
                                                 velk_ui::ExtTreeView* view)
    : PlaylistTreeNode(parent, kRowHeight, index, view) {
  set_element_name("PlayinglistNode");
}

velk_ui::ExtTreeNode* MiniPlayinglistTreeNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return new MiniPlayinglistTreeNode(parent, index, view);
}

MiniPlayingMusicListPanel::MiniPlayingMusicListPanel(SongItemCenter* songs)
    : MusicListPanelBase(songs),
      tree_(std::make_shared<CustomMusicTreeList>(&factory_)) {
  set_element_name("MiniPlayingMusicListPanel");
  column_head()->set_element_name("PlayinglistHead");
  column_head()->set_title_color(kSongListTextColor);
  InsertColumns({
      {30, L"", 10, 0, DT_CENTER | DT_VCENTER | DT_NOPREFIX},
      {-1, L"歌曲名称", 115, 5, DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS},
      {70, L"时长", 70, 0, DT_VCENTER | DT_END_ELLIPSIS},
  });
  AddChild(column_head());
  tree_->set_element_name("Playinglist");
  tree_->set_auto_delete(false);
  tree_->SetColumnHead(column_head());
  tree_->SetScrollBar(scroll_bar());
  tree_->set_multi_select(true);
  tree_->SetDefaultRowHeight(MiniPlayinglistTreeNode::kRowHeight);
  AddChild(tree_.get());
  scroll_bar()->set_element_name("PlayinglistScrollBar");
  AddChild(scroll_bar());
}

MiniPlayingMusicListPanel::~MiniPlayingMusicListPanel() {
  SetDataAdapter(nullptr);
  RemoveChild(tree_.get());
  tree_->RemoveAllNodes();
  tree_.reset();
}

std::shared_ptr<CustomMusicTreeList> MiniPlayingMusicListPanel::GetTreeView()
    const {
  return tree_;
}

void MiniPlayingMusicListPanel::SetRowTexts(velk_ui::ExtTreeNode* node,
                                            const SongItem& song) {
  node->set_column_text(kTextColumn, MiniSongText(song));
  node->set_column_text(kDurationColumn, DurationText(song));
}

void MiniPlayingMusicListPanel::OnSongItemLoaded(
    const std::vector<Group>& groups) {
  LoadFlatRows(groups);
}

void MiniPlayingMusicListPanel::OnSongItemAdd(std::vector<long> song_ids,
                                              int position,
                                              int group) {
  AddFlatRows(song_ids, position, group);
}

void MiniPlayingMusicListPanel::OnSongItemDelete(std::vector<int> positions,
                                                 int group) {
  RemoveFlatRows(positions, group);
}

void MiniPlayingMusicListPanel::OnSongItemUpdate(long song_id,
                                                 int index,
                                                 int group,
                                                 SongUpdateField field) {
  if (group != -1 || index < 0)
    return;
  velk_ui::ExtTreeNode* node = tree_->GetChildNode(nullptr, index);
  SongItem song;
  if (!node || !songs()->GetSongItemCopy(song_id, &song))
    return;
  // A title or singer change rebuilds the combined text the row was made
  // with, not the bare title.
  if (field & (kSongFieldTitle | kSongFieldSinger))
    node->set_column_text(kTextColumn, MiniSongText(song));
  if (field & kSongFieldEndTime)
    node->set_column_text(kDurationColumn, DurationText(song));
  Refresh();
}
