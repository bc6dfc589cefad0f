// The host stream through which the player core reads an online song while
// the download manager is still filling its in-memory copy. Holds that copy
// weakly: once the download manager drops it, reads give 0 and the stream
// reports its end. Called on the core's threads; the copy guards itself.

#ifndef CORE_PLAYCONTROL_PLAY_STREAM_H_
#define CORE_PLAYCONTROL_PLAY_STREAM_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>

#include "core/download/download_stream.h"
#include "core/playcontrol/ref_counted_unknown.h"
#include "kestrel/core_player_interfaces.h"

class PlayStream : public RefCountedUnknown<ILegacyP2PStream> {
 public:
  // Called with the position the core wants fetched next, on the core's
  // thread that moved the stream.
  typedef std::function<void(int64_t position)> RestartListener;

  PlayStream();

  // Both set once, before the stream is handed to the core.
  void SetCache(std::weak_ptr<DownloadStream> cache);
  void SetRestartListener(RestartListener listener);

  int STDMETHODCALLTYPE Read(void* buffer, unsigned length) override;
  bool STDMETHODCALLTYPE Reserved1() override;
  int STDMETHODCALLTYPE Reserved2() override;
  bool STDMETHODCALLTYPE IsEndOfStream() override;
  int64_t STDMETHODCALLTYPE GetPosition() override;
  void STDMETHODCALLTYPE SetPosition(int64_t position) override;
  int64_t STDMETHODCALLTYPE Reserved3(int32_t a, int32_t b, int32_t c) override;
  int64_t STDMETHODCALLTYPE GetSize() override;
  int64_t STDMETHODCALLTYPE GetAvailableSize() override;
  bool STDMETHODCALLTYPE Reserved4(int32_t unused) override;
  int STDMETHODCALLTYPE Reserved5() override;
  void STDMETHODCALLTYPE RestartDownloadAt(int64_t position) override;
  int64_t STDMETHODCALLTYPE GetAvailableEnd() override;
  int64_t STDMETHODCALLTYPE GetAvailableFrom(int64_t position) override;

 private:
  ~PlayStream() override;

  std::weak_ptr<DownloadStream> cache_;
  // Bytes; songs above 4 GiB are not addressable here.
  std::atomic<uint32_t> position_{0};
  RestartListener restart_listener_;
};

#endif  // CORE_PLAYCONTROL_PLAY_STREAM_H_
