// Files a folder scan finds, taken from the scan's thread to the local
// music list on the UI thread a bounded batch at a time: the next batch is
// handed over only once the playlist manager reported the last one added.
// The manager adds a batch in one task on its thread, and the UI's own
// calls into the manager (the song count after each batch, the list shown
// for a click) wait behind whatever its queue holds: handed over at once,
// an import of thousands kept the window from the person's input until
// the import ended.

#ifndef APPUI_LISTPANELBASE_FOUND_FILES_HAND_OVER_H_
#define APPUI_LISTPANELBASE_FOUND_FILES_HAND_OVER_H_

#include <stddef.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "base/synchronization/lock.h"
#include "core/songcenter/song_observers.h"

class MessageLoop;

class FoundFilesHandOver : public SongItemChangedObserver {
 public:
  // UI thread: hands |paths| to the list; false when nothing took them
  // (no list attached): they are dropped, and the next batch may go.
  using AddFiles = std::function<bool(const std::vector<std::wstring>&)>;
  // Files handed over in one batch at most: a batch takes the manager
  // about 10 ms, short of a frame, and each costs a round trip through four
  // threads (64 held an import of 10,000 files to a third of its speed).
  static const size_t kBatch = 256;

  // On the UI thread, which |ui_loop| runs; |adds| reports the adds of the
  // list |list_id| on it, and stays for this object's life.
  FoundFilesHandOver(MessageLoop* ui_loop,
                     ObserverList<SongItemChangedObserver>* adds,
                     long list_id,
                     AddFiles add);
  ~FoundFilesHandOver() override;
  FoundFilesHandOver(const FoundFilesHandOver&) = delete;
  FoundFilesHandOver& operator=(const FoundFilesHandOver&) = delete;

  // Where a scan reports each file it found, from any thread; it may
  // outlive this object (reports then go nowhere).
  std::function<void(const std::wstring&)> Sink();

  // SongItemChangedObserver: the end of an add to the list lets the next
  // batch go.
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;

 private:
  // What the scan's thread and the UI thread share; the scan holds it
  // weakly.
  struct Gathered {
    base::Lock lock;
    std::deque<std::wstring> found;  // Under |lock|.
    bool posted = false;             // A hand-over task is on its way.
    bool in_flight = false;          // A batch is with the manager.
    FoundFilesHandOver* owner;       // Under |lock|; null once it goes.
  };

  // UI thread.
  void HandOver();

  MessageLoop* const ui_loop_;
  const long list_id_;
  const AddFiles add_;
  std::shared_ptr<Gathered> gathered_;
  base::ScopedObserver<SongItemChangedObserver> observed_adds_{this};
};

#endif  // APPUI_LISTPANELBASE_FOUND_FILES_HAND_OVER_H_
