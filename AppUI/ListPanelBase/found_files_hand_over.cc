/*
 * Moves paths from a scan's thread to the UI thread through one locked queue. The sink appends a
 * path and posts a task only when neither a task nor a batch is outstanding. That task runs
 * HandOver, which passes a batch to add_ and marks it in flight; the end of the add, seen in
 * OnSongItemAdded, clears the mark and calls HandOver again.
 */
#include "AppUI/ListPanelBase/found_files_hand_over.h"

#include <utility>

#include "base/message_loop.h"
#include "common/thread_in_self.h"

FoundFilesHandOver::FoundFilesHandOver(
    MessageLoop* ui_loop,
    ObserverList<SongItemChangedObserver>* adds,
    long list_id,
    AddFiles add)
    : ui_loop_(ui_loop),
      list_id_(list_id),
      add_(std::move(add)),
      gathered_(std::make_shared<Gathered>()) {
  gathered_->owner = this;
  observed_adds_.Add(adds);
}

FoundFilesHandOver::~FoundFilesHandOver() {
  base::AutoLock hold(gathered_->lock);
  // A sink call under way may hold its own reference to the shared state, so the null owner, set
  // under the lock, is what stops it from queuing more.
  gathered_->owner = nullptr;
  gathered_->found.clear();
}

std::function<void(const std::wstring&)> FoundFilesHandOver::Sink() {
  std::weak_ptr<Gathered> weak = gathered_;
  MessageLoop* ui_loop = ui_loop_;
  return [weak, ui_loop](const std::wstring& path) {
    std::shared_ptr<Gathered> gathered = weak.lock();
    if (!gathered || !ui_loop)
      return;
    {
      base::AutoLock hold(gathered->lock);
      if (!gathered->owner)
        return;
      gathered->found.push_back(path);
      if (gathered->posted || gathered->in_flight)
        return;
      gathered->posted = true;
    }
    ui_loop->PostTask(FROM_HERE, baseutils::NewFunctionTask([weak] {
                        std::shared_ptr<Gathered> held = weak.lock();
                        if (!held)
                          return;
                        FoundFilesHandOver* owner;
                        {
                          base::AutoLock hold(held->lock);
                          // Cleared before HandOver runs, so a path that arrives once the queue is
                          // drained can post a new task.
                          held->posted = false;
                          owner = held->owner;
                        }
                        // The owner goes on this thread: it stays for the
                        // call.
                        if (owner)
                          owner->HandOver();
                      }));
  };
}

void FoundFilesHandOver::OnSongItemAdded(long list_id,
                                         long song_id,
                                         OperationStep step) {
  if (list_id != list_id_ || step != kOperationEnd)
    return;
  {
    base::AutoLock hold(gathered_->lock);
    if (!gathered_->in_flight)
      return;
    gathered_->in_flight = false;
  }
  // Called with the lock released, because HandOver takes it again.
  HandOver();
}

// With 517 paths queued, successive calls pass on 256, 256 and 5, each after the previous add
// ended.
void FoundFilesHandOver::HandOver() {
  for (;;) {
    std::vector<std::wstring> batch;
    {
      base::AutoLock hold(gathered_->lock);
      if (gathered_->in_flight)
        return;
      while (!gathered_->found.empty() && batch.size() < kBatch) {
        batch.push_back(std::move(gathered_->found.front()));
        gathered_->found.pop_front();
      }
      if (batch.empty())
        return;
      // Marked before add_ is called, so an end reported while it still runs is not missed.
      gathered_->in_flight = true;
    }
    if (add_(batch))
      return;
    // Nothing took them: the rest is not held back behind an add that
    // never ends.
    base::AutoLock hold(gathered_->lock);
    gathered_->in_flight = false;
  }
}
