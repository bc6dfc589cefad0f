// Message loop throughput and latency:
// - tasks per second through a default loop (posted from the loop's own
//   thread, and from another thread);
// - tasks per second through a UI loop, posted from another thread;
// - post-to-run latency (median and 99th percentile) of a task posted from
//   another thread to a waiting loop, for both kinds of loop.
//
// Usage: message_loop_bench [tasks] [latency samples]

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/message_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/thread.h"
#include "base/time.h"

namespace {

std::atomic<int> g_remaining(0);

void CountDown(MessageLoop* quit_loop) {
  if (--g_remaining == 0)
    quit_loop->Quit();
}

double Seconds(base::TimeTicks start, base::TimeTicks end) {
  return (end - start).InMicroseconds() / 1e6;
}

// Posts |tasks| tasks to |loop| from the calling thread.
void PostTasks(MessageLoop* loop, int tasks) {
  for (int i = 0; i < tasks; ++i)
    loop->PostTask(FROM_HERE, NewRunnableFunction(&CountDown, loop));
}

double SameThreadRate(int tasks) {
  MessageLoop loop(MessageLoop::TYPE_DEFAULT);
  g_remaining = tasks;
  base::TimeTicks start = base::TimeTicks::HighResNow();
  PostTasks(&loop, tasks);
  loop.Run();
  return tasks / Seconds(start, base::TimeTicks::HighResNow());
}

// The loop runs on the calling thread; another thread posts.
double CrossThreadRate(MessageLoop::Type type, int tasks) {
  MessageLoop loop(type);
  g_remaining = tasks;
  base::TimeTicks start = base::TimeTicks::HighResNow();
  std::thread poster([&loop, tasks] { PostTasks(&loop, tasks); });
  loop.Run();
  base::TimeTicks end = base::TimeTicks::HighResNow();
  poster.join();
  return tasks / Seconds(start, end);
}

struct LatencySample {
  base::TimeTicks posted;
  std::vector<int64>* latencies;
  base::WaitableEvent* ran;
};

void RecordLatency(LatencySample sample) {
  sample.latencies->push_back(
      (base::TimeTicks::HighResNow() - sample.posted).InMicroseconds());
  sample.ran->Signal();
}

void QuitCurrent() {
  MessageLoop::current()->Quit();
}

// One task at a time, each posted to a loop that is waiting for work.
void Latency(MessageLoop::Type type, int samples, int64* median, int64* p99) {
  MessageLoop loop(type);
  std::vector<int64> latencies;
  latencies.reserve(samples);
  base::WaitableEvent ran(false, false);
  std::thread poster([&] {
    for (int i = 0; i < samples; ++i) {
      base::PlatformThread::Sleep(1);  // Let the loop fall asleep.
      LatencySample sample = {base::TimeTicks::HighResNow(), &latencies, &ran};
      loop.PostTask(FROM_HERE, NewRunnableFunction(&RecordLatency, sample));
      ran.Wait();
    }
    loop.PostTask(FROM_HERE, NewRunnableFunction(&QuitCurrent));
  });
  loop.Run();
  poster.join();
  std::sort(latencies.begin(), latencies.end());
  *median = latencies[latencies.size() / 2];
  *p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  int tasks = argc > 1 ? atoi(argv[1]) : 200000;
  int samples = argc > 2 ? atoi(argv[2]) : 2000;

  printf("tasks per second, %d tasks\n", tasks);
  printf("  default loop, same thread:    %12.0f\n", SameThreadRate(tasks));
  printf("  default loop, another thread: %12.0f\n",
         CrossThreadRate(MessageLoop::TYPE_DEFAULT, tasks));
  printf("  UI loop, another thread:      %12.0f\n",
         CrossThreadRate(MessageLoop::TYPE_UI, tasks));

  printf("post-to-run latency from another thread, %d samples (us)\n", samples);
  int64 median, p99;
  Latency(MessageLoop::TYPE_DEFAULT, samples, &median, &p99);
  printf("  default loop: median %6lld  p99 %6lld\n",
         static_cast<long long>(median), static_cast<long long>(p99));
  Latency(MessageLoop::TYPE_UI, samples, &median, &p99);
  printf("  UI loop:      median %6lld  p99 %6lld\n",
         static_cast<long long>(median), static_cast<long long>(p99));
  return 0;
}
