// TaskRecycler: storage for posted tasks that is used again instead of
// allocated anew. A task's storage comes back when the loop that ran it
// deletes it (on that loop's thread), and the next post takes it. Posts
// through one recycler must not race each other (one posting thread, or a
// lock held around them); the deleting side may be any thread. The
// recycler must outlive every task made from it, so its owner stops the
// threads running them first.
//
//   class MyTask : public RecycledTask { ... };
//   loop->PostTask(FROM_HERE, new (&recycler) MyTask(...));

#ifndef KESTREL_MEDIA_TASK_RECYCLER_H_
#define KESTREL_MEDIA_TASK_RECYCLER_H_

#include <stddef.h>

#include <atomic>
#include <cstddef>

#include "base/task.h"

class TaskRecycler {
 public:
  TaskRecycler() = default;
  TaskRecycler(const TaskRecycler&) = delete;
  TaskRecycler& operator=(const TaskRecycler&) = delete;
  ~TaskRecycler();

  // `recycler` null: a plain allocation, freed as such.
  static void* Allocate(TaskRecycler* recycler, size_t size);
  static void Free(void* storage);

 private:
  struct alignas(std::max_align_t) Block {
    TaskRecycler* owner;
    Block* next;
    size_t size;
  };

  static void FreeList(Block* block);

  // Given back by the deleting threads; taken whole by Allocate.
  std::atomic<Block*> returned_{nullptr};
  // The posting side's own.
  Block* free_ = nullptr;
};

// A task whose storage may come from a TaskRecycler.
class RecycledTask : public Task {
 public:
  static void* operator new(size_t size, TaskRecycler* recycler) {
    return TaskRecycler::Allocate(recycler, size);
  }
  static void operator delete(void* storage) { TaskRecycler::Free(storage); }
  // Used only when a constructor throws.
  static void operator delete(void* storage, TaskRecycler*) {
    TaskRecycler::Free(storage);
  }
};

#endif  // KESTREL_MEDIA_TASK_RECYCLER_H_
