// The long form of a person's day with the program: the day's actions at
// random for a given time, on a virtual display with the web services'
// stand-in, the program restarted now and then: closed by the person, or
// killed (SIGKILL) at a random moment of a session as a crash or a power
// cut would end it. At the end it prints what was played, what was done,
// the faults injected, and what was lost across the restarts.
//
//   day_of_use [--hours H | --minutes M] [--songs N] [--long-minutes L]
//              [--seed S] [--restart-minutes M] [--kill-one-in K] [--kills N]
//              [--fault-one-in F] [--speed X] [--shots FOLDER]
//              [--weight ACTION=N]...
//
// Faults come between the person's actions: a web service that answers
// garbage, an error, slowly, a cut body or never (one action in F), a song
// file moved away while it plays and a download onto a full disk (actions
// of the day), and the kills. With --kills the day goes on past its time
// until that many kills were done. --speed plays the sound that many times
// faster than real time (the program's clock is its output's), so hours
// of songs pass in the day's minutes. The download folder is a small file
// system of its own (a tmpfs in a mount namespace of the run's own), which
// the full-disk action fills.
// After each session the database's integrity is checked, and the next
// start must find the lists, the download tasks and the settings as the
// session left them.
//
// It runs in a private world of its own (HOME, XDG folders, runtime folder)
// and leaves nothing behind but the screenshots asked for.

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "day_of_use/day_of_use.h"
#include "service_standin/service_standin.h"
#include "support/private_world.h"

namespace {

using day_of_use::DayOfUse;
using day_of_use::Outcome;

struct Options {
  double minutes = 60;
  int songs = 3000;
  // The six long songs ("Daybreak N") a session opens and searches for.
  double long_seconds = 40;
  unsigned seed = 0;
  double restart_minutes = 15;
  // One session in this many ends by a kill (0: none).
  int kill_one_in = 3;
  // One action in this many is preceded by a service fault (0: none).
  int fault_one_in = 5;
  // The day goes on until this many kills were done.
  int kills = 0;
  // The sound's pace (1: real time).
  double speed = 1;
  std::string shots;
  // Actions' weights other than the table's, by name ("mini player=20"):
  // a short day that does mostly one thing.
  std::map<std::string, int> weights;
};

struct Tally {
  int done = 0;
  int failed = 0;
  int skipped = 0;
  std::string last_failure;
};

struct Action {
  const char* name;
  int weight;
  std::function<Outcome(DayOfUse*, std::mt19937*)> run;
};

// Words of the songs' titles: the songs' singers are in tags of their
// files that the program does not take for the singer, so a word of them
// finds nothing.
const char* const kWords[] = {"Daybreak", "Song 1", "Song 02",
                              "Song 15",  "Song 3", "Daybreak 3"};

// The person's actions and how often each comes, unless |weights| says.
std::vector<Action> Actions(const std::map<std::string, int>& weights) {
  std::vector<Action> actions = {
      {"search and play", 6,
       [](DayOfUse* day, std::mt19937* random) {
         return day->SearchAndPlay(
             kWords[(*random)() % (sizeof(kWords) / sizeof(kWords[0]))]);
       }},
      {"pause and resume", 4,
       [](DayOfUse* day, std::mt19937*) { return day->PauseAndResume(); }},
      {"seek", 3,
       [](DayOfUse* day, std::mt19937*) { return day->SeekNearTheEnd(); }},
      {"play order", 2,
       [](DayOfUse* day, std::mt19937*) { return day->ChangePlayOrder(); }},
      {"playing list", 3,
       [](DayOfUse* day, std::mt19937* random) {
         return day->PlayFromPlayingList(static_cast<int>((*random)() % 3));
       }},
      {"drag to the favourites", 2,
       [](DayOfUse* day, std::mt19937* random) {
         return day->DragToFavourites(static_cast<int>((*random)() % 5));
       }},
      {"play the favourites", 2,
       [](DayOfUse* day, std::mt19937*) { return day->PlayFromFavourites(0); }},
      {"desktop lyric", 1,
       [](DayOfUse* day, std::mt19937*) { return day->ShowDesktopLyric(); }},
      {"mini player", 1,
       [](DayOfUse* day, std::mt19937*) { return day->MiniModeAndBack(); }},
      {"settings", 1,
       [](DayOfUse* day, std::mt19937*) {
         return day->OpenEverySettingsPage();
       }},
      {"song file vanishes", 1,
       [](DayOfUse* day, std::mt19937*) { return day->VanishPlayingSong(); }},
      {"download", 1,
       [](DayOfUse* day, std::mt19937*) {
         return day->DownloadFromTheService();
       }},
      {"download onto a full disk", 1,
       [](DayOfUse* day, std::mt19937*) {
         return day->DownloadOntoAFullDisk();
       }},
  };
  for (Action& action : actions) {
    const auto weight = weights.find(action.name);
    if (weight != weights.end())
      action.weight = weight->second;
  }
  return actions;
}

// The services the program meets during the day, and how each may fail.
// (The usage report is left whole: the day counts what it carries.)
const char* const kFaultPaths[] = {"/lrc/search.do", "/down",
                                   "/picdown/picsearch.do", "/recommend.html",
                                   "/search/associate"};
struct FaultKindName {
  service_standin::FaultKind kind;
  const char* name;
};
const FaultKindName kFaultKinds[] = {
    {service_standin::FaultKind::kGarbage, "garbage"},
    {service_standin::FaultKind::kStatus500, "error 500"},
    {service_standin::FaultKind::kDelay, "slow (8 s)"},
    {service_standin::FaultKind::kCutBody, "cut body"},
    {service_standin::FaultKind::kNeverAnswer, "never answers"},
};

// The download folder's size: room for a few downloads of the online song.
const int kDownloadFolderKb = 4096;

// What a session leaves that the next must find.
struct Kept {
  int64_t favourites = -1;
  int64_t local = -1;
  int64_t downloads = -1;
  int64_t play_mode = -1;
  int64_t volume = -1;
};

Kept ReadKept(DayOfUse* day) {
  Kept kept;
  kept.favourites = day->ListSize(3);
  kept.local = day->ListSize(1);
  kept.downloads = day->DownloadTasks();
  kept.play_mode = day->StoredSetting("PlayMode");
  kept.volume = day->StoredSetting("SoundVolume");
  return kept;
}

// What of |before| is not in |after|, one line each.
void CompareKept(const Kept& before,
                 const Kept& after,
                 std::vector<std::string>* lost) {
  const struct {
    const char* name;
    int64_t Kept::*value;
  } parts[] = {{"favourites", &Kept::favourites},
               {"local music", &Kept::local},
               {"download tasks", &Kept::downloads},
               {"play order setting", &Kept::play_mode},
               {"volume setting", &Kept::volume}};
  for (const auto& part : parts) {
    if (before.*part.value != after.*part.value) {
      lost->push_back(std::string(part.name) + ": " +
                      std::to_string(before.*part.value) +
                      " before the restart, " +
                      std::to_string(after.*part.value) + " after");
    }
  }
}

// Each action as it begins, so that a failure's screenshot and the sound
// captured meanwhile can be laid beside what the person did.
void Trace(std::chrono::steady_clock::time_point begin,
           int session,
           const char* action) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
          .count();
  fprintf(stderr, "day_of_use: %7.1f s, session %d: %s\n", seconds, session,
          action);
}

void Count(std::map<std::string, Tally>* tallies,
           const std::string& name,
           const Outcome& outcome) {
  Tally& tally = (*tallies)[name];
  if (outcome.kind == Outcome::kDone) {
    ++tally.done;
  } else if (outcome.kind == Outcome::kSkipped) {
    ++tally.skipped;
  } else {
    ++tally.failed;
    tally.last_failure = outcome.detail;
    fprintf(stderr, "day_of_use: %s failed: %s\n", name.c_str(),
            outcome.detail.c_str());
  }
}

void PrintFaults(const std::map<std::string, int>& faults,
                 int kills,
                 int sessions,
                 int vanished,
                 int integrity_checks) {
  int service_faults = 0;
  for (const auto& entry : faults)
    service_faults += entry.second;
  printf(
      "faults injected: %d (%d kills: SIGKILL at a random moment of a "
      "session, in %d sessions; %d service faults; %d song files moved away "
      "while playing)\n",
      kills + service_faults + vanished, kills, sessions, service_faults,
      vanished);
  for (const auto& entry : faults)
    printf("  service fault %-40s %4d\n", entry.first.c_str(), entry.second);
  printf("database integrity checks: %d (after each kill and each quit)\n",
         integrity_checks);
}

// A web service the day meets fails once, in a way picked at random.
void InjectServiceFault(test_support::ProgramWorld* world,
                        std::mt19937* random,
                        std::map<std::string, int>* faults) {
  const char* path =
      kFaultPaths[(*random)() % (sizeof(kFaultPaths) / sizeof(*kFaultPaths))];
  const FaultKindName& kind =
      kFaultKinds[(*random)() % (sizeof(kFaultKinds) / sizeof(*kFaultKinds))];
  service_standin::Fault fault;
  fault.kind = kind.kind;
  fault.delay_ms = 8000;
  fault.cut_at = 100;
  world->standin().AddFault(path, fault);
  ++(*faults)[std::string(kind.name) + " at " + path];
}

// The actions' table, their last failures and what was lost; 1 when any
// action failed or anything was lost.
int PrintOutcomes(const std::map<std::string, Tally>& tallies,
                  const std::vector<std::string>& lost) {
  printf("%-26s %6s %6s %7s\n", "action", "done", "failed", "skipped");
  int failures = 0;
  for (const auto& entry : tallies) {
    printf("%-26s %6d %6d %7d\n", entry.first.c_str(), entry.second.done,
           entry.second.failed, entry.second.skipped);
    failures += entry.second.failed;
  }
  for (const auto& entry : tallies) {
    if (entry.second.failed) {
      printf("last failure of %s: %s\n", entry.first.c_str(),
             entry.second.last_failure.c_str());
    }
  }
  if (lost.empty())
    printf("lost: nothing\n");
  for (const std::string& item : lost)
    printf("lost: %s\n", item.c_str());
  return failures || !lost.empty() ? 1 : 0;
}

// The download folder becomes a file system of its own, |kilobytes| large,
// seen only by this process and the programs it starts. Done before any
// thread starts (a mount namespace is a process's alone only then).
std::string MountSmallDownloadFolder(const std::string& home, int kilobytes) {
  const std::string folder = home + "/Qirvo";
  mkdir(folder.c_str(), 0700);
  if (unshare(CLONE_NEWNS) != 0)
    return std::string("unshare: ") + strerror(errno);
  // The mount stays in this namespace, not the machine's.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + strerror(errno);
  const std::string size = "size=" + std::to_string(kilobytes) + "k,mode=0700";
  if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
            size.c_str()) != 0) {
    return std::string("tmpfs: ") + strerror(errno);
  }
  return std::string();
}

int RunDay(const Options& options) {
  const std::string mounted =
      MountSmallDownloadFolder(getenv("HOME"), kDownloadFolderKb);
  if (!mounted.empty()) {
    fprintf(stderr,
            "day_of_use: the download folder stays on the disk (%s): no "
            "download onto a full disk\n",
            mounted.c_str());
  }
  test_support::ProgramWorld world;
  std::string why;
  if (!world.Start("", &why)) {
    fprintf(stderr, "day_of_use: %s\n", why.c_str());
    return 2;
  }
  const std::string home = getenv("HOME");
  DayOfUse day(&world, home, options.shots);
  day.set_log_stacks(true);
  if (!day.MakeLibrary(options.songs, 6, options.long_seconds)) {
    fprintf(stderr, "day_of_use: cannot write the songs\n");
    return 2;
  }
  std::mt19937 random(options.seed);
  std::map<std::string, Tally> tallies;
  std::vector<std::string> lost;
  int sessions = 0, actions = 0, kills = 0;
  const auto begin = std::chrono::steady_clock::now();
  const auto end =
      begin + std::chrono::duration<double, std::ratio<60>>(options.minutes);
  const std::vector<Action> table = Actions(options.weights);
  int total_weight = 0;
  for (const Action& action : table)
    total_weight += action.weight;

  Kept kept;
  bool have_kept = false;
  std::map<std::string, int> faults;
  int integrity_checks = 0;
  bool imported = false;
  bool last_killed = false;
  while (std::chrono::steady_clock::now() < end || kills < options.kills) {
    ++sessions;
    Trace(begin, sessions, "start");
    Outcome started = day.Start();
    Count(&tallies, "start", started);
    if (!started.ok())
      break;
    // What the last session left must all be there.
    if (have_kept)
      CompareKept(kept, ReadKept(&day), &lost);
    // The library is imported through the folder chooser once, first of
    // the first session: its guide's folder button shows only while the
    // local list is empty, and an opened file joins that list.
    if (sessions == 1) {
      const Outcome outcome = day.ImportLibrary();
      Count(&tallies, "import", outcome);
      imported = outcome.kind == Outcome::kDone;
    }
    // Each session begins with a song opened from a file manager.
    Count(&tallies, "open from the command line",
          day.OpenFromTheCommandLine(1));
    // The disk fills while a download writes once a day, whatever the
    // random actions bring.
    if (sessions == 2) {
      Count(&tallies, "download onto a full disk", day.DownloadOntoAFullDisk());
    }
    // A killed session ends at a random moment of its time. Past the
    // day's time, the kills still owed end every session.
    const bool owed = std::chrono::steady_clock::now() >= end;
    const bool killed = owed || (options.kill_one_in > 0 && sessions > 1 &&
                                 random() % options.kill_one_in == 0);
    const double session_minutes =
        killed ? options.restart_minutes * (random() % 1000) / 1000.0
               : options.restart_minutes;
    auto session_end =
        std::chrono::steady_clock::now() +
        std::chrono::duration<double, std::ratio<60>>(session_minutes);
    if (!owed && kills + (killed ? 1 : 0) >= options.kills)
      session_end = std::min(end, session_end);
    while (std::chrono::steady_clock::now() < session_end) {
      if (options.fault_one_in > 0 && random() % options.fault_one_in == 0)
        InjectServiceFault(&world, &random, &faults);
      int pick = static_cast<int>(random() % total_weight);
      size_t i = 0;
      while (pick >= table[i].weight)
        pick -= table[i++].weight;
      Trace(begin, sessions, table[i].name);
      Count(&tallies, table[i].name, table[i].run(&day, &random));
      ++actions;
    }
    if (killed) {
      Trace(begin, sessions, "kill");
      day.Kill();
      ++kills;
      // What the killed program had written stays; the next start must
      // find it all, in a whole database.
      const std::string integrity = day.Integrity();
      ++integrity_checks;
      if (integrity != "ok")
        lost.push_back("the database after a kill: " + integrity);
      if (day.StoredSetting("PlayMode") == -2)
        lost.push_back("the settings file after a kill is torn");
      kept = ReadKept(&day);
      have_kept = true;
      last_killed = true;
      continue;
    }
    last_killed = false;
    if (imported)
      day.MarkImported();
    Trace(begin, sessions, "quit");
    const Outcome quit = day.Quit();
    Count(&tallies, "quit", quit);
    const std::string order = day.PlayEventsInOrder();
    Count(&tallies, "play events in order",
          order.empty() ? Outcome::Done() : Outcome::Failed(order));
    ++integrity_checks;  // Quit checks it.
    if (!quit.ok())
      break;
    kept = ReadKept(&day);
    have_kept = true;
  }
  // The last kill is followed by a start too, which must find what the
  // killed session left, and by a quit.
  if (last_killed) {
    ++sessions;
    const Outcome started = day.Start();
    Count(&tallies, "start", started);
    if (started.ok()) {
      CompareKept(kept, ReadKept(&day), &lost);
      Count(&tallies, "quit", day.Quit());
      ++integrity_checks;
    }
  }

  const double minutes = std::chrono::duration<double, std::ratio<60>>(
                             std::chrono::steady_clock::now() - begin)
                             .count();
  printf("day_of_use: %.1f minutes, %d sessions, %d actions, seed %u\n",
         minutes, sessions, actions, options.seed);
  printf(
      "played: %.2f hours of sound in the capture output (%.0f s, at %g "
      "times real time)\n",
      day.seconds_heard() / 3600, day.seconds_heard(), options.speed);
  printf("library: %zu songs generated\n", day.songs_in_library());
  PrintFaults(faults, kills, sessions, tallies["song file vanishes"].done,
              integrity_checks);
  return PrintOutcomes(tallies, lost);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.seed = static_cast<unsigned>(time(nullptr));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--hours" && has_value) {
      options.minutes = atof(argv[++i]) * 60;
    } else if (arg == "--minutes" && has_value) {
      options.minutes = atof(argv[++i]);
    } else if (arg == "--songs" && has_value) {
      options.songs = atoi(argv[++i]);
    } else if (arg == "--seed" && has_value) {
      options.seed = static_cast<unsigned>(strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--restart-minutes" && has_value) {
      options.restart_minutes = atof(argv[++i]);
    } else if (arg == "--kill-one-in" && has_value) {
      options.kill_one_in = atoi(argv[++i]);
    } else if (arg == "--fault-one-in" && has_value) {
      options.fault_one_in = atoi(argv[++i]);
    } else if (arg == "--long-minutes" && has_value) {
      options.long_seconds = atof(argv[++i]) * 60;
    } else if (arg == "--kills" && has_value) {
      options.kills = atoi(argv[++i]);
    } else if (arg == "--speed" && has_value) {
      options.speed = atof(argv[++i]);
    } else if (arg == "--shots" && has_value) {
      options.shots = argv[++i];
    } else if (arg == "--weight" && has_value && strchr(argv[i + 1], '=')) {
      const std::string weight = argv[++i];
      const size_t equals = weight.find('=');
      options.weights[weight.substr(0, equals)] =
          atoi(weight.c_str() + equals + 1);
    } else {
      fprintf(stderr,
              "usage: %s [--hours H | --minutes M] [--songs N] "
              "[--long-minutes L] [--seed S] "
              "[--restart-minutes M] [--kill-one-in K] [--kills N] "
              "[--fault-one-in F] [--speed X] [--shots FOLDER] "
              "[--weight ACTION=N]...\n",
              argv[0]);
      return 2;
    }
  }
  // Nothing of the person's own desktop is touched: the day runs in a
  // world of its own.
  if (test_support::PrivateWorldFolder().empty())
    return test_support::RunInPrivateWorld(argv[0], argv);
  if (!options.shots.empty())
    setenv("QIRVO_SCREENSHOT_DIR", options.shots.c_str(), 1);
  if (options.speed != 1)
    setenv("QIRVO_AUDIO_SPEED", std::to_string(options.speed).c_str(), 1);
  return RunDay(options);
}
