// The two song-URL services through the client and the readers: the common
// one answers UTF-8, the radio one signs with its family key and answers
// GBK.

#include <json/json.h>

#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "common/code_page_util.h"
#include "core/songurl/json_helper.h"
#include "gtest/gtest.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"
#include "network/network_client.h"
#include "network/request_params.h"
#include "network/service_list.h"
#include "service_standin/service_standin.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"

namespace {

using service_standin::ServiceStandin;

// One request type serves both services: the constructor arguments choose the host, the path, the
// name of the id parameter and the signing key family, where a negative family means an unsigned
// request.
class SongUrlRequest : public HttpRequestBase {
 public:
  SongUrlRequest(int kind, const char* path, const char* name, int family)
      : kind_(kind), path_(path), name_(name), family_(family) {}
  void GetUrl(std::string* full_url) override {
    *full_url = ServiceList::GetInstance()->GetServiceUrl(kind_, 0) + path_;
  }
  void GetUrlParams(Qirvo_Net::HttpParams* query) override {
    AddInt64RequestParam(name_, query, musicId);
    if (family_ >= 0) {
      // The signature is computed over the plain parameters, so it has to come after the id is
      // added and before EncodeRequestParams changes the query.
      std::string sign = MakeRequestSign(*query, family_);
      if (!sign.empty())
        query->emplace_back("sign", sign);
    }
    EncodeRequestParams(query);
  }
  int64_t musicId = -1;

 private:
  int kind_;
  std::string path_;
  std::string name_;
  int family_;
};

// Lets a test wait for an answer: the test blocks on the event and reads the response afterwards.
class Done : public HttpCallback {
 public:
  void OnComplete(std::shared_ptr<HttpResponseBase> r) override {
    // Stored before the signal, so the thread that wakes up finds the response in place.
    response = r;
    event.Signal();
  }
  std::shared_ptr<HttpResponseBase> response;
  // Manual reset and not signaled at first: an answer that comes before the test starts waiting is
  // not lost.
  base::WaitableEvent event{true, false};
};

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  return root;
}

TEST(SongUrlAnswerTest, BothServicesAreReadIntoUrlItems) {
  ServiceStandin standin;
  ASSERT_TRUE(standin.Start());
  test_support::ScopedEnvironment route(Qirvo_Net::kConnectToVariable,
                                        standin.ConnectTo());
  service_standin::Song song;
  // The two ids differ, so an answer shows that each service was asked with its own id.
  song.music_id = 1001;
  song.music_id2 = 2002;
  song.name = "\xe5\xa4\x9c\xe6\x9b\xb2";  // two CJK characters
  service_standin::SongUrl standard;
  standard.file = "s.mp3";
  standard.bitrate = 128;
  service_standin::SongUrl high;
  high.file = "h.mp3";
  high.bitrate = 320;
  high.type = 3;
  high.as_text = true;
  // The high item is in both lists on purpose: the audition copy must displace the standard one,
  // leaving two items instead of three.
  song.url_list = {standard, high};
  song.audition_list = {high};
  standin.AddSong(song);

  base::AtExitManager exit_manager;
  auto common = std::make_shared<SongUrlRequest>(
      kServiceMiniStations, "common/getMusic", "songId", -1);
  common->musicId = 1001;
  auto radio = std::make_shared<SongUrlRequest>(
      kServiceFMPlayStream, "v2/musics/get.json", "MusicID", kSignKeyRadio);
  radio->musicId = 2002;
  auto common_done = std::make_shared<Done>();
  auto radio_done = std::make_shared<Done>();
  // Both requests are sent before either is waited for, so they can be under way together.
  NetworkClient::GetInstance()->CommunicateHttpServer(common, nullptr,
                                                      common_done);
  NetworkClient::GetInstance()->CommunicateHttpServer(radio, nullptr,
                                                      radio_done);
  // An assertion, not an expectation, because the lines below dereference the response.
  ASSERT_TRUE(common_done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  ASSERT_TRUE(radio_done->event.TimedWait(base::TimeDelta::FromSeconds(30)));

  Json::Value answer = ParseJson(common_done->response->body->ToString());
  EXPECT_EQ("1", answer["code"].asString());
  EXPECT_EQ(song.name, answer["data"][0]["song_name"].asString());
  JsonHelper::SongUrlList items;
  JsonHelper::ParseSongUrlLists(7, answer["data"][0], &items);
  ASSERT_EQ(2u, items.size());
  // The audition item comes first in the merged list, and the remaining standard item follows.
  EXPECT_EQ(kQualitySuperHigh, items[0]->Quality);
  EXPECT_EQ(L"http://media.qirvo.net/files/h.mp3", items[0]->Url);
  EXPECT_EQ(kQualityStandard, items[1]->Quality);

  // The radio answer is GBK: the song's name only reads right converted.
  const std::string gbk = radio_done->response->body->ToString();
  EXPECT_EQ(std::string::npos, gbk.find(song.name));
  // The conversion has to come before parsing, since the JSON reader and the comparison with the
  // name both work on UTF-8.
  answer = ParseJson(GbkToUtf8(gbk));
  EXPECT_EQ(200, answer["Code"].asInt());
  EXPECT_EQ(song.name, answer["data"][0]["song_name"].asString());
  // The parser appends, so the items of the first answer must go before the count is checked
  // again.
  items.clear();
  JsonHelper::ParseSongUrlItem(
      answer["data"][0]["audition_list"], 8, &items,
      [](const std::shared_ptr<SongUrlItem>&) { return true; });
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(320, items[0]->Bitrate);

  std::vector<service_standin::RecordedRequest> seen = standin.requests();
  ASSERT_EQ(2u, seen.size());
  // The two requests may arrive in either order, so they are told apart by path and not by
  // position.
  for (const auto& request : seen) {
    if (request.path == "/v2/musics/get.json") {
      EXPECT_EQ("fm.qirvo.net", request.host);
      EXPECT_TRUE(request.signature_ok);
    } else {
      EXPECT_EQ("mini.qirvo.net", request.host);
      // Comparing the whole target also proves that the unsigned request carries no further
      // parameter.
      EXPECT_EQ("/common/getMusic?songId=1001", request.target);
    }
  }
  standin.Stop();
}

// The catalogue the stand-in program serves: its songs and its files.
TEST(SongUrlAnswerTest, TheExampleCatalogueIsServed) {
  // The catalogue comes from the source tree, so changing the example's songs or files can break
  // the counts and the file comparison below.
  const std::string catalogue =
      std::string(QIRVO_SOURCE_DIR) + "/tools/service_standin/example";
  ServiceStandin standin;
  ASSERT_TRUE(standin.LoadCatalogue(catalogue));
  ASSERT_TRUE(standin.Start());
  test_support::ScopedEnvironment route(Qirvo_Net::kConnectToVariable,
                                        standin.ConnectTo());
  base::AtExitManager exit_manager;
  auto common = std::make_shared<SongUrlRequest>(
      kServiceMiniStations, "common/getMusic", "songId", -1);
  common->musicId = 1001;
  auto done = std::make_shared<Done>();
  NetworkClient::GetInstance()->CommunicateHttpServer(common, nullptr, done);
  ASSERT_TRUE(done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  Json::Value answer = ParseJson(done->response->body->ToString());
  JsonHelper::SongUrlList items;
  JsonHelper::ParseSongUrlLists(1, answer["data"][0], &items);
  ASSERT_EQ(2u, items.size());

  auto file_done = std::make_shared<Done>();
  // A request for a complete address taken from an answer; it adds no parameters of its own.
  class Download : public HttpRequestBase {
   public:
    explicit Download(const std::wstring& address)
        : url_(WideToUtf8(address)) {}
    void GetUrl(std::string* full_url) override { *full_url = url_; }

   private:
    std::string url_;
  };
  NetworkClient::GetInstance()->CommunicateHttpServer(
      std::make_shared<Download>(items[0]->Url), nullptr, file_done);
  ASSERT_TRUE(file_done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  EXPECT_EQ(200, file_done->response->httpStatus);
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the bytes of
  // two MP3 files.
  EXPECT_TRUE(file_done->response->body->ToString() ==
              test_support::ReadFileString(catalogue + "/files/twinkle.mp3"))
      << "the song's URL does not serve its file";
  standin.Stop();
}

}  // namespace
