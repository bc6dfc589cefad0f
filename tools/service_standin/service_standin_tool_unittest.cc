// The stand-in program over its example catalogue, as a person runs it
// beside the program: a process of its own that prints where it listens and
// which certificate to trust. Each service family is asked once through the
// program's own requests and network client, plain and over TLS, and the
// tool ends cleanly on SIGTERM. The catalogue's songs, lyrics and pictures
// are fetched as the player fetches them, and heard out with a decoder.

#include <math.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/trusted_ca.h"
#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "common/thread_in_self.h"
#include "core/lyric/lyric_parser.h"
#include "core/lyric/lyric_requests.h"
#include "core/photo/photo_requests.h"
#include "core/songurl/song_url_requests.h"
#include "core/statistics/stat_info_request.h"
#include "core/statistics/stat_manager.h"
#include "core/user/sns_requests.h"
#include "core/user/user_requests.h"
#include "gtest/gtest.h"
#include "network/network_client.h"
#include "network/response_text.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/reporting_child.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

std::string ToolPath() {
  return std::string(QIRVO_BINARY_DIR) + "/bin/service_standin";
}

std::string ExampleCatalogue() {
  return std::string(QIRVO_SOURCE_DIR) + "/tools/service_standin/example";
}

// The value of the tool's line "NAME=value", empty before it printed one.
std::string Printed(const std::vector<std::string>& lines,
                    const std::string& name) {
  for (const std::string& line : lines) {
    if (line.compare(0, name.size() + 1, name + "=") == 0)
      return line.substr(name.size() + 1);
  }
  return std::string();
}

std::string Text(int64_t number) {
  return std::to_string(number);
}

std::string Text(const std::wstring& wide) {
  return WideToUTF8(wide);
}

// Waits for one answer of any request.
class Answered : public HttpCallback {
 public:
  void OnComplete(std::shared_ptr<HttpResponseBase> answer) override {
    response = answer;
    event.Signal();
  }
  std::shared_ptr<HttpResponseBase> response;
  base::WaitableEvent event{true, false};
};

// Sends |request| for |response| (the client's plain one when null) and
// returns the completed response; null when none came in time.
std::shared_ptr<HttpResponseBase> Exchange(
    std::shared_ptr<HttpRequestBase> request,
    std::shared_ptr<HttpResponseBase> response) {
  // The client holds the callback weakly.
  auto answered = std::make_shared<Answered>();
  if (!NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                           answered) ||
      !answered->event.TimedWait(
          base::TimeDelta::FromMilliseconds(test_support::kProgramNoHangMs))) {
    return nullptr;
  }
  return answered->response;
}

// A plain GET of a URL, as the player fetches a song's file.
class UrlRequest : public HttpRequestBase {
 public:
  explicit UrlRequest(const std::wstring& url) : url_(WideToUTF8(url)) {}
  void GetUrl(std::string* full_url) override { *full_url = url_; }

 private:
  std::string url_;
};

// Decoded sound: mono 16-bit samples at kRate.
const int kRate = 44100;
std::vector<int16_t> DecodeAudio(const std::string& path) {
  const std::string pcm = test_support::CommandOutput(
      "ffmpeg -v error -i '" + path + "' -f s16le -ac 1 -ar " +
      std::to_string(kRate) + " - 2>/dev/null");
  std::vector<int16_t> samples(pcm.size() / 2);
  if (!samples.empty())
    memcpy(samples.data(), pcm.data(), samples.size() * 2);
  return samples;
}

// The sound's loudness (RMS) from |from_ms| to |to_ms|.
double Loudness(const std::vector<int16_t>& samples, int from_ms, int to_ms) {
  const size_t from = static_cast<size_t>(std::max(0, from_ms)) * kRate / 1000;
  const size_t to =
      std::min(samples.size(), static_cast<size_t>(to_ms) * kRate / 1000);
  if (to <= from)
    return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return sqrt(sum / (to - from));
}

// A note starts at |ms|: the sound just after is far louder than just
// before (the note before has died away or is fading out).
bool NoteStartsAt(const std::vector<int16_t>& samples, int ms) {
  return Loudness(samples, ms + 10, ms + 50) >
         3 * Loudness(samples, ms - 50, ms - 10) + 100;
}

// The example song |music_id|'s sound, as its first song URL serves it;
// empty when it was not served.
std::vector<int16_t> FetchSong(int32_t music_id,
                               const std::string& folder,
                               int32_t* stated_ms) {
  auto request = std::make_shared<GetQVSongUrlListRequest>();
  request->musicId = music_id;
  auto urls = std::make_shared<GetQVSongUrlListResponse>();
  if (!Exchange(request, urls) || urls->urlList.empty())
    return {};
  *stated_ms = urls->urlList[0]->Duration;
  auto file =
      Exchange(std::make_shared<UrlRequest>(urls->urlList[0]->Url), nullptr);
  if (!file || file->httpStatus != 200)
    return {};
  const std::string path = folder + "/" + std::to_string(music_id) + ".mp3";
  if (!test_support::WriteFileBytes(path, file->body->ToString()))
    return {};
  return DecodeAudio(path);
}

// The tool over the example catalogue, started as a person starts it.
class RunningTool {
 public:
  // The tool writes its certificate under TMPDIR.
  RunningTool()
      : tmpdir_("TMPDIR", folder_.path()),
        tool_([this](const std::string& line) { lines_.push_back(line); }) {}

  // Whether it started and printed where it listens and whom to trust.
  ::testing::AssertionResult Start() {
    if (access(ToolPath().c_str(), X_OK) != 0)
      return ::testing::AssertionFailure() << "no tool at " << ToolPath();
    if (!tool_.Start({ToolPath(), ExampleCatalogue()}) ||
        !tool_.ReadUntil(
            [this] { return !Printed(lines_, "QIRVO_CA_FILE").empty(); },
            test_support::kProgramNoHangMs)) {
      return ::testing::AssertionFailure() << "the tool did not start";
    }
    if (connect_to().empty() || access(ca_file().c_str(), R_OK) != 0)
      return ::testing::AssertionFailure() << "no route or no certificate";
    return ::testing::AssertionSuccess();
  }
  int EndWith(int signal) { return tool_.EndWith(signal); }

  std::string connect_to() const { return Printed(lines_, "QIRVO_CONNECT_TO"); }
  std::string ca_file() const { return Printed(lines_, "QIRVO_CA_FILE"); }
  const test_support::TempFolder& folder() const { return folder_; }

 private:
  test_support::TempFolder folder_;
  test_support::ScopedEnvironment tmpdir_;
  std::vector<std::string> lines_;
  test_support::ReportingChild tool_;
};

// The program's hosts lead to the tool, trusting its certificate alone.
class RoutedToTool {
 public:
  explicit RoutedToTool(const RunningTool& tool)
      : route_(Qirvo_Net::kConnectToVariable, tool.connect_to()),
        trust_(Qirvo_Net::kCaFileVariable, tool.ca_file()),
        trust_only_(Qirvo_Net::kCaOnlyVariable, "1") {}

 private:
  test_support::ScopedEnvironment route_;
  test_support::ScopedEnvironment trust_;
  test_support::ScopedEnvironment trust_only_;
};

TEST(ServiceStandinToolTest, EveryServiceFamilyAnswersFromTheExampleCatalogue) {
  RunningTool tool;
  ASSERT_TRUE(tool.Start());
  const std::string ca_file = tool.ca_file();

  {
    RoutedToTool routed(tool);
    // Ends the network client while the tool still answers.
    base::AtExitManager exit_manager;

    // What the answer says, with the transfer's outcome first so that a
    // failed transfer shows as one.
    struct Exchange {
      const char* family;
      std::shared_ptr<HttpRequestBase> request;
      std::shared_ptr<HttpResponseBase> response;
      std::function<std::string()> said;
      std::string success;
    };
    auto outcome = [](const HttpResponseBase& response) {
      return "result " + Text(response.result) + ", status " +
             Text(response.httpStatus);
    };

    auto login = std::make_shared<UserServiceResponse>();
    auto stat_request = std::make_shared<StatInfoRequest>();
    stat_request->action = kStatActionUsage;
    stat_request->counts = {{1, 2}, {7, 40}};
    stat_request->facts.device_guid = L"standin-tool-test";
    stat_request->time_ms = 1800000000000;
    auto stat = std::make_shared<HttpResponseBase>();
    auto sina_request = std::make_shared<SinaUserTokenRequest>();
    sina_request->clientId = kSinaAppKey;
    sina_request->clientSecret = kSinaAppSecret;
    sina_request->grantType = L"authorization_code";
    sina_request->code = L"example-code";
    sina_request->method = 1;
    auto sina = std::make_shared<SinaUserTokenResponse>();
    auto qq_request = std::make_shared<QQUserOpenIdRequest>();
    qq_request->accessToken = L"example-qq-token";
    auto qq = std::make_shared<QQUserOpenIdResponse>();
    auto outside_login = std::make_shared<UserServiceResponse>();
    // A request is sent once: the client adds its query to it.
    auto share_request = [] {
      auto request = std::make_shared<ShareWithSinaWeiboRequest>();
      request->accessToken = L"example-sina-token";
      request->status = L"Listening to \u793a\u4f8b";
      request->method = 1;
      return request;
    };
    auto share = std::make_shared<ShareWithSNSResponse>();
    auto share_again = std::make_shared<ShareWithSNSResponse>();

    const Exchange exchanges[] = {
        {"accounts: the example account's login",
         MakeLoginRequest(L"listener@example.net", L"listen"), login,
         [&] {
           return outcome(*login) + ", code " + Text(login->errorCode) +
                  ", nick " + Text(login->nick_name) +
                  (login->access_token.empty() ? ", no token" : ", a token");
         },
         "result 0, status 200, code 1, nick Listener, a token"},
        {"statistics: a usage report", stat_request, stat,
         [&] { return outcome(*stat) + ", " + SuccessfulBodyText(*stat); },
         "result 0, status 200, {\"code\":200}"},
        {"outside logins: a Sina Weibo code for its token", sina_request, sina,
         [&] {
           return outcome(*sina) + ", token " + Text(sina->accessToken) +
                  ", uid " + Text(sina->uid);
         },
         "result 0, status 200, token example-sina-token, uid 5550001"},
        {"outside logins: a QQ token's open id", qq_request, qq,
         [&] { return outcome(*qq) + ", open id " + Text(qq->openId); },
         "result 0, status 200, open id EXAMPLEOPENID1"},
        {"outside logins: the login at the user service",
         std::make_shared<ThirdUserLoginRequest>(L"sina", L"example-sina-token",
                                                 L"5550001", 7776000u),
         outside_login,
         [&] {
           return outcome(*outside_login) + ", code " +
                  Text(outside_login->errorCode) +
                  (outside_login->access_token.empty() ? ", no token"
                                                       : ", a token");
         },
         "result 0, status 200, code 1, a token"},
        {"shares: a status posted to Sina Weibo", share_request(), share,
         [&] { return outcome(*share) + ", code " + Text(share->errorCode); },
         "result 0, status 200, code 0"},
        // Refused as a repeat: the first was kept.
        {"shares: the same status again", share_request(), share_again,
         [&] {
           return outcome(*share_again) + ", code " +
                  Text(share_again->errorCode);
         },
         "result 0, status 400, code 20019"},
    };
    for (const Exchange& e : exchanges) {
      SCOPED_TRACE(e.family);
      baseutils::WaitEvent done;
      // The share's callback keeps the body of a refusal for its code.
      auto signal = [&done](std::shared_ptr<HttpResponseBase>) {
        done.event.Signal();
      };
      std::shared_ptr<HttpCallback> callback;
      if (std::dynamic_pointer_cast<ShareWithSNSResponse>(e.response))
        callback = std::make_shared<ShareSNSCallback>(signal);
      else
        callback = std::make_shared<UserServiceCallback>(signal);
      ASSERT_TRUE(NetworkClient::GetInstance()->CommunicateHttpServer(
          e.request, e.response, callback));
      // Every transfer completes, failed ones too, within the client's own
      // limits.
      ASSERT_TRUE(done.event.TimedWait(
          base::TimeDelta::FromMilliseconds(test_support::kProgramNoHangMs)));
      EXPECT_EQ(e.success, e.said());
    }
  }

  // Asked to end, it ends at once and takes its certificate with it.
  EXPECT_EQ(0, tool.EndWith(SIGTERM));
  EXPECT_NE(0, access(ca_file.c_str(), F_OK));
}

// The example catalogue shows what the program does: its songs are music
// that decodes to the length the service states, and the first has a
// line-timed and a word-timed lyric whose lines and words start on its
// notes and end within it, and the singer's pictures.
TEST(ServiceStandinToolTest,
     TheExampleSongsAreMusicWithTimedLyricsAndPictures) {
  RunningTool tool;
  ASSERT_TRUE(tool.Start());
  RoutedToTool routed(tool);
  base::AtExitManager exit_manager;
  const std::string folder = tool.folder().path();

  std::vector<int16_t> first_song;
  for (int32_t music_id : {1001, 1002}) {
    SCOPED_TRACE(music_id);
    int32_t stated_ms = 0;
    std::vector<int16_t> sound = FetchSong(music_id, folder, &stated_ms);
    const int64_t decoded_ms =
        static_cast<int64_t>(sound.size()) * 1000 / kRate;
    // The service states whole seconds.
    EXPECT_NEAR(stated_ms, decoded_ms, 1000);
    EXPECT_GT(Loudness(sound, 0, static_cast<int>(decoded_ms)), 1000);
    if (music_id == 1001)
      first_song = std::move(sound);
  }
  ASSERT_FALSE(first_song.empty());
  const int song_ms = static_cast<int>(first_song.size() * 1000 / kRate);

  auto search = std::make_shared<LyricSearchRequest>();
  search->title = L"\u5c0f\u661f\u661f";
  search->artist = L"Example Singer";
  auto hits = std::make_shared<LyricSearchResponse>();
  ASSERT_TRUE(Exchange(search, hits));
  ASSERT_EQ(2u, hits->items.size());
  EXPECT_NE(hits->items[0].trc, hits->items[1].trc);
  qirvo::LyricParser parser;
  for (const LyricSearchItem& hit : hits->items) {
    SCOPED_TRACE(hit.trc ? "word-timed" : "line-timed");
    auto download = std::make_shared<LyricDownloadRequest>();
    download->item = hit;
    auto text = std::make_shared<LyricDownloadResponse>();
    ASSERT_TRUE(Exchange(download, text));
    const std::string path = folder + "/lyric" + (hit.trc ? ".trc" : ".lrc");
    ASSERT_TRUE(test_support::WriteFileBytes(path, text->Text()));
    std::shared_ptr<qirvo::Lyric> lyric = parser.Parse(UTF8ToWide(path));
    ASSERT_TRUE(lyric);
    ASSERT_EQ(4u, lyric->lines.size());
    EXPECT_LT(Loudness(first_song, 0, lyric->lines[0]->start - 50), 100)
        << "the song is not quiet before its first line";
    EXPECT_EQ(hit.trc ? 7u : 1u, lyric->lines[0]->units.size());
    // A line-timed lyric's one unit is its line; a word's time is its own.
    for (const auto& line : lyric->lines) {
      for (const auto& unit : line->units) {
        const int at = line->start + unit->offset;
        EXPECT_TRUE(NoteStartsAt(first_song, at)) << at;
        EXPECT_LE(at + (hit.trc ? unit->duration : 0), song_ms) << at;
      }
    }
  }

  auto pictures = std::make_shared<PhotoSearchResponse>();
  auto find = std::make_shared<PhotoSearchRequest>();
  find->artist = L"Example Singer";
  ASSERT_TRUE(Exchange(find, pictures));
  ASSERT_EQ(2u, pictures->items.size()) << "a singer and an album picture";
  for (const PhotoSearchItem& item : pictures->items) {
    auto fetch = std::make_shared<PhotoDownloadRequest>();
    fetch->url = WideToUTF8(pictures->ip);
    fetch->item = std::make_shared<PhotoSearchItem>(item);
    auto picture = std::make_shared<PhotoDownloadResponse>();
    ASSERT_TRUE(Exchange(fetch, picture));
    const std::string bytes = picture->Bytes();
    EXPECT_EQ(0u, bytes.find("\xFF\xD8\xFF")) << "not a JPEG";
    EXPECT_GT(bytes.size(), 1000u);
  }
  EXPECT_EQ(0, tool.EndWith(SIGTERM));
}

}  // namespace
