// The local music list (playlist 1) shown flat, in stored order. The list
// is read once, at the first attach; afterwards the adapter follows the
// manager's batches, and every attach sends the whole list again. Files
// the listener adds go to the top.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_PLAYLIST_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_PLAYLIST_DATA_ADAPTER_H_

#include <atomic>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/flat_list_data_adapter.h"
#include "base/synchronization/lock.h"

class LocalPlaylistDataAdapter : public FlatListDataAdapter {
 public:
  explicit LocalPlaylistDataAdapter(const ListAdapterServices& services);
  ~LocalPlaylistDataAdapter() override;

  // Any thread (a folder scan reports its files from its own): the files
  // with a supported type become songs at |position|.
  void AddSongFiles(const std::vector<std::wstring>& paths,
                    int position) override;
  // UI thread: a new view gets a clear; a non-null one then the whole list.
  void SetActive(velk_ui::ExtTreeView* view) override;

 protected:
  void DoLoad(long list_id, long song_id, OperationStep step) override;

 private:
  void LoadAllOnThread();

  // Keeps each request next to its add in the manager's order when files
  // come from several threads.
  base::Lock add_files_lock_;
  // Set once the list was read; worker only.
  bool loaded_ = false;
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_PLAYLIST_DATA_ADAPTER_H_
