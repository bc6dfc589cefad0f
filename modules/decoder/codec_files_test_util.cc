/*
 * Makes test audio by running command-line encoders, decodes it with ffmpeg through a temporary
 * WAV file, and serves bytes from memory as a stream and as a source filter. In the stream, one
 * mutex guards the position, the available count, the flags and the listener. A read that needs
 * bytes not yet available sleeps on a condition variable until SetAvailable or BeginFlush wakes
 * it. The filter's pin offers the same stream through IAsyncReader, so both ways of reading move
 * one shared position.
 */
#include "modules/decoder/codec_files_test_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "kestrel/splitter_interfaces.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"

extern char** environ;

namespace codec_test {

bool Run(const std::vector<std::string>& argv) {
  // posix_spawnp wants a null-terminated array of mutable pointers. They point into |argv|, which
  // outlives the call.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return false;
  int status = 0;
  // A signal can interrupt the wait, so it is repeated until the child has been collected.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit status and counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeSweep(const std::string& path, double seconds) {
  char length[32];
  // Three decimals, so 2.5 becomes "2.500". Each of the two sine sweeps fills one channel, so left
  // and right differ as well.
  snprintf(length, sizeof(length), "%.3f", seconds);
  // -R: the same dither in every run, so a run's bytes can be made again.
  return Run({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", path,
              "synth", length, "sine", "200-3000", "sine", "300-4000", "vol",
              "0.5"});
}

namespace {

struct Maker {
  const char* name;
  std::vector<std::string> argv;  // "IN" and "OUT" stand for the paths.
};

const std::vector<Maker>& Makers() {
  static const std::vector<Maker> makers = {
      {"flac", {"flac", "--silent", "-f", "-o", "OUT", "IN"}},
      {"ogg", {"oggenc", "-Q", "-q", "2", "-o", "OUT", "IN"}},
      {"opus", {"opusenc", "--quiet", "--bitrate", "64", "IN", "OUT"}},
      {"m4a", {"ffmpeg", "-i", "IN", "-c:a", "aac", "-b:a", "96k", "OUT"}},
      {"alac", {"ffmpeg", "-i", "IN", "-c:a", "alac", "-f", "ipod", "OUT"}},
      {"wma", {"ffmpeg", "-i", "IN", "-c:a", "wmav2", "-f", "asf", "OUT"}},
      {"wv", {"wavpack", "-q", "-y", "IN", "-o", "OUT"}},
      {"aiff", {"ffmpeg", "-i", "IN", "-f", "aiff", "OUT"}},
      {"aac", {"ffmpeg", "-i", "IN", "-c:a", "aac", "-f", "adts", "OUT"}},
      {"ac3", {"ffmpeg", "-i", "IN", "-c:a", "ac3", "-f", "ac3", "OUT"}},
      {"mp3", {"lame", "--silent", "-b", "128", "IN", "OUT"}},
      {"wav", {"cp", "IN", "OUT"}},
      {"mkv",
       {"ffmpeg", "-i", "IN", "-c:a", "libvorbis", "-f", "matroska", "OUT"}},
  };
  return makers;
}

}  // namespace

bool MakeFile(const std::string& name,
              const std::string& wave,
              const std::string& path) {
  // The first maker of that name is run; an unknown name ends in false without running anything.
  for (const Maker& maker : Makers()) {
    if (name != maker.name)
      continue;
    std::vector<std::string> argv;
    // Only an argument that is exactly "IN" or "OUT" is replaced, not one that merely contains it.
    for (const std::string& arg : maker.argv)
      argv.push_back(arg == "IN" ? wave : arg == "OUT" ? path : arg);
    // These go right after the program's name, ahead of the input. Without -y ffmpeg would ask
    // before replacing an existing output.
    if (argv[0] == "ffmpeg")
      argv.insert(argv.begin() + 1, {"-v", "error", "-y"});
    return Run(argv);
  }
  return false;
}

bool DecodeWithFfmpeg(const std::string& path,
                      std::vector<int16_t>* samples,
                      int* channels,
                      int* rate) {
  const std::string wave = path + ".decoded.wav";
  if (!Run({"ffmpeg", "-v", "error", "-y", "-i", path, "-c:a", "pcm_s16le",
            "-f", "wav", wave})) {
    return false;
  }
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(wave);
  // The bytes are in memory by now, so the temporary file is removed whether or not they parse.
  unlink(wave.c_str());
  // ffmpeg may put a list chunk before the data: walk the chunks.
  size_t at = 12;
  // The first 12 bytes are the RIFF header. Each chunk then has a four-letter name, a
  // little-endian 32-bit size and its body.
  while (at + 8 <= bytes.size()) {
    const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 |
                          bytes[at + 6] << 16 |
                          static_cast<uint32_t>(bytes[at + 7]) << 24;
    const uint8_t* body = &bytes[at + 8];
    if (memcmp(&bytes[at], "fmt ", 4) == 0) {
      *channels = body[2] | body[3] << 8;
      *rate = body[4] | body[5] << 8 | body[6] << 16 | body[7] << 24;
    } else if (memcmp(&bytes[at], "data", 4) == 0) {
      // A chunk that claims more than the file holds is cut to what is there. The division below
      // drops an odd last byte.
      const size_t length = std::min<size_t>(size, bytes.size() - at - 8);
      samples->resize(length / 2);
      memcpy(samples->data(), body, samples->size() * 2);
      return true;
    }
    // Chunk bodies are padded to an even length: a size of 13 moves on by 8 + 13 + 1 = 22 bytes.
    at += 8 + size + (size & 1);
  }
  return false;
}

// Everything is available at first; a test calls SetAvailable to hold bytes back. |bytes_| is
// declared before |available_|, so its size can be used here.
MemoryStream::MemoryStream(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)),
      available_(static_cast<int64_t>(bytes_.size())) {}

void MemoryStream::SetAvailable(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  available_ = bytes;
  // Wakes a waiting Read, which goes on only if the new count covers what it wants.
  changed_.notify_all();
}

MemoryStream::~MemoryStream() {
  if (listener_)
    listener_->Release();
}

int64_t MemoryStream::available() {
  std::lock_guard<std::mutex> lock(mutex_);
  // SetAvailable takes any number, so the answer is capped at the real size.
  return std::min<int64_t>(available_, bytes_.size());
}

bool MemoryStream::WaitingForBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

bool MemoryStream::AwaitAReadWaitingForBytes() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Read sets the flag and notifies under the same mutex, so a read that began waiting before this
  // call is seen at once.
  return changed_.wait_for(lock,
                           std::chrono::milliseconds(test_support::kNoHangMs),
                           [this] { return waiting_; });
}

// IUnknown is answered through the ISourceStream base whichever face is asked, which keeps the
// object's identity the same for both.
STDMETHODIMP MemoryStream::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISourceStream)) {
    *out = static_cast<ISourceStream*>(this);
    AddRef();
    return S_OK;
  }
  if (IsEqualIID(iid, IID_ISourceStreamBuffering)) {
    *out = static_cast<ISourceStreamBuffering*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MemoryStream::AddRef() {
  return ++references_;
}

STDMETHODIMP_(ULONG) MemoryStream::Release() {
  const ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP MemoryStream::BeginFlush() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stays set until EndFlush. Until then each read returns S_FALSE at once, even when its bytes
  // are available.
  flushing_ = true;
  changed_.notify_all();
  return S_OK;
}

STDMETHODIMP MemoryStream::EndFlush() {
  std::lock_guard<std::mutex> lock(mutex_);
  flushing_ = false;
  return S_OK;
}

STDMETHODIMP MemoryStream::GetSize(int64_t* size) {
  *size = static_cast<int64_t>(bytes_.size());
  return S_OK;
}

STDMETHODIMP MemoryStream::GetPosition(int64_t* position) {
  std::lock_guard<std::mutex> lock(mutex_);
  *position = position_;
  return S_OK;
}

STDMETHODIMP MemoryStream::IsEndOfStream(bool* at_end) {
  std::lock_guard<std::mutex> lock(mutex_);
  *at_end = position_ >= static_cast<int64_t>(bytes_.size());
  return S_OK;
}

// Waits for the bytes wanted, but not for bytes past the end, which could never arrive. With 100
// bytes, position 90 and length 20, it waits until 100 are available, copies 10, moves to 100 and
// returns E_FAIL for the short read.
STDMETHODIMP MemoryStream::Read(void* buffer, int32_t length, int32_t* read) {
  std::unique_lock<std::mutex> lock(mutex_);
  const int64_t size = static_cast<int64_t>(bytes_.size());
  const int64_t wanted = std::min<int64_t>(position_ + length, size);
  const auto readable = [&] { return flushing_ || available_ >= wanted; };
  if (!readable()) {
    // Set and announced before the listener runs, so a test can already see the waiting read while
    // the callback is at work.
    waiting_ = true;
    changed_.notify_all();
    // The listener is taken out under the lock, which makes the call happen once, and its
    // reference is released here. The lock is dropped during the call because the listener may
    // call back into the stream, whose methods take the same non-recursive mutex.
    if (IUnknown* listener = listener_) {
      listener_ = nullptr;
      lock.unlock();
      static_cast<IAsyncCallback*>(listener)->Invoke(0);
      listener->Release();
      lock.lock();
    }
    // The condition is tested before sleeping, so bytes or a flush that came during the callback
    // are not missed.
    changed_.wait(lock, readable);
    waiting_ = false;
  }
  // A flush wins over available bytes and leaves the position alone, so the same read can be made
  // again afterwards.
  if (flushing_) {
    *read = 0;
    return S_FALSE;
  }
  // A position past the end gives a negative remainder, which counts as nothing: size 100,
  // position 120 and length 10 copy 0 bytes.
  const int32_t count = static_cast<int32_t>(
      std::max<int64_t>(0, std::min<int64_t>(length, size - position_)));
  if (count > 0)
    memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  *read = count;
  return count == length ? S_OK : E_FAIL;
}

STDMETHODIMP MemoryStream::SetPosition(int64_t position) {
  std::lock_guard<std::mutex> lock(mutex_);
  position_ = position;
  return S_OK;
}

// No lock is taken here since available() takes it. With 60 bytes available, position 40 gives 20
// and position 80 gives 0.
STDMETHODIMP MemoryStream::GetAvailableFrom(int64_t position, int64_t* bytes) {
  *bytes = std::max<int64_t>(0, available() - position);
  return S_OK;
}

STDMETHODIMP MemoryStream::SetBufferingListener(IUnknown* listener) {
  // The new listener is referenced before the old one is released, so setting the same one again
  // cannot destroy it. Null just clears the listener.
  if (listener)
    listener->AddRef();
  std::lock_guard<std::mutex> lock(mutex_);
  if (listener_)
    listener_->Release();
  listener_ = listener;
  return S_OK;
}

STDMETHODIMP MemoryStream::GetBufferedAhead(int64_t* bytes) {
  int64_t position = 0;
  // Both calls lock for themselves; holding the mutex across them would deadlock.
  GetPosition(&position);
  return GetAvailableFrom(position, bytes);
}

STDMETHODIMP MemoryStream::Reserved1(void*) {
  return E_NOTIMPL;
}

STDMETHODIMP MemoryStream::Reserved2(void*) {
  return E_NOTIMPL;
}

STDMETHODIMP MemoryStream::SetRestartDownloadOnSeek(bool) {
  return S_OK;
}

// Serves IAsyncReader (and the stream, when asked to) as the core's source
// pin does; the reader is a face of its own since IPin has flush calls of
// the same names.
class MemorySource::OutputPin final : public CBasePin {
 public:
  OutputPin(MemorySource* filter,
            MemoryStream* stream,
            bool offer_stream,
            HRESULT* result)
      : CBasePin(L"Memory output",
                 filter,
                 &filter->lock_,
                 result,
                 L"Output",
                 PINDIR_OUTPUT),
        stream_(stream),
        offer_stream_(offer_stream),
        reader_(this) {
    // The pin holds a reference of its own, so the stream lasts as long as the pin even if the
    // test lets go of it.
    stream_->AddRef();
  }
  ~OutputPin() override { stream_->Release(); }

  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IAsyncReader))
      return GetInterface(static_cast<IAsyncReader*>(&reader_), out);
    // The stream answers for itself here: the pointer handed out counts on the stream, not on the
    // pin's owner.
    if (offer_stream_ && (IsEqualIID(iid, IID_ISourceStream) ||
                          IsEqualIID(iid, IID_ISourceStreamBuffering))) {
      return stream_->QueryInterface(iid, out);
    }
    return CBasePin::NonDelegatingQueryInterface(iid, out);
  }
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsEqualGUID(type->majortype, MEDIATYPE_Stream) ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0)
      return E_INVALIDARG;
    // There is one type to offer, at position 0; the next position ends the enumeration.
    if (position > 0)
      return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_Stream);
    return S_OK;
  }
  // IPin's flush calls are meant for input pins, so this output pin refuses them. The reader's
  // calls of the same names go to the stream.
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

 private:
  // A member of the pin with no count of its own: its IUnknown calls go to the pin's owner, so a
  // reference to the reader keeps that owner alive.
  class Reader final : public IAsyncReader {
   public:
    explicit Reader(OutputPin* pin) : pin_(pin) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      return pin_->GetOwner()->QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override {
      return pin_->GetOwner()->AddRef();
    }
    STDMETHODIMP_(ULONG) Release() override {
      return pin_->GetOwner()->Release();
    }
    // Reading works through SyncRead alone; the allocator and the queued requests are refused.
    STDMETHODIMP RequestAllocator(IMemAllocator*,
                                  ALLOCATOR_PROPERTIES*,
                                  IMemAllocator**) override {
      return E_NOTIMPL;
    }
    STDMETHODIMP Request(IMediaSample*, DWORD_PTR) override {
      return E_NOTIMPL;
    }
    STDMETHODIMP WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override {
      return E_NOTIMPL;
    }
    STDMETHODIMP SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
    // Moves the stream's shared position. The stream's result is passed on as it is: S_FALSE when
    // flushed, E_FAIL when fewer bytes were left than asked for.
    STDMETHODIMP SyncRead(LONGLONG position,
                          LONG length,
                          BYTE* buffer) override {
      pin_->stream_->SetPosition(position);
      int32_t read = 0;
      return pin_->stream_->Read(buffer, length, &read);
    }
    // The total is the full size even while bytes are held back, so a caller can tell a stream
    // still arriving from a complete one.
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override {
      int64_t size = 0;
      pin_->stream_->GetSize(&size);
      *total = size;
      *available = pin_->stream_->available();
      return S_OK;
    }
    STDMETHODIMP BeginFlush() override { return pin_->stream_->BeginFlush(); }
    STDMETHODIMP EndFlush() override { return pin_->stream_->EndFlush(); }

   private:
    OutputPin* const pin_;
  };

  MemoryStream* const stream_;
  const bool offer_stream_;
  Reader reader_;
};

// clang-format off
DEFINE_GUID(CLSID_MemorySource, 0x6A1E0F42, 0x3B7C, 0x4D15, 0x9E, 0x28, 0x51, 0x0C, 0xA7, 0x93, 0x6D, 0x24);
// clang-format on

// static
MemorySource* MemorySource::Create(MemoryStream* stream, bool offer_stream) {
  MemorySource* source = new MemorySource(stream, offer_stream);
  source->AddRef();
  return source;
}

MemorySource::MemorySource(MemoryStream* stream, bool offer_stream)
    : CBaseFilter(L"Memory source", nullptr, &lock_, CLSID_MemorySource) {
  HRESULT hr = S_OK;
  pin_ = new OutputPin(this, stream, offer_stream, &hr);
}

// The filter owns the pin through a plain pointer. GetPin and Output hand it out without adding a
// reference.
MemorySource::~MemorySource() {
  delete pin_;
}

CBasePin* MemorySource::GetPin(int n) {
  return n == 0 ? pin_ : nullptr;
}

IPin* MemorySource::Output() {
  return pin_;
}

}  // namespace codec_test
