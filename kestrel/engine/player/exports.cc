// The export table of kestrel.so. "CreatePlayer" and "GetInstantMediaInfo"
// are bound by name (and carry their ordinals 13 and 14); the others are
// reached by ordinal only. An export whose object the library does not make
// yet answers E_NOTIMPL (or false) and hands out nothing.

#include "base/at_exit.h"
#include "kestrel/engine/analysis/audio_information_extracter.h"
#include "kestrel/engine/analysis/decoder_ex_analysis_decoder.h"
#include "kestrel/engine/cpu_limit/thread_cpu_usage_control.h"
#include "kestrel/engine/decoding/decoder_ex.h"
#include "kestrel/engine/decoding/instant_media_info.h"
#include "kestrel/engine/player/core_player.h"
#include "platform/com.h"
#include "platform/modules.h"

struct IDecoderEx;
struct ISourceStream;

namespace {

// The singletons of the library's own copy of the runtime base belong to the
// library: they are destroyed when it is unloaded (or the process ends), not
// left behind in memory the library no longer maps.
base::AtExitManager g_library_exit_manager;

template <typename T>
HRESULT NotMadeYet(T** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace

// Ordinal 1: reserved for a replay-gain calculator, which this library does
// not have.
extern "C" HRESULT STDAPICALLTYPE CreateReplayGainCalc(IUnknown** out) {
  return NotMadeYet(out);
}
PLATFORM_EXPORT_ORDINAL(1, CreateReplayGainCalc);

// Ordinal 2: the decoder object.
extern "C" HRESULT STDAPICALLTYPE CreateDecoderEx(IDecoderEx** out) {
  return DecoderEx::Create(out);
}
PLATFORM_EXPORT_ORDINAL(2, CreateDecoderEx);

// Ordinal 5: answers false and does nothing.
extern "C" bool STDAPICALLTYPE
QueryMediaInfoStub(INT, INT, INT, INT, INT, INT) {
  return false;
}
PLATFORM_EXPORT_ORDINAL(5, QueryMediaInfoStub);

// Ordinal 6: the CPU-usage limiter.
extern "C" HRESULT STDAPICALLTYPE
CreateThreadCpuUsageControl(IThreadCpuUsageControl** out) {
  if (!out)
    return E_POINTER;
  ThreadCpuUsageControl* control = new ThreadCpuUsageControl;
  control->AddRef();
  *out = control;
  return S_OK;
}
PLATFORM_EXPORT_ORDINAL(6, CreateThreadCpuUsageControl);

// Ordinal 7: the audio information extracter.
extern "C" HRESULT STDAPICALLTYPE
CreateAudioInformationExtracter(IAudioInformationExtracter** out) {
  return AudioInformationExtracter::Create(DecoderExAnalysisDecoder::Factory(),
                                           out);
}
PLATFORM_EXPORT_ORDINAL(7, CreateAudioInformationExtracter);

// Ordinal 13, by name: the player object.
extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE
CreatePlayer(ICorePlayer** out, ICorePlayEventSink* sink) {
  if (!out)
    return E_POINTER;
  ICorePlayer* player = new CorePlayer(sink);
  player->AddRef();
  *out = player;
  return S_OK;
}
PLATFORM_EXPORT_ORDINAL(13, CreatePlayer);

// Ordinal 14, by name: instant media information.
extern "C" PLATFORM_EXPORT bool STDAPICALLTYPE
GetInstantMediaInfo(ISourceStream* source,
                    LONGLONG* duration,
                    INT* bitrate,
                    IUnknown* sink,
                    INT* tracks,
                    INT* sample_rate,
                    INT* channels,
                    INT* bits_per_sample,
                    INT* data_offset,
                    INT* data_length) {
  return GetInstantMediaInfoFromSource(
      source, reinterpret_cast<int64_t*>(duration), bitrate,
      static_cast<IInstantMediaInfoSink*>(sink), tracks, sample_rate, channels,
      bits_per_sample, data_offset, data_length);
}
PLATFORM_EXPORT_ORDINAL(14, GetInstantMediaInfo);
