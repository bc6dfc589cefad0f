/*
 * Builds a filter graph for a source and drives it through DirectShow interfaces. OpenGraph stores
 * the finished builder in builder_, and later calls reach the graph through it or through
 * seeking_. While an enabled fader exists, pausing, stopping, volume changes and seeks to
 * non-negative positions are handed to it instead of going straight to the graph. The seeking
 * interface and the media record sit behind info_lock_, because GetMediaInfo may run on another
 * thread than the rest.
 */
#include "kestrel/engine/player/playback_control.h"

#include <math.h>

#include "base/synchronization/lock.h"
#include "kestrel/buffering_interfaces.h"
#include "kestrel/channel_select_interface.h"
#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/graph/graph_builder.h"
#include "kestrel/engine/player/conversion_helpers.h"
#include "kestrel/foundation/com_query.h"
#include "kestrel/splitter_interfaces.h"
#include "platform/kernel.h"

PlaybackControl::PlaybackControl() {
  thread_checker_.DetachFromThread();
}

PlaybackControl::~PlaybackControl() {
  // The fader was created from the renderer's audio interface, so it is let go before the graph.
  fader_ = nullptr;
  ReleaseGraph(&builder_);
  AudioFading::StopFadingThread();
}

IFilterGraph* PlaybackControl::graph() const {
  return builder_ ? builder_->graph() : nullptr;
}

// Only the seeking pointer is cleared under the lock; the graph is torn down outside it, so a
// GetMediaInfo call need not wait for that.
void PlaybackControl::ReleaseGraph(std::unique_ptr<GraphBuilder>* builder) {
  {
    base::AutoLock lock(info_lock_);
    seeking_.reset();
  }
  builder->reset();
}

// Works on a local builder that replaces builder_ only after the last step that can fail. On
// failure the previous graph is released as well, so the object is left without a graph.
HRESULT PlaybackControl::OpenGraph(IBaseFilter* source) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  first_reconnection_time_ = base::TimeTicks();
  saved_position_ = 0;
  DropFader();

  std::unique_ptr<GraphBuilder> builder(new GraphBuilder);
  IFilterGraph* built = nullptr;
  HRESULT hr =
      builder->BuildPlaybackGraph(source, ASPManager::GetInstance(), &built);
  // Wrapped before the result is checked, so the reference is released on the failure paths too.
  ComPtr<IFilterGraph> graph(built, false);
  if (FAILED(hr)) {
    builder.reset();
    ReleaseGraph(&builder_);
    return hr;
  }
  ComPtr<IMediaSeeking> seeking =
      ComQuery<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
  if (!seeking) {
    builder.reset();
    ReleaseGraph(&builder_);
    return E_NOINTERFACE;
  }
  {
    base::AutoLock lock(info_lock_);
    // GetMediaInfo sees the new graph from here on, before builder_ is replaced; a later failure
    // clears the pointer again through ReleaseGraph.
    seeking_ = seeking;
  }

  if (!builder->HasVideoRenderer()) {
    IBasicAudio* audio = nullptr;
    if (SUCCEEDED(builder->GetAudioRendererBasicAudio(&audio)) && audio) {
      ComPtr<IBasicAudio> renderer(audio, false);
      // The renderer's class id decides: another audio renderer, or one that does not reveal its
      // class, gets no fader.
      ComPtr<IPersist> persist = ComQuery<IPersist>(audio, IID_IPersist);
      CLSID clsid = GUID_NULL;
      if (persist && SUCCEEDED(persist->GetClassID(&clsid)) &&
          clsid == CLSID_DSoundRender) {
        fader_ = AudioFading::Create(audio);
        if (fader_) {
          fader_->set_enabled(true);
          // Carries the volume set for the previous medium over to the new graph. It is already in
          // DirectShow units.
          fader_->SetVolume(renderer_volume_);
        }
      }
    }
  } else {
    IAMStreamSelect* selector = nullptr;
    // The selector is only probed for here and released at once; audio processing filters go in
    // when the graph has none.
    if (SUCCEEDED(builder->FindStreamSelector(&selector)) && selector) {
      selector->Release();
    } else {
      hr = builder->InsertAudioProcessingFilters(ASPManager::GetInstance());
      if (FAILED(hr)) {
        DropFader();
        builder.reset();
        ReleaseGraph(&builder_);
        return hr;
      }
    }
  }

  // This assignment frees the previous graph, if there is one.
  builder_ = std::move(builder);
  IBasicAudio* audio = nullptr;
  renderer_audio_.reset();
  if (SUCCEEDED(builder_->GetAudioRendererBasicAudio(&audio)) && audio)
    renderer_audio_ = ComPtr<IBasicAudio>(audio, false);
  UpdateMediaInfo();
  return S_OK;
}

HRESULT PlaybackControl::ReconnectAudioRenderer(int64_t* elapsed,
                                                bool* device_missing) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (device_missing)
    *device_missing = false;
  // The clock starts at the first attempt after OpenGraph and is not reset by a successful one.
  // The first call reports 0; another 250 ms later reports 250000 microseconds.
  const base::TimeTicks now = base::TimeTicks::Now();
  if (first_reconnection_time_.is_null())
    first_reconnection_time_ = now;
  if (elapsed)
    *elapsed = (now - first_reconnection_time_).InMicroseconds();
  Sleep(1);
  if (!builder_ || !builder_->graph()) {
    if (device_missing)
      *device_missing = true;
    return E_FAIL;
  }
  IFilterGraph* graph = builder_->graph();
  ComPtr<IMediaControl> control =
      ComQuery<IMediaControl>(graph, IID_IMediaControl);
  if (!control)
    return E_NOINTERFACE;
  HRESULT hr = control->Stop();
  if (FAILED(hr))
    return hr;
  // The fader belongs to the old renderer and must go before the rebuild. None is made here, so
  // later calls go straight to the graph until the next OpenGraph.
  DropFader();
  if (!ComQuery<IFilterGraph>(graph, IID_IFilterGraph))
    return E_NOINTERFACE;
  hr = builder_->RebuildAudioRenderer(device_missing);
  if (FAILED(hr))
    return hr;
  hr = control->Run();
  if (FAILED(hr))
    return hr;
  ComPtr<IMediaSeeking> seeking =
      ComQuery<IMediaSeeking>(graph, IID_IMediaSeeking);
  if (!seeking)
    return E_NOINTERFACE;
  // This is the position stored by the latest SetPosition or successful read in Run, not one read
  // from the stopped graph.
  LONGLONG position = saved_position_;
  return seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning,
                               nullptr, AM_SEEKING_NoPositioning);
}

HRESULT PlaybackControl::Run() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_ || !builder_->graph())
    return E_UNEXPECTED;
  int64_t position = 0;
  // Kept for ReconnectAudioRenderer. A seek still pending in the fader is reported as the current
  // position, so its target is kept; a failed read leaves the earlier value.
  if (SUCCEEDED(GetCurrentPosition(&position)))
    saved_position_ = position;
  ComPtr<IMediaControl> control =
      ComQuery<IMediaControl>(builder_->graph(), IID_IMediaControl);
  if (!control)
    return E_NOINTERFACE;
  // Unlike in Pause and StopGraph, the fader does not replace the graph call: the graph is run as
  // well.
  if (fader_ && fader_->enabled())
    fader_->Run();
  return control->Run();
}

HRESULT PlaybackControl::StopGraph() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_)
    return S_OK;
  // The fader's Stop stands in for stopping the graph directly; only one of the two is called
  // here.
  if (fader_ && fader_->enabled()) {
    fader_->Stop();
  } else if (ComPtr<IMediaControl> control = ComQuery<IMediaControl>(
                 builder_->graph(), IID_IMediaControl)) {
    control->Stop();
  }
  DropFader();
  ReleaseGraph(&builder_);
  renderer_audio_.reset();
  return S_OK;
}

HRESULT PlaybackControl::Pause() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // With a fader the result is S_OK whatever comes of the fade; PauseGraph is the way to pause
  // without one.
  if (fader_ && fader_->enabled()) {
    fader_->Pause();
    return S_OK;
  }
  return PauseGraph();
}

HRESULT PlaybackControl::PauseGraph() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_ || !builder_->graph())
    return E_UNEXPECTED;
  ComPtr<IMediaControl> control =
      ComQuery<IMediaControl>(builder_->graph(), IID_IMediaControl);
  return control ? control->Pause() : E_NOINTERFACE;
}

HRESULT PlaybackControl::SetPosition(int64_t position) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Stored before any check, so a later renderer rebuild returns to this position even if the seek
  // below fails.
  saved_position_ = position;
  // Negative positions bypass the fader, matching GetCurrentPosition, which counts a pending seek
  // only when its position is at least 0.
  if (position >= 0 && fader_ && fader_->enabled()) {
    fader_->SetPosition(position);
    return S_OK;
  }
  if (!builder_ || !seeking_)
    return E_UNEXPECTED;
  LONGLONG at = position;
  return seeking_->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr,
                                AM_SEEKING_NoPositioning);
}

HRESULT PlaybackControl::GetCurrentPosition(int64_t* out) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_ || !seeking_)
    return E_UNEXPECTED;
  // The fading thread moves the graph and only then counts the seek done,
  // so the count is read first: read after the graph, a seek finished in
  // between left neither the new position nor a pending one.
  const bool seek_pending = fader_ && fader_->enabled() &&
                            fader_->pending_seeks() > 0 &&
                            fader_->pending_seek_position() >= 0;
  LONGLONG current = 0;
  HRESULT hr = seeking_->GetCurrentPosition(&current);
  if (FAILED(hr))
    return hr;
  *out = seek_pending ? fader_->pending_seek_position() : current;
  return hr;
}

HRESULT PlaybackControl::SetStopPosition(int64_t stop) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!seeking_)
    return E_UNEXPECTED;
  LONGLONG at = stop;
  return seeking_->SetPositions(nullptr, AM_SEEKING_NoPositioning, &at,
                                AM_SEEKING_AbsolutePositioning);
}

HRESULT PlaybackControl::GetDuration(int64_t* out) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!seeking_)
    return E_UNEXPECTED;
  LONGLONG duration = 0;
  HRESULT hr = seeking_->GetDuration(&duration);
  if (SUCCEEDED(hr))
    *out = duration;
  return hr;
}

HRESULT PlaybackControl::SelectAudioTrack(int track) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_)
    return E_FAIL;
  HRESULT hr;
  IAMStreamSelect* selector = nullptr;
  IChannelSelect* channels = nullptr;
  // A stream selector takes precedence; the channel interface is tried only when there is none.
  if (SUCCEEDED(builder_->FindStreamSelector(&selector)) && selector) {
    hr = selector->Enable(track != 0 ? 1 : 0, 0);
    selector->Release();
  } else if (SUCCEEDED(builder_->FindChannelSelect(&channels)) && channels) {
    // The numbering is the reverse of the selector's: track 0 selects channel 1, and any other
    // track channel 0.
    hr = channels->SetChannel(track == 0 ? 1 : 0);
    channels->Release();
  } else {
    return E_FAIL;
  }
  if (SUCCEEDED(hr))
    audio_track_ = track;
  return hr;
}

void PlaybackControl::SetVolume(int volume) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // The helper takes hundredths of a percent, so 50 goes in as 5000; GetRendererVolume divides by
  // 100 to undo this.
  const int d = LinearToDirectShowVolume(volume * 100);
  if (!builder_) {
    if (renderer_audio_) {
      renderer_audio_->put_Volume(d);
      renderer_volume_ = d;
    }
    return;
  }
  if (fader_ && fader_->enabled()) {
    fader_->SetVolume(d);
    // Recorded only on paths that hand the volume on, so OpenGraph can give it to the next fader.
    renderer_volume_ = d;
    return;
  }
  IBasicAudio* audio = nullptr;
  if (SUCCEEDED(builder_->GetAudioRendererBasicAudio(&audio)) && audio) {
    audio->put_Volume(d);
    audio->Release();
    renderer_volume_ = d;
  }
}

void PlaybackControl::SetBalance(int balance) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_)
    return;
  IBasicAudio* audio = nullptr;
  if (SUCCEEDED(builder_->GetAudioRendererBasicAudio(&audio)) && audio) {
    // Maps 0..100 to DirectShow's -10000..10000: 50 is the centre and gives 0, 75 gives 5000.
    audio->put_Balance((balance - 50) * 200);
    audio->Release();
  }
}

void PlaybackControl::SetFadeTimes(int fade_in, int fade_out) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // The times are stored even without a fader. A request of 100 is raised to 600 and gives a step
  // of 60; 2000 gives 200.
  fade_in_time_ = fade_in < kMinFadeTimeMs ? kMinFadeTimeMs : fade_in;
  fade_out_time_ = fade_out < kMinFadeTimeMs ? kMinFadeTimeMs : fade_out;
  if (fader_) {
    fader_->set_fade_in_step(fade_in_time_ / 10);
    fader_->set_fade_out_step(fade_out_time_ / 10);
  }
}

// Turning fading off leaves the fader enabled and only shortens its steps to 60. The stored times
// are untouched, so turning it on again restores them.
void PlaybackControl::SetFadeEnabled(bool on) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (fader_) {
    fader_->set_fade_in_step((on ? fade_in_time_ : kMinFadeTimeMs) / 10);
    fader_->set_fade_out_step((on ? fade_out_time_ : kMinFadeTimeMs) / 10);
  }
}

bool PlaybackControl::GetRendererVolume(int* out) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!renderer_audio_ || !out)
    return false;
  LONG value = 0;
  if (FAILED(renderer_audio_->get_Volume(&value)))
    return false;
  *out = static_cast<int>(lround(DirectShowVolumeToLinear(value) / 100.0));
  return true;
}

void PlaybackControl::UpdateMediaInfo() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_)
    return;
  IGetAudioInfo* info = nullptr;
  if (FAILED(builder_->GetSplitterAudioInfo(&info)) || !info)
    return;
  ComPtr<IGetAudioInfo> audio_info(info, false);
  // Each field below changes only when its getter succeeds; otherwise it keeps the value it had.
  base::AutoLock lock(info_lock_);
  int16_t tag = 0, channels = 0, bits = 0;
  int32_t bitrate = 0, rate = 0;
  if (SUCCEEDED(audio_info->GetFormatTag(&tag)))
    media_info_.is_float = tag == 3;
  if (SUCCEEDED(audio_info->GetBitsPerSample(&bits)))
    media_info_.bits_per_sample = bits;
  // Stored in thousands: 128000 becomes 128.
  if (SUCCEEDED(audio_info->GetBitrate(&bitrate)))
    media_info_.bit_rate = bitrate / 1000;
  if (SUCCEEDED(audio_info->GetChannels(&channels)))
    media_info_.channels = channels;
  if (SUCCEEDED(audio_info->GetSampleRate(&rate)))
    media_info_.sample_rate = rate;
}

ComPtr<IBufferingControl> PlaybackControl::FindSplitterBufferingControl() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!builder_ || !builder_->graph())
    return nullptr;
  IBaseFilter* splitter = nullptr;
  if (FAILED(
          builder_->graph()->FindFilterByName(kMediaSplitterName, &splitter)) ||
      !splitter) {
    return nullptr;
  }
  // FindFilterByName returns a counted reference, which the holder releases after the query; the
  // returned interface has its own.
  ComPtr<IBaseFilter> holder(splitter, false);
  return ComQuery<IBufferingControl>(splitter, IID_IBufferingControl);
}

void PlaybackControl::GetMediaInfo(CoreMediaInfo* out) {
  ComPtr<IMediaSeeking> seeking;
  {
    base::AutoLock lock(info_lock_);
    seeking = seeking_;
    *out = media_info_;
  }
  LONGLONG duration = 0;
  // Asked outside the lock, so a slow graph does not block the playback thread on info_lock_.
  if (seeking && SUCCEEDED(seeking->GetDuration(&duration))) {
    out->duration = duration;
    base::AutoLock lock(info_lock_);
    // Saved so that a later call still reports the last known duration when there is no graph or
    // the query fails.
    media_info_.duration = duration;
  }
}
