/*
 * Builds and paints the mini player's flat song list. The panel sets up the columns and tree,
 * turns songs into cell text in SongCellText, and passes loads, additions, removals and updates on
 * to the base class's row helpers. Its factory makes the rows, which paint their own title and
 * duration cells. Title and singer travel as one string, joined by MiniSongText and cut apart
 * again by MiniSingerSplit when painted, so the two must agree on the separator.
 */
#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"

#include <algorithm>
#include <memory>

#include "AppUI/ListPanelBase/song_list_colors.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "AppUI/ListPanelBase/tree_list_view_changed_observer.h"
#include "common/format_util.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

// The title column's text starts this far in, under its head's title.
const int kTextOffset = 5;
const UINT kSongTextFormat =
    DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
const UINT kDurationFormat = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// The length is the span between the two marks: a StartTime of 30000 and an EndTime of 210000 give
// 180000 milliseconds.
std::wstring DurationText(const SongItem& song) {
  return MillisecondsToTimeText(song.EndTime - song.StartTime);
}

}  // namespace

// The separator must keep containing the " -" that MiniSingerSplit looks for. Without a singer the
// title stands alone, with no dangling dash.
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

// Searches from the end, so a dash inside the title stays with the title when a singer follows:
// "Song - Live - Ann" splits at 11, into "Song - Live" and " - Ann". Answers npos when there is no
// separator.
size_t MiniSingerSplit(const std::wstring& text) {
  return text.rfind(L" -");
}

// Answers true for a cell dealt with here, even if nothing was drawn because a control stands in
// it. An empty first column, the play box's place, gets false.
bool MiniPlayinglistTreeNode::PaintCell(velk_ui::Canvas* canvas,
                                        int,
                                        int column,
                                        const RECT& cell) {
  if (!cells(column).empty())
    return true;  // The playing mark or the play box stands there.
  if (column == kMiniTextColumn) {
    RECT text = cell;
    text.left = std::min<LONG>(cell.left + kTextOffset, cell.right);
    PaintSongText(canvas, text);
    return true;
  }
  if (column == kMiniDurationColumn) {
    velk_ui::DrawTextEx(cell, ShownText(kMiniDurationColumn), std::wstring(),
                        canvas, kDurationFormat, kDurationColor, nullptr,
                        TextSize(), 0);
    return true;
  }
  return false;
}

void MiniPlayinglistTreeNode::PaintSongText(velk_ui::Canvas* canvas,
                                            const RECT& cell) {
  const std::wstring text = ShownText(kMiniTextColumn);
  const size_t split = MiniSingerSplit(text);
  if (split == std::wstring::npos) {
    velk_ui::DrawTextEx(cell, text, std::wstring(), canvas, kSongTextFormat,
                        kTitleColor, nullptr, TextSize(), 0);
    return;
  }
  const std::wstring title = text.substr(0, split);
  // The separator stays at the front of this half, so it is painted in the singer's colour and
  // supplies the gap after the title.
  const std::wstring singer = text.substr(split);
  // Measured unclipped: the singer starts where the whole title ends, or
  // where the title's room ends when it is cut.
  RECT measured = {};
  // The null canvas makes this a measuring call, and the very wide box keeps the cell's own width
  // from limiting the result. The text size must match the painting calls below, or the singer
  // would start in the wrong place.
  const RECT wide = {0, 0, 0x7FFF, cell.bottom - cell.top};
  velk_ui::DrawTextEx(wide, title, std::wstring(), nullptr,
                      DT_SINGLELINE | DT_NOPREFIX, kTitleColor, &measured,
                      TextSize(), 0);
  const int width = cell.right - cell.left;
  const int title_width = static_cast<int>(measured.right - measured.left);
  RECT title_box = cell;
  // The last kSingerRoom pixels are kept from the title, which ends in an ellipsis if it needs
  // them. In a cell narrower than that, the box shrinks to nothing instead of turning inside out.
  title_box.right = std::max<LONG>(cell.left, cell.right - kSingerRoom);
  velk_ui::DrawTextEx(title_box, title, std::wstring(), canvas, kSongTextFormat,
                      kTitleColor, nullptr, TextSize(), 0);
  RECT singer_box = cell;
  // Takes the smaller of the title's width and its room, but never less than 0. If the cell were
  // 200 wide and kSingerRoom 60, a title 90 wide would put the singer at 90, and one 180 wide
  // would be cut at 140 with the singer starting there.
  singer_box.left =
      cell.left + std::max(0, std::min(title_width, width - kSingerRoom));
  velk_ui::DrawTextEx(singer_box, singer, std::wstring(), canvas,
                      kSongTextFormat, kSingerColor, nullptr, TextSize(), 0);
}

int MiniPlayinglistTreeNode::TextSize() const {
  return view() ? view()->text_size() : 12;
}

std::unique_ptr<velk_ui::ExtTreeNode>
MiniPlayinglistTreeNodeFactory::CreateNode(velk_ui::ExtTreeNode* parent,
                                           int,
                                           int index,
                                           velk_ui::ExtTreeView* view) {
  return std::make_unique<MiniPlayinglistTreeNode>(parent, index, view);
}

MiniPlayingMusicListPanel::MiniPlayingMusicListPanel(SongItemCenter* songs)
    : MusicListPanelBase(songs) {
  set_element_name("MiniPlayingMusicListPanel");
  column_head()->set_element_name("PlayinglistHead");
  column_head()->set_title_color(kSongListTextColor);
  // The order must match kMiniTextColumn and kMiniDurationColumn, by which SongCellText and
  // PaintCell choose their content. The first column has neither heading nor text, as the play box
  // goes there. kTextOffset is shared with PaintCell to keep heading and titles aligned.
  InsertColumns({
      {30, L"", 10, 0, DT_CENTER | DT_VCENTER | DT_NOPREFIX},
      {-1, L"歌曲名称", 115, kTextOffset,
       DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS},
      {70, L"时长", 70, 0, DT_VCENTER | DT_END_ELLIPSIS},
  });
  // The tree makes its rows through factory_, so they are MiniPlayinglistTreeNode objects with
  // their own painting. The default row height below uses the same constant as the node's
  // constructor and should change with it.
  CustomMusicTreeList* tree =
      AddTree(std::make_unique<CustomMusicTreeList>(&factory_));
  tree->set_element_name("Playinglist");
  tree->set_multi_select(true);
  tree->SetDefaultRowHeight(MiniPlayinglistTreeNode::kRowHeight);
  scroll_bar()->set_element_name("PlayinglistScrollBar");
}

MiniPlayingMusicListPanel::~MiniPlayingMusicListPanel() = default;

std::wstring MiniPlayingMusicListPanel::SongCellText(const SongItem& song,
                                                     int,
                                                     int column) {
  if (column == kMiniTextColumn)
    return MiniSongText(song);
  if (column == kMiniDurationColumn)
    return DurationText(song);
  return std::wstring();
}

void MiniPlayingMusicListPanel::OnSongItemLoaded(
    const std::vector<Group>& groups) {
  LoadFlatRows(groups);
}

void MiniPlayingMusicListPanel::OnSongItemAdd(const std::vector<long>& song_ids,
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
  // The rows are flat, so only updates outside a group (-1) apply, and a negative index names no
  // row.
  if (group != -1 || index < 0)
    return;
  // The owner stops the playing mark's animation of a song that can no
  // longer play.
  UpdateSongRow(nullptr, index, song_id, field);
}
