#include "common/thread_pool.h"

#include "base/logging.h"
#include "base/threading/thread.h"

// "Commom" is the name this thread has always had.
const char* const ThreadPool::kWorkerNames[kWorkerCount] = {
    "Velk_CommomThread", "Velk_OperateSongThread", "Velk_ScanFileThread"};

// Each worker starts the first time its loop is asked for: most runs never
// scan a folder or open a song's information, and an idle thread is a stack
// and a malloc arena kept for nothing.
ThreadPool::ThreadPool() = default;

ThreadPool::~ThreadPool() {
  StopWorkers();
}

void ThreadPool::StopWorkers() {
  {
    base::AutoLock lock(lock_);
    stopped_ = true;
  }
  for (int i = 0; i < kWorkerCount; ++i) {
    std::shared_ptr<base::Thread> worker =
        std::atomic_exchange(&workers_[i], std::shared_ptr<base::Thread>());
    if (worker)
      worker->Stop();
  }
}

MessageLoop* ThreadPool::GetMessageLoop(int index) {
  CHECK(index >= 0 && index < kWorkerCount);
  std::shared_ptr<base::Thread> worker = std::atomic_load(&workers_[index]);
  if (!worker) {
    base::AutoLock lock(lock_);
    worker = std::atomic_load(&workers_[index]);
    if (!worker && stopped_)
      return nullptr;
    if (!worker) {
      worker = StartWorker(index);
      std::atomic_store(&workers_[index], worker);
    }
  }
  return worker->message_loop();
}

std::shared_ptr<base::Thread> ThreadPool::StartWorker(int index) {
  std::shared_ptr<base::Thread> worker(new base::Thread(kWorkerNames[index]));
  worker->Start();
  return worker;
}
