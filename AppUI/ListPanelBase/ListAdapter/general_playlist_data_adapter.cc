/*
 * Moves a flat list from one playlist to the next. LoadList changes the id, clears the panel and
 * cancels the old load before it posts LoadItemsOnThread, which runs on the worker, refills the
 * rows and then announces them.
 */
#include "AppUI/ListPanelBase/ListAdapter/general_playlist_data_adapter.h"

GeneralPlaylistDataAdapter::GeneralPlaylistDataAdapter(
    const ListAdapterServices& services)
    : FlatListDataAdapter(-1, services, Options()) {}

GeneralPlaylistDataAdapter::~GeneralPlaylistDataAdapter() {
  // Stopped here, while the object is still whole, since the worker's tasks call methods of this
  // class.
  StopWorker();
}

void GeneralPlaylistDataAdapter::LoadList(long list_id) {
  if (list_id == this->list_id())
    return;
  set_list_id(list_id);
  NotifySongItemClear(list_id);
  // The load of the list left stops at its next item; the batches queued
  // for it go unrun.
  worker().Cancel();
  PostToWorker(
      FROM_HERE,
      NewRunnableMethod(this, &GeneralPlaylistDataAdapter::LoadItemsOnThread,
                        list_id));
}

void GeneralPlaylistDataAdapter::SetActive(velk_ui::ExtTreeView* view) {
  if (view == this->view())
    return;
  NotifySongItemClear(list_id());
  PlaylistDataAdapter::SetActive(view);
}

void GeneralPlaylistDataAdapter::OnLoadBegin() {
  rows().Clear();
  rows().ClearRequests();
  NotifySongItemClear(list_id());
}

void GeneralPlaylistDataAdapter::LoadItemsOnThread(long list_id) {
  rows().Clear();
  rows().ClearRequests();
  // A read that gives up announces nothing, so the panel stays as the clear left it.
  if (!ReadPlaylist(list_id))
    return;
  NotifyAllRows(list_id);
}
