// Decodes one medium at a time on its own thread "MediaInfoExtractor": the
// open builds a decoding graph (source, splitter, a decoder when needed)
// that ends in a DecodedDataCollector and runs it; the caller then pulls the
// decoded bytes from its own thread.
//
// Open and the destructor hand their work to the thread and wait for it;
// Read, Seek, GetPosition and GetFormat run on the caller's thread. One
// caller at a time.

#ifndef KESTREL_ENGINE_DECODING_MEDIA_INFO_EXTRACTOR_H_
#define KESTREL_ENGINE_DECODING_MEDIA_INFO_EXTRACTOR_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "base/synchronization/waitable_event.h"
#include "base/threading/se_translated_thread.h"
#include "kestrel/core_media_info.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/dshow/dshow.h"

class DecodedDataCollector;
class GraphBuilder;

class MediaInfoExtractor {
 public:
  // Starts the thread, whose first task initialises COM.
  MediaInfoExtractor();
  // Drops the graph on the thread, uninitialises COM there and stops it.
  ~MediaInfoExtractor();
  MediaInfoExtractor(const MediaInfoExtractor&) = delete;
  MediaInfoExtractor& operator=(const MediaInfoExtractor&) = delete;

  // Replaces the current graph with one decoding |path| and runs it. False
  // (and no graph) when the medium cannot be decoded.
  bool Open(const wchar_t* path);
  bool has_graph() const { return collector_ != nullptr; }

  // Up to |length| bytes; fewer only at the end of the stream. -1 without a
  // graph, when decoding failed or the graph aborted.
  int Read(void* buffer, int length);
  // Absolute, in 100-ns units; the stop position is kept. The bytes not yet
  // read are dropped.
  void Seek(int64_t position);
  // -1 without a graph or on failure.
  int64_t GetPosition();
  // False without a graph.
  bool GetFormat(CoreMediaInfo* info) const;

 private:
  // On the thread.
  void InitializeCom();
  void UninitializeCom();
  void OpenTask(std::wstring path, bool* result, base::WaitableEvent* done);
  bool BuildGraph(const std::wstring& path);
  void CloseTask(base::WaitableEvent* done);
  void DropGraph(bool stop_graph);
  void ReadAudioFacts();

  // Runs |task| on the thread and waits for it; false when the thread is
  // not there to run it.
  bool RunOnThread(Task* task, base::WaitableEvent* done);

  // Whether the graph reported that it gave up streaming.
  bool GraphAborted();

  // Written on the thread while the caller waits in Open or the destructor.
  std::unique_ptr<GraphBuilder> builder_;
  ComPtr<IMediaSeeking> seeking_;
  ComPtr<IMediaEvent> events_;
  ComPtr<DecodedDataCollector> collector_;
  CoreMediaInfo info_ = {};

  SETranslatedThread thread_;
};

#endif  // KESTREL_ENGINE_DECODING_MEDIA_INFO_EXTRACTOR_H_
