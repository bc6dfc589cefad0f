// The module's splitter over an FFmpeg demuxer, one class per splitter row
// of format_rows.h: it connects only to a file of its row's formats, makes
// one output pin per audio stream, and demuxes on a thread of its own while
// the graph is paused or running, delivering each packet to its pin.
//
// Seeking flushes the pins and the source, stops the thread, positions the
// demuxer a little before the new start (the decoders drop what comes
// before it) and starts the thread again with a new segment.
//
// The pins deliver on threads of their own; the demux thread reads up to
// the read-ahead time ahead of the first pin's deliveries (twice that while
// paused, so a graph the engine pauses to buffer can fill up), which the
// engine's buffering questions measure (IBufferingControl).
//
// Locks: the filter lock guards the state and the pins; the control lock
// serialises starting, stopping and repositioning the demux thread and is
// taken before the filter lock. The demux thread takes the filter lock only
// to grow an allocator.

#ifndef MODULES_DECODER_DEMUX_SPLITTER_H_
#define MODULES_DECODER_DEMUX_SPLITTER_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "kestrel/buffering_interfaces.h"
#include "kestrel/source_stream.h"
#include "modules/decoder/demuxer.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/module_lifetime.h"
#include "modules/decoder/seeking_face.h"
#include "modules/decoder/splitter_buffering.h"
#include "modules/decoder/splitter_input_pin.h"
#include "modules/decoder/splitter_output_pin.h"
#include "platform/dshow/baseclasses.h"

namespace codec_module {

class DemuxSplitter final : public CBaseFilter,
                            public IBufferingControl,
                            public SplitterInputPin::Owner,
                            public SeekingTarget,
                            private ModuleObject {
 public:
  // The class object's creation function for a row of kind kDemuxer.
  static HRESULT Create(const void* row,
                        IUnknown* outer,
                        REFIID iid,
                        void** out);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;

  // SplitterInputPin::Owner.
  HRESULT OnInputConnected(IPin* peer, IAsyncReader* reader) override;
  void OnInputDisconnected() override;

  // IBufferingControl.
  STDMETHODIMP_(int64_t) GetReadAheadTime() override;
  STDMETHODIMP_(int64_t) GetBufferedTime() override;
  STDMETHODIMP_(int64_t) GetDuration() override;
  STDMETHODIMP_(int64_t) GetStartBufferSpan() override;
  STDMETHODIMP SetReadAheadTime(int64_t time) override;
  STDMETHODIMP_(void)
  SetBufferingEventListener(IBufferingEventListener* listener) override;
  STDMETHODIMP SetStartBufferSpan(int64_t span) override;

  // SeekingTarget.
  int64_t Duration() override;
  int64_t StopPosition() override;
  int64_t CurrentPosition() override;
  HRESULT Reposition(int64_t start, int64_t stop) override;

 private:
  DemuxSplitter(const SplitterRow& row, IUnknown* outer);
  ~DemuxSplitter() override;

  bool MakeOutputPins();
  void RemoveOutputPins();
  // Under the control lock.
  void StartDemuxing();
  void StopDemuxing();
  void DemuxLoop();
  // Whether the source's bytes are still arriving.
  bool SourceStillArriving();
  // Asks the source to tell of a read that has to wait.
  void ListenForWaitingReads();
  // Waits while the demux thread is as far ahead as it may be.
  void PaceDemuxing();
  // How far before a new start the demuxer is positioned, from the streams'
  // codecs.
  int64_t ComputePreroll() const;
  SplitterOutputPin* PinOfStream(int stream_index);
  void DeliverEndOfStream();

  const SplitterRow& row_;
  CCritSec filter_lock_;
  CCritSec control_lock_;
  std::unique_ptr<SplitterInputPin> input_;
  std::vector<std::unique_ptr<SplitterOutputPin>> outputs_;
  // Pins of an earlier connection: whoever still holds one holds the
  // filter, so they live as long as it does.
  std::vector<std::unique_ptr<SplitterOutputPin>> retired_;
  std::unique_ptr<Demuxer> demuxer_;
  IAsyncReader* reader_ = nullptr;  // Referenced while connected.
  // The source's, when its bytes may still be arriving; referenced.
  ISourceStreamBuffering* source_buffering_ = nullptr;
  SplitterBuffering buffering_;
  class WaitListener;
  // Given to the source, which may keep it after the splitter is gone.
  WaitListener* wait_listener_;

  std::thread thread_;
  std::atomic<bool> abort_{false};
  // Set while stopped; the thread then positions the demuxer first.
  bool seek_pending_ = false;
  int64_t preroll_ = 0;  // Of the connection.
  std::atomic<int64_t> segment_start_{0};
  std::atomic<int64_t> stop_{-1};
  std::atomic<int64_t> current_{0};
  // The start of the last seek while nothing has been demuxed from it; -1
  // otherwise.
  std::atomic<int64_t> sought_{-1};
};

}  // namespace codec_module

#endif  // MODULES_DECODER_DEMUX_SPLITTER_H_
