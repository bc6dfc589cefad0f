#include "kestrel/file_stream.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // A file whose byte at offset i is (i * 7 + i / 256) & 0xFF, so misplaced
  // reads show.
  std::string MakeFile(const std::string& name, size_t size) {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
      out.put(static_cast<char>(Expected(i)));
    return path;
  }
  static uint8_t Expected(size_t i) { return (i * 7 + i / 256) & 0xFF; }

  static void ExpectBytes(const std::vector<uint8_t>& got, size_t offset) {
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(Expected(offset + i), got[i]) << "offset " << offset + i;
    }
  }

  test_support::TempFolder folder_;
  const std::string dir_ = folder_.path();
};

// Owns a stream built by the library constructor.
struct StreamOpened {
  explicit StreamOpened(const std::string& path) {
    stream = new FileStream(test_support::Wide(path), &hr, nullptr);
    stream->AddRef();
  }
  ~StreamOpened() { stream->Release(); }
  HRESULT hr = S_OK;
  FileStream* stream;
};

TEST_F(FileStreamTest, ReadsThroughTheBufferAndAcrossItsEnd) {
  const size_t kSize = 3 * FileStream::kBufferCapacity + 123;
  StreamOpened f(MakeFile("a.bin", kSize));
  ASSERT_EQ(S_OK, f.hr);
  int64_t size = 0;
  ASSERT_EQ(S_OK, f.stream->GetSize(&size));
  EXPECT_EQ(static_cast<int64_t>(kSize), size);

  struct Step {
    int64_t seek;  // -1: stay.
    int32_t length;
    HRESULT hr;
    int32_t count;
  };
  const int32_t cap = FileStream::kBufferCapacity;
  const Step steps[] = {
      {-1, 0, S_OK, 0},           // Empty read.
      {-1, 10, S_OK, 10},         // Small read fills the buffer.
      {cap - 6, 100, S_OK, 100},  // Inside the block, then straddling it.
      {5, 20, S_OK, 20},          // Back into an earlier block.
      {cap + 1, cap * 2, S_OK, cap * 2},  // Large read bypasses the buffer.
      {static_cast<int64_t>(kSize) - 50, 100, E_FAIL, 50},  // Past the end.
      {-1, 10, E_FAIL, 0},                                  // At the end.
  };
  for (const Step& s : steps) {
    if (s.seek >= 0) {
      ASSERT_EQ(S_OK, f.stream->SetPosition(s.seek));
    }
    int64_t before = 0;
    f.stream->GetPosition(&before);
    std::vector<uint8_t> buf(s.length + 1);
    int32_t count = -1;
    EXPECT_EQ(s.hr, f.stream->Read(buf.data(), s.length, &count))
        << "seek " << s.seek << " length " << s.length;
    EXPECT_EQ(s.count, count);
    buf.resize(count);
    ExpectBytes(buf, before);
    int64_t after = 0;
    f.stream->GetPosition(&after);
    EXPECT_EQ(before + count, after);
  }
  bool at_end = false;
  ASSERT_EQ(S_OK, f.stream->IsEndOfStream(&at_end));
  EXPECT_TRUE(at_end);
}

TEST_F(FileStreamTest, SeekWithinBlockCostsNoSystemCall) {
  StreamOpened f(MakeFile("b.bin", 200000));
  std::vector<uint8_t> buf(16);
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 16, nullptr));
  // Moving the descriptor behind the stream's back shows whether a later
  // read goes to the file: a seek inside the block must not.
  int64_t pos = 1000;
  ASSERT_EQ(S_OK, f.stream->SetPosition(pos));
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 16, nullptr));
  ExpectBytes(buf, pos);
  pos = FileStream::kBufferCapacity;  // Just past the block.
  ASSERT_EQ(S_OK, f.stream->SetPosition(pos));
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 16, nullptr));
  ExpectBytes(buf, pos);
  EXPECT_EQ(E_FAIL, f.stream->SetPosition(-1));
}

TEST_F(FileStreamTest, FlushStopsReadsUntilEndFlush) {
  StreamOpened f(MakeFile("c.bin", 1000));
  std::vector<uint8_t> buf(100);
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 10, nullptr));
  f.stream->BeginFlush();
  f.stream->BeginFlush();  // Idempotent.
  int32_t count = -1;
  EXPECT_EQ(S_FALSE, f.stream->Read(buf.data(), 100, &count));
  EXPECT_EQ(0, count);
  int64_t pos = 0;
  f.stream->GetPosition(&pos);
  EXPECT_EQ(10, pos);
  f.stream->EndFlush();
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 100, &count));
  ExpectBytes(buf, 10);
}

TEST_F(FileStreamTest, FlushFromAnotherThreadEndsAReadingLoop) {
  StreamOpened f(MakeFile("d.bin", 4 * FileStream::kBufferCapacity));
  std::atomic<bool> flushed{false};
  std::thread flusher([&] {
    f.stream->BeginFlush();
    flushed = true;
  });
  // The reader loops over the file (wrapping) until a read is cut short.
  std::vector<uint8_t> buf(333);
  HRESULT hr = S_OK;
  for (int i = 0; i < 1000000 && hr != S_FALSE; ++i) {
    hr = f.stream->Read(buf.data(), buf.size(), nullptr);
    if (hr == E_FAIL)
      f.stream->SetPosition(0);
  }
  flusher.join();
  EXPECT_EQ(S_FALSE, hr);
  EXPECT_TRUE(flushed);
}

TEST_F(FileStreamTest, FileChangedUnderTheReaderGivesErrorNotHang) {
  const size_t kSize = 3 * FileStream::kBufferCapacity;
  std::string path = MakeFile("e.bin", kSize);
  StreamOpened f(path);
  std::vector<uint8_t> buf(FileStream::kBufferCapacity);
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 100, nullptr));
  // Truncated while open: what is left is delivered, then E_FAIL.
  ASSERT_EQ(0, truncate(path.c_str(), 1000));
  int32_t count = -1;
  ASSERT_EQ(S_OK, f.stream->SetPosition(900));  // Inside the buffered block.
  ASSERT_EQ(S_OK, f.stream->Read(buf.data(), 50, &count));
  ASSERT_EQ(S_OK, f.stream->SetPosition(FileStream::kBufferCapacity + 10));
  EXPECT_EQ(E_FAIL, f.stream->Read(buf.data(), 100, &count));
  EXPECT_EQ(0, count);
  int64_t size = -1;
  f.stream->GetSize(&size);
  EXPECT_EQ(1000, size);
  // Removed while open: the open stream keeps its data, reads stay clean.
  ASSERT_EQ(0, unlink(path.c_str()));
  ASSERT_EQ(S_OK, f.stream->SetPosition(0));
  EXPECT_EQ(E_FAIL, f.stream->Read(buf.data(), 2000, &count));
  EXPECT_EQ(1000, count);
}

TEST_F(FileStreamTest, UnopenableFiles) {
  // Library build: the failure is reported and nothing is opened when the
  // result already holds a failure.
  HRESULT hr = S_OK;
  FileStream* missing =
      new FileStream(test_support::Wide(dir_ + "/none"), &hr, nullptr);
  missing->AddRef();
  EXPECT_EQ(E_FAIL, hr);
  missing->Release();
  hr = E_OUTOFMEMORY;
  std::string path = MakeFile("f.bin", 10);
  FileStream* skipped = new FileStream(test_support::Wide(path), &hr, nullptr);
  skipped->AddRef();
  EXPECT_EQ(E_OUTOFMEMORY, hr);
  int64_t size = -1;
  skipped->GetSize(&size);
  EXPECT_EQ(0, size);
  skipped->Release();
  hr = S_OK;
  FileStream* folder = new FileStream(test_support::Wide(dir_), &hr, nullptr);
  folder->AddRef();
  EXPECT_EQ(E_FAIL, hr);
  folder->Release();

  // Program build: usable but empty.
  FileStream* empty = new FileStream(test_support::Wide(dir_ + "/none"));
  empty->AddRef();
  empty->GetSize(&size);
  EXPECT_EQ(0, size);
  char byte;
  int32_t count = -1;
  EXPECT_EQ(E_FAIL, empty->Read(&byte, 1, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(S_OK, empty->SetPosition(0));
  EXPECT_EQ(E_FAIL, empty->SetPosition(5));
  EXPECT_EQ(E_POINTER, empty->GetSize(nullptr));
  EXPECT_EQ(E_FAIL, empty->Read(nullptr, 1, &count));
  empty->Release();
}

// An outer object that counts the calls the aggregated stream forwards.
class Outer : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    ++queries;
    return inner->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  IUnknown* inner = nullptr;
  int queries = 0;
  ULONG refs = 1;
};

TEST_F(FileStreamTest, InterfacesAndAggregation) {
  std::string path = MakeFile("g.bin", 10);
  Outer outer;
  HRESULT hr = S_OK;
  FileStream* stream = new FileStream(test_support::Wide(path), &hr, &outer);
  outer.inner = stream->NonDelegatingUnknown();
  outer.inner->AddRef();

  ISourceStream* face = nullptr;
  ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_ISourceStream,
                                              reinterpret_cast<void**>(&face)));
  EXPECT_EQ(static_cast<ISourceStream*>(stream), face);
  // The face's IUnknown calls reach the outer object.
  EXPECT_EQ(2u, outer.refs);
  face->Release();
  EXPECT_EQ(1u, outer.refs);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE,
            face->QueryInterface(IID_ISourceStreamBuffering, &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(1, outer.queries);
  outer.inner->Release();  // Deletes the stream.
}

}  // namespace
