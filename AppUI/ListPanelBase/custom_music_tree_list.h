// The tree view of song rows: rows alternate between "RowNormalBack" and
// "RowBackEvenNormalPic", the hot picture is drawn over the base, and a
// selected row shows "RowSelectedBack" alone. The selected rows can be
// dragged out. A song row's texts come from its song model, a grouped
// list's rows under their group included; other rows show their own.

#ifndef APPUI_LISTPANELBASE_CUSTOM_MUSIC_TREE_LIST_H_
#define APPUI_LISTPANELBASE_CUSTOM_MUSIC_TREE_LIST_H_

#include <functional>
#include <string>
#include <vector>

#include "AppUI/MainNavPanel/song_drag_source.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

class SongListModel;

class CustomMusicTreeList : public velk_ui::ExtTreeView, public SongDragSource {
 public:
  // The songs of the dragged (selected) rows and their list's id.
  typedef std::function<std::vector<long>(long* source_list_id)> DraggedSongs;

  explicit CustomMusicTreeList(velk_ui::ExtTreeNodeFactory* factory);

  // SongDragSource: asks the panel that owns the list (none: no songs).
  std::vector<long> GetDraggedSongIds(long* source_list_id) override;
  void set_dragged_songs(DraggedSongs songs) {
    dragged_songs_ = std::move(songs);
  }

  // Not owned; null: every row shows its own texts.
  void SetSongModel(SongListModel* model);
  SongListModel* song_model() const { return song_model_; }

  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;
  std::wstring RowText(const velk_ui::ExtTreeNode* node,
                       int column) const override;
  void PaintRowBackground(velk_ui::Canvas* canvas,
                          velk_ui::ExtTreeNode* node,
                          bool hot,
                          const velk_ui::RectF& row) override;

 protected:
  // A picture stretched over |row| around its middle pixel; null skips.
  static void DrawRowPicture(velk_ui::Canvas* canvas,
                             const velk_ui::Bitmap* picture,
                             const velk_ui::RectF& row);
  const velk_ui::Bitmap* even_row_back() const { return even_row_back_; }
  const velk_ui::Bitmap* row_normal_back() const { return row_normal_back_; }
  const velk_ui::Bitmap* row_hot_back() const { return row_hot_back_; }
  const velk_ui::Bitmap* row_selected_back() const {
    return row_selected_back_;
  }

 private:
  DraggedSongs dragged_songs_;
  SongListModel* song_model_ = nullptr;
  const velk_ui::Bitmap* even_row_back_ = nullptr;
  const velk_ui::Bitmap* row_normal_back_ = nullptr;
  const velk_ui::Bitmap* row_hot_back_ = nullptr;
  const velk_ui::Bitmap* row_selected_back_ = nullptr;
};

#endif  // APPUI_LISTPANELBASE_CUSTOM_MUSIC_TREE_LIST_H_
