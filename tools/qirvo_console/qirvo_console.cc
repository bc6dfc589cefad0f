// qirvo_console: the program's play manager driven from a terminal until the
// program has its window. The files and folders given are imported as songs
// through the song center (folders every level deep; an audio file that a
// CUE sheet beside it cuts into tracks is played as those tracks), made the
// playing list in that order and played from it; every play event is
// printed as one line.
// --online MUSIC_ID adds the song the web services know by that id (an
// online song, fetched while it plays and cached in the application data
// folder); it takes its place in the queue among the paths.
//
//   qirvo_console [--order list|repeat|random] [--once] [--database FILE]
//                 [--online MUSIC_ID]... PATH...
//
// Keys on a terminal: space pause or resume, n next, b previous, f forward
// and r back 10 s, o next play order, q quit. From a pipe the same letters,
// or the words pause, next, prev, forward, rewind, order, quit and
// "seek MS", one per line.
//
// --once ends after every song was played or skipped once; playback also
// ends after five songs failed in a row. Exits 0, or 1 when nothing could
// be played, 2 on bad usage.

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "base/at_exit.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "common/audio_file_type.h"
#include "common/main_message_loop.h"
#include "common/path_util.h"
#include "common/thread_in_self.h"
#include "core/database/database_manager.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/download_manager_cache.h"
#include "core/playcontrol/online_listen_cache_observer.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/cue_sheet.h"
#include "core/songcenter/song_item_center.h"
#include "core/songcenter/tag_reader_process.h"
#include "core/songurl/song_url_center.h"

namespace {

constexpr int64_t kStepMs = 10000;

// A path to import, or a music id of the web services.
struct Source {
  std::wstring path;
  long music_id = 0;
};

struct Options {
  PlayOrderMode order = kPlayOrderListLoop;
  bool once = false;
  std::wstring database;
  std::vector<Source> sources;
};

bool ParseOrder(const std::string& text, PlayOrderMode* mode) {
  if (text == "list")
    *mode = kPlayOrderListLoop;
  else if (text == "repeat")
    *mode = kPlayOrderRepeatOne;
  else if (text == "random")
    *mode = kPlayOrderRandom;
  else
    return false;
  return true;
}

const char* OrderName(PlayOrderMode mode) {
  switch (mode) {
    case kPlayOrderListLoop:
      return "list";
    case kPlayOrderRepeatOne:
      return "repeat";
    case kPlayOrderRandom:
      return "random";
  }
  return "?";
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--order" && i + 1 < argc) {
      if (!ParseOrder(argv[++i], &options->order))
        return false;
    } else if (arg == "--once") {
      options->once = true;
    } else if (arg == "--database" && i + 1 < argc) {
      options->database = UTF8ToWide(argv[++i]);
    } else if (arg == "--online" && i + 1 < argc) {
      char* end = nullptr;
      const long id = strtol(argv[++i], &end, 10);
      if (id <= 0 || !end || *end)
        return false;
      options->sources.push_back({std::wstring(), id});
    } else if (arg.size() > 1 && arg[0] == '-') {
      return false;
    } else {
      options->sources.push_back({UTF8ToWide(arg), 0});
    }
  }
  return !options->sources.empty();
}

// The song the services know by |music_id|: the one stored before, else a
// new song without a file.
long OnlineSong(SongItemCenter* center, long music_id) {
  long id = -1;
  if (center->FindSongItem(music_id, &id) && id != -1)
    return id;
  return center->AddSongItem([music_id](SongUpdateField field, void* value) {
    if (field == kSongFieldMusicId)
      *static_cast<int32_t*>(value) = static_cast<int32_t>(music_id);
  });
}

std::wstring Absolute(const std::wstring& path) {
  if (!path.empty() && path[0] == L'/')
    return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof(cwd)))
    return path;
  return UTF8ToWide(cwd) + L"/" + path;
}

// The songs' files below |folder| in name order: CUE sheets, and audio
// files no sheet there cuts into tracks.
void CollectFolder(const std::wstring& folder, std::vector<std::wstring>* out) {
  std::vector<std::wstring> files;
  std::vector<std::wstring> folders;
  file_util::FileEnumerator walk(FilePath(folder), false,
                                 file_util::FileEnumerator::FILES |
                                     file_util::FileEnumerator::DIRECTORIES);
  for (FilePath path = walk.Next(); !path.empty(); path = walk.Next()) {
    if (file_util::DirectoryExists(path))
      folders.push_back(path.value());
    else
      files.push_back(path.value());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  std::set<std::wstring> cut;
  for (const std::wstring& file : files) {
    if (!IsCueSheetFile(file))
      continue;
    CueSheet sheet;
    sheet.Read(file);
    for (const CueTrack& track : sheet.tracks())
      cut.insert(track.FilePath);
  }
  for (const std::wstring& file : files) {
    if (IsCueSheetFile(file) ||
        (IsSupportedAudioExtension(GetExtensionWithoutDot(file)) &&
         !cut.count(file))) {
      out->push_back(file);
    }
  }
  for (const std::wstring& sub : folders)
    CollectFolder(sub, out);
}

size_t RandomIndex(size_t size) {
  std::mt19937 random(std::random_device{}());
  return std::uniform_int_distribution<size_t>(0, size - 1)(random);
}

void Print(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// Prints the play events and does what the main window will do with them:
// moves on when a song finished, and ends a --once run.
class Console : public PlayEventObserver {
 public:
  Console(PlayManager* manager,
          SongItemCenter* center,
          std::vector<long> ids,
          bool once)
      : manager_(manager), center_(center), ids_(ids), once_(once) {}

  void OnWillPlaySongChanged(long new_id, long old_id) override {
    std::string line = "will_play song=" + std::to_string(new_id) +
                       " previous=" + std::to_string(old_id);
    SongItem song;
    if (new_id != -1 && center_->GetSongItemCopy(new_id, &song)) {
      line += " file=" + WideToUTF8(song.FileName);
      if (song.TrackIndex)
        line += " track=" + std::to_string(song.TrackIndex);
    }
    Print(line);
    current_id_ = new_id;
    if (old_id != -1)
      MarkDone(old_id);
  }
  void OnWillPlayFile(long id) override { Event("will_play_file", id); }
  void OnWillPlayStream(long id) override { Event("will_play_stream", id); }
  void OnStarted(long id) override { Event("started", id); }
  void OnOpened(long id) override {
    failures_ = 0;
    Event("opened", id);
  }
  void OnPaused(long id) override { Event("paused", id); }
  void OnPlaying(long id) override { Event("playing", id); }
  void OnStopped(long id) override { Event("stopped", id); }
  void OnFinished(long id) override {
    Event("finished", id);
    MarkDone(id);
    if (!quitting_)
      manager_->PlayNext(false);
  }
  void OnProgressUpdate(long id, int64_t position) override {
    position_ms_ = position;
    Print("progress song=" + std::to_string(id) +
          " ms=" + std::to_string(position));
  }
  void OnDurationUpdate(long id, int64_t duration) override {
    Print("duration song=" + std::to_string(id) +
          " ms=" + std::to_string(duration / 10000));
  }
  void OnGeneralError(long cookie, unsigned code, SystemErrorType) override {
    char text[64];
    snprintf(text, sizeof(text), "general_error cookie=%ld code=0x%08X", cookie,
             code);
    Print(text);
    Failed();
  }
  void OnDeviceError() override {
    Print("device_error");
    Failed();
  }
  void OnUnrecognizedMedia(long cookie) override {
    Print("unrecognized_media cookie=" + std::to_string(cookie));
    Failed();
  }
  void OnVolumeChanged(int volume) override {
    Print("volume " + std::to_string(volume));
  }
  void OnMutingChanged(bool muted) override {
    Print(std::string("muted ") + (muted ? "1" : "0"));
  }

  // A command from the keyboard, on the main loop.
  void Command(const std::string& command) {
    if (command == " " || command == "pause") {
      if (manager_->GetPlayState() == kPlayStatePlaying)
        manager_->Pause();
      else
        manager_->Play();
    } else if (command == "n" || command == "next") {
      CurrentSongPlayStat::GetInstance()->skipped = true;
      manager_->PlayNext(true);
    } else if (command == "b" || command == "prev") {
      CurrentSongPlayStat::GetInstance()->skipped = true;
      manager_->PlayPrev();
    } else if (command == "f" || command == "forward") {
      Seek(position_ms_ + kStepMs);
    } else if (command == "r" || command == "rewind") {
      Seek(std::max<int64_t>(0, position_ms_ - kStepMs));
    } else if (command.compare(0, 5, "seek ") == 0) {
      Seek(atoll(command.c_str() + 5));
    } else if (command == "o" || command == "order") {
      manager_->SwitchToNextPlayOrderMode();
      Print(std::string("order ") + OrderName(manager_->GetPlayOrderMode()));
    } else if (command == "q" || command == "quit") {
      Quit();
    } else if (!command.empty() && command != "\n") {
      Print("unknown command \"" + command + "\"");
    }
  }

  void Quit() {
    if (quitting_)
      return;
    quitting_ = true;
    MessageLoop::current()->Quit();
  }

 private:
  void Event(const char* name, long id) {
    Print(std::string(name) + " song=" + std::to_string(id));
  }

  void Seek(int64_t ms) {
    Print("seek ms=" + std::to_string(ms));
    manager_->SeekPlayingPosition(ms * 10000);
  }

  void MarkDone(long id) {
    done_.insert(id);
    if (!once_)
      return;
    for (long song : ids_) {
      if (!done_.count(song))
        return;
    }
    Print("played every song once");
    Quit();
  }

  // A song that failed was played as far as it could be: a --once run whose
  // last song fails ends too, as nothing will play after it.
  void Failed() {
    if (current_id_ != -1)
      MarkDone(current_id_);
    if (++failures_ < PlayManager::kMaxFailuresInARow)
      return;
    failures_ = 0;
    Print("stopped: five songs failed in a row");
    if (once_)
      Quit();
  }

  PlayManager* const manager_;
  SongItemCenter* const center_;
  const std::vector<long> ids_;
  const bool once_;
  std::set<long> done_;
  int failures_ = 0;
  long current_id_ = -1;
  int64_t position_ms_ = 0;
  bool quitting_ = false;
};

// Reads keys (a terminal) or lines (a pipe) on its own thread and hands each
// command to the main loop. Stops when told or at the input's end.
class KeyReader {
 public:
  KeyReader(MessageLoop* loop, Console* console)
      : loop_(loop), console_(console) {
    terminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (terminal_) {
      termios raw = saved_;
      raw.c_lflag &= ~(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    if (pipe(wake_) != 0)
      wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Read(); });
  }
  ~KeyReader() {
    if (wake_[1] >= 0) {
      const char byte = 0;
      ssize_t ignored = write(wake_[1], &byte, 1);
      (void)ignored;
    }
    thread_.join();
    if (terminal_)
      tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    for (int fd : wake_) {
      if (fd >= 0)
        close(fd);
    }
  }

 private:
  void Read() {
    std::string line;
    while (true) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) {
        if (errno == EINTR)
          continue;
        return;
      }
      if (fds[1].revents)
        return;
      char byte;
      if (read(STDIN_FILENO, &byte, 1) != 1)
        return;
      if (terminal_) {
        Post(std::string(1, byte));
      } else if (byte == '\n') {
        Post(line);
        line.clear();
      } else {
        line += byte;
      }
    }
  }

  void Post(const std::string& command) {
    Console* console = console_;
    loop_->PostTask(FROM_HERE, baseutils::NewFunctionTask([console, command] {
                      console->Command(command);
                    }));
  }

  MessageLoop* const loop_;
  Console* const console_;
  bool terminal_ = false;
  termios saved_ = {};
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

int Usage() {
  fprintf(stderr,
          "usage: qirvo_console [--order list|repeat|random] [--once] "
          "[--database FILE] [--online MUSIC_ID]... PATH...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options))
    return Usage();

  base::AtExitManager at_exit;
  MessageLoop loop;
  qirvo::SetMainMessageLoop(&loop);

  std::wstring database = options.database;
  if (database.empty()) {
    CreateDirectoryRecursive(GetAppDataFolder());
    database = GetAppDataFolder() + L"qirvo.db";
  }
  DatabaseManager database_manager;
  if (!database_manager.Init(database)) {
    fprintf(stderr, "qirvo_console: cannot open the database %s\n",
            WideToUTF8(database).c_str());
    return 1;
  }
  int result = 0;
  {
    SongItemCenter center(&database_manager,
                          std::make_unique<TagReaderProcess>(
                              GetModuleDirectory() + L"/qirvo_tag_reader"));
    center.LoadData();

    std::vector<long> ids;
    auto queue_song = [&ids](long id) {
      if (id != -1 && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
    };
    // Imported off the main loop, as the program imports: a caller there
    // may not wait for the song center's thread.
    std::thread importer([&] {
      for (const Source& source : options.sources) {
        if (source.music_id > 0) {
          queue_song(OnlineSong(&center, source.music_id));
          continue;
        }
        std::vector<std::wstring> files;
        const std::wstring path = Absolute(source.path);
        if (file_util::DirectoryExists(FilePath(path)))
          CollectFolder(path, &files);
        else
          files.push_back(path);
        for (const std::wstring& file : files) {
          std::vector<long> found;
          if (center.AddLocalFile(file, &found, true) == 0) {
            fprintf(stderr, "qirvo_console: not a song: %s\n",
                    WideToUTF8(file).c_str());
          }
          for (long id : found)
            queue_song(id);
        }
      }
    });
    importer.join();
    if (ids.empty()) {
      fprintf(stderr, "qirvo_console: nothing to play\n");
      result = 1;
    } else {
      // Online songs are fetched into the application data folder, as the
      // program's default download and cache folders lie beside each other.
      DownloadManager::Settings settings;
      settings.download_folder = GetAppDataFolder() + L"Download/";
      settings.cache_folder = settings.download_folder + L"Temp/";
      CreateDirectoryRecursive(settings.cache_folder);
      SongUrlCenter urls(
          &database_manager, &center, [] { return SongUrlCenter::Settings(); },
          [] { return static_cast<int64_t>(time(nullptr)); });
      urls.LoadData();
      DownloadManager downloads(&database_manager, &center, &urls,
                                [settings] { return settings; });
      downloads.LoadData();
      downloads.OnConfigChanged();
      DownloadManagerCache cache(&downloads);

      PlaylistManager lists(&database_manager, &center);
      lists.LoadPlaylists();
      lists.WaitForIdle();
      SongCenterLookup songs(&center);
      PlayManager::Setup setup;
      setup.songs = &songs;
      setup.online_cache = &cache;
      PlayManager manager(setup);
      downloads.AddCacheProgressObserver(
          manager.online_listen_cache_observer().get());
      if (!manager.core_loaded()) {
        fprintf(stderr,
                "qirvo_console: the player core could not be loaded from "
                "beside the program\n");
      }
      Console console(&manager, &center, ids, options.once);
      manager.observers.AddObserver(&console);
      manager.observers.AddObserver(CurrentSongPlayStat::GetInstance());
      manager.SetPlayOrderMode(options.order);
      Print(std::string("order ") + OrderName(options.order));
      // The songs become the playing list, which the manager walks as the
      // window's playing list does; the first starts once it is listed.
      ListAdapterServices services;
      services.lists = &lists;
      services.songs = &center;
      services.player = &manager;
      auto playing = std::make_shared<PlayinglistDataAdapter>(services);
      manager.SetPlayQueue(playing);
      lists.ClearPlaylist(PlaylistManager::kPlayingListId);
      playing->AddSongs(ids, SongSource(), -1);
      playing->PlayWhenLoaded(options.order == kPlayOrderRandom
                                  ? ids[RandomIndex(ids.size())]
                                  : ids.front());
      {
        KeyReader keys(&loop, &console);
        loop.Run();
      }
      manager.observers.RemoveObserver(CurrentSongPlayStat::GetInstance());
      manager.observers.RemoveObserver(&console);
      manager.Stop();
      downloads.RemoveCacheProgressObserver(
          manager.online_listen_cache_observer().get());
    }
    center.WaitForIdle();
  }
  loop.RunAllPending();
  database_manager.Shutdown();
  qirvo::SetMainMessageLoop(nullptr);
  return result;
}
