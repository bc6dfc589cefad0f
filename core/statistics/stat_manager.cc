/*
 * Collects counts on one worker thread and reports them batch by batch. Public calls and observer
 * events become tasks on that thread, so the counts, the reports under way and the backlog need no
 * lock of their own. DoReport takes a batch out, sends it and keeps its callback in pending_; the
 * answer returns through Reported, which puts the counts back on failure and rewrites the backlog
 * when it changed. Play events maintain a current song, and its playing time is counted when the
 * next song change arrives.
 */
#include "core/statistics/stat_manager.h"

#include <stdint.h>
#include <time.h>

#include <algorithm>

#include "common/code_page_util.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/playcontrol/play_queue.h"
#include "core/statistics/net_bar_detect.h"
#include "core/user/user_session.h"
#include "network/network_client.h"
#include "network/response_text.h"

namespace {

const qirvo::LogPosition kReportResult = {3, L"StatManager", 214};

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // 12 s and 345678901 ns give 12345 ms.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A song left within this many ms of its end counts as played to the end.
const int64_t kNearEndMs = 10000;

}  // namespace

StatManager::StatManager()
    : StatManager(
          [] {
            StatClientFacts facts;
            // Runs anew for each report, on the manager's thread. The other facts keep their
            // defaults until SetFactsSource gives a fuller source.
            facts.net_bar = DetectNetBarSoftware() >= 0;
            return facts;
          },
          &NowMs) {}

StatManager::StatManager(FactsSource facts,
                         Clock clock,
                         PlaySources sources,
                         std::wstring backlog_path)
    : baseutils::ThreadInSelf("StatManagerThread"),
      facts_(std::move(facts)),
      clock_(std::move(clock)),
      sources_(std::move(sources)),
      link_(std::make_shared<Link>()) {
  link_->manager = this;
  if (backlog_path.empty()) {
    const std::wstring folder = GetAppDataFolder();
    if (!folder.empty())
      backlog_path = folder + L"StatBacklog.txt";
  }
  // With neither a path nor a data folder there is no backlog: undelivered counts then live in
  // memory only and SaveBacklog does nothing.
  if (!backlog_path.empty()) {
    backlog_ = std::make_unique<StatBacklog>(std::move(backlog_path));
    // First in the thread's queue: the next report of each batch carries
    // what an earlier run could not deliver.
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this] {
                 // Loaded counts go into both maps: counts_ is what the next report sends,
                 // carried_ remembers which part is still owed from before. With 5 in the file and
                 // 2 counted since, the report sends 7 while carried_ holds 5. This task may run
                 // before the constructor has ended, so it must not touch sources_.
                 carried_ = backlog_->Load();
                 for (const auto& batch : carried_) {
                   for (const auto& count : batch.second)
                     counts_[batch.first][count.first] += count.second;
                 }
               }));
  }
  // Whatever the caller left out asks the program's managers.
  FillProgramPlaySources(&sources_);
}

StatManager::~StatManager() {
  {
    // A callback that already holds the lock finishes posting first; later ones find no manager
    // and only release their waiter. The lock is let go before the thread is stopped, and the
    // thread stops before the members its tasks use are destroyed.
    base::AutoLock hold(link_->lock);
    link_->manager = nullptr;
  }
  StopThread();
}

void StatManager::SetFactsSource(FactsSource facts) {
  // The task refers to this call's parameter, so the call has to wait until it ran.
  RunAndWait(FROM_HERE, [&] { facts_ = std::move(facts); });
}

void StatManager::StatCount(int32_t type, int32_t action) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, type, action] {
               AddStatCount(type, 1, action);
             }));
}

void StatManager::AddStatCount(int32_t type, uint32_t count, int32_t action) {
  // Other threads post the call again as a task; on the manager's thread it counts at once, so a
  // count made inside a task is there for the rest of that task.
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               baseutils::NewFunctionTask([this, type, count, action] {
                 AddStatCount(type, count, action);
               }));
    return;
  }
  int32_t& total = counts_[action][type];
  total += static_cast<int32_t>(count);
  // The monitor gets the batch's new total, not the increment.
  monitor_.Show(action, type, total);
}

void StatManager::ReportStatInfo(int32_t action) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                              [this, action] { DoReport(action, nullptr); }));
    return;
  }
  DoReport(action, nullptr);
}

void StatManager::SyncReportStatInfo(int32_t action) {
  // Null means that the task was not accepted. Nothing would ever signal the event then, so there
  // is no wait.
  if (std::shared_ptr<baseutils::WaitEvent> done = PostWaitedReport(action))
    done->event.Wait();
}

bool StatManager::SyncReportStatInfo(int32_t action, base::TimeDelta max_wait) {
  std::shared_ptr<baseutils::WaitEvent> done = PostWaitedReport(action);
  // False covers both a wait that ran out and a report that could not be posted.
  return done && done->event.TimedWait(max_wait);
}

std::shared_ptr<baseutils::WaitEvent> StatManager::PostWaitedReport(
    int32_t action) {
  // Shared: the answer may come after the caller stopped waiting.
  auto done = std::make_shared<baseutils::WaitEvent>();
  if (!PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, action, done] {
                    DoReport(action, done);
                  }))) {
    return nullptr;
  }
  return done;
}

StatCounts StatManager::GetCounts(int32_t action) {
  StatCounts counts;
  // Shows only what waits for the next report; counts taken out by a report under way are not
  // included.
  RunAndWait(FROM_HERE, [&] { counts = counts_[action]; });
  return counts;
}

void StatManager::SetMonitorSendTimeoutForTesting(UINT ms) {
  RunAndWait(FROM_HERE, [&] { monitor_.set_send_timeout_ms(ms); });
}

void StatManager::DoReport(int32_t action,
                           std::shared_ptr<baseutils::WaitEvent> done) {
  // Must come before the swap below, so that the speed leaves with this report.
  if (action == kStatActionUsage)
    CountDownloadSpeed();
  auto request = std::make_shared<StatInfoRequest>();
  request->user_id = user_id_;
  request->action = action;
  // Leaves the batch empty, so whatever is counted during the exchange belongs to the next report.
  // A batch without counts is still reported.
  request->counts.swap(counts_[action]);
  request->facts = facts_();
  request->time_ms = clock_();
  // Kept for the callback, which needs the exact counts to put them back after a failure.
  const StatCounts sent = request->counts;
  for (const auto& entry : sent)
    monitor_.Show(action, entry.first, entry.second);
  StatCounts carried;
  // The carried part moves from carried_ to the pending entry. After a success it is simply
  // dropped; after a failure it returns as part of the counts sent, so it must not stay here as
  // well or it would be doubled.
  carried.swap(carried_[action]);
  // The callback is made per report so that its outcome knows the counts.
  auto holder = std::make_shared<std::weak_ptr<StatReportCallback>>();
  // The callback can outlive the manager, so it holds the link instead of a pointer to the
  // manager. It finds itself through a weak pointer, since a shared one inside its own function
  // would keep it alive forever.
  std::shared_ptr<Link> link = link_;
  auto callback = std::make_shared<StatReportCallback>(
      [link, holder, action, sent,
       done](std::shared_ptr<HttpResponseBase> response) {
        const std::string body = SuccessfulBodyText(*response);
        if (!body.empty()) {
          qirvo::WriteLog(
              kReportResult,
              L"\u7edf\u8ba1\u4fe1\u606f\u63d0\u4ea4\u7ed3\u679c\uff1a%ls",
              AnsiToWide(body.substr(0, body.find('\0'))).c_str());
        }
        // Delivery is judged by the transport result and the HTTP status alone; the body only goes
        // to the log.
        const bool delivered =
            response->result == 0 && response->httpStatus == 200;
        std::shared_ptr<StatReportCallback> self = holder->lock();
        // Held until the task is posted, so that the manager cannot be destroyed between the check
        // and the post.
        base::AutoLock hold(link->lock);
        StatManager* manager = link->manager;
        if (!manager ||
            !manager->PostToSelf(FROM_HERE, baseutils::NewFunctionTask([=] {
                                   manager->Reported(self, action, sent,
                                                     delivered, done);
                                 }))) {
          // Nobody is left to run Reported, which would have signalled, so the waiter is released
          // here.
          if (done)
            done->event.Signal();
        }
      });
  *holder = callback;
  // A report someone waits for may be given up on before its answer (the
  // program ending): its counts are in the backlog file until then.
  const bool waited_for = done != nullptr;
  // With 7 sent, 5 of them carried, a waited report records all 7 as owed and any other report
  // just the 5.
  pending_[callback] = Pending{action, waited_for ? sent : std::move(carried)};
  // Written before the request goes out, so the file is ready if the program ends during the
  // exchange. Other reports need no write here: their carried part only moved between two maps
  // that SaveBacklog adds together.
  if (waited_for)
    SaveBacklog();
  // The entry in pending_ has to exist by now, as it keeps the callback alive. If the request is
  // not accepted, the failure is handled directly, already on the right thread.
  if (!NetworkClient::GetInstance()->CommunicateHttpServer(request, nullptr,
                                                           callback)) {
    Reported(callback, action, sent, false, done);
  }
}

void StatManager::Reported(std::shared_ptr<StatReportCallback> callback,
                           int32_t action,
                           StatCounts counts,
                           bool delivered,
                           std::shared_ptr<baseutils::WaitEvent> done) {
  bool backlog_changed = !delivered;
  auto found = pending_.find(callback);
  if (found != pending_.end()) {
    // A delivered report that owed nothing was never in the file, so the file can stay as it is.
    backlog_changed |= !found->second.carried.empty();
    // Erased before SaveBacklog runs, or a failed report's carried part would be written twice,
    // from here and from carried_.
    pending_.erase(found);
  }
  if (!delivered) {
    // The counts sent include what the report carried from earlier.
    for (const auto& entry : counts) {
      // Added rather than assigned because new counts may have come meanwhile: 7 sent in vain and
      // 2 new ones make 9 here and 7 in carried_.
      counts_[action][entry.first] += entry.second;
      carried_[action][entry.first] += entry.second;
    }
  }
  if (backlog_changed)
    SaveBacklog();
  // Last, so that a caller who waited finds the counts and the backlog file already settled.
  if (done)
    done->event.Signal();
}

void StatManager::OnLoginResult(std::shared_ptr<UserSession> session,
                                int32_t code,
                                const std::wstring& text) {
  // Read on the calling thread; only the number goes to the manager's thread.
  const int32_t user_id = session->GetUserInfo()->GetUserId();
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, user_id] { user_id_ = user_id; }));
}

// The id stays, so reports after a logout still carry that of the last login.
void StatManager::OnLogout(int32_t user_id) {}

void StatManager::OnRegisterResult(int32_t user_id,
                                   int32_t code,
                                   const std::wstring& text) {
  if (code == 1)
    AddStatCount(kStatRegister, 1, kStatActionUsage);
}

void StatManager::OnWillPlaySongChanged(long new_song_id, long old_song_id) {
  // Where the song that ends got to goes along with the change: progress is
  // kept here, not posted to the manager's thread many times a second.
  const long heard_song = heard_song_;
  const int64_t heard_position = heard_position_;
  will_play_song_ = new_song_id;
  // Cleared so that the next change cannot hand over the same progress again.
  heard_song_ = -1;
  heard_position_ = 0;
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([=] {
               // Progress of some other song is dropped. The position then stays at the 0 set by
               // the last change, and SongChanged counts no playing time.
               if (heard_song == current_.song_id)
                 current_.position = heard_position;
               SongChanged(new_song_id);
             }));
}

void StatManager::OnOpened(long song_id) {
  // Counts against current_, not |song_id|, so the change to this song has to be posted before its
  // opening.
  PostToSelf(FROM_HERE,
             baseutils::NewFunctionTask([this] { CountPlayStart(); }));
}

void StatManager::OnProgressUpdate(long song_id, int64_t position) {
  if (song_id != will_play_song_)
    return;
  heard_song_ = song_id;
  heard_position_ = position;
}

void StatManager::OnDownloadTaskAdded(OperationStep step, long song_id) {
  if (step == kOperationItem)
    AddStatCount(kStatDownloadAdded, 1, kStatActionUsage);
}

void StatManager::DownloadBegin(DownloadTaskPtr task) {
  const long song_id = task->SongId;
  const uint32_t size = task->Size;
  // Taken here in whole seconds rather than inside the task, so that a busy queue does not distort
  // the measured speed.
  const int64_t now = clock_() / 1000;
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, song_id, size, now] {
               segments_.Begin(song_id, size, now);
             }));
}

void StatManager::DownloadEnd(DownloadTaskPtr task, DownloadResult result) {
  const long song_id = task->SongId;
  const uint32_t size = task->Size;
  const bool complete = result == kDownloadSucceeded && task->IsComplete();
  const int64_t now = clock_() / 1000;
  PostToSelf(FROM_HERE,
             baseutils::NewFunctionTask([this, song_id, size, complete, now] {
               // A download that failed or is incomplete still ends its segment below but is not
               // counted as complete.
               if (complete)
                 CountUsage(kStatDownloadComplete, 1);
               segments_.End(song_id, size, now);
             }));
}

void StatManager::OnLyricSearchEnd(long song_id,
                                   const std::vector<LyricSearchItem>& hits,
                                   bool manual) {
  if (!manual && hits.empty())
    AddStatCount(kStatNoLyric, 1, kStatActionUsage);
}

void StatManager::OnLyricDownloadEnd(long song_id,
                                     const std::wstring& path,
                                     bool manual) {
  if (!manual && path.empty())
    AddStatCount(kStatNoLyric, 1, kStatActionUsage);
}

void StatManager::OnLyricLoaded(long song_id,
                                std::shared_ptr<qirvo::Lyric> lyric,
                                bool manual) {
  if (!manual) {
    // A null lyric means that loading failed and counts as no lyric.
    AddStatCount(lyric ? kStatLyricLoaded : kStatNoLyric, 1, kStatActionUsage);
  }
}

void StatManager::SongChanged(long new_song_id) {
  // The song that ends is settled first, while current_ still describes it and its source. A song
  // without any progress adds nothing.
  if (current_.song_id != -1 && current_.position > 0) {
    CountPlayTime();
    SongItemPtr song = sources_.find_song(current_.song_id);
    // For a song from 0 to 240000 ms, a position of 231000 leaves 9000 and counts as played to the
    // end; 229000 leaves 11000 and does not. The braces make the subtraction 64-bit.
    if (song && int64_t{song->EndTime} - song->StartTime - current_.position <=
                    kNearEndMs) {
      CountPlayComplete();
    }
  }
  std::shared_ptr<PlayQueue> queue = sources_.play_queue();
  current_.song_id = new_song_id;
  current_.position = 0;
  current_.queue_type = queue ? queue->queue_type() : 0;
  if (new_song_id == -1 || !queue)
    return;
  // Sources that cannot be found keep the previous song's.
  if (current_.queue_type != 0) {
    // A separate variable, so that a failed lookup cannot disturb source_a. source_b is left
    // alone, since SourceGroup does not read it for a channel.
    int channel_type = 0;
    if (sources_.channel_type(queue->GetQueueId(), &channel_type))
      current_.source_a = channel_type;
    return;
  }
  long source_list_id = 0;
  long source_type = 0;
  if (sources_.list_item(queue->GetQueueId(), new_song_id, &source_list_id,
                         &source_type)) {
    current_.source_a = source_list_id;
    current_.source_b = source_type;
  }
}

// Callers add 1 for seconds and 2 for played to the end, so each group needs three consecutive
// types: 0xD6 is followed by 0xD7 and 0xD8.
int32_t StatManager::SourceGroup() {
  if (current_.queue_type != 0) {
    return current_.source_a == 1 ? kStatChannelType1Song
                                  : kStatOtherChannelSong;
  }
  switch (current_.source_b) {
    case 2: {
      // Asked anew each time: the file may go while the song plays.
      SongItemPtr song = sources_.find_song(current_.song_id);
      const bool has_file =
          song && !song->FileName.empty() && FileExists(song->FileName);
      // If the file disappears during play, the opening is counted under 0xD0 but the seconds
      // under 0xD4, the other group's second type.
      return has_file ? kStatLocalListSong : kStatListSongWithoutFile;
    }
    case 5:
      return kStatSource5Song;
    case 6:
      return kStatSource6Song;
    default:
      // Such songs appear in the overall totals only.
      return 0;
  }
}

void StatManager::CountPlayStart() {
  CountUsage(kStatSongOpened, 1);
  if (int32_t group = SourceGroup())
    CountUsage(group, 1);
}

void StatManager::CountPlayTime() {
  // Each song's part of a second is dropped: 61900 ms count as 61.
  const uint32_t seconds = static_cast<uint32_t>(current_.position / 1000);
  CountUsage(kStatSecondsPlayed, seconds);
  if (int32_t group = SourceGroup())
    CountUsage(group + 1, seconds);
}

void StatManager::CountPlayComplete() {
  CountUsage(kStatPlayedToEnd, 1);
  if (int32_t group = SourceGroup())
    CountUsage(group + 2, 1);
}

void StatManager::CountDownloadSpeed() {
  int64_t speed = 0;
  // An average over the whole run: it replaces the one a failed report put
  // back rather than adding to it.
  if (segments_.AverageSpeed(&speed) && speed >= 0) {
    // Capped because totals are 32-bit. When there is no average, a value put back by a failed
    // report stays and is sent again.
    counts_[kStatActionUsage][kStatDownloadSpeed] =
        static_cast<int32_t>(std::min<int64_t>(speed, INT32_MAX));
  }
}

void StatManager::SaveBacklog() {
  if (!backlog_)
    return;
  // A copy, because the pending parts belong in the file but not in carried_: 3 carried and 5
  // under way are written as 8.
  StatBacklog::Batches batches = carried_;
  for (const auto& report : pending_) {
    for (const auto& count : report.second.carried)
      batches[report.second.action][count.first] += count.second;
  }
  // The full set is written each time, so a later save also makes up for one that failed.
  backlog_->Save(batches);
}

void StatManager::CountUsage(int32_t type, uint32_t count) {
  AddStatCount(type, count, kStatActionUsage);
}
