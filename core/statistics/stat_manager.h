// Usage counts per report batch and their reports to the statistics
// service. A report takes the batch's counts out; when it does not reach
// the service they are put back, so a later report carries them.
//
// Threads: counts and reports run on "StatManagerThread". The manager also
// counts registrations it hears of as a login observer.
//
//   StatManager::GetInstance()->StatCount(kStatStart, kStatActionStartup);

#ifndef CORE_STATISTICS_STAT_MANAGER_H_
#define CORE_STATISTICS_STAT_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/statistics/stat_info_request.h"
#include "core/user/user_observers.h"

enum StatReportAction {
  kStatActionInstall = 0,
  kStatActionStartup = 1,
  kStatActionUsage = 3,
};

enum StatType {
  kStatMainWindow = 0x0A,
  kStatRegister = 0x68,
  kStatStart = 0x82,
  kStatLyricLoaded = 0x203,
  kStatNoLyric = 0x206,
};

class StatManager : public SingletonAdapter<StatManager>,
                    public baseutils::ThreadInSelf,
                    public LoginEventObserver {
 public:
  typedef std::function<StatClientFacts()> FactsSource;
  // Milliseconds since 1970.
  typedef std::function<int64_t()> Clock;

  StatManager();
  StatManager(FactsSource facts, Clock clock);
  ~StatManager() override;

  void StatCount(int32_t type, int32_t action);
  void AddStatCount(int32_t type, uint32_t count, int32_t action);
  void ReportStatInfo(int32_t action);
  // Returns once the report's exchange ended. Not on the manager's thread.
  void SyncReportStatInfo(int32_t action);
  // The counts waiting in a batch.
  StatCounts GetCounts(int32_t action);

  // LoginEventObserver.
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  void OnLogout(int32_t user_id) override;
  void OnRegisterResult(int32_t user_id,
                        int32_t code,
                        const std::wstring& text) override;

 private:
  friend struct DefaultSingletonTraits<StatManager>;

  void DoReport(int32_t action, baseutils::WaitEvent* done);
  // On the manager's thread.
  void Reported(std::shared_ptr<StatReportCallback> callback,
                int32_t action,
                StatCounts counts,
                bool delivered,
                baseutils::WaitEvent* done);

  FactsSource facts_;
  Clock clock_;
  // Manager's thread only.
  int32_t user_id_ = 0;
  std::map<int32_t, StatCounts> counts_;
  // The callbacks of reports under way (the network client holds them
  // weakly).
  std::set<std::shared_ptr<StatReportCallback>> pending_;

  // The callbacks reach the manager through this link, cut before the
  // manager goes.
  struct Link {
    base::Lock lock;
    StatManager* manager = nullptr;
  };
  std::shared_ptr<Link> link_;

  DISALLOW_COPY_AND_ASSIGN(StatManager);
};

#endif  // CORE_STATISTICS_STAT_MANAGER_H_
