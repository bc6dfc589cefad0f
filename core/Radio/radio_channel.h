// One radio channel: its identity and a play queue whose songs the radio
// server hands out one at a time. Every First, Next and Select asks the
// server and blocks until the offer is a song of the song model, then
// answers with its id (-1 when the server gave none). The play manager
// drives it like a list that only moves forward.
//
// Threads: First, Next and Select on the play manager's thread, one at a
// time; ReportPause from any thread. The creator sets the name, type and
// picture before it shares the channel.

#ifndef CORE_RADIO_RADIO_CHANNEL_H_
#define CORE_RADIO_RADIO_CHANNEL_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "core/Radio/radio_environment.h"
#include "core/Radio/radio_item.h"
#include "core/playcontrol/play_queue.h"

class HttpCallback;
class HttpRequestBase;

class RadioChannel : public PlayQueue {
 public:
  // The state the server's replies write; shared with the reply callback,
  // so a reply arriving after the channel is gone writes nowhere harmful.
  struct ReplyState;

  RadioChannel(long channel_id, std::shared_ptr<const RadioEnvironment> env);
  ~RadioChannel() override;

  long GetQueueId() override { return channel_id_; }
  void SetCurrent(long song_id) override;
  bool IsEmpty() override { return false; }
  long First() override;
  long Next(long song_id) override;
  long Prev(long song_id) override { return -1; }
  long Last() override { return -1; }
  long Select(long song_id) override;
  long Random() override { return -1; }

  // Tells the server the channel stops playing; returns at once. Nothing
  // is sent while the channel has no current song.
  void ReportPause();

  long channel_id() const { return channel_id_; }
  RadioItem current_item() const;
  RadioItem lookahead_item() const;
  const RadioEnvironment& environment() const { return *env_; }

  std::wstring ChannelName;
  int ChannelType = 0;
  std::wstring PictureUrl;

 private:
  // Sends |request| and waits for its reply; the current item's song id.
  long Ask(const std::shared_ptr<HttpRequestBase>& request);

  const long channel_id_;
  const std::shared_ptr<const RadioEnvironment> env_;
  std::shared_ptr<ReplyState> state_;
  std::shared_ptr<HttpCallback> reply_callback_;
  std::shared_ptr<HttpCallback> pause_callback_;
};

typedef std::shared_ptr<RadioChannel> RadioChannelPtr;

#endif  // CORE_RADIO_RADIO_CHANNEL_H_
