// An MP3 file played from a network address through the core's own chain:
// source filter (the network stream cache) -> MPEG audio splitter -> MP3
// decoder -> recording renderer, against the same chain over the local file.

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/mp3_decoder_filter.h"
#include "kestrel/media/mp3_fixtures_test_util.h"
#include "kestrel/media/mpeg123_splitter.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "support/temp_folder.h"

namespace {

using dshow_test::FindPin;
using dshow_test::RecordingRenderer;
using dshow_test::TestGraph;
using net_test::ChildServer;

// Plays |path_or_url| to its end: the decoded bytes, or empty on failure.
std::vector<uint8_t> Decode(const std::string& path_or_url) {
  // Widens char by char, which is right only for ASCII paths and addresses.
  const std::wstring wide(path_or_url.begin(), path_or_url.end());
  IBaseFilter* source = nullptr;
  if (FAILED(CreateMediaSourceForPath(wide.c_str(), &source)))
    return {};
  HRESULT hr = S_OK;
  IBaseFilter* splitter = nullptr;
  // The reference this QueryInterface takes is given back by the Release at the end; the decoder
  // below follows the same pattern.
  CreateMPEG123Splitter(nullptr, &hr)
      ->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&splitter));
  IBaseFilter* decoder = nullptr;
  CreateMP3DecoderFilter(nullptr, &hr)
      ->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&decoder));
  RecordingRenderer* recorder = RecordingRenderer::CreateForAnyAudio();
  std::vector<uint8_t> bytes;
  {
    // The inner scope destroys the graph before the filters are released.
    TestGraph graph;
    graph.Add(source, L"Source Filter");
    graph.Add(splitter, L"Media Splitter");
    graph.Add(decoder, L"MP3Decoder");
    graph.Add(recorder, L"Renderer");
    // The chain stops at the first step that fails, so the renderer's bytes are taken only from a
    // run that completed; a broken one gives an empty result, not a shortened one.
    if (SUCCEEDED(graph.Connect(FindPin(source, PINDIR_OUTPUT),
                                FindPin(splitter, PINDIR_INPUT))) &&
        SUCCEEDED(graph.Connect(FindPin(splitter, PINDIR_OUTPUT),
                                FindPin(decoder, PINDIR_INPUT))) &&
        SUCCEEDED(graph.Connect(FindPin(decoder, PINDIR_OUTPUT),
                                recorder->InputPin())) &&
        SUCCEEDED(graph.Run()) && graph.WaitForCompletion()) {
      bytes = recorder->Bytes();
    }
    graph.Stop();
  }
  source->Release();
  splitter->Release();
  decoder->Release();
  recorder->Release();
  return bytes;
}

class NetworkPlaybackTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/sbin/nginx", "/usr/sbin/vsftpd",
                                "/usr/bin/microsocks", "/usr/bin/tinyproxy"}) {
      // GTEST_SKIP returns from SetUp and keeps the test body from running, so a missing program
      // shows as a skip and not as a failure.
      if (!net_test::HaveProgram(program)) {
        GTEST_SKIP() << program
                     << " is not installed (scripts/install-deps.sh "
                        "installs it)";
      }
    }
    const std::string fixture = Mp3FixturePath(Mp3Kind::kCbrNoTag);
    if (fixture.empty())
      GTEST_SKIP() << "sox and lame are needed for the fixtures";
    // Lets a server process running under another account enter the folder and read the song.
    chmod(folder_.path().c_str(), 0755);
    root_ = folder_.Path("www");
    mkdir(root_.c_str(), 0755);
    local_ = root_ + "/song.mp3";
    net_test::WriteFileBytes(local_, net_test::ReadFileBytes(fixture));
  }

  test_support::TempFolder folder_;
  std::string root_;
  std::string local_;
};

// The local file's decoded bytes are the reference, and every network route must reproduce them
// exactly.
TEST_F(NetworkPlaybackTest, PlaysAsTheLocalFileDirectlyAndThroughProxies) {
  const std::vector<uint8_t> expected = Decode(local_);
  // Decode returns nothing on failure, and two empty results would compare equal; this keeps a
  // broken chain from passing.
  ASSERT_GT(expected.size(), 100000u);
  ChildServer web;
  ASSERT_TRUE(net_test::StartWebServer(&web, root_, folder_.path()));
  ChildServer ftp;
  ASSERT_TRUE(net_test::StartFtpServer(&ftp, root_, folder_.path()));
  ChildServer socks;
  ASSERT_TRUE(net_test::StartSocksProxy(&socks, "ann", "pw"));
  ChildServer http_proxy;
  ASSERT_TRUE(net_test::StartHttpProxy(&http_proxy, folder_.path()));
  const std::string http_url =
      "http://127.0.0.1:" + std::to_string(web.port()) + "/song.mp3";
  // Type 0 goes direct, 1 through the SOCKS5 proxy with its user and password, and 2 through the
  // HTTP proxy.
  struct Case {
    const char* name;
    std::string url;
    std::wstring proxy;
    int proxy_type;
  } cases[] = {
      {"http", http_url, L"", 0},
      {"ftp", "ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/song.mp3",
       L"", 0},
      {"http through socks5", http_url,
       L"ann:pw@127.0.0.1:" + std::to_wstring(socks.port()), 1},
      {"http through an http proxy", http_url,
       L"127.0.0.1:" + std::to_wstring(http_proxy.port()), 2},
  };
  GlobalPlayerConfig* config = GlobalPlayerConfig::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, direct ones included, so no proxy carries over from the case before.
    // Only a nonzero type switches the proxy on.
    config->SetProxy(c.proxy, c.proxy_type, c.proxy_type != 0);
    // The log is held back and shown only if the comparison fails. Each capture must end before
    // the next begins, as gtest allows one at a time.
    testing::internal::CaptureStderr();
    const std::vector<uint8_t> got = Decode(c.url);
    const std::string log = testing::internal::GetCapturedStderr();
    // Comparing inside EXPECT_TRUE prints the two sizes instead of the vectors' contents, and a
    // failed case still lets the others run.
    EXPECT_TRUE(got == expected)
        << got.size() << " bytes of " << expected.size() << "\n"
        << log;
  }
  // The configuration is shared, so the proxy is switched off for later tests. The ASSERT lines
  // all come before the first SetProxy and cannot skip this.
  config->SetProxy(L"", 2, false);
}

}  // namespace
