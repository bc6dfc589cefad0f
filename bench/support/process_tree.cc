/*
 * Reads the memory, CPU time and context switches of a program and its descendants from /proc, and
 * ends them. ProcessTree supplies the pids that the other functions take. For a rate,
 * SampleThreads is called twice and UsageBetween divides the differences by the seconds between
 * the two. Processes and threads may vanish at any point, so an unreadable file counts as no data
 * and not as an error.
 */
#include "process_tree.h"

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// Reads to the end without asking for a size, as files in /proc generally report 0. One that
// cannot be opened gives an empty string.
std::string ReadSmall(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<pid_t> NumericEntries(const std::string& folder) {
  std::vector<pid_t> ids;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return ids;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long id = strtol(entry->d_name, &end, 10);
    // Takes only names that are a number throughout: "self" gives 0, and "12a" leaves |end| at the
    // "a".
    if (id > 0 && *end == 0)
      ids.push_back(static_cast<pid_t>(id));
  }
  closedir(dir);
  return ids;
}

// The parent in /proc/PID/stat: after the name in parentheses (which may
// hold spaces), the state, then the parent.
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadSmall("/proc/" + std::to_string(pid) + "/stat");
  // The last parenthesis, as the name may hold some itself: "12 (a) b) S 7" gives state S and
  // parent 7.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return -1;
  char state = 0;
  int parent = -1;
  if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
    return -1;
  return parent;
}

// The number after |field|, or 0 when it is absent; strtol skips the blanks between. Callers begin
// |field| with a newline to match at the start of a line, as "voluntary_ctxt_switches:" is also
// part of "nonvoluntary_ctxt_switches:".
long FieldOf(const std::string& text, const char* field) {
  const size_t at = text.find(field);
  return at == std::string::npos
             ? 0
             : strtol(text.c_str() + at + strlen(field), nullptr, 10);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (pid_t pid : NumericEntries("/proc"))
    children.emplace(ParentOf(pid), pid);
  std::vector<pid_t> tree;
  if (kill(root, 0) != 0)
    return tree;
  tree.push_back(root);
  // The list grows while it is walked, hence an index: push_back may invalidate iterators. Root 10
  // with children 11 and 12, and 13 below 11, gives 10, 11, 12, 13.
  for (size_t i = 0; i < tree.size(); ++i) {
    auto range = children.equal_range(tree[i]);
    for (auto it = range.first; it != range.second; ++it)
      tree.push_back(it->second);
  }
  return tree;
}

std::string ProcessName(pid_t pid) {
  return Trimmed(ReadSmall("/proc/" + std::to_string(pid) + "/comm"));
}

std::string ThreadName(pid_t pid, pid_t tid) {
  return Trimmed(ReadSmall("/proc/" + std::to_string(pid) + "/task/" +
                           std::to_string(tid) + "/comm"));
}

// Pss splits a shared page among the processes that map it, so the sum does not count it once per
// process, as the one in RssKb does.
long PssKb(const std::vector<pid_t>& pids) {
  long kb = 0;
  for (pid_t pid : pids) {
    kb += FieldOf(ReadSmall("/proc/" + std::to_string(pid) + "/smaps_rollup"),
                  "\nPss:");
  }
  return kb;
}

long RssKb(const std::vector<pid_t>& pids) {
  long kb = 0;
  for (pid_t pid : pids) {
    kb += FieldOf(ReadSmall("/proc/" + std::to_string(pid) + "/status"),
                  "\nVmRSS:");
  }
  return kb;
}

ThreadSample SampleThreads(const std::vector<pid_t>& pids) {
  ThreadSample sample;
  for (pid_t pid : pids) {
    const std::string process = ProcessName(pid);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    for (pid_t tid : NumericEntries(tasks)) {
      const std::string folder = tasks + std::to_string(tid);
      // schedstat: nanoseconds on a CPU first.
      const std::string schedstat = ReadSmall(folder + "/schedstat");
      const std::string status = ReadSmall(folder + "/status");
      // A thread that ended after the listing is left out; zeros in its place would turn into
      // negative differences in UsageBetween.
      if (schedstat.empty() || status.empty())
        continue;
      ThreadCounters& counters = sample[{pid, tid}];
      counters.name = process + "/" + ThreadName(pid, tid);
      counters.cpu_seconds = strtoull(schedstat.c_str(), nullptr, 10) / 1e9;
      counters.switches = FieldOf(status, "\nvoluntary_ctxt_switches:") +
                          FieldOf(status, "\nnonvoluntary_ctxt_switches:");
    }
  }
  return sample;
}

Usage UsageBetween(const ThreadSample& before,
                   const ThreadSample& after,
                   double seconds) {
  Usage usage;
  // Walks |after| only, so a thread that ended in between is missing from the result. Going from
  // 2.0 to 2.5 CPU seconds within 10 seconds is 5 percent of one CPU; the total over several
  // threads can pass 100. |seconds| must not be 0.
  for (const auto& entry : after) {
    ThreadCounters start;
    auto found = before.find(entry.first);
    if (found != before.end())
      start = found->second;
    ThreadUsage thread;
    thread.name = entry.second.name;
    thread.cpu_percent =
        (entry.second.cpu_seconds - start.cpu_seconds) * 100 / seconds;
    thread.switches_per_second =
        (entry.second.switches - start.switches) / seconds;
    usage.cpu_percent += thread.cpu_percent;
    usage.wakeups_per_second += thread.switches_per_second;
    usage.threads.push_back(thread);
  }
  std::sort(usage.threads.begin(), usage.threads.end(),
            [](const ThreadUsage& a, const ThreadUsage& b) {
              return a.switches_per_second > b.switches_per_second;
            });
  return usage;
}

// |root| has to be a child of this process with a pid above 1: it is negated below to signal its
// process group, and waited for at the end so that no zombie stays.
void KillTree(pid_t root) {
  // Stopped first, so that none starts another process meanwhile.
  const std::vector<pid_t> tree = ProcessTree(root);
  for (pid_t pid : tree)
    kill(pid, SIGSTOP);
  for (pid_t pid : tree)
    kill(pid, SIGKILL);
  // And what left the tree but kept the player's process group.
  kill(-root, SIGKILL);
  waitpid(root, nullptr, 0);
}

}  // namespace bench
