#include "core/statistics/stat_manager.h"

#include <time.h>

#include "common/code_page_util.h"
#include "common/log_output.h"
#include "core/user/user_session.h"
#include "network/network_client.h"
#include "network/response_text.h"

namespace {

const char kSourceFile[] = "core\\Statistics\\StatManger";
const qirvo::LogPosition kReportResult = {3, L"StatManager", 214};

tracked_objects::Location Here(const char* function) {
  return tracked_objects::Location(function, kSourceFile, __LINE__,
                                   tracked_objects::GetProgramCounter());
}

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

StatManager::StatManager()
    : StatManager([] { return StatClientFacts(); }, &NowMs) {}

StatManager::StatManager(FactsSource facts, Clock clock)
    : baseutils::ThreadInSelf("StatManagerThread"),
      facts_(std::move(facts)),
      clock_(std::move(clock)),
      link_(std::make_shared<Link>()) {
  link_->manager = this;
}

StatManager::~StatManager() {
  {
    base::AutoLock hold(link_->lock);
    link_->manager = nullptr;
  }
  StopThread();
}

void StatManager::StatCount(int32_t type, int32_t action) {
  PostToSelf(Here("StatManager::AddStatCount"),
             baseutils::NewFunctionTask(
                 [this, type, action] { AddStatCount(type, 1, action); }));
}

void StatManager::AddStatCount(int32_t type, uint32_t count, int32_t action) {
  if (!BelongsToSelfThread()) {
    PostToSelf(Here("StatManager::AddStatCount"),
               baseutils::NewFunctionTask([this, type, count, action] {
                 AddStatCount(type, count, action);
               }));
    return;
  }
  counts_[action][type] += static_cast<int32_t>(count);
}

void StatManager::ReportStatInfo(int32_t action) {
  if (!BelongsToSelfThread()) {
    PostToSelf(Here("StatManager::ReportStatInfo"),
               baseutils::NewFunctionTask(
                   [this, action] { DoReport(action, nullptr); }));
    return;
  }
  DoReport(action, nullptr);
}

void StatManager::SyncReportStatInfo(int32_t action) {
  baseutils::WaitEvent done;
  if (!PostToSelf(Here("StatManager::SyncReportStatInfo"),
                  baseutils::NewFunctionTask(
                      [this, action, &done] { DoReport(action, &done); }))) {
    return;
  }
  done.event.Wait();
}

StatCounts StatManager::GetCounts(int32_t action) {
  StatCounts counts;
  RunAndWait(Here("StatManager::GetCounts"), [&] { counts = counts_[action]; });
  return counts;
}

void StatManager::DoReport(int32_t action, baseutils::WaitEvent* done) {
  auto request = std::make_shared<StatInfoRequest>();
  request->user_id = user_id_;
  request->action = action;
  request->counts.swap(counts_[action]);
  request->facts = facts_();
  request->time_ms = clock_();
  const StatCounts sent = request->counts;
  // The callback is made per report so that its outcome knows the counts.
  auto holder = std::make_shared<std::weak_ptr<StatReportCallback>>();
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
        const bool delivered =
            response->result == 0 && response->httpStatus == 200;
        std::shared_ptr<StatReportCallback> self = holder->lock();
        base::AutoLock hold(link->lock);
        StatManager* manager = link->manager;
        if (!manager ||
            !manager->PostToSelf(
                Here("StatManager::Reported"), baseutils::NewFunctionTask([=] {
                  manager->Reported(self, action, sent, delivered, done);
                }))) {
          if (done)
            done->event.Signal();
        }
      });
  *holder = callback;
  pending_.insert(callback);
  if (!NetworkClient::GetInstance()->CommunicateHttpServer(request, nullptr,
                                                           callback)) {
    Reported(callback, action, sent, false, done);
  }
}

void StatManager::Reported(std::shared_ptr<StatReportCallback> callback,
                           int32_t action,
                           StatCounts counts,
                           bool delivered,
                           baseutils::WaitEvent* done) {
  pending_.erase(callback);
  if (!delivered) {
    for (const auto& entry : counts)
      counts_[action][entry.first] += entry.second;
  }
  if (done)
    done->event.Signal();
}

void StatManager::OnLoginResult(std::shared_ptr<UserSession> session,
                                int32_t code,
                                const std::wstring& text) {
  const int32_t user_id = session->GetUserInfo()->GetUserId();
  PostToSelf(
      Here("StatManager::OnLoginResult"),
      baseutils::NewFunctionTask([this, user_id] { user_id_ = user_id; }));
}

void StatManager::OnLogout(int32_t user_id) {}

void StatManager::OnRegisterResult(int32_t user_id,
                                   int32_t code,
                                   const std::wstring& text) {
  if (code == 1)
    AddStatCount(kStatRegister, 1, kStatActionUsage);
}
