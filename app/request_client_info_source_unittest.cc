/*
 * Installs the source, builds the common parameters of one request and compares the whole set with
 * the system record read directly, so a missing or an extra parameter fails as well.
 */
#include "app/request_client_info_source.h"

#include "app/app_info.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/string_number_conversions.h"
#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "network/request_client_info.h"
#include "network/request_params.h"
#include "support/temp_folder.h"

namespace {

TEST(RequestClientInfoSourceTest, RequestsCarryTheClientSystemRecord) {
  test_support::TempFolder folder;
  AppInfo::SetFilePathForTesting(UTF8ToWide(folder.path() + "/qirvo.ini"));
  {
    MessageLoop loop;
    base::AtExitManager exit_manager;
    InstallRequestClientInfoSource();
    ClientSystemInfo system = GetClientSystemInfo();
    Qirvo_Net::HttpParams params;
    AddCommonRequestParams(&params, 3);
    // The device id, version and screen size come from the record, so they fit whatever machine
    // runs the test; uid is the 3 passed above.
    const Qirvo_Net::HttpParams expected = {
        {"dN", "PC"},
        {"dId", WideToUTF8(system.device_id)},
        {"osN", "windows"},
        {"osV", WideToUTF8(system.system_version)},
        {"sW", base::IntToString(system.screen_width)},
        {"sH", base::IntToString(system.screen_height)},
        {"appV", "1"},
        {"net", "0"},
        {"uid", "3"}};
    EXPECT_EQ(expected, params);
    // The source outlasts this scope unless cleared, and later tests would then still call it.
    SetRequestClientInfoSource(nullptr);
  }
  AppInfo::SetFilePathForTesting(std::wstring());
}

}  // namespace
