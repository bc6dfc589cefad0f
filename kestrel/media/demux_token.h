// DemuxToken: one generation of demuxing. Every demux and delivery task
// holds the token current when it was posted; cancelling is one-way, so a
// task of an older generation ends at its next check. A token is never
// reused.

#ifndef KESTREL_MEDIA_DEMUX_TOKEN_H_
#define KESTREL_MEDIA_DEMUX_TOKEN_H_

#include <atomic>
#include <memory>

class DemuxToken {
 public:
  bool cancelled() const { return cancelled_; }
  void Cancel() { cancelled_ = true; }

 private:
  // Written by one thread, polled by the others.
  std::atomic<bool> cancelled_{false};
};

using DemuxTokenRef = std::shared_ptr<DemuxToken>;

#endif  // KESTREL_MEDIA_DEMUX_TOKEN_H_
