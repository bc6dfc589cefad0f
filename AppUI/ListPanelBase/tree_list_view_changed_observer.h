// How a song list tells the panel that owns it about the rows it built:
// once per row when the row is filled (rows are added bare and filled when
// the view first needs them), once after each batch of filled rows, once
// after each batch of added rows, once after each batch of removed rows,
// and after a field change of a row. UI thread.

#ifndef APPUI_LISTPANELBASE_TREE_LIST_VIEW_CHANGED_OBSERVER_H_
#define APPUI_LISTPANELBASE_TREE_LIST_VIEW_CHANGED_OBSERVER_H_

#include "core/songcenter/song_item.h"

namespace velk_ui {
class ExtTreeNode;
class ExtTreeView;
}  // namespace velk_ui

class TreeListViewChangedObserver {
 public:
  // After each batch of rows built (a whole load or an addition).
  virtual void OnTreeListLoaded(velk_ui::ExtTreeView* view) {}
  // After each batch of rows removed.
  virtual void OnTreeListRowsRemoved(velk_ui::ExtTreeView* view) {}
  // Each row as it is filled, its texts set, before its batch's
  // OnTreeRowsMade.
  virtual void OnTreeNodeCreated(velk_ui::ExtTreeView* view,
                                 velk_ui::ExtTreeNode* node,
                                 long song_id) {}
  // After each batch of rows filled.
  virtual void OnTreeRowsMade(velk_ui::ExtTreeView* view) {}
  // A row at |index| of its parent went.
  virtual void OnTreeNodeRemoved(velk_ui::ExtTreeView* view, int index) {}
  // A song of a row changed; |node| is null for a bare row, which reads
  // the song when it is made.
  virtual void OnRowUpdated(velk_ui::ExtTreeView* view,
                            velk_ui::ExtTreeNode* node,
                            long song_id,
                            SongUpdateField fields) {}

 protected:
  ~TreeListViewChangedObserver() {}
};

#endif  // APPUI_LISTPANELBASE_TREE_LIST_VIEW_CHANGED_OBSERVER_H_
