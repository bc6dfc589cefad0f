/*
 * Runs the service list and the download requests through NetworkClient against a local test
 * service. The fixture starts that service, routes connections to it through an environment
 * variable and installs a known client record. ServiceList is a singleton, so the tests create an
 * AtExitManager before using it, and its end discards the instance. Requests complete
 * asynchronously, hence the events that are waited for before results are read.
 */
#include "network/service_list.h"

#include <curl/curl.h>

#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/http_data.h"
#include "base/at_exit.h"
#include "base/time.h"
#include "gtest/gtest.h"
#include "network/file_download_request.h"
#include "network/network_client.h"
#include "network/request_client_info.h"
#include "network/song_download_request.h"
#include "service_standin/service_standin.h"
#include "support/scoped_environment.h"

namespace {

using service_standin::Fault;
using service_standin::FaultKind;
using service_standin::ServiceStandin;

// Holds three shapes of entry: a filter with two URLs, an empty filter with one URL, and a null
// member.
const char kList[] =
    "{\"code\":200,\"data\":{"
    "\"SongSearchApiUrl\":{\"filter\":\"rr\",\"services\":"
    "[\"http://a.example/\",\"http://b.example/\"]},"
    "\"FMPlayStream\":{\"filter\":\"\",\"services\":[\"http://c.example/\"]},"
    "\"MiniStationsApiUrl\":null}}";

class ServiceListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standin_.Start());
    // Set after Start, because the value comes from the running service.
    route_.reset(new test_support::ScopedEnvironment(
        Qirvo_Net::kConnectToVariable, standin_.ConnectTo()));
    RequestClientInfo info;
    // osName and osVersion stay empty, so "osN" and "osV" must be missing from the recorded
    // request.
    info.deviceName = L"PC";
    // Non-ASCII letters and a blank, to show both the UTF-8 conversion and the escaping in the
    // URL.
    info.deviceId = L"\u8bbe\u5907 1";
    info.screenWidth = 800;
    info.screenHeight = 600;
    SetRequestClientInfoSource([info] { return info; });
  }
  void TearDown() override {
    standin_.Stop();
    SetRequestClientInfoSource(nullptr);
  }

  // Updates a fresh list and waits for its answer to be handled.
  void UpdateAndWait(ServiceList* list) {
    // Update returns before the answer is there. A failed ASSERT leaves this helper only, not the
    // test that called it.
    list->Update();
    ASSERT_TRUE(
        list->update_done()->TimedWait(base::TimeDelta::FromSeconds(30)));
  }

  ServiceStandin standin_;
  // Declared after standin_, so the variable is restored before the service object is destroyed.
  std::unique_ptr<test_support::ScopedEnvironment> route_;
};

TEST_F(ServiceListTest, DefaultsUntilAListArrives) {
  base::AtExitManager exit_manager;
  ServiceList* list = ServiceList::GetInstance();
  // Number 3 must make no difference as long as no list is loaded.
  for (int kind = 0; kind < kServiceKindCount; ++kind) {
    EXPECT_EQ(ServiceList::DefaultServiceUrl(kind),
              list->GetServiceUrl(kind, 3));
    EXPECT_EQ(0u, ServiceList::DefaultServiceUrl(kind).find("http://"));
  }
  EXPECT_EQ("http://stat.qirvo.net:7000/",
            list->GetServiceUrl(kServiceStatistics, 0));
  // kServiceKindCount is one past the last kind and gives the empty URL.
  EXPECT_EQ("", list->GetServiceUrl(kServiceKindCount, 0));
}

TEST_F(ServiceListTest, SignedRequestAndRoundRobinFilter) {
  base::AtExitManager exit_manager;
  standin_.SetServiceList(kList);
  ServiceList* list = ServiceList::GetInstance();
  UpdateAndWait(list);

  const std::string& fallback = ServiceList::DefaultServiceUrl(0);
  // Three URLs are asked for four numbers, so n = 3 wraps round to the default.
  const std::vector<std::string> expected = {fallback, "http://a.example/",
                                             "http://b.example/", fallback};
  for (unsigned n = 0; n < expected.size(); ++n)
    EXPECT_EQ(expected[n], list->GetServiceUrl(kServiceSongSearch, n));
  // An empty filter keeps the default, whatever the list holds.
  EXPECT_EQ(ServiceList::DefaultServiceUrl(1),
            list->GetServiceUrl(kServiceFMPlayStream, 1));
  // The null member counts as absent, so number 1 still gives the default.
  EXPECT_EQ(ServiceList::DefaultServiceUrl(7),
            list->GetServiceUrl(kServiceMiniStations, 1));

  std::vector<service_standin::RecordedRequest> seen = standin_.requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("GET", seen[0].method);
  EXPECT_EQ("services.qirvo.net", seen[0].host);
  EXPECT_EQ("/services/get.do", seen[0].path);
  EXPECT_TRUE(seen[0].signature_ok);
  std::vector<std::string> names;
  for (const auto& param : seen[0].params)
    names.push_back(param.first);
  // The names appear in the order they were added, not in the sorted order used for signing, with
  // "sign" last.
  EXPECT_EQ((std::vector<std::string>{"dN", "dId", "sW", "sH", "appV", "net",
                                      "uid", "time", "sign"}),
            names);
  // The decoded value is UTF-8; the raw target below has the same bytes percent-escaped and the
  // blank as "+".
  EXPECT_EQ("\xe8\xae\xbe\xe5\xa4\x87 1", seen[0].params[1].second);
  EXPECT_NE(std::string::npos, seen[0].target.find("dId=%E8%AE%BE%E5%A4%87+1"));
}

TEST_F(ServiceListTest, BadAnswersKeepTheDefaults) {
  // kind is used only if fault is true; the other rows just need some value there. The fault rows
  // serve the valid kList and the "code 201" row a usable URL, so accepting any of them by mistake
  // would change the result.
  struct Case {
    const char* name;
    std::string list;
    bool fault;
    FaultKind kind;
  } cases[] = {
      {"code 201",
       "{\"code\":201,\"data\":{\"SongSearchApiUrl\":{\"filter\":"
       "\"x\",\"services\":[\"http://a/\"]}}}",
       false, FaultKind::kDelay},
      {"code past 64 bits", "{\"code\":18446744073709551615,\"data\":{}}",
       false, FaultKind::kDelay},
      {"nesting past the reader's limit",
       "{\"code\":200,\"data\":" + std::string(5000, '['), false,
       FaultKind::kDelay},
      {"500", kList, true, FaultKind::kStatus500},
      {"garbage", kList, true, FaultKind::kGarbage},
      {"cut short", kList, true, FaultKind::kCutBody},
  };
  for (const Case& c : cases) {
    standin_.SetServiceList(c.list);
    if (c.fault) {
      Fault fault;
      fault.kind = c.kind;
      standin_.AddFault("/services/get.do", fault);
    }
    // Scoped to one pass, so the next one starts with a new list. The done event stays signalled
    // once set, and a list used again would end the wait at once.
    base::AtExitManager exit_manager;
    ServiceList* list = ServiceList::GetInstance();
    UpdateAndWait(list);
    // Number 1 matters: entry 0 is the default even in an accepted list, so asking for 0 would
    // prove nothing.
    EXPECT_EQ(ServiceList::DefaultServiceUrl(0),
              list->GetServiceUrl(kServiceSongSearch, 1))
        << c.name;
  }

  // A forged signature is refused by the service with an error code, which
  // the list ignores too.
  base::AtExitManager exit_manager;
  // The query is written into the URL by hand, so the made-up signature is sent as it stands.
  auto forged = std::make_shared<FileDownloadRequest>(
      std::string(ServiceList::kServiceListServerUrl) +
      "services/get.do?uid=0&time=1&sign=0123");
  auto response = std::make_shared<HttpResponseBase>();
  class Done : public HttpCallback {
   public:
    void OnComplete(std::shared_ptr<HttpResponseBase>) override {
      event.Signal();
    }
    base::WaitableEvent event{true, false};
  };
  auto done = std::make_shared<Done>();
  NetworkClient::GetInstance()->CommunicateHttpServer(forged, response, done);
  ASSERT_TRUE(done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  EXPECT_FALSE(standin_.requests().back().signature_ok);
  // The refusal is passed to the parser directly, since this request did not go through Update.
  ServiceList::GetInstance()->ParseServiceList(response->body->ToString());
  EXPECT_EQ(ServiceList::DefaultServiceUrl(0),
            ServiceList::GetInstance()->GetServiceUrl(kServiceSongSearch, 1));
}

// Downloads are requested exactly as given, with the range they continue
// from.
TEST_F(ServiceListTest, DownloadRequestsKeepTheirUrl) {
  base::AtExitManager exit_manager;
  // The bytes run from 0 to 255 over and over, so zero bytes and values above 127 are compared
  // too.
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i);
  standin_.AddFile("/files/song.mp3", bytes);

  class Done : public HttpCallback {
   public:
    // Keeps the response, because the callers that pass nullptr have no response object of their
    // own to look at.
    void OnComplete(std::shared_ptr<HttpResponseBase> r) override {
      response = r;
      event.Signal();
    }
    std::shared_ptr<HttpResponseBase> response;
    base::WaitableEvent event{true, false};
  };

  // "%2B" must arrive unchanged: decoding it or escaping it again would alter the recorded target.
  auto song = std::make_shared<SongDownloadRequest>(
      ServiceStandin::FileUrl("song.mp3") + "?key=a%2Bb&x=1");
  song->tag = 42;
  song->timeout = 60;
  std::shared_ptr<Qirvo_Net::HttpDownloadData> range =
      Qirvo_Net::CreateHttpDownloadData();
  // Starts at byte 1000; the 0 leaves the end open, as the "bytes=1000-" below shows. The answer
  // is then status 206 with the last 2000 bytes.
  range->SetRange(1000, 0);
  song->body = range;
  auto done = std::make_shared<Done>();
  // The song request's own body object is kept (it has no GetPostData).
  NetworkClient::GetInstance()->CommunicateHttpServer(song, nullptr, done);
  ASSERT_TRUE(done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  EXPECT_EQ(206, done->response->httpStatus);
  EXPECT_EQ(42, done->response->tag);
  // Compared inside EXPECT_TRUE, so a failure does not print the binary contents.
  EXPECT_TRUE(done->response->body->ToString() == bytes.substr(1000));
  EXPECT_EQ("/files/song.mp3?key=a%2Bb&x=1", standin_.requests().back().target);
  EXPECT_EQ("bytes=1000-", standin_.requests().back().range);

  auto picture = std::make_shared<FileDownloadRequest>(
      ServiceStandin::FileUrl("song.mp3"));
  // Here the caller supplies the response object, and the body is read from it rather than from
  // the callback.
  auto head = std::make_shared<UserHeadDownloadResponse>();
  auto picture_done = std::make_shared<Done>();
  NetworkClient::GetInstance()->CommunicateHttpServer(picture, head,
                                                      picture_done);
  ASSERT_TRUE(picture_done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  EXPECT_TRUE(head->body->ToString() == bytes);

  // An empty URL must still reach the callback, with curl's error as the result, or the caller
  // would wait in vain.
  auto empty = std::make_shared<SongDownloadRequest>("");
  auto empty_done = std::make_shared<Done>();
  NetworkClient::GetInstance()->CommunicateHttpServer(empty, nullptr,
                                                      empty_done);
  ASSERT_TRUE(empty_done->event.TimedWait(base::TimeDelta::FromSeconds(30)));
  EXPECT_EQ(CURLE_URL_MALFORMAT, empty_done->response->result);
}

}  // namespace
