/*
 * Hands out task storage with a small header in front of it and takes it back without a lock. Free
 * pushes a block onto an atomic list from whichever thread deletes the task. Allocate takes that
 * whole list at once, moves it to the posting side's private list and reuses the head.
 */
#include "kestrel/media/task_recycler.h"

#include <new>

TaskRecycler::~TaskRecycler() {
  FreeList(free_);
  FreeList(returned_.exchange(nullptr, std::memory_order_acquire));
}

// static
void* TaskRecycler::Allocate(TaskRecycler* recycler, size_t size) {
  Block* block = nullptr;
  if (recycler) {
    if (!recycler->free_ || recycler->free_->size < size) {
      // Whatever came back since the last look, newest first.
      Block* back =
          recycler->returned_.exchange(nullptr, std::memory_order_acquire);
      while (back) {
        Block* next = back->next;
        back->next = recycler->free_;
        recycler->free_ = back;
        back = next;
      }
    }
    // Only the head is looked at, so a fitting block deeper down is passed over. A reused block
    // keeps its size, which is its real capacity.
    if (recycler->free_ && recycler->free_->size >= size) {
      block = recycler->free_;
      recycler->free_ = block->next;
    }
  }
  if (!block) {
    block = static_cast<Block*>(::operator new(sizeof(Block) + size));
    block->size = size;
  }
  block->owner = recycler;
  block->next = nullptr;
  return block + 1;
}

// static
void TaskRecycler::Free(void* storage) {
  if (!storage)
    return;
  Block* block = static_cast<Block*>(storage) - 1;
  TaskRecycler* owner = block->owner;
  if (!owner) {
    ::operator delete(block);
    return;
  }
  Block* head = owner->returned_.load(std::memory_order_relaxed);
  do {
    block->next = head;
  } while (!owner->returned_.compare_exchange_weak(
      head, block, std::memory_order_release, std::memory_order_relaxed));
}

// static
void TaskRecycler::FreeList(Block* block) {
  while (block) {
    Block* next = block->next;
    ::operator delete(block);
    block = next;
  }
}
