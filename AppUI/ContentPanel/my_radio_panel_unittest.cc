// The radio channel panel through the fake browser: the channel's page and
// name, and going back offered only where there is a page to go back to.

#include <string>

#include "AppUI/ContentPanel/my_radio_panel.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/fake_web_browser.h"

namespace {

// Gives the panel fixed services, so the tests need neither the radio manager nor the service
// list.
class MyRadioPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    // The browser is a COM control, so OLE has to be initialised on this thread before the panel
    // is made.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    MyRadioPanel::Services services;
    services.channel_name = [](long id) {
      return id == 123 ? std::wstring(L"Night Jazz") : std::wstring();
    };
    services.base_address = [this] {
      ++base_reads_;
      return std::wstring(L"http://stations.test/");
    };
    panel_ = std::make_unique<MyRadioPanel>(&bridge_, nullptr, services);
  }
  void TearDown() override {
    // The panel is destroyed while OLE is still initialised, as it holds the browser.
    panel_.reset();
    OleUninitialize();
  }
  test_support::FakeWebBrowser* page() { return browsers_.last(); }
  bool go_back_enabled() {
    return panel_->control_bar()->go_back()->IsEnabled(false);
  }

  // The panel is given the bridge's address, so the bridge is declared first and outlives it.
  test_support::FakeWebBrowserClass browsers_;
  WebInterface bridge_;
  std::unique_ptr<MyRadioPanel> panel_;
  int base_reads_ = 0;
};

TEST_F(MyRadioPanelTest, ShowsTheChannelsPageAndName) {
  panel_->ShowChannel(123);
  ASSERT_NE(nullptr, page());
  EXPECT_EQ(L"http://stations.test/channel_info.html?cid=123", page()->url());
  EXPECT_EQ(L"Night Jazz", panel_->control_bar()->name()->GetText());
  panel_->ShowChannel(-5);  // In neither list: no name.
  EXPECT_EQ(L"http://stations.test/channel_info.html?cid=-5", page()->url());
  EXPECT_EQ(L"", panel_->control_bar()->name()->GetText());
  // Two channels were shown, but the second reused the prefix built for the first.
  EXPECT_EQ(1, base_reads_);
}

TEST_F(MyRadioPanelTest, GoingBackIsOfferedWhereThereIsAPage) {
  panel_->ShowChannel(123);
  // The fake browser has completed the page by the time ShowChannel() returns: -1 has become 0.
  EXPECT_EQ(0, panel_->page_count());
  EXPECT_FALSE(go_back_enabled());
  // With no page behind, the button does nothing.
  panel_->control_bar()->OnButtonClicked(panel_->control_bar()->go_back());
  // StepBack() returned at a count of 0, before reaching the browser.
  EXPECT_EQ(0u, page()->back_count());
  ASSERT_TRUE(page()->ClickLink(L"http://stations.test/song.html"));
  EXPECT_EQ(1, panel_->page_count());
  EXPECT_TRUE(go_back_enabled());
  panel_->control_bar()->OnButtonClicked(panel_->control_bar()->go_back());
  EXPECT_EQ(L"http://stations.test/channel_info.html?cid=123", page()->url());
  // The link made the count 1, stepping back lowered it to -1, and the channel page's completion
  // raised it to 0.
  EXPECT_EQ(0, panel_->page_count());
  EXPECT_FALSE(go_back_enabled());
}

}  // namespace
