// The adapter of the general list panel: any playlist the listener opens
// (the favourites, id 3, and the user's lists from 4). It starts without a
// list; LoadList switches it, cancelling a load still running for the list
// it leaves, so that the panel gets no row of that list after its clear.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_GENERAL_PLAYLIST_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_GENERAL_PLAYLIST_DATA_ADAPTER_H_

#include "AppUI/ListPanelBase/ListAdapter/flat_list_data_adapter.h"

class GeneralPlaylistDataAdapter : public FlatListDataAdapter {
 public:
  explicit GeneralPlaylistDataAdapter(const ListAdapterServices& services);
  ~GeneralPlaylistDataAdapter() override;

  // UI thread: shows |list_id|. Blocks until the worker has let go of the
  // load of the previous list.
  void LoadList(long list_id);

  // A new view (or none) first gets a clear; nothing is read again.
  void SetActive(velk_ui::ExtTreeView* view) override;

 protected:
  void OnLoadBegin() override;

 private:
  void LoadItemsOnThread(long list_id);
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_GENERAL_PLAYLIST_DATA_ADAPTER_H_
