// The playing list (playlist 0) as its panels see it and as the play
// manager walks it: one adapter that is at the same time the play queue.
// The program makes exactly one and hands it to the play manager whenever
// the listener plays songs from a list; the playing-list panels attach to
// it as observers.
//
// Threads: the batches and the reload run on the adapter's worker; the
// play queue is asked on the play manager's thread; the panels call in on
// the UI thread. The list itself is an OrderedIdList (one lock). The
// shuffle bag has a lock of its own, taken before the list's when a draw
// refills it; the songs to play once loaded have another, never held with
// either.
//
// Random play draws from a shuffle bag: every song of the list once per
// round, in an order from this queue's own generator, then a new round.
// Songs added during a round join it; deleted ones leave it.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_PLAYINGLIST_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_PLAYINGLIST_DATA_ADAPTER_H_

#include <deque>
#include <random>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/flat_list_data_adapter.h"
#include "base/synchronization/lock.h"
#include "core/playcontrol/play_queue.h"

class PlayinglistDataAdapter : public FlatListDataAdapter, public PlayQueue {
 public:
  explicit PlayinglistDataAdapter(const ListAdapterServices& services);
  ~PlayinglistDataAdapter() override;

  // UI thread: once an add batch of the playing list has ended, the oldest
  // such song plays (resumes when it is playing already). The song
  // operation that puts new songs into the list asks for the first of them
  // this way.
  void PlayWhenLoaded(long song_id);

  // PlaylistDataAdapter, UI thread: a new view gets a clear and the whole
  // list.
  void SetActive(velk_ui::ExtTreeView* view) override;

  // PlayQueue, the play manager's thread. Next and Prev step from the song
  // given, not from the current one.
  long GetQueueId() override;
  bool IsEmpty() override;
  long First() override;
  long Next(long song_id) override;
  long Prev(long song_id) override;
  long Last() override;
  long Random() override;

  // The generator's seed (tests replay a shuffle with it).
  void SeedShuffleForTesting(uint32_t seed);

 protected:
  // FlatListDataAdapter, on the worker:
  void OnLoadBegin() override;
  void OnRowAdded(long song_id) override;
  void OnRowRemoved(long song_id) override;
  void OnRowsCleared() override;
  void OnAddBatchEnded() override;

 private:
  // Reads playlist 0 when nothing is listed yet, and sends the whole list.
  void ReloadOnWorker();
  // -1 empties the bag.
  void RemoveFromShuffle(long song_id);

  // Lock order: |shuffle_lock_| before the rows' own.
  base::Lock shuffle_lock_;
  std::vector<long> shuffle_bag_;  // Guarded by |shuffle_lock_|.
  std::mt19937 shuffle_random_;    // Guarded by |shuffle_lock_|.

  base::Lock pending_plays_lock_;
  std::deque<long> pending_plays_;  // Guarded by |pending_plays_lock_|.
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_PLAYINGLIST_DATA_ADAPTER_H_
