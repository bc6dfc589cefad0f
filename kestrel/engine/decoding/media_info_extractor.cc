/*
 * Runs a DirectShow decoding graph on a private COM thread and hands its decoded bytes to the
 * caller. Open queues OpenTask, which drops the old graph, builds and starts a new one, and wakes
 * the caller when it is done. Because the caller sleeps meanwhile, the members need no lock. Read
 * then pulls from the collector and passes it GraphAborted as a check for a graph that gave up.
 * Closing uses the same queue, so the graph is released before COM is uninitialised.
 */
#include "kestrel/engine/decoding/media_info_extractor.h"

#include <algorithm>

#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "kestrel/engine/decoding/decoded_data_collector.h"
#include "kestrel/engine/graph/graph_builder.h"
#include "kestrel/foundation/com_query.h"
#include "kestrel/media/media_source.h"
#include "kestrel/splitter_interfaces.h"

namespace {

constexpr int kIeeeFloatFormatTag = 3;

// EC_COMPLETE is not in the list, so a stream that simply ends does not count as an abort.
bool IsAbortEvent(LONG code) {
  return code == EC_USERABORT || code == EC_ERRORABORT ||
         code == EC_STREAM_ERROR_STOPPED;
}

}  // namespace

MediaInfoExtractor::MediaInfoExtractor() : thread_("MediaInfoExtractor") {
  // InitializeCom is the first task in the queue, so it runs before the first OpenTask.
  if (thread_.Start()) {
    thread_.message_loop()->PostTask(
        FROM_HERE, NewRunnableMethod(this, &MediaInfoExtractor::InitializeCom));
  }
}

MediaInfoExtractor::~MediaInfoExtractor() {
  base::WaitableEvent closed(true, false);
  // The wait matters: the graph's interfaces must be released before CoUninitialize runs on their
  // thread.
  if (RunOnThread(
          NewRunnableMethod(this, &MediaInfoExtractor::CloseTask, &closed),
          &closed)) {
    thread_.message_loop()->PostTask(
        FROM_HERE,
        NewRunnableMethod(this, &MediaInfoExtractor::UninitializeCom));
  }
  thread_.Stop();
}

bool MediaInfoExtractor::Open(const wchar_t* path) {
  if (!path)
    return false;
  // The task writes to |result| and |done| on this stack, which is valid only because RunOnThread
  // waits for the signal. If there is no thread, |result| stays false.
  bool result = false;
  base::WaitableEvent done(true, false);
  RunOnThread(NewRunnableMethod(this, &MediaInfoExtractor::OpenTask,
                                std::wstring(path), &result, &done),
              &done);
  return result;
}

int MediaInfoExtractor::Read(void* buffer, int length) {
  if (!collector_ || !buffer || length < 0)
    return -1;
  int count = 0;
  HRESULT hr = collector_->Read(buffer, length, &count,
                                [this] { return GraphAborted(); });
  return FAILED(hr) ? -1 : count;
}

void MediaInfoExtractor::Seek(int64_t position) {
  if (!collector_ || !seeking_)
    return;
  // Flushing before the graph moves drops the bytes decoded for the old position, so they are not
  // read as data of the new one.
  collector_->Flush();
  // In 100-ns units, 15000000 is 1.5 seconds.
  LONGLONG current = position;
  seeking_->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr,
                         AM_SEEKING_NoPositioning);
  collector_->ResetWake();
}

int64_t MediaInfoExtractor::GetPosition() {
  if (!seeking_)
    return -1;
  LONGLONG position = 0;
  if (FAILED(seeking_->GetCurrentPosition(&position)))
    return -1;
  return position;
}

bool MediaInfoExtractor::GetFormat(CoreMediaInfo* info) const {
  if (!collector_ || !info)
    return false;
  *info = info_;
  return true;
}

void MediaInfoExtractor::InitializeCom() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void MediaInfoExtractor::UninitializeCom() {
  CoUninitialize();
}

void MediaInfoExtractor::OpenTask(std::wstring path,
                                  bool* result,
                                  base::WaitableEvent* done) {
  *result = false;
  // An exception must not skip the Signal below, or Open would wait forever.
  try {
    DropGraph(false);
    *result = BuildGraph(path);
  } catch (...) {
    // A fault while building leaves no graph behind.
    *result = false;
  }
  // When Run fails, BuildGraph has already set the members, so there can be a graph to stop as
  // well as to release.
  if (!*result)
    DropGraph(true);
  // Must stay last: once signalled, Open may return and |result| and |done| are gone.
  done->Signal();
}

bool MediaInfoExtractor::BuildGraph(const std::wstring& path) {
  IBaseFilter* raw_source = nullptr;
  if (FAILED(CreateMediaSourceForPath(path.c_str(), &raw_source)) ||
      !raw_source) {
    return false;
  }
  ComPtr<IBaseFilter> source(raw_source, false);
  ComPtr<DecodedDataCollector> collector(DecodedDataCollector::Create(), false);
  auto builder = std::make_unique<GraphBuilder>();
  if (FAILED(builder->BuildDecodingGraph(source.get(), collector.get())))
    return false;

  // The collector is in a graph only when the medium had audio for it.
  FILTER_INFO filter_info = {};
  if (FAILED(collector->QueryFilterInfo(&filter_info)) || !filter_info.pGraph) {
    // collector_ is not set yet, so DropGraph cannot reach this collector and it has to be stopped
    // here.
    collector->SetStop();
    return false;
  }
  // QueryFilterInfo adds a reference to pGraph; the holder takes it over and releases it on every
  // way out.
  ComPtr<IFilterGraph> graph(filter_info.pGraph, false);
  ComPtr<IMediaSeeking> seeking =
      ComQuery<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
  ComPtr<IMediaControl> control =
      ComQuery<IMediaControl>(graph.get(), IID_IMediaControl);
  ComPtr<IMediaEvent> events =
      ComQuery<IMediaEvent>(graph.get(), IID_IMediaEvent);
  LONGLONG duration = 0;
  if (!seeking || !control || !events ||
      FAILED(seeking->GetDuration(&duration))) {
    collector->SetStop();
    return false;
  }

  // The members change only after every interface and the duration were obtained. ReadAudioFacts
  // below needs builder_ and collector_ in place.
  builder_ = std::move(builder);
  seeking_ = seeking;
  events_ = events;
  collector_ = collector;
  info_ = {};
  info_.duration = duration;
  ReadAudioFacts();
  // Run may return S_FALSE while filters are still changing state, and that counts as success.
  return SUCCEEDED(control->Run());
}

void MediaInfoExtractor::ReadAudioFacts() {
  IGetAudioInfo* raw_info = nullptr;
  if (SUCCEEDED(builder_->GetSplitterAudioInfo(&raw_info)) && raw_info) {
    ComPtr<IGetAudioInfo> audio_info(raw_info, false);
    int16_t tag = 0;
    if (SUCCEEDED(audio_info->GetFormatTag(&tag)))
      info_.is_float = tag == kIeeeFloatFormatTag ? 1 : 0;
    int32_t bits_per_second = 0;
    audio_info->GetBitrate(&bits_per_second);
    // Whole kbit/s, at least 1: 128000 gives 128, while 500 divides to 0 and is raised to 1.
    info_.bit_rate = std::max(bits_per_second / 1000, 1);
  }
  // The layout of the bytes the reader receives is the collector's input,
  // whatever the splitter can tell about its own stream.
  int bits = 0;
  int channels = 0;
  int rate = 0;
  if (SUCCEEDED(collector_->GetAudioFormat(&bits, &channels, &rate))) {
    info_.bits_per_sample = bits;
    info_.channels = channels;
    info_.sample_rate = rate;
  }
}

void MediaInfoExtractor::CloseTask(base::WaitableEvent* done) {
  try {
    DropGraph(true);
  } catch (...) {
  }
  // Reached after an exception too, since the destructor is waiting for it.
  done->Signal();
}

void MediaInfoExtractor::DropGraph(bool stop_graph) {
  builder_.reset();
  // Lets a pin that waits for a reader go, so the old graph can stop.
  if (collector_)
    collector_->SetStop();
  collector_.reset();
  if (stop_graph && seeking_) {
    // The control interface is asked of the same graph object through seeking_, so seeking_ may be
    // released only after the stop.
    ComPtr<IMediaControl> control =
        ComQuery<IMediaControl>(seeking_.get(), IID_IMediaControl);
    if (control)
      control->Stop();
  }
  events_.reset();
  seeking_.reset();
  info_ = {};
}

// Takes ownership of |task|, which must signal |done|. Calling this on the thread itself would
// deadlock, as the loop could not reach the task.
bool MediaInfoExtractor::RunOnThread(Task* task, base::WaitableEvent* done) {
  MessageLoop* loop = thread_.message_loop();
  if (!loop) {
    delete task;
    return false;
  }
  loop->PostTask(FROM_HERE, task);
  done->Wait();
  return true;
}

bool MediaInfoExtractor::GraphAborted() {
  if (!events_)
    return false;
  bool aborted = false;
  LONG code = 0;
  LONG_PTR param1 = 0;
  LONG_PTR param2 = 0;
  // A timeout of 0 makes GetEvent return at once when the queue is empty. The loop goes on after
  // an abort so that the parameters of each queued event are freed.
  while (events_->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    events_->FreeEventParams(code, param1, param2);
    aborted = aborted || IsAbortEvent(code);
  }
  // The event has now left the queue and a later call will not see it, so the failure is recorded
  // in the collector.
  if (aborted && collector_)
    collector_->SetFailed();
  return aborted;
}
