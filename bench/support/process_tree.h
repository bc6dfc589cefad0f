// What a benchmark reads about a running program and the processes it
// started, through /proc: CPU time and context switches of every thread,
// proportional memory. Threads are told apart by process and thread id, so
// a thread started between two samples counts from zero and one that ended
// counts no more.

#ifndef BENCH_SUPPORT_PROCESS_TREE_H_
#define BENCH_SUPPORT_PROCESS_TREE_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// |root| and every process below it, |root| first; empty once it ended.
std::vector<pid_t> ProcessTree(pid_t root);
// The kernel's short name of a process or thread ("comm").
std::string ProcessName(pid_t pid);
std::string ThreadName(pid_t pid, pid_t tid);
// Proportional set size summed over |pids|, in KB (a page shared by two
// processes counts half in each).
long PssKb(const std::vector<pid_t>& pids);
// Resident set size summed over |pids|, in KB (a shared page counts whole
// in each).
long RssKb(const std::vector<pid_t>& pids);

struct ThreadCounters {
  std::string name;  // "process/thread"
  double cpu_seconds = 0;
  long switches = 0;  // Voluntary and involuntary.
};
typedef std::map<std::pair<pid_t, pid_t>, ThreadCounters> ThreadSample;

ThreadSample SampleThreads(const std::vector<pid_t>& pids);

struct ThreadUsage {
  std::string name;
  double cpu_percent = 0;
  double switches_per_second = 0;
};
struct Usage {
  double cpu_percent = 0;
  double wakeups_per_second = 0;
  std::vector<ThreadUsage> threads;  // Busiest waker first.
};
// From two samples |seconds| apart.
Usage UsageBetween(const ThreadSample& before,
                   const ThreadSample& after,
                   double seconds);

// Kills |root| and everything below it, and reaps |root|.
void KillTree(pid_t root);

}  // namespace bench

#endif  // BENCH_SUPPORT_PROCESS_TREE_H_
