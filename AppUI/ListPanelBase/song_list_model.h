// The texts of a song list's rows, read from the song center when the view
// paints them: a root stands for the song whose id the view keeps as its
// key (the adapter's order, as far as the panel has heard it), so no row
// holds texts of its own and a renamed song shows at the next paint. The
// panel that fills the view tells the model's observers of the rows it
// inserts, removes and whose songs changed. UI thread only.

#ifndef APPUI_LISTPANELBASE_SONG_LIST_MODEL_H_
#define APPUI_LISTPANELBASE_SONG_LIST_MODEL_H_

#include <functional>
#include <string>

#include "ui_framework/widgets/list/table_model.h"

class SongItemCenter;
struct SongItem;

namespace velk_ui {
class ExtTreeView;
}  // namespace velk_ui

class SongListModel : public velk_ui::TableModel {
 public:
  // The text of |column| for |song| shown in row |row| of its siblings. It
  // runs with the song center's records locked: it reads |song| and the
  // panel's own state only.
  typedef std::function<std::wstring(const SongItem& song, int row, int column)>
      CellText;

  SongListModel(SongItemCenter* songs, CellText cell_text);
  ~SongListModel() override;

  // The view whose rows' keys are the songs; null while detached.
  void set_view(velk_ui::ExtTreeView* view) { view_ = view; }
  velk_ui::ExtTreeView* view() const { return view_; }

  // velk_ui::TableModel: the view's roots.
  int RowCount() override;
  std::wstring GetText(int row, int column) override;

  // The text of |column| for the song |song_id| in row |row|; empty for a
  // song the center no longer has.
  std::wstring SongText(long song_id, int row, int column);

  // The panel's notices of its roots, for the observers.
  void RowsAdded(int start, int count) { NotifyItemsAdded(start, count); }
  void RowsRemoved(int start, int count) { NotifyItemsRemoved(start, count); }
  void RowsChanged(int start, int count) { NotifyItemsChanged(start, count); }
  void AllRowsChanged() { NotifyModelChanged(); }

 private:
  SongItemCenter* const songs_;
  const CellText cell_text_;
  velk_ui::ExtTreeView* view_ = nullptr;
};

#endif  // APPUI_LISTPANELBASE_SONG_LIST_MODEL_H_
