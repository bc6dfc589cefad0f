// The client of the radio centre's collection for the radio manager: the
// user's collected channels, collect and un-collect, each a blocking call
// on the manager's thread. Every wait ends: with the reply, however it
// went, or after the wait limit (an empty list, or false).

#ifndef CORE_RADIO_SYNC_COLLECTED_CHANNEL_H_
#define CORE_RADIO_SYNC_COLLECTED_CHANNEL_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/Radio/radio_channel.h"

class HttpRequestBase;

// The list reply's channels, last entry first; "count" says how many
// entries are read.
std::vector<RadioChannelPtr> ParseCollectedChannelList(
    const std::string& body,
    const std::shared_ptr<const RadioEnvironment>& env);
// True when the reply's "code" is the number 200.
bool ParseCollectedChannelResult(const std::string& body);

class SyncCollectedChannel {
 public:
  explicit SyncCollectedChannel(std::shared_ptr<const RadioEnvironment> env);
  ~SyncCollectedChannel();
  SyncCollectedChannel(const SyncCollectedChannel&) = delete;
  SyncCollectedChannel& operator=(const SyncCollectedChannel&) = delete;

  // Written by the radio manager at login and logout.
  void set_user_id(int32_t user_id) { user_id_ = user_id; }
  int32_t user_id() const { return user_id_; }

  void GetCollectedChannels(std::vector<RadioChannelPtr>* channels);
  bool CollectChannel(long channel_id);
  bool CancelCollectedChannel(long channel_id);

  void set_wait_ms(int ms) { wait_ms_ = ms; }

  // One blocking call's reply, shared with its callback.
  struct Call;

 private:
  // Sends and waits; the reply's body, empty when none came in time.
  std::string Ask(const std::shared_ptr<HttpRequestBase>& request);

  const std::shared_ptr<const RadioEnvironment> env_;
  std::atomic<int32_t> user_id_{0};
  int wait_ms_ = 60000;
};

#endif  // CORE_RADIO_SYNC_COLLECTED_CHANNEL_H_
