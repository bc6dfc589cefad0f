// The container of one song list: its column head and scroll bar, the tree
// view that shows the rows, the adapter whose notifications become rows,
// and the model that gives the rows their songs' texts at paint. It owns
// the head, the bar and the tree as their parent; the panel that owns it
// hears of the rows it built through a TreeListViewChangedObserver.
// Subclasses name and place the head, the bar and the tree, and turn grouped or
// flat notifications into rows with the helpers here. UI thread only.

#ifndef APPUI_LISTPANELBASE_MUSIC_LIST_PANEL_BASE_H_
#define APPUI_LISTPANELBASE_MUSIC_LIST_PANEL_BASE_H_

#include <memory>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/playlist_data_adapter.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_observer.h"
#include "AppUI/ListPanelBase/custom_music_tree_list.h"
#include "AppUI/ListPanelBase/song_list_model.h"
#include "AppUI/ListPanelBase/tree_list_view_changed_observer.h"
#include "base/scoped_observer.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

class SongItemCenter;
struct SongItem;

class MusicListPanelBase : public velk_ui::Container,
                           public PlaylistDataObserver {
 public:
  // One column of a song list's head, as the head takes it.
  struct ColumnSpec {
    int width;
    const wchar_t* title;
    int min_width;
    int text_offset;
    UINT text_format;
  };

  explicit MusicListPanelBase(SongItemCenter* songs);
  ~MusicListPanelBase() override;

  // The rows' view, the panel's child: callers keep it no longer than the
  // panel. Null until the subclass added it.
  CustomMusicTreeList* GetTreeView() const { return tree_; }
  virtual void SetTreeListViewChangedObserver(
      TreeListViewChangedObserver* observer);

  // Detaches the old adapter (the panel leaves its observers, its view is
  // set to none) and attaches the new one, which clears the rows and sends
  // its whole list again. The same adapter changes nothing.
  void SetDataAdapter(std::shared_ptr<PlaylistDataAdapter> adapter);
  const std::shared_ptr<PlaylistDataAdapter>& GetDataAdapter() const {
    return adapter_;
  }

  // PlaylistDataObserver: every row goes.
  void OnSongItemClear() override;

  velk_ui::ColumnHead* column_head() const { return column_head_; }
  velk_ui::ScrollBarControl* scroll_bar() const { return scroll_bar_; }
  // The texts of the rows; the tree asks it while an adapter is attached.
  SongListModel* model() { return &model_; }

 protected:
  // Adds |tree| under the head and the bar (which paints over its right
  // edge), joined to both; the panel owns it. Subclasses add their tree
  // once, as they are made.
  template <typename T>
  T* AddTree(std::unique_ptr<T> tree) {
    T* added = AddUnderScrollBar(std::move(tree));
    JoinTree(added);
    return added;
  }
  // Adds |control| just under the bar, over what was added before it.
  template <typename T>
  T* AddUnderScrollBar(std::unique_ptr<T> control) {
    T* added = AddChild(std::move(control));
    PutUnderScrollBar(added);
    return added;
  }
  // Fills the head with |columns|.
  void InsertColumns(const std::vector<ColumnSpec>& columns);
  // Rows for the songs of |ids| the song center knows, under |parent|
  // (null: the roots) from |position| on (-1 appends), each told to the
  // observer; then the batch is told. Returns how many rows were made.
  int InsertSongRows(velk_ui::ExtTreeNode* parent,
                     const std::vector<long>& ids,
                     int position);
  // Fills bare rows near the view (the tree's row maker): their state from
  // one visit to the song center, each told to the observer as a new row,
  // then the batch. A row whose song is gone stays without texts.
  void MakeSongRows(const std::vector<velk_ui::ExtTreeNode*>& nodes);
  // A row that cannot stay bare (not a song list's row) is filled at once.
  void MakeSongRowNow(velk_ui::ExtTreeNode* node, long song_id);
  // What a made row keeps of its song besides its texts (which the model
  // reads at paint). Nothing here.
  virtual void FillSongRow(velk_ui::ExtTreeNode* node, const SongItem& song) {}
  // The text of |column| for |song| in row |row| of its siblings: the
  // number, title, singer, duration and, when the head has the column, the
  // file size. Runs with the song center's records locked (SongListModel).
  virtual std::wstring SongCellText(const SongItem& song, int row, int column);
  // A song's change for the row at |index| of |parent| (null: the roots).
  // A bare row reads the song when it is made, so only the owner hears of
  // it; a made row shows the song's new texts at the next paint, and the
  // tree repaints once for all the changes already waiting on the UI
  // thread: an import reports each new song's tags field by field, and a
  // repaint for each kept the UI thread painting the whole list hundreds of
  // times per batch.
  void UpdateSongRow(velk_ui::ExtTreeNode* parent,
                     int index,
                     long song_id,
                     SongUpdateField field);
  // The scroll bar follows, the tree repaints (unless locked) and lays its
  // rows out.
  void Refresh();
  // Refresh once, after the tasks already queued on the UI thread.
  void RefreshSoon();
  // A flat list's batches from the adapter: only ungrouped songs are rows,
  // at the roots; each batch ends with a Refresh. A removed position the
  // view no longer holds is skipped.
  void LoadFlatRows(const std::vector<Group>& groups);
  void AddFlatRows(const std::vector<long>& song_ids, int position, int group);
  void RemoveFlatRows(const std::vector<int>& positions, int group);

  TreeListViewChangedObserver* tree_observer() const { return observer_; }
  SongItemCenter* songs() const { return songs_; }

 private:
  void PutUnderScrollBar(velk_ui::Control* control);
  void JoinTree(CustomMusicTreeList* tree);

  SongItemCenter* songs_;
  // Children the panel owns as their parent.
  velk_ui::ColumnHead* column_head_ = nullptr;
  velk_ui::ScrollBarControl* scroll_bar_ = nullptr;
  CustomMusicTreeList* tree_ = nullptr;
  TreeListViewChangedObserver* observer_ = nullptr;
  SongListModel model_;
  std::shared_ptr<PlaylistDataAdapter> adapter_;
  base::ScopedObserver<PlaylistDataObserver> observed_adapter_{this};
  // A RefreshSoon is on its way; it holds |alive_| weakly.
  bool refresh_posted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // APPUI_LISTPANELBASE_MUSIC_LIST_PANEL_BASE_H_
