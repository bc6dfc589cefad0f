// The base of every list data adapter: what stands between a list panel
// and the playlist it shows. It hears the playlist manager's batches and
// the song center's field changes on the UI thread, does the work they
// cause on its own worker thread (DataAdapterThread), keeps whatever index
// its subclass needs, and tells its observers, the panels, on the UI
// thread.
//
// Threads: the panels' calls (SetActive, the getters, AddSongs) come on the
// UI thread; Do* run on the worker, one at a time in posting order. A
// Notify* may be called on any thread: off the UI loop it posts itself
// there. It is dropped while no panel is attached (the clear always
// passes) and, on the UI loop, when the list it names is no longer the
// adapter's.
//
// A concrete adapter calls StopWorker first in its destructor, so that no
// task of the worker meets its members half destroyed.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_PLAYLIST_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_PLAYLIST_DATA_ADAPTER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/data_adapter_thread.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_services.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_observer.h"
#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "base/tracked.h"
#include "core/playlist/playlist_item.h"
#include "core/songcenter/song_observers.h"

namespace velk_ui {
class ExtTreeView;
}  // namespace velk_ui

class PlaylistDataAdapter : public SongItemChangedObserver,
                            public SongInfoChangedObserver {
 public:
  typedef PlaylistDataObserver::Group Group;
  typedef PlaylistDataObserver::SongItemUpdateEx SongItemUpdateEx;

  // Made and destroyed on the UI thread: registers with the playlist
  // manager's observer wrapper for both faces. The worker starts on first
  // need.
  PlaylistDataAdapter(long list_id, const ListAdapterServices& services);
  PlaylistDataAdapter(const PlaylistDataAdapter&) = delete;
  PlaylistDataAdapter& operator=(const PlaylistDataAdapter&) = delete;
  ~PlaylistDataAdapter() override;

  // UI thread. A panel adds itself, then attaches its view.
  void AddObserver(PlaylistDataObserver* observer);
  void RemoveObserver(PlaylistDataObserver* observer);
  // A non-null view makes the adapter active. The subclasses clear the
  // observers and send the whole list again here.
  virtual void SetActive(velk_ui::ExtTreeView* view);
  bool IsActive() const { return view() != nullptr; }
  velk_ui::ExtTreeView* view() const {
    return view_.load(std::memory_order_acquire);
  }
  long list_id() const { return list_id_.load(std::memory_order_acquire); }

  // SongItemChangedObserver and SongInfoChangedObserver, UI thread: each
  // posts its Do* with the same arguments to the worker.
  void OnSongItemLoaded(long list_id,
                        long song_id,
                        OperationStep step) override;
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;
  void OnSongItemDeleted(long list_id,
                         long song_id,
                         OperationStep step) override;
  void OnSongItemUpdated(long song_id, SongUpdateField field) override;

  // Files chosen by the listener, from any thread (a folder scan reports
  // from its own): the local lists queue |position| and ask the playlist
  // manager to add them. Nothing in the base.
  virtual void AddSongFiles(const std::vector<std::wstring>& paths,
                            int position) {}
  // Songs for the list at |position| (-1: the end). Nothing in the base.
  virtual void AddSongs(const std::vector<long>& song_ids,
                        const SongSource& source,
                        int position) {}
  // UI thread; may be answered while the worker changes the list. -1 when
  // there is no such row.
  virtual long GetItemAt(int group, int index) { return -1; }
  // False, and both -1, when the song has no row.
  virtual bool FindItemPosition(long song_id, int* group, int* index);
  virtual void GetAllItemIds(std::vector<long>* song_ids) {}

  // Runs every task posted to the worker so far (tests and tools).
  void WaitForWorkerIdle();

 protected:
  // The worker's operations.
  virtual void DoLoad(long list_id, long song_id, OperationStep step) {}
  virtual void DoItemsAdded(long list_id, long song_id, OperationStep step) {}
  virtual void DoItemsDeleted(long list_id, long song_id, OperationStep step) {}
  virtual void DoItemUpdated(long song_id, SongUpdateField field) {}

  // Starts the worker when needed and hands it |task|.
  void PostToWorker(const tracked_objects::Location& from_here, Task* task);
  DataAdapterThread& worker() { return worker_; }
  // Ends the worker; idempotent.
  void StopWorker() { worker_.Stop(); }
  void set_list_id(long list_id) {
    list_id_.store(list_id, std::memory_order_release);
  }
  const ListAdapterServices& services() const { return services_; }

  // Any thread.
  void NotifySongItemLoaded(long list_id, std::vector<Group> groups);
  void NotifySongItemAdd(long list_id,
                         std::vector<long> song_ids,
                         int position,
                         int group);
  void NotifySongItemDelete(long list_id,
                            std::vector<int> positions,
                            int group);
  void NotifySongItemUpdate(long list_id,
                            long song_id,
                            int index,
                            int group,
                            SongUpdateField field);
  void NotifySongItemClear(long list_id);
  void NotifyGroupAdd(long list_id,
                      int group,
                      int row,
                      const std::wstring& name);
  void NotifyGroupDelete(long list_id, int group);
  void NotifySongItemUpdateEx(long list_id,
                              long song_id,
                              int index,
                              int group,
                              SongItemUpdateEx update);

 private:
  // How one kind of notification travels.
  struct Delivery {
    // A non-nestable task waits while a nested loop (a menu) runs.
    bool nestable;
    // Dropped while no panel is attached.
    bool needs_active;
  };
  // Alive as long as the adapter; posted notifications hold it weakly.
  struct Anchor {};

  void Deliver(const tracked_objects::Location& from_here,
               const Delivery& delivery,
               long list_id,
               std::function<void(PlaylistDataObserver*)> call);

  const ListAdapterServices services_;
  // Written on the UI thread, read on the worker too.
  std::atomic<long> list_id_;
  std::atomic<velk_ui::ExtTreeView*> view_{nullptr};
  ObserverList<PlaylistDataObserver> observers_;
  const std::shared_ptr<Anchor> anchor_;
  DataAdapterThread worker_;
  base::ScopedObserver<SongItemChangedObserver> observed_song_items_{this};
  base::ScopedObserver<SongInfoChangedObserver> observed_song_info_{this};
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_PLAYLIST_DATA_ADAPTER_H_
