/*
 * Moves one name label and one animated image between the rows of a song list to mark the current
 * song. SetPlayingItem finds the row by song id, takes the pair off its old row and places it in
 * the new one; ClearPlayingItem takes it off altogether. While the mark is on a row, the row's
 * tree calls back after a column layout so that the name fits its column. The general variant
 * differs only in where the title comes from, its colour and its margin.
 */
#include "AppUI/ListPanelBase/play_list_panel_with_playing_item.h"

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/row_cell_controls.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "core/playcontrol/play_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

const int kNameMargin = 40;
const int kGeneralNameMargin = 180;

}  // namespace

PlayListPanelWithPlayingItem::PlayListPanelWithPlayingItem(
    PlayListPanelBase* panel)
    : panel_(panel) {}

PlayListPanelWithPlayingItem::~PlayListPanelWithPlayingItem() {
  // The layout handler points at this object, so it must be dropped here. In a destructor the call
  // reaches this class's own ClearPlayingItem, not an override.
  ClearPlayingItem();
}

velk_ui::ExtTreeNode* PlayListPanelWithPlayingItem::SetPlayingItem(
    long song_id,
    int play_state) {
  if (song_id == -1) {
    ClearPlayingItem();
    return nullptr;
  }
  velk_ui::ExtTreeNode* row =
      GetNodeOfSongId(song_id, panel_->GetIdToNodeConverter());
  if (!row) {
    ClearPlayingItem();
    return nullptr;
  }
  velk_ui::AutoSizeLabel* name = GetPlayingNameLabel();
  velk_ui::AnimateImage* image = GetPlayingImage();
  velk_ui::ExtTreeNode* moved = nullptr;
  // When the label already sits in this row nothing moves: only the animation is brought up to
  // date, and null is returned.
  if (name->parent() != row) {
    // Has to come before the handler is set below: clearing drops the layout handler of the old
    // row's tree, which may be the same tree.
    ClearPlayingItem();
    name->SetText(TitleOf(row, song_id));
    PlaceInTitleCell(row, name, false);
    PlaceInTitleCell(row, image, true);
    // The column may not be laid out yet (a list made before its window
    // has a size), and its width changes with the window: the name keeps
    // to it each time the head is laid out.
    if (velk_ui::ExtTreeView* view = row->view())
      view->SetColumnsLaidOutHandler(
          [this](velk_ui::ExtTreeView*) { FitNameToColumn(); });
    FitNameToColumn();
    moved = row;
  }
  const bool playing = play_state == kPlayStatePlaying;
  if (image->IsAnimating() != playing)
    image->SetAnimating(playing);
  return moved;
}

void PlayListPanelWithPlayingItem::FitNameToColumn() {
  velk_ui::ExtTreeNode* row = RowOf(name_.get());
  velk_ui::ExtTreeView* view = row ? row->view() : nullptr;
  velk_ui::ColumnHead* head = view ? view->column_head() : nullptr;
  if (!head || head->columns().size() <= static_cast<size_t>(kTitleColumn))
    return;
  // A title column of 300 less the plain margin of 40 leaves 260 for the name; the general margin
  // of 180 leaves 120. A width below the label's minimum is not applied, and an unchanged one
  // spares the row a new layout.
  const int width = head->columns()[kTitleColumn].width - NameMargin();
  if (width < name_->min_width() || width == name_->max_width())
    return;
  name_->SetMaxSize(width, name_->max_height());
  row->LayoutCells();
}

void PlayListPanelWithPlayingItem::ClearPlayingItem() {
  if (image_) {
    TakeOutOfRow(image_.get());
    if (image_->IsAnimating())
      image_->SetAnimating(false);
  }
  if (name_) {
    // The tree is reached through the label's row, so its handler must be dropped before the label
    // leaves that row.
    velk_ui::ExtTreeNode* row = RowOf(name_.get());
    if (row && row->view())
      row->view()->SetColumnsLaidOutHandler(nullptr);
    TakeOutOfRow(name_.get());
  }
}

void PlayListPanelWithPlayingItem::ShowCurrentSong() {
  const SongListServices& services = panel_->services();
  if (services.state) {
    SetPlayingItem(services.state->song_id(),
                   services.adapters.player->GetPlayState());
  }
}

void PlayListPanelWithPlayingItem::SetAnimating(bool animating) {
  velk_ui::AnimateImage* image = GetPlayingImage();
  if (image->IsAnimating() != animating)
    image->SetAnimating(animating);
}

void PlayListPanelWithPlayingItem::OnSongUpdated(long song_id,
                                                 SongUpdateField fields) {
  const SongListServices& services = panel_->services();
  // An update matters only if its field mask has the playable bit and it concerns the current
  // song.
  if (!(fields & kSongFieldPlayable) || !services.state ||
      services.state->song_id() != song_id) {
    return;
  }
  SongItem song;
  if (!services.adapters.songs->GetSongItemCopy(song_id, &song) ||
      song.Playable) {
    return;
  }
  velk_ui::AnimateImage* image = GetPlayingImage();
  if (image->frame_count() > 0 && image->IsAnimating())
    image->SetAnimating(false);
}

velk_ui::AutoSizeLabel* PlayListPanelWithPlayingItem::GetPlayingNameLabel() {
  if (!name_) {
    name_ = std::make_unique<velk_ui::AutoSizeLabel>();
    name_->set_element_name("PlayingName");
    name_->SetMouseTransparent(true);
    name_->set_no_focus(true);
    name_->set_horizontal_alignment(0);
    // Called last, so a subclass can override the settings above, and only once, as the label is
    // kept from then on.
    OnNameLabelMade(name_.get());
  }
  return name_.get();
}

velk_ui::AnimateImage* PlayListPanelWithPlayingItem::GetPlayingImage() {
  if (!image_) {
    image_ = std::make_unique<velk_ui::AnimateImage>();
    image_->set_element_name("PlayingImage");
    image_->SetMouseTransparent(true);
    image_->set_no_focus(true);
  }
  return image_.get();
}

std::wstring PlayListPanelWithPlayingItem::TitleOf(velk_ui::ExtTreeNode* row,
                                                   long) {
  return row->view()->RowText(row, kTitleColumn);
}

int PlayListPanelWithPlayingItem::NameMargin() const {
  return kNameMargin;
}

// static
void PlayListPanelWithPlayingItem::ScrollIntoView(velk_ui::ExtTreeNode* row,
                                                  int margin) {
  velk_ui::ExtTreeView* view = row ? row->view() : nullptr;
  if (!view || view->IsNodeVisible(row))
    return;
  velk_ui::ExtTreeNode* target = row;
  // Walks |margin| rows further down, or to the last one if the list ends sooner: with a margin of
  // 2, row 10 leads to row 12.
  for (int i = 0; i < margin; ++i) {
    velk_ui::ExtTreeNode* next = view->NextVisibleNode(target);
    if (!next)
      break;
    target = next;
  }
  view->EnsureNodeVisible(target);
  // The row itself comes second, so that it has the last word where the view is too short for
  // both.
  view->EnsureNodeVisible(row);
}

GeneralPlayListPanelWithPlayingItem::GeneralPlayListPanelWithPlayingItem(
    PlayListPanelBase* panel)
    : PlayListPanelWithPlayingItem(panel) {}

void GeneralPlayListPanelWithPlayingItem::OnNameLabelMade(
    velk_ui::AutoSizeLabel* name) {
  name->set_text_color(kSongListDimColor);
}

std::wstring GeneralPlayListPanelWithPlayingItem::TitleOf(
    velk_ui::ExtTreeNode* row,
    long song_id) {
  SongItem song;
  // The song's stored title is preferred; the row's own text serves when no copy of the song can
  // be had.
  if (panel()->services().adapters.songs->GetSongItemCopy(song_id, &song))
    return song.Title;
  return row->view()->RowText(row, kTitleColumn);
}

int GeneralPlayListPanelWithPlayingItem::NameMargin() const {
  return kGeneralNameMargin;
}
