/*
 * Builds byte streams in the tests' packet format and reads them back through a container, a
 * splitter and its pins, with hooks that make chosen steps throw. MakeTestStream lays out the
 * bytes, ArrivingStream serves them as far as they have arrived, and TestContainer turns them into
 * packets. The timed waits share one pattern: state changes under a lock, a broadcast follows, and
 * the waiter checks its condition again until a fixed deadline. ArrivingStream::Read waits without
 * a deadline, until bytes or a flush come.
 */
#include "kestrel/media/test_splitter_test_util.h"

#include <string.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/time.h"
#include "kestrel/media/track.h"

namespace {

constexpr char kMagic[4] = {'T', 'S', 'P', 'L'};
constexpr int32_t kHeaderSize = 5;
// Track byte, two 8-byte times and a 2-byte length: 1 + 8 + 8 + 2.
constexpr int32_t kPacketHeaderSize = 19;
constexpr ULONG kSampleSize = 2048;

template <typename T>
void Put(std::vector<uint8_t>* out, T value) {
  // Copies the value in the machine's own byte order, which is little-endian on Windows; Parse
  // reads it back the same way.
  uint8_t bytes[sizeof(T)];
  memcpy(bytes, &value, sizeof(T));
  out->insert(out->end(), bytes, bytes + sizeof(T));
}

void PutPacket(std::vector<uint8_t>* out, const TestPacketSpec& spec) {
  out->push_back(static_cast<uint8_t>(spec.track));
  Put<int64_t>(out, spec.start);
  Put<int64_t>(out, spec.stop);
  // The length is in bytes and has to fit 16 bits, so 32767 values (65534 bytes) is the limit;
  // 32768 would be written as length 0.
  Put<uint16_t>(out, static_cast<uint16_t>(spec.values * 2));
  for (int i = 0; i < spec.values; ++i)
    Put<int16_t>(out, spec.value);
}

class TestTrack : public Track {
 public:
  explicit TestTrack(int32_t number) : Track(number) {}
  int32_t GetType() const override { return kAudio; }
  void BuildMediaTypes() override {
    auto type = std::make_shared<CMediaType>();
    type->SetType(&MEDIATYPE_Audio);
    type->SetSubtype(&MEDIASUBTYPE_PCM);
    type->SetFormatType(&FORMAT_WaveFormatEx);
    type->SetSampleSize(kSampleSize);
    // The rates must agree with each other: one channel of 16 bits is 2 bytes per block, and 8000
    // blocks a second make 16000 bytes.
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    type->SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
    media_types_.push_back(type);
  }
};

class TestContainer : public MediaContainer {
 public:
  TestContainer(StartBufferTimeProvider* provider, ISourceStream* source)
      : MediaContainer(provider, source) {}

  bool Open() override {
    uint8_t header[kHeaderSize];
    if (source()->SetPosition(0) != S_OK || !Read(header, kHeaderSize) ||
        memcmp(header, kMagic, 4) != 0 || header[4] < 1 || header[4] > 4) {
      return false;
    }
    for (int i = 1; i <= header[4]; ++i) {
      auto track = std::make_shared<TestTrack>(i);
      track->BuildMediaTypes();
      tracks_.push_back(track);
    }
    // The interface is only a probe for a source that is still filling. Scanning such a source for
    // its duration would wait in Read for bytes to arrive. The position already stands behind the
    // header, so streaming can start from here.
    ISourceStreamBuffering* buffering = nullptr;
    if (SUCCEEDED(
            source()->QueryInterface(IID_ISourceStreamBuffering,
                                     reinterpret_cast<void**>(&buffering)))) {
      // Still arriving: the end is not known.
      buffering->Release();
      duration_known_ = false;
      duration_ = std::numeric_limits<int64_t>::max();
      return true;
    }
    int64_t start = 0, stop = 0;
    int32_t length = 0;
    // Hops from header to header without reading payloads and keeps the latest stop time, as
    // appended packets need not be in time order. The walk ends at the first header that cannot be
    // read whole, so the position has to be set back to the first packet afterwards.
    while (ReadHeader(nullptr, &start, &stop, &length)) {
      duration_ = std::max<int64_t>(duration_, stop);
      int64_t position = 0;
      source()->GetPosition(&position);
      if (source()->SetPosition(position + length) != S_OK)
        break;
    }
    return source()->SetPosition(kHeaderSize) == S_OK;
  }

  bool GetTracks(std::vector<TrackRef>* tracks) override {
    tracks->insert(tracks->end(), tracks_.begin(), tracks_.end());
    return !tracks_.empty();
  }

  bool PrepareStreaming() override { return true; }

  // There is no index, so a seek walks the headers from the first packet and stops at the first
  // one whose start is not before the time. With packets starting at 0, 100 and 200, a seek to 150
  // stops at 200. The position goes back to the start of that header so that ReadPacket sees it
  // whole.
  bool Seek(int64_t time) override {
    DropPending();
    pre_read_amount_ = 0;
    if (source()->SetPosition(kHeaderSize) != S_OK)
      return false;
    for (;;) {
      int64_t position = 0;
      source()->GetPosition(&position);
      int64_t start = 0, stop = 0;
      int32_t length = 0;
      // A header that cannot be read ends the walk too, so a seek past the last packet leaves the
      // position at the end of the data.
      if (!ReadHeader(nullptr, &start, &stop, &length) || start >= time) {
        if (source()->SetPosition(position) != S_OK)
          return false;
        break;
      }
      if (source()->SetPosition(position + kPacketHeaderSize + length) != S_OK)
        return false;
    }
    return SkipToTime(time);
  }

  bool ReadPacket(PacketList* out) override {
    int32_t track = 0;
    int64_t start = 0, stop = 0;
    int32_t length = 0;
    uint8_t header[kPacketHeaderSize];
    int32_t got = 0;
    HRESULT hr = source()->Read(header, kPacketHeaderSize, &got);
    // ArrivingStream returns S_FALSE when a flush cuts the read short. That is reported as success
    // with no packet added.
    if (hr == S_FALSE)
      return true;
    if (hr != S_OK) {
      // Nothing more at the very end is the end of the data.
      bool at_end = false;
      // A clean end needs both no bytes read and the stream at its end; a header cut off in the
      // middle is a failure.
      return got == 0 && SUCCEEDED(source()->IsEndOfStream(&at_end)) && at_end;
    }
    Parse(header, &track, &start, &stop, &length);
    auto packet = std::make_shared<Packet>(track, nullptr, length, start, stop,
                                           true, false);
    if (length > 0 && !Read(packet->payload().data(), length))
      return false;
    // Open accepts at most four tracks, so a packet of this track has to come in through
    // MakeTestStream's extra packets.
    if (track == kThrowingTrack)
      throw std::runtime_error("the reader threw");
    out->push_back(packet);
    return true;
  }

 private:
  bool Read(void* buffer, int32_t length) {
    int32_t got = 0;
    return source()->Read(buffer, length, &got) == S_OK;
  }
  static void Parse(const uint8_t* header,
                    int32_t* track,
                    int64_t* start,
                    int64_t* stop,
                    int32_t* length) {
    *track = header[0];
    // The fields start at offsets 1, 9 and 17, which are not aligned for their types, hence
    // memcpy.
    memcpy(start, header + 1, 8);
    memcpy(stop, header + 9, 8);
    uint16_t size = 0;
    memcpy(&size, header + 17, 2);
    *length = size;
  }
  bool ReadHeader(int32_t* track,
                  int64_t* start,
                  int64_t* stop,
                  int32_t* length) {
    uint8_t header[kPacketHeaderSize];
    if (!Read(header, kPacketHeaderSize))
      return false;
    int32_t ignored = 0;
    Parse(header, track ? track : &ignored, start, stop, length);
    return true;
  }

  std::vector<TrackRef> tracks_;
};

}  // namespace

std::vector<uint8_t> MakeTestStream(int tracks,
                                    int per_track,
                                    int64_t duration,
                                    int values,
                                    const std::vector<TestPacketSpec>& extra) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  out.push_back(static_cast<uint8_t>(tracks));
  // The outer loop runs over time, so two tracks with two packets each come out as track 1, 2, 1,
  // 2 with the values 0, 0, 1, 1. Packets of one round share their start and stop.
  for (int i = 0; i < per_track; ++i) {
    for (int t = 1; t <= tracks; ++t) {
      PutPacket(&out, {t, i * duration, (i + 1) * duration,
                       static_cast<int16_t>(i), values});
    }
  }
  for (const TestPacketSpec& spec : extra)
    PutPacket(&out, spec);
  return out;
}

int ValueOf(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 2)
    return -1;
  int16_t first = 0;
  memcpy(&first, bytes.data(), 2);
  // Compares whole values only: of 5 bytes the first four are checked and the last is ignored. A
  // payload that really holds -1 cannot be told from a mixed one.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t value = 0;
    memcpy(&value, bytes.data() + i, 2);
    if (value != first)
      return -1;
  }
  return first;
}

// TestSplitter ---------------------------------------------------------------

TestSplitterPin::TestSplitterPin(BaseSplitter* splitter,
                                 const MediaTypes& types,
                                 int32_t track)
    : BaseSplitterOutputPin(splitter,
                            types,
                            track == 1 ? L"Track 1" : L"Track 2",
                            splitter->filter_lock(),
                            nullptr,
                            track) {}

HRESULT TestSplitterPin::DeliverPacket(const PacketRef& packet,
                                       const DemuxToken& token) {
  // Counting starts at 1, so the default of 0 matches no packet. The count moves on after a throw,
  // and later packets are delivered as usual.
  if (++delivered_ == throw_on_packet_)
    throw std::bad_alloc();
  return BaseSplitterOutputPin::DeliverPacket(packet, token);
}

// The base class does the sleeping before lock_ is taken, so a test in WaitUntilPaced is not held
// up by it. Only a call that really slept is counted.
bool TestSplitterPin::PaceAgainst(int64_t minimum) {
  bool slept = BaseSplitterOutputPin::PaceAgainst(minimum);
  if (slept) {
    base::AutoLock lock(lock_);
    ++paced_;
    changed_.Broadcast();
  }
  return slept;
}

bool TestSplitterPin::WaitUntilPaced(int timeout_ms) {
  const base::TimeTicks deadline =
      base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(timeout_ms);
  base::AutoLock lock(lock_);
  // The count is not reset, so pacing that happened before the call satisfies the wait at once.
  // The deadline is fixed up front, so early wakeups do not lengthen the timeout.
  while (paced_ == 0) {
    const base::TimeDelta left = deadline - base::TimeTicks::Now();
    if (left <= base::TimeDelta())
      return false;
    changed_.TimedWait(left);
  }
  return true;
}

HRESULT TestSplitter::SeekContainer(int64_t time) {
  // Throws in place of the base class's seek, so the container is not touched by the seek that
  // fails.
  if (++seeks_ == throw_on_seek_)
    throw std::runtime_error("the seek threw");
  return BaseSplitter::SeekContainer(time);
}

TestSplitter* TestSplitter::Create() {
  TestSplitter* splitter = new TestSplitter();
  splitter->AddRef();
  return splitter;
}

TestSplitter::TestSplitter()
    : BaseSplitter(L"TestSplitter", nullptr, nullptr) {}

TestSplitterPin* TestSplitter::TrackPin(int32_t track) {
  for (int i = 0; i < GetPinCount() - 1; ++i) {
    // The cast relies on each pin before the last being one that CreateOutputPins added.
    auto* pin = static_cast<TestSplitterPin*>(GetPin(i));
    if (pin->track_number() == track)
      return pin;
  }
  return nullptr;
}

std::unique_ptr<MediaContainer> TestSplitter::CreateContainer(
    StartBufferTimeProvider* provider) {
  ISourceStream* stream = nullptr;
  if (!reader() || FAILED(reader()->QueryInterface(
                       IID_ISourceStream, reinterpret_cast<void**>(&stream)))) {
    return nullptr;
  }
  std::unique_ptr<MediaContainer> container(
      new TestContainer(provider, stream));
  // Gives up the reference QueryInterface added; it is held until here so that the stream stays
  // alive while the container is constructed.
  stream->Release();
  return container;
}

HRESULT TestSplitter::CreateOutputPins() {
  std::vector<TrackRef> tracks;
  // GetTracks also reports false for an empty list, so a container without tracks fails here
  // instead of giving a splitter without output pins.
  if (!container() || !container()->GetTracks(&tracks))
    return VFW_E_INVALID_MEDIA_TYPE;
  for (const TrackRef& track : tracks) {
    AddOutputPin(std::make_unique<TestSplitterPin>(this, track->media_types(),
                                                   track->number()));
  }
  return S_OK;
}

// ArrivingStream -------------------------------------------------------------

ArrivingStream::ArrivingStream(std::vector<uint8_t> data,
                               int64_t arrived,
                               IUnknown* outer)
    : velk::Unknown(outer), data_(std::move(data)), arrived_(arrived) {}

ArrivingStream::~ArrivingStream() {
  // Still set only if no read ever had to wait; Read otherwise takes the listener and releases it
  // itself.
  if (listener_)
    listener_->Release();
}

HRESULT ArrivingStream::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out && IsEqualIID(iid, IID_ISourceStream))
    return GetInterface(static_cast<ISourceStream*>(this), out);
  if (out && IsEqualIID(iid, IID_ISourceStreamBuffering))
    return GetInterface(static_cast<ISourceStreamBuffering*>(this), out);
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

void ArrivingStream::Arrive(int64_t bytes) {
  base::AutoLock lock(lock_);
  // The mark only moves forward and stops at the end of the data. With 500 bytes of data and 100
  // arrived, Arrive(50) changes nothing and Arrive(900) gives 500.
  arrived_ = std::min<int64_t>(std::max(arrived_, bytes), data_.size());
  changed_.Broadcast();
}

bool ArrivingStream::WaitUntilBlocked(int timeout_ms) {
  const base::TimeTicks deadline =
      base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(timeout_ms);
  base::AutoLock lock(lock_);
  // The flag is up only while Read is waiting, so true means the reader had used up what had
  // arrived at that moment.
  while (!blocked_) {
    const base::TimeDelta left = deadline - base::TimeTicks::Now();
    if (left <= base::TimeDelta())
      return false;
    changed_.TimedWait(left);
  }
  return true;
}

int64_t ArrivingStream::position() {
  base::AutoLock lock(lock_);
  return position_;
}

HRESULT ArrivingStream::BeginFlush() {
  base::AutoLock lock(lock_);
  // Stays set until EndFlush, so a read that begins in between also returns S_FALSE at once, with
  // no bytes.
  abort_ = true;
  changed_.Broadcast();
  return S_OK;
}

HRESULT ArrivingStream::EndFlush() {
  base::AutoLock lock(lock_);
  abort_ = false;
  return S_OK;
}

HRESULT ArrivingStream::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  *size = static_cast<int64_t>(data_.size());
  return S_OK;
}

HRESULT ArrivingStream::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  base::AutoLock lock(lock_);
  *position = position_;
  return S_OK;
}

HRESULT ArrivingStream::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  base::AutoLock lock(lock_);
  *at_end = position_ >= static_cast<int64_t>(data_.size());
  return S_OK;
}

// Copies what has arrived, then waits and copies again until the request is filled. A read of 19
// bytes at position 5 with 10 arrived takes 5, then waits for the other 14. The result is S_OK
// when filled, S_FALSE on a flush and E_FAIL when the data ends first. In the last two cases the
// bytes already copied are reported and the position stays behind them.
HRESULT ArrivingStream::Read(void* buffer,
                             int32_t length,
                             int32_t* bytes_read) {
  base::AutoLock lock(lock_);
  int32_t got = 0;
  HRESULT hr = S_FALSE;
  for (;;) {
    if (abort_)
      break;
    // SetPosition may go past what has arrived, so the difference can be negative and is raised to
    // zero before it becomes a copy size.
    const int64_t ready = std::min<int64_t>(
        length - got, std::max<int64_t>(arrived_ - position_, 0));
    memcpy(static_cast<uint8_t*>(buffer) + got, data_.data() + position_,
           static_cast<size_t>(ready));
    got += static_cast<int32_t>(ready);
    position_ += ready;
    if (got == length) {
      hr = S_OK;
      break;
    }
    if (arrived_ >= static_cast<int64_t>(data_.size())) {
      hr = E_FAIL;
      break;
    }
    if (IUnknown* listener = listener_) {
      // Cleared before the lock is released, so that no other call can use or release the same
      // reference. The lock is dropped because the callback may call back into this stream, which
      // would deadlock.
      listener_ = nullptr;
      {
        base::AutoUnlock unlock(lock_);
        static_cast<IAsyncCallback*>(listener)->Invoke(0);
        listener->Release();
      }
      continue;  // Data may have come meanwhile.
    }
    blocked_ = true;
    changed_.Broadcast();
    // One new byte is enough to wake the reader; the outer loop copies it and waits again if the
    // request is still short.
    while (!abort_ && arrived_ <= position_)
      changed_.Wait();
    blocked_ = false;
  }
  if (bytes_read)
    *bytes_read = got;
  return hr;
}

HRESULT ArrivingStream::SetPosition(int64_t position) {
  base::AutoLock lock(lock_);
  // The very end is a valid position, and so is one that has not arrived yet; a read there waits.
  if (position < 0 || position > static_cast<int64_t>(data_.size()))
    return E_FAIL;
  position_ = position;
  return S_OK;
}

HRESULT ArrivingStream::GetAvailableFrom(int64_t position, int64_t* bytes) {
  if (!bytes)
    return E_POINTER;
  base::AutoLock lock(lock_);
  *bytes = std::max<int64_t>(arrived_ - position, 0);
  return S_OK;
}

HRESULT ArrivingStream::SetBufferingListener(IUnknown* listener) {
  if (!listener)
    return E_POINTER;
  // Taken before the old reference is released, so setting the same listener again cannot destroy
  // it in between.
  listener->AddRef();
  base::AutoLock lock(lock_);
  if (listener_)
    listener_->Release();
  listener_ = listener;
  return S_OK;
}

HRESULT ArrivingStream::GetBufferedAhead(int64_t* bytes) {
  if (!bytes)
    return E_POINTER;
  base::AutoLock lock(lock_);
  *bytes = std::max<int64_t>(arrived_ - position_, 0);
  return S_OK;
}

// BufferingListener ----------------------------------------------------------

HRESULT BufferingListener::OnBufferingBegin() {
  base::AutoLock lock(lock_);
  log_ += "B";
  changed_.Broadcast();
  return S_OK;
}

HRESULT BufferingListener::OnBufferingEnd() {
  base::AutoLock lock(lock_);
  log_ += "E";
  changed_.Broadcast();
  return S_OK;
}

std::string BufferingListener::log() {
  base::AutoLock lock(lock_);
  return log_;
}

bool BufferingListener::WaitForLog(const std::string& suffix, int timeout_ms) {
  const base::TimeTicks deadline =
      base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(timeout_ms);
  base::AutoLock lock(lock_);
  // The size check comes first because the subtraction after it would wrap around on a log shorter
  // than the suffix. Only the end is compared, so "BE" matches the log "BEBE" as well.
  while (log_.size() < suffix.size() ||
         log_.compare(log_.size() - suffix.size(), suffix.size(), suffix) !=
             0) {
    const base::TimeDelta left = deadline - base::TimeTicks::Now();
    if (left <= base::TimeDelta())
      return false;
    changed_.TimedWait(left);
  }
  return true;
}
