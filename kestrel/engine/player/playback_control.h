// The filter graph of the current medium and the operations on it: build,
// run, pause, stop, seek, position, track choice, volume and balance, and
// the rebuild of the audio renderer after a device change. Used on the
// thread "PlaybackControl" only, except GetMediaInfo, which any thread may
// call. A graph that ends in the DirectSound renderer gets a fader.

#ifndef KESTREL_ENGINE_PLAYER_PLAYBACK_CONTROL_H_
#define KESTREL_ENGINE_PLAYER_PLAYBACK_CONTROL_H_

#include <stdint.h>

#include <memory>

#include "base/ref_counted.h"
#include "base/synchronization/lock.h"
#include "base/threading/thread_checker.h"
#include "base/time.h"
#include "kestrel/core_media_info.h"
#include "kestrel/engine/player/audio_fading.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/dshow/dshow.h"

class GraphBuilder;
struct IBufferingControl;

class PlaybackControl : public base::RefCounted<PlaybackControl> {
 public:
  static constexpr int kMinFadeTimeMs = 600;

  PlaybackControl();

  HRESULT OpenGraph(IBaseFilter* source);
  HRESULT ReconnectAudioRenderer(int64_t* elapsed, bool* device_missing);
  HRESULT Run();
  HRESULT StopGraph();
  HRESULT Pause();
  HRESULT PauseGraph();
  HRESULT SetPosition(int64_t position);
  HRESULT GetCurrentPosition(int64_t* out);
  // The graph's stop position (absolute), current position unchanged.
  HRESULT SetStopPosition(int64_t stop);
  HRESULT GetDuration(int64_t* out);
  HRESULT SelectAudioTrack(int track);
  // 0..100.
  void SetVolume(int volume);
  void SetBalance(int balance);
  void SetFadeTimes(int fade_in, int fade_out);
  void SetFadeEnabled(bool on);
  // The renderer's volume as 0..100.
  bool GetRendererVolume(int* out);
  void UpdateMediaInfo();
  // The splitter's buffering control, or null.
  ComPtr<IBufferingControl> FindSplitterBufferingControl();

  // Any thread: the format record with the graph's duration. The seeking
  // interface is taken under the lock with a reference of its own, so the
  // playback thread may drop the graph meanwhile.
  void GetMediaInfo(CoreMediaInfo* out);

  bool has_graph() const { return builder_ != nullptr; }
  IFilterGraph* graph() const;
  int renderer_volume() const { return renderer_volume_; }
  int fade_in_time() const { return fade_in_time_; }
  int fade_out_time() const { return fade_out_time_; }
  AudioFading* fader() const { return fader_.get(); }

 private:
  friend class base::RefCounted<PlaybackControl>;
  ~PlaybackControl();

  // Drops the seeking interface and the graph builder.
  void ReleaseGraph(std::unique_ptr<GraphBuilder>* builder);
  void DropFader() { fader_ = nullptr; }

  // Bound to the first thread that works the graph ("PlaybackControl" in
  // the player); made elsewhere.
  base::ThreadChecker thread_checker_;

  // Guards |seeking_| and |media_info_| for GetMediaInfo.
  mutable base::Lock info_lock_;
  ComPtr<IMediaSeeking> seeking_;
  CoreMediaInfo media_info_ = {};

  std::unique_ptr<GraphBuilder> builder_;
  int audio_track_ = 0;
  int renderer_volume_ = 0;
  scoped_refptr<AudioFading> fader_;
  int fade_in_time_ = kMinFadeTimeMs;
  int fade_out_time_ = kMinFadeTimeMs;
  ComPtr<IBasicAudio> renderer_audio_;
  base::TimeTicks first_reconnection_time_;
  int64_t saved_position_ = 0;
};

#endif  // KESTREL_ENGINE_PLAYER_PLAYBACK_CONTROL_H_
