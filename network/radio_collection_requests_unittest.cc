/*
 * Checks the parameters and URLs the collection requests build, without sending them. No service
 * list is requested here, so the URLs are compared with the compiled-in default of the radio
 * centre.
 */
#include "network/radio_collection_requests.h"

#include <string>

#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "network/service_list.h"

namespace {

// Returns the first value under the name. "(none)" tells a parameter that was left out from one
// that is empty.
std::string Value(const Qirvo_Net::HttpParams& params, const char* name) {
  for (const auto& param : params) {
    if (param.first == name)
      return param.second;
  }
  return "(none)";
}

TEST(RadioCollectionRequestsTest, UserAndChannelAsTheCentreReadsThem) {
  // Singletons register their destruction with the current AtExitManager, so it has to exist
  // before the first GetInstance.
  base::AtExitManager exit_manager;
  const std::string base = ServiceList::DefaultServiceUrl(kServiceFMCenter);
  const struct {
    const char* name;
    int32_t user;
    const char* uid;
    const char* tuid;
  } users[] = {
      {"anonymous", 0, "0", "0"},
      {"user -1: tuid left out, uid unsigned", -1, "4294967295", "(none)"},
  };
  for (const auto& user : users) {
    SCOPED_TRACE(user.name);
    CollecteRadioRequest collect(user.user, 12);
    Qirvo_Net::HttpParams params;
    collect.GetUrlParams(&params);
    EXPECT_EQ(user.uid, Value(params, "uid"));
    EXPECT_EQ(user.tuid, Value(params, "tuid"));
    EXPECT_EQ("12", Value(params, "ciId"));
    EXPECT_EQ("sign", params.back().first);
  }
  std::string url;
  CancelCollectedRadioRequest cancel(5, 12);
  cancel.GetUrl(&url);
  EXPECT_EQ(base + "ccollect/delete.do", url);
  GetCollectedRadioRequest list(5);
  list.GetUrl(&url);
  EXPECT_EQ(base + "ccollect/list/get.do", url);
  Qirvo_Net::HttpParams params;
  list.GetUrlParams(&params);
  EXPECT_EQ("1000", Value(params, "size"));
  EXPECT_EQ("1", Value(params, "page"));
  EXPECT_EQ("(none)", Value(params, "ciId"));
}

}  // namespace
