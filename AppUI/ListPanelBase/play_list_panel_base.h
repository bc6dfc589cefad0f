// The base of every panel that shows one song list: which list, which tree
// view shows it now, how its rows map to song ids, the hover of a row, and
// the like box of a row. It hears the playlist manager's list events from
// construction to destruction. The row behaviour comes from small mixins
// the panel owns (item clicks, the menu handle, the playing mark, the hover
// tools). UI thread only.

#ifndef APPUI_LISTPANELBASE_PLAY_LIST_PANEL_BASE_H_
#define APPUI_LISTPANELBASE_PLAY_LIST_PANEL_BASE_H_

#include <memory>

#include "AppUI/ListPanelBase/song_list_operations.h"
#include "AppUI/ListPanelBase/song_list_services.h"
#include "base/scoped_observer.h"
#include "core/playlist/playlist_observers.h"
#include "ui_framework/core/controls/container.h"

class CustomMusicTreeList;
class PlaylistTreeNode;

namespace velk_ui {
class ExtTreeView;
}  // namespace velk_ui

class PlayListPanelBase : public velk_ui::Container,
                          public PlaylistChangedObserver {
 public:
  // Usage events of the like box.
  static const int kStatLiked = 508;
  static const int kStatUnliked = 517;

  explicit PlayListPanelBase(SongListServices services);
  ~PlayListPanelBase() override;

  virtual void ShowPlaylist(long list_id) = 0;
  virtual long GetListId() const = 0;
  // The view that shows the list now, a child of the panel (null: none).
  // Not to be kept past the panel.
  virtual velk_ui::ExtTreeView* GetTreeView() const = 0;
  virtual NodeToIdConverter GetNodeToIdConverter() = 0;
  virtual IdToNodeConverter GetIdToNodeConverter() = 0;
  virtual void OnNodeHover(velk_ui::ExtTreeNode* node) {}
  virtual void OnNodeLeave(velk_ui::ExtTreeNode* node) {}

  // The click handler of every row's like box: adds the row's song to the
  // favourites or takes it out, and shows the outcome.
  void OnLikeCheckClicked(velk_ui::Control* control);

  const SongListServices& services() const { return services_; }

 protected:
  // Whether the favourites hold the song, read without waiting for the
  // playlist manager's thread: rows are made while an import keeps that
  // thread busy, and the view is drawn meanwhile.
  bool IsFavourite(long song_id);
  // Gives a new song row's like box its click handler and its state.
  void ConnectLikeBox(PlaylistTreeNode* row, long song_id);
  // The selected rows' songs, for a drag out of |tree|, and the panel's
  // list.
  void ProvideDraggedSongs(CustomMusicTreeList* tree);
  // Drops the handlers the panel and its mixins gave |tree|: a panel going
  // away calls it before its mixins go, since its rows leave after them.
  static void ReleaseTreeHandlers(velk_ui::ExtTreeView* tree);

 private:
  const SongListServices services_;
  base::ScopedObserver<PlaylistChangedObserver> observed_lists_{this};
};

#endif  // APPUI_LISTPANELBASE_PLAY_LIST_PANEL_BASE_H_
