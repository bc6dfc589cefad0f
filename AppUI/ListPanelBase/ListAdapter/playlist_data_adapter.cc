/*
 * Carries playlist changes from the UI thread to a worker thread and the resulting row notices
 * back to the panels. The manager's callbacks only post a Do* task; a subclass's override does the
 * work there and reports through a Notify*, which packs its arguments into a closure for Deliver.
 * Deliver runs the closure at once on the main loop, or else posts itself there and repeats its
 * checks on arrival, because the view or the list may have changed meanwhile. The observers are
 * thus called on the main loop alone, while list_id_ and view_ are atomics that both threads read.
 */
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_adapter.h"

#include <utility>

#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/playlist/playlist_manager.h"

namespace {

// Rows appear through ordinary tasks, so a list fills even while a menu
// runs its nested loop; what removes or changes rows waits for it.
constexpr bool kNestable = true;
// These flags fill Delivery in the order nestable, needs_active. Both are plain bools, so swapping
// them in a call would still compile and quietly change how the notice travels.
constexpr bool kNeedsActive = true;

}  // namespace

PlaylistDataAdapter::PlaylistDataAdapter(long list_id,
                                         const ListAdapterServices& services)
    : services_(services),
      list_id_(list_id),
      anchor_(std::make_shared<Anchor>()) {
  auto wrapper = services_.lists->GetObserverWrapper();
  observed_song_items_.Add(&wrapper->song_item_observers());
  observed_song_info_.Add(&wrapper->song_info_observers());
}

// The subclass part is already destroyed here, so this stop comes too late for a task still inside
// an override; the subclass has to stop the worker itself. Once anchor_ goes with the members,
// notices still queued on the main loop find nothing to lock and do nothing.
PlaylistDataAdapter::~PlaylistDataAdapter() {
  StopWorker();
}

void PlaylistDataAdapter::AddObserver(PlaylistDataObserver* observer) {
  observers_.AddObserver(observer);
}

void PlaylistDataAdapter::RemoveObserver(PlaylistDataObserver* observer) {
  observers_.RemoveObserver(observer);
}

void PlaylistDataAdapter::SetActive(velk_ui::ExtTreeView* view) {
  view_.store(view, std::memory_order_release);
}

void PlaylistDataAdapter::OnSongItemLoaded(long list_id,
                                           long song_id,
                                           OperationStep step) {
  // DoLoad is virtual, so the subclass's override runs. The list id is passed on without comparing
  // it with list_id(); the override has to tell its own list from others.
  PostToWorker(FROM_HERE, NewRunnableMethod(this, &PlaylistDataAdapter::DoLoad,
                                            list_id, song_id, step));
}

void PlaylistDataAdapter::OnSongItemAdded(long list_id,
                                          long song_id,
                                          OperationStep step) {
  PostToWorker(FROM_HERE,
               NewRunnableMethod(this, &PlaylistDataAdapter::DoItemsAdded,
                                 list_id, song_id, step));
}

void PlaylistDataAdapter::OnSongItemDeleted(long list_id,
                                            long song_id,
                                            OperationStep step) {
  PostToWorker(FROM_HERE,
               NewRunnableMethod(this, &PlaylistDataAdapter::DoItemsDeleted,
                                 list_id, song_id, step));
}

void PlaylistDataAdapter::OnSongItemUpdated(long song_id,
                                            SongUpdateField field) {
  // This change names a song but no list, so the override must find out for itself whether the
  // song has a row.
  PostToWorker(FROM_HERE,
               NewRunnableMethod(this, &PlaylistDataAdapter::DoItemUpdated,
                                 song_id, field));
}

bool PlaylistDataAdapter::FindItemPosition(long song_id,
                                           int* group,
                                           int* index) {
  *group = -1;
  *index = -1;
  return false;
}

void PlaylistDataAdapter::WaitForWorkerIdle() {
  // PostToWorker starts the thread before it posts, so an unstarted worker has no work from there
  // to wait for.
  if (!worker_.HasBeenStarted())
    return;
  base::WaitableEvent done(true, false);
  worker_.PostTask(FROM_HERE,
                   baseutils::NewFunctionTask([&done] { done.Signal(); }));
  // The task refers to the event on this stack frame, so the frame must last until the signal.
  // Called on the worker itself, this would block the very thread that has to signal. Notices the
  // worker has posted may still be queued on the main loop afterwards.
  done.Wait();
}

void PlaylistDataAdapter::PostToWorker(
    const tracked_objects::Location& from_here,
    Task* task) {
  worker_.Start();
  worker_.PostTask(from_here, task);
}

void PlaylistDataAdapter::Deliver(
    const tracked_objects::Location& from_here,
    const Delivery& delivery,
    long list_id,
    std::function<void(PlaylistDataObserver*)> call) {
  // Asked on both passes: on the worker it saves posting a notice nobody wants, on the main loop
  // it catches a panel that detached while the task was queued.
  if (delivery.needs_active && !IsActive())
    return;
  MessageLoop* main_loop = qirvo::GetMainMessageLoop();
  if (!main_loop)
    return;
  // A notice made on the main loop reaches the panels before Notify* returns, ahead of any the
  // worker has already queued there.
  if (MessageLoop::current() != main_loop) {
    std::weak_ptr<Anchor> anchor = anchor_;
    // The call is moved along, not copied: it may hold a library's rows.
    Task* task =
        baseutils::NewFunctionTask([this, anchor, from_here, delivery, list_id,
                                    call = std::move(call)]() mutable {
          // The adapter goes on this thread, so it stays for the call.
          if (anchor.lock())
            Deliver(from_here, delivery, list_id, std::move(call));
        });
    if (delivery.nestable)
      main_loop->PostTask(from_here, task);
    else
      main_loop->PostNonNestableTask(from_here, task);
    return;
  }
  // The parameter hides the member function, hence this->. If rows were posted for list 5 and the
  // adapter has since moved to list 7, they are dropped here instead of landing among the rows of
  // list 7.
  if (list_id != this->list_id() || !observers_.might_have_observers())
    return;
  // This iterator allows an observer to remove itself or another during its call, which a plain
  // loop over a container would not.
  ObserverList<PlaylistDataObserver>::Iterator it(observers_);
  while (PlaylistDataObserver* observer = it.GetNext())
    call(observer);
}

void PlaylistDataAdapter::NotifySongItemLoaded(long list_id,
                                               std::vector<Group> groups) {
  Deliver(FROM_HERE, {kNestable, kNeedsActive}, list_id,
          [groups = std::move(groups)](PlaylistDataObserver* observer) {
            observer->OnSongItemLoaded(groups);
          });
}

void PlaylistDataAdapter::NotifySongItemAdd(long list_id,
                                            std::vector<long> song_ids,
                                            int position,
                                            int group) {
  Deliver(FROM_HERE, {kNestable, kNeedsActive}, list_id,
          [song_ids = std::move(song_ids), position,
           group](PlaylistDataObserver* observer) {
            observer->OnSongItemAdd(song_ids, position, group);
          });
}

void PlaylistDataAdapter::NotifySongItemDelete(long list_id,
                                               std::vector<int> positions,
                                               int group) {
  // With rows 1 and 4 leaving a list of six, positions is 4, 1: taking out row 4 first leaves row
  // 1 where it was. Observers take the vector by value, so each gets its own copy to change.
  Deliver(FROM_HERE, {!kNestable, kNeedsActive}, list_id,
          [positions, group](PlaylistDataObserver* observer) {
            observer->OnSongItemDelete(positions, group);
          });
}

void PlaylistDataAdapter::NotifySongItemUpdate(long list_id,
                                               long song_id,
                                               int index,
                                               int group,
                                               SongUpdateField field) {
  Deliver(FROM_HERE, {!kNestable, kNeedsActive}, list_id,
          [song_id, index, group, field](PlaylistDataObserver* observer) {
            observer->OnSongItemUpdate(song_id, index, group, field);
          });
}

void PlaylistDataAdapter::NotifySongItemClear(long list_id) {
  // A clear passes also while no panel is attached: a panel that detached
  // still empties its rows.
  Deliver(FROM_HERE, {!kNestable, !kNeedsActive}, list_id,
          [](PlaylistDataObserver* observer) { observer->OnSongItemClear(); });
}

void PlaylistDataAdapter::NotifyGroupAdd(long list_id,
                                         int group,
                                         int row,
                                         const std::wstring& name) {
  // The name is captured as a copy, since the caller's string may be gone by the time a posted
  // notice runs.
  Deliver(FROM_HERE, {!kNestable, kNeedsActive}, list_id,
          [group, row, name](PlaylistDataObserver* observer) {
            observer->OnGroupAdd(group, row, name);
          });
}

void PlaylistDataAdapter::NotifyGroupDelete(long list_id, int group) {
  Deliver(FROM_HERE, {!kNestable, kNeedsActive}, list_id,
          [group](PlaylistDataObserver* observer) {
            observer->OnGroupDelete(group);
          });
}

void PlaylistDataAdapter::NotifySongItemUpdateEx(long list_id,
                                                 long song_id,
                                                 int index,
                                                 int group,
                                                 SongItemUpdateEx update) {
  Deliver(FROM_HERE, {!kNestable, kNeedsActive}, list_id,
          [song_id, index, group, update](PlaylistDataObserver* observer) {
            observer->OnSongItemUpdateEx(song_id, index, group, update);
          });
}
