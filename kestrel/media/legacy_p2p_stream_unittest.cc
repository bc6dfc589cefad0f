/*
 * Drives a LegacyP2PStream over a fake host whose bytes arrive under the test's control. The fake
 * hands out bytes up to its prefix, and its hook changes the scene from inside a host read, so a
 * waiting read can be fed or flushed without a second thread. The fixture holds the host and one
 * reference on the stream, and the tests check results, listener calls and the restarts asked of
 * the host.
 */
#include "kestrel/media/legacy_p2p_stream.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/splitter_interfaces.h"

namespace {

// A host cache stream over a byte vector of which |prefix| bytes from the
// start have arrived. |on_read| runs at every read, before it copies.
class FakeHost : public ILegacyP2PStream {
 public:
  explicit FakeHost(size_t size) : data(size) {
    // The product i * 7 repeats every 256 bytes; the i / 256 term makes neighbouring blocks
    // differ, so a copy from the wrong block shows: byte 0 is 0, byte 256 is 1.
    for (size_t i = 0; i < size; ++i)
      data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Counts without deleting, because the fake is a fixture member; refs starts at 1 for that
  // owner.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  int STDMETHODCALLTYPE Read(void* buffer, unsigned length) override {
    ++reads;
    if (on_read)
      on_read(reads);
    // Zero here means no bytes yet, not the end. The test also keeps the subtraction below from
    // going negative.
    if (position >= prefix)
      return 0;
    const int64_t n = std::min<int64_t>(length, prefix - position);
    memcpy(buffer, &data[position], static_cast<size_t>(n));
    position += n;
    return static_cast<int>(n);
  }
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  int STDMETHODCALLTYPE Reserved2() override { return 0; }
  // Measured against the whole size, not the prefix, so a host that is merely short of bytes does
  // not report its end.
  bool STDMETHODCALLTYPE IsEndOfStream() override {
    return position >= static_cast<int64_t>(data.size());
  }
  int64_t STDMETHODCALLTYPE GetPosition() override { return position; }
  void STDMETHODCALLTYPE SetPosition(int64_t p) override { position = p; }
  int64_t STDMETHODCALLTYPE Reserved3(int32_t, int32_t, int32_t) override {
    return 0;
  }
  int64_t STDMETHODCALLTYPE GetSize() override {
    return static_cast<int64_t>(data.size());
  }
  int64_t STDMETHODCALLTYPE GetAvailableSize() override { return prefix; }
  bool STDMETHODCALLTYPE Reserved4(int32_t) override { return false; }
  int STDMETHODCALLTYPE Reserved5() override { return 0; }
  void STDMETHODCALLTYPE RestartDownloadAt(int64_t p) override {
    restarts.push_back(p);
  }
  int64_t STDMETHODCALLTYPE GetAvailableEnd() override {
    return std::max(prefix, position);
  }
  int64_t STDMETHODCALLTYPE GetAvailableFrom(int64_t p) override {
    return p == 5000 ? 77 : 0;
  }

  std::vector<uint8_t> data;
  int64_t prefix = 0;
  int64_t position = 0;
  int reads = 0;
  int refs = 1;
  std::vector<int64_t> restarts;
  std::function<void(int)> on_read;
};

class P2pListener : public IAsyncCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE Invoke(int32_t) override {
    ++calls;
    return S_OK;
  }
  int refs = 1;
  int calls = 0;
};

class LegacyP2PStreamTest : public testing::Test {
 protected:
  LegacyP2PStreamTest() : host_(4000) {
    stream_ = new LegacyP2PStream(&host_, nullptr);
    stream_->AddRef();
  }
  ~LegacyP2PStreamTest() override {
    // Runs while host_ still exists. The stream must give back its host reference as it goes,
    // which leaves the owner's 1.
    stream_->Release();
    EXPECT_EQ(1, host_.refs);
  }

  FakeHost host_;
  LegacyP2PStream* stream_;
};

TEST_F(LegacyP2PStreamTest, AReadWaitsForArrivingBytesAndTellsItsListenerOnce) {
  host_.prefix = 600;
  // The rest arrives while the read waits its first round.
  host_.on_read = [this](int read) {
    // The hook runs before the fake copies: host read 1 gives 600 bytes, and read 2 already finds
    // the other 400.
    if (read == 2)
      host_.prefix = 4000;
  };
  P2pListener listener;
  ASSERT_EQ(S_OK, stream_->SetBufferingListener(&listener));
  std::vector<uint8_t> buffer(1000);
  int32_t got = 0;
  EXPECT_EQ(S_OK, stream_->Read(buffer.data(), 1000, &got));
  EXPECT_EQ(1000, got);
  EXPECT_EQ(0, memcmp(buffer.data(), host_.data.data(), 1000));
  EXPECT_EQ(1, listener.calls);
  EXPECT_EQ(1, listener.refs);  // Released after its one call.

  // The host's end delivers what exists.
  buffer.resize(3500);
  EXPECT_EQ(S_FALSE, stream_->Read(buffer.data(), 3500, &got));
  EXPECT_EQ(3000, got);
  EXPECT_EQ(S_FALSE, stream_->Read(buffer.data(), 10, &got));
  EXPECT_EQ(0, got);
}

TEST_F(LegacyP2PStreamTest, AFlushEndsAWaitingReadWithWhatItHas) {
  host_.prefix = 300;
  host_.on_read = [this](int read) {
    // Read 2 finds nothing past byte 300, so the flush arrives from inside the host's own read.
    if (read == 2)
      stream_->BeginFlush();
  };
  std::vector<uint8_t> buffer(1000);
  int32_t got = -1;
  EXPECT_EQ(S_FALSE, stream_->Read(buffer.data(), 1000, &got));
  EXPECT_EQ(300, got);
  host_.on_read = nullptr;
  host_.prefix = 4000;
  // Bytes are there now, yet none are given until EndFlush: the flush outlasts the read it
  // interrupted.
  EXPECT_EQ(S_FALSE, stream_->Read(buffer.data(), 10, &got));
  EXPECT_EQ(0, got);
  stream_->EndFlush();
  EXPECT_EQ(S_OK, stream_->Read(buffer.data(), 10, &got));
  EXPECT_EQ(10, got);
}

TEST_F(LegacyP2PStreamTest, SeeksBeyondTheHeldPrefixRestartTheDownload) {
  host_.prefix = 1000;
  EXPECT_EQ(S_OK, stream_->SetPosition(4000));  // the exact size
  EXPECT_EQ(E_FAIL, stream_->SetPosition(4001));
  EXPECT_EQ(S_OK, stream_->SetPosition(500));  // back from beyond
  EXPECT_EQ(S_OK, stream_->SetPosition(700));  // inside: nothing to fetch
  // The refused 4001 left no restart. 500 lies within the held 1000 bytes but is fetched, since
  // the seek came from 4000, beyond them.
  EXPECT_EQ(std::vector<int64_t>({4000, 500}), host_.restarts);

  stream_->SetRestartDownloadOnSeek(false);
  EXPECT_EQ(S_OK, stream_->SetPosition(3000));
  EXPECT_EQ(2u, host_.restarts.size());

  int64_t bytes = 0;
  EXPECT_EQ(S_OK, stream_->GetAvailableFrom(0, &bytes));
  // The fake's own GetAvailableFrom(0) is 0, so this 1000 must come from the held prefix.
  EXPECT_EQ(1000, bytes);
  EXPECT_EQ(S_OK, stream_->GetAvailableFrom(5000, &bytes));
  EXPECT_EQ(77, bytes);
  EXPECT_EQ(E_POINTER, stream_->GetAvailableFrom(0, nullptr));
  EXPECT_EQ(E_POINTER, stream_->SetBufferingListener(nullptr));
}

}  // namespace
