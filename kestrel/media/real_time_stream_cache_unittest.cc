/*
 * Streams from servers on the loopback address through the cache and checks the bytes readers get,
 * how the stream ends and which protocol connected. CacheHolder owns one reference and gives it
 * back at the end of its scope, so a test that looks at files or logs afterwards puts it in an
 * inner block. Construction starts the download on another thread, so the tests poll for its
 * effects or wait for it to stop. The proxy settings and the task probe are shared by the whole
 * process, and the tests that change them put them back.
 */
#include "kestrel/media/real_time_stream_cache.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/media/exception_listener_test_util.h"
#include "kestrel/media/net/mms_test_util.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "kestrel/media/net/net_url.h"
#include "kestrel/media/net/rtsp_peers_test_util.h"
#include "support/poll.h"
#include "support/refusing_port.h"
#include "support/temp_folder.h"

namespace {

using net_test::ChildServer;
using net_test::ScriptedPeer;

// The standard fixes the output of mt19937 for a given seed, so each run serves the same bytes and
// a mismatch can be repeated. Random content also makes a lost, repeated or misplaced block show
// up in a comparison.
std::string CacheRandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Widens each char by itself without decoding UTF-8, so it suits ASCII text only, such as the
// addresses built here.
std::wstring WideText(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// Entries of the temporary folder the cache writes to.
int TempFileCount() {
  // An unset and an empty TMPDIR both fall back to /tmp.
  const char* folder = getenv("TMPDIR");
  DIR* dir = opendir(folder && *folder ? folder : "/tmp");
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The length test comes first because size() - 4 would wrap around for a shorter name and
    // substr would throw. Files of other programs are counted too, so callers compare with a count
    // taken before their cache exists.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".TMP")
      ++count;
  }
  closedir(dir);
  return count;
}

// Holds one counted reference to a cache for a scope. The cache has a private destructor, so
// releasing that reference is the only way a test can end it.
class CacheHolder {
 public:
  explicit CacheHolder(
      const std::string& address,
      int32_t segment_size = RealTimeStreamCache::kDefaultSegmentSize) {
    // The value matters on entry: the constructor starts the download only when it finds a success
    // code here.
    HRESULT hr = S_OK;
    cache_ =
        new RealTimeStreamCache(WideText(address), nullptr, &hr, segment_size);
    cache_->AddRef();
    result_ = hr;
  }
  ~CacheHolder() { cache_->Release(); }
  RealTimeStreamCache* operator->() { return cache_; }
  RealTimeStreamCache* get() { return cache_; }
  HRESULT result() const { return result_; }

  // Reads until |size| bytes came or a read fails.
  std::string ReadAll(size_t size, HRESULT* last = nullptr) {
    // Appends whatever count each read reports, so short reads are fine. On a failure the bytes
    // gathered so far are still returned, and |last| tells the caller why the loop ended.
    std::string bytes;
    char buffer[4096];
    HRESULT hr = S_OK;
    while (bytes.size() < size) {
      int32_t got = 0;
      // The last request is cut to what is still missing: 5000 bytes are asked for as 4096 and
      // then 904. Asking for more could wait without end on a connection that stays open.
      const int32_t want =
          static_cast<int32_t>(std::min(sizeof(buffer), size - bytes.size()));
      hr = cache_->Read(buffer, want, &got);
      if (FAILED(hr))
        break;
      bytes.append(buffer, got);
    }
    if (last)
      *last = hr;
    return bytes;
  }

  // Waits until the download has ended; false only on a hang.
  bool WaitUntilStopped() {
    return test_support::PollUntil(
        [this] { return cache_->stopped_for_testing(); });
  }

 private:
  RealTimeStreamCache* cache_;
  HRESULT result_;
};

TEST(RealTimeStreamCacheTest, EncodesOnlyBytesOutsideAddresses) {
  // The space becomes %20 and U+00E9 becomes its two UTF-8 bytes, %C3%A9. The percent sign counts
  // as an address character, so %41 passes through and is not encoded a second time.
  EXPECT_EQ("http://u:p@h/a%20b/%41%C3%A9?x=1&y=2#f",
            RealTimeStreamCache::EncodeAddress(
                L"http://u:p@h/a b/%41\u00e9?x=1&y=2#f"));
}

// The constructor still reports success, since it only needs its temporary file; the bad address
// is found later, on the download thread.
TEST(RealTimeStreamCacheTest, TextWithoutSchemeEndsAtOnce) {
  CacheHolder cache("/no/such/file.mp3");
  ASSERT_EQ(S_OK, cache.result());
  ASSERT_TRUE(cache.WaitUntilStopped());
  char buffer[4];
  int32_t got = 0;
  // Once the download has ended without a byte, a read fails instead of waiting, and the stream
  // counts as being at its end although its size was never learned.
  EXPECT_EQ(E_FAIL, cache->Read(buffer, sizeof(buffer), &got));
  bool at_end = false;
  EXPECT_EQ(S_OK, cache->IsEndOfStream(&at_end));
  EXPECT_TRUE(at_end);
  int64_t size = 0;
  EXPECT_EQ(S_OK, cache->GetSize(&size));
  EXPECT_EQ(RealTimeStreamCache::kUnknownSize, size);
}

// Released while its server (or its proxy) says nothing, the cache ends at
// once, in every protocol and while it reads a metafile: a player that
// drops a song must not wait out the network's time-outs.
TEST(RealTimeStreamCacheTest, ReleasingItWhileThePeerIsSilentEndsAtOnce) {
  // Counts accepted connections, which tells the test when the cache has reached the peer. The
  // handler reads and never answers, and leaves its loop when recv reports a closed or failed
  // connection.
  std::atomic<int> accepted{0};
  ScriptedPeer silent(
      [&accepted](int s, int) {
        ++accepted;
        char byte;
        while (recv(s, &byte, 1, 0) > 0) {
        }
      },
      true);
  const std::string peer = "127.0.0.1:" + std::to_string(silent.port());
  // Behind a proxy the address is never reached.
  const test_support::RefusingPort closed;
  // Nothing listens at this address, so in the proxy cases |accepted| can grow only when the cache
  // goes to the proxy.
  const std::string beyond = "127.0.0.1:" + std::to_string(closed.port());
  struct Case {
    std::string address;
    int proxy_type;  // 0 none, 1 SOCKS5, 2 HTTP
  };
  std::vector<Case> cases;
  // Five schemes with three cases each, and the two HTTP proxy cases below, make 17 runs.
  for (const char* scheme :
       {"http://", "rtsp://", "mms://", "mmsh://", "mmst://"}) {
    cases.push_back({scheme + peer + "/a.mp3", 0});
    cases.push_back({scheme + peer + "/list.asx", 0});
    cases.push_back({scheme + beyond + "/a.mp3", 1});
  }
  cases.push_back({"rtsp://" + beyond + "/a.rm", 2});
  cases.push_back({"mmst://" + beyond + "/a.asf", 2});
  GlobalPlayerConfig* config = GlobalPlayerConfig::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " proxy " + std::to_string(c.proxy_type));
    // Without a proxy the type is still passed as 2 and the last argument switches the proxy off.
    // The setting must be in place before the cache is made, because its thread starts connecting
    // at once.
    config->SetProxy(WideText(peer), c.proxy_type ? c.proxy_type : 2,
                     c.proxy_type != 0);
    // Taken before the cache exists; taken later, it could already include the connection the poll
    // below waits for.
    const int before = accepted;
    testing::internal::CaptureStderr();
    HRESULT hr = S_OK;
    // Held by a raw pointer instead of a CacheHolder, because the release itself is what gets
    // timed.
    auto* cache = new RealTimeStreamCache(WideText(c.address), nullptr, &hr);
    cache->AddRef();
    EXPECT_TRUE(test_support::PollUntil([&] { return accepted != before; }));
    // The clock starts only after the peer has accepted, so the release meets a cache that is busy
    // with a silent connection.
    const auto released = std::chrono::steady_clock::now();
    cache->Release();
    // A release that waits out the connection's time-out takes 15 s; a
    // loaded machine delays a prompt one by far less.
    EXPECT_LT(std::chrono::steady_clock::now() - released,
              std::chrono::seconds(10));
    testing::internal::GetCapturedStderr();
  }
  // The configuration is a single shared object; left on, the proxy would apply to the tests that
  // follow.
  config->SetProxy(L"", 2, false);
}

TEST(CacheOverMmsTest, DeliversTheServedAsfFile) {
  test_support::TempFolder folder;
  net_test::AsfFixture fixture;
  if (!net_test::MakeAsfFixture(folder.path(), 3, 3200, &fixture))
    GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  net_test::MmstScript tcp_script;
  tcp_script.ping_after = 2;
  net_test::MmstServer tcp_server(fixture, tcp_script);
  net_test::MmshServer http_server(fixture, net_test::MmshScript());
  struct Case {
    const char* name;
    std::string address;
    int32_t protocol;
  } cases[] = {
      {"mmst", tcp_server.Url("mmst", "/a.asf"), PROTOCOL_MMST},
      {"mmsh", http_server.Url("mmsh", "/a.asf"), PROTOCOL_MMSH},
      // RTSP first, then MMS over HTTP, then MMS over TCP.
      {"mms at a server of MMS over HTTP", http_server.Url("mms", "/a.asf"),
       PROTOCOL_MMSH},
      {"mms at a server of MMS over TCP", tcp_server.Url("mms", "/a.asf"),
       PROTOCOL_MMST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    CacheHolder cache(c.address);
    ASSERT_EQ(S_OK, cache.result());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary file.
    EXPECT_TRUE(cache.ReadAll(fixture.expected.size()) == fixture.expected);
    ASSERT_TRUE(cache.WaitUntilStopped());
    char byte;
    int32_t got = 0;
    // One more read after the end must fail, which shows that nothing follows the expected bytes.
    EXPECT_EQ(E_FAIL, cache->Read(&byte, 1, &got));
    // For the mms addresses this tells which of the protocols tried in turn delivered the file.
    EXPECT_EQ(c.protocol, cache->connected_protocol_for_testing());
    testing::internal::GetCapturedStderr();
  }
}

// Serves a 200000-byte song from a web server started anew for each test. A skip in SetUp also
// keeps the test body from running.
class CacheOverHttpTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!net_test::HaveProgram("/usr/sbin/nginx")) {
      GTEST_SKIP() << "nginx is not installed "
                      "(scripts/install-deps.sh installs it)";
    }
    root_ = folder_.Path("www");
    mkdir(root_.c_str(), 0755);
    song_ = CacheRandomBytes(200000, 7);
    net_test::WriteFileBytes(root_ + "/song.mp3", song_);
    ASSERT_TRUE(net_test::StartWebServer(&server_, root_, folder_.path()));
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

  // Members are destroyed in reverse order, so the server goes before the folder it serves from.
  test_support::TempFolder folder_;
  std::string root_;
  std::string song_;
  ChildServer server_;
};

TEST_F(CacheOverHttpTest, DeliversTheFileAndDeletesItsTemporaryFiles) {
  const int files_before = TempFileCount();
  {
    // The inner block releases the cache before the files are counted for the last time.
    CacheHolder cache(Url("/song.mp3"));
    ASSERT_EQ(S_OK, cache.result());
    // The first file is there as soon as the constructor returns. The song is far smaller than the
    // default segment, so it stays the only one.
    EXPECT_EQ(files_before + 1, TempFileCount());
    HRESULT last = S_OK;
    EXPECT_TRUE(cache.ReadAll(song_.size(), &last) == song_);
    int64_t size = 0;
    cache->GetSize(&size);
    EXPECT_EQ(static_cast<int64_t>(song_.size()), size);
    ASSERT_TRUE(cache.WaitUntilStopped());
    bool at_end = false;
    cache->IsEndOfStream(&at_end);
    EXPECT_TRUE(at_end);
    char byte;
    int32_t got = 0;
    EXPECT_EQ(E_FAIL, cache->Read(&byte, 1, &got));

    // Back within the file and forward past the download.
    EXPECT_EQ(S_OK, cache->SetPosition(1000));
    EXPECT_TRUE(cache.ReadAll(10) == song_.substr(1000, 10));
    // The download is over, so a position past its last byte can never be reached and the seek
    // fails at once instead of waiting.
    EXPECT_EQ(E_FAIL, cache->SetPosition(song_.size() + 1));
    int64_t available = 0;
    cache->GetAvailableFrom(100, &available);
    // Counts from the given position, not from the reader's: 200000 - 100 = 199900.
    EXPECT_EQ(static_cast<int64_t>(song_.size()) - 100, available);
  }
  // Counted right after the release, so the files have to be gone by the time it returns.
  EXPECT_EQ(files_before, TempFileCount());
}

TEST_F(CacheOverHttpTest, WriterWaitsAWholeFileAheadOfTheReader) {
  // The song fills five files of this size, so reading it through crosses four file boundaries.
  constexpr int32_t kSegment = 40000;
  const int files_before = TempFileCount();
  CacheHolder cache(Url("/song.mp3"), kSegment);
  // The writer fills the first file, then waits while the reader lags a
  // whole file behind.
  int64_t ahead = 0;
  test_support::PollUntil([&] {
    cache->GetBufferedAhead(&ahead);
    return ahead >= kSegment;
  });
  // Given time to go wrong, it stays one file ahead.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cache->GetBufferedAhead(&ahead);
  // Nothing has been read yet, so the lead is exactly the first file's 40000 bytes and no second
  // file has been made.
  EXPECT_EQ(kSegment, ahead);
  EXPECT_EQ(files_before + 1, TempFileCount());

  // The ten extra bytes carry the reader into the second file, which closes its handle on the
  // first.
  EXPECT_TRUE(cache.ReadAll(kSegment + 10) == song_.substr(0, kSegment + 10));
  // The first file is gone with its handle: no way back into it.
  EXPECT_EQ(E_FAIL, cache->SetPosition(kSegment - 1));
  // Position 40000 is the first byte of the second file, ten bytes back from the reader, and so
  // still within reach.
  EXPECT_EQ(S_OK, cache->SetPosition(kSegment));
  EXPECT_TRUE(cache.ReadAll(song_.size() - kSegment) == song_.substr(kSegment));
  EXPECT_LE(TempFileCount(), files_before + 2);
}

TEST_F(CacheOverHttpTest, ReadsAndSeeksWaitForBytesUntilAFlush) {
  // A server that sends part of the body, more a little later, then keeps
  // the connection open.
  ScriptedPeer live([](int s, int) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(s, "HTTP/1.0 200 OK\r\n\r\nfirst");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    net_test::SendText(s, "second");
    net_test::ReceiveUntil(s, "never");
  });
  CacheHolder cache("http://127.0.0.1:" + std::to_string(live.port()) +
                    "/live");
  EXPECT_EQ("first", cache.ReadAll(5));
  // Ahead of the download: the seek waits for the bytes.
  EXPECT_EQ(S_OK, cache->SetPosition(8));
  EXPECT_EQ("ond", cache.ReadAll(3));

  for (const char* waiting : {"read", "seek"}) {
    SCOPED_TRACE(waiting);
    // The pause gives the main thread time to enter the read or seek, so that the flush interrupts
    // a wait already under way.
    std::thread flusher([&cache]() {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cache->BeginFlush();
    });
    if (std::string(waiting) == "read") {
      char buffer[10];
      // A mark that shows whether the interrupted read touched the count; it must leave it alone.
      int32_t got = -7;
      EXPECT_EQ(E_FAIL, cache->Read(buffer, sizeof(buffer), &got));
      EXPECT_EQ(-7, got);
    } else {
      // The server sends 11 bytes in all, so this position never arrives and only the flush can
      // end the wait.
      EXPECT_EQ(E_FAIL, cache->SetPosition(100));
    }
    // Joining first makes sure BeginFlush has been called. If it came after EndFlush, the flush
    // would stay on into the next round.
    flusher.join();
    cache->EndFlush();
  }
  // Starts as true so that the call has to clear it. The flushes ended the waits but not the
  // download, whose connection is still open.
  bool at_end = true;
  cache->IsEndOfStream(&at_end);
  EXPECT_FALSE(at_end);
}

TEST_F(CacheOverHttpTest, ServerClosingWithoutALengthEndsTheStream) {
  // Without a Content-Length, the close of the connection is the only sign that the body is
  // complete.
  ScriptedPeer closing([](int s, int) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(s, "HTTP/1.0 200 OK\r\n\r\nwhole body");
  });
  CacheHolder cache("http://127.0.0.1:" + std::to_string(closing.port()) +
                    "/a");
  EXPECT_EQ("whole body", cache.ReadAll(10));
  ASSERT_TRUE(cache.WaitUntilStopped());
  bool at_end = false;
  cache->IsEndOfStream(&at_end);
  EXPECT_TRUE(at_end);
}

TEST_F(CacheOverHttpTest, FollowsRedirectsAndMetafiles) {
  const std::string target = Url("/song.mp3");
  // |target| is captured by reference; it is declared before the peer and therefore outlives it.
  ScriptedPeer redirector([&target](int s, int index) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(
        s, "HTTP/1.0 302 Found\r\nLocation: " + target + "\r\n\r\n");
  });
  const std::string redirect_url =
      "http://127.0.0.1:" + std::to_string(redirector.port()) + "/old.mp3";
  // The first entry names a file the server does not have, so the cache must move on to the
  // second, which in turn answers with a redirect.
  net_test::WriteFileBytes(root_ + "/list.asx",
                           "<asx version=\"3.0\">\r\n<entry><ref href=\"" +
                               Url("/none.mp3") +
                               "\"/></entry>\r\n<entry><ref href=\"" +
                               redirect_url + "\"/></entry>\r\n</asx>\r\n");
  struct Case {
    const char* name;
    std::string address;
  } cases[] = {
      {"redirect", redirect_url},
      {"metafile", Url("/list.asx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheHolder cache(c.address);
    EXPECT_TRUE(cache.ReadAll(song_.size()) == song_);
    EXPECT_EQ(3, cache->connected_protocol_for_testing());
  }
}

TEST_F(CacheOverHttpTest, FailuresStopTheDownload) {
  const test_support::RefusingPort closed;
  const std::string closed_port = std::to_string(closed.port());
  ScriptedPeer looping([closed_port](int s, int) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(s, "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" +
                              closed_port + "/x\r\n\r\n");
  });
  struct Case {
    const char* name;
    std::string address;
  } cases[] = {
      {"not found", Url("/none.mp3")},
      {"refused",
       "http://127.0.0.1:" + std::to_string(closed.port()) + "/a.mp3"},
      {"unsupported scheme", "gopher://127.0.0.1/a"},
      {"mms without a server", "mms://127.0.0.1/a"},
      {"empty metafile", Url("/empty.asx")},
      {"redirect to a closed port",
       "http://127.0.0.1:" + std::to_string(looping.port()) + "/a"},
  };
  // The file has to exist before the loop below, as each cache connects as soon as it is made.
  net_test::WriteFileBytes(root_ + "/empty.asx", "<asx></asx>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    CacheHolder cache(c.address);
    EXPECT_TRUE(cache.WaitUntilStopped());
    char byte;
    int32_t got = 0;
    EXPECT_EQ(E_FAIL, cache->Read(&byte, 1, &got));
    // The code stays 0 even in the redirect case, where the first server did answer.
    EXPECT_EQ(0, cache->connected_protocol_for_testing());
    testing::internal::GetCapturedStderr();
  }
}

// The download thread's task that throws, as a library may: null for none.
std::atomic<const char*> g_throwing_task{nullptr};

// Runs on the download thread while the test sets the name from its own, hence the atomic pointer.
// Names are compared as text, since equal literals need not share an address.
void ThrowInTask(const char* task) {
  const char* throwing = g_throwing_task.load();
  if (throwing && strcmp(task, throwing) == 0)
    throw std::runtime_error(std::string("the ") + task + " task threw");
}

// What a library throws in the connect task or a download pass is reported
// from the download thread and ends the download; the next stream is served
// as before.
TEST_F(CacheOverHttpTest, ExceptionsInTheDownloadTasksAreReported) {
  RealTimeStreamCache::SetTaskProbeForTesting(&ThrowInTask);
  for (const char* task : {"connect", "download"}) {
    SCOPED_TRACE(task);
    RecordingExceptionListener listener;
    // Set before the cache is made, because the connect task may begin before the constructor
    // returns.
    g_throwing_task = task;
    testing::internal::CaptureStderr();
    {
      CacheHolder cache(Url("/song.mp3"));
      ASSERT_EQ(S_OK, cache.result());
      EXPECT_TRUE(cache.WaitUntilStopped());
      char byte;
      int32_t got = 0;
      EXPECT_EQ(E_FAIL, cache->Read(&byte, 1, &got));
    }
    testing::internal::GetCapturedStderr();
    // Cleared before the assertion below, which can leave the test with the probe still installed;
    // with null the probe throws nothing.
    g_throwing_task = nullptr;
    const std::vector<ExceptionRecord> records = listener.records();
    // Exactly one record means that the task was not tried again after it threw.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(std::string("the ") + task + " task threw", records[0].what);
    EXPECT_EQ("RealTimeStreamCache", records[0].thread);
    EXPECT_EQ(0u, records[0].code);
  }
  {
    CacheHolder cache(Url("/song.mp3"));
    ASSERT_EQ(S_OK, cache.result());
    EXPECT_TRUE(cache.ReadAll(song_.size()) == song_);
  }
  RealTimeStreamCache::SetTaskProbeForTesting(nullptr);
}

TEST_F(CacheOverHttpTest, UsesTheConfiguredProxy) {
  if (!net_test::HaveProgram("/usr/bin/microsocks") ||
      !net_test::HaveProgram("/usr/bin/tinyproxy")) {
    GTEST_SKIP() << "microsocks or tinyproxy is not installed";
  }
  ChildServer socks;
  ASSERT_TRUE(net_test::StartSocksProxy(&socks, "", ""));
  ChildServer http_proxy;
  ASSERT_TRUE(net_test::StartHttpProxy(&http_proxy, folder_.path()));
  struct Case {
    const char* name;
    int port;
    int type;
  } cases[] = {
      {"socks5", socks.port(), 1},
      {"http", http_proxy.port(), 2},
  };
  GlobalPlayerConfig* config = GlobalPlayerConfig::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config->SetProxy(L"127.0.0.1:" + std::to_wstring(c.port), c.type, true);
    CacheHolder cache(Url("/song.mp3"));
    EXPECT_TRUE(cache.ReadAll(song_.size()) == song_);
  }
  // Puts the shared setting back to no proxy for later tests.
  config->SetProxy(L"", 2, false);
}

// Streaming servers reach the cache as the media file they serve.
TEST(CacheOverRtspTest, DeliversWhatTheServerStreams) {
  test_support::TempFolder folder;
  net_test::AsfFixture asf;
  if (!net_test::MakeAsfFixture(folder.path(), 5, 1000, &asf))
    GTEST_SKIP() << "ffmpeg cannot make an ASF file";
  struct Case {
    const char* name;
    const char* scheme;
    int32_t protocol;
  } cases[] = {
      {"mms tries rtsp first", "mms", PROTOCOL_MMS},
      {"rtsp", "rtsp", PROTOCOL_RTSP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net_test::RtspScript script;
    script.server_name = "WMServer/9.6";
    net_test::RtspServer server(script, &asf, nullptr);
    testing::internal::CaptureStderr();
    {
      // The cache is released before the capture ends and before its server is destroyed, so what
      // it logs while closing is captured too.
      CacheHolder cache(std::string(c.scheme) + "://127.0.0.1:" +
                        std::to_string(server.port()) + "/tone.asf");
      EXPECT_TRUE(cache.ReadAll(asf.expected.size()) == asf.expected);
      EXPECT_TRUE(cache.WaitUntilStopped());
      EXPECT_EQ(c.protocol, cache->connected_protocol_for_testing());
    }
    testing::internal::GetCapturedStderr();
  }
}

// An mms address whose server takes no RTSP description moves on to MMS
// over HTTP on the same port (which reads this server's odd answer as plain
// HTTP).
TEST(CacheOverRtspTest, MmsFallsBackWhenRtspIsNotSpoken) {
  test_support::TempFolder folder;
  net_test::AsfFixture asf;
  if (!net_test::MakeAsfFixture(folder.path(), 2, 1000, &asf))
    GTEST_SKIP() << "ffmpeg cannot make an ASF file";
  net_test::RtspScript script;
  script.describe_silent = true;
  net_test::RtspServer server(script, &asf, nullptr);
  testing::internal::CaptureStderr();
  {
    CacheHolder cache("mms://127.0.0.1:" + std::to_string(server.port()) +
                      "/tone.asf");
    EXPECT_TRUE(cache.WaitUntilStopped());
    EXPECT_EQ(PROTOCOL_MMSH, cache->connected_protocol_for_testing());
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // Stopping the server first keeps its list of requests from growing while it is read.
  server.Stop();
  EXPECT_NE(std::string::npos, log.find("retry using mmst protocol")) << log;
  // Must stop the test when it fails, because the next lines index the first two requests.
  ASSERT_GE(server.requests().size(), 2u);
  EXPECT_EQ("DESCRIBE", server.requests()[0].method);
  EXPECT_EQ("GET", server.requests()[1].method);
  // One connection carried DESCRIBE and one carried GET; there was no third attempt.
  EXPECT_EQ(2, server.connections());
}

}  // namespace
