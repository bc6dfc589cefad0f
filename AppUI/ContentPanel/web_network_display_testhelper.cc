// (In the web display test binary: see AppUI/CMakeLists.txt.)
// The outside hosts' pages in a web panel come from the stand-in through
// its web proxy, plain and over TLS, with the stand-in's authority trusted
// only from the file QIRVO_CA_FILE names.

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_browser_panel_base.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "service_standin/service_standin.h"
#include "support/display_backend.h"
#include "support/file_bytes.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace {

using test_support::DisplayBackend;
using test_support::PumpMessagesUntil;

// Must stay equal to the #e03020 background that ServePages writes, because the first test waits
// for a screen pixel of this value.
const uint32_t kPageColour = 0xE03020;
// INET_E_INVALID_CERTIFICATE.
const LONG kInvalidCertificate = static_cast<LONG>(0x800C0019u);

// A null pointer, a variant that is not a string and a null string all give an empty text, so the
// event is still recorded.
std::wstring Url(const VARIANT* url) {
  return url && url->vt == VT_BSTR && url->bstrVal ? url->bstrVal : L"";
}

// The ends of the panel's navigations, as the bridge relays them.
class Ends : public WebBrowserCallback {
 public:
  void OnDocumentComplete(IDispatch*, VARIANT* url) override {
    lines.push_back(L"done " + Url(url));
  }
  // Only a VT_I4 status is read, and anything else counts as 0. A status of 404 is recorded as
  // "error <url> 404", while the certificate code becomes a word the tests can compare.
  void OnNavigateError(IDispatch*,
                       VARIANT* url,
                       VARIANT*,
                       VARIANT* status,
                       VARIANT_BOOL*) override {
    LONG code = status && status->vt == VT_I4 ? status->lVal : 0;
    lines.push_back(
        L"error " + Url(url) + L" " +
        (code == kInvalidCertificate ? L"certificate" : std::to_wstring(code)));
  }
  // Grows in order of arrival and is never cleared, so PanelWindow::Load can use its size as a
  // mark.
  std::vector<std::wstring> lines;
};

// A panel in a window on the display, its page ends recorded.
class PanelWindow {
 public:
  // The panel takes the bridge's address, so bridge_ has to stay declared before panel_. No play
  // events are needed here, hence the null.
  PanelWindow() : panel_(new WebBrowserPanelBase(&bridge_, nullptr)) {
    bridge_.AddBrowserObserver(&ends_);
    // Form, panel, control and host window all get the same 400 by 300 area, so the page fills the
    // window and the point (200, 100) lies inside it.
    RECT bounds = {0, 0, 400, 300};
    form_.SetBounds(&bounds);
    form_.AddChild(panel_);
    panel_->SetBounds(&bounds);
    panel_->web_control()->SetBounds(&bounds);
    panel_->web_control()->window_control()->SetBounds(&bounds);
    panel_->SetVisible(true);
    panel_->web_control()->SetVisible(true);
    // ASSERT_TRUE cannot be used in a constructor, so a failed creation is only recorded; the
    // destructor therefore checks for a window handle.
    EXPECT_TRUE(form_.Create(nullptr));
    form_.ShowWindow(true, true);
  }
  // The recorder leaves the bridge before the window goes, so nothing that happens during
  // destruction is written to ends_.
  ~PanelWindow() {
    bridge_.RemoveBrowserObserver(&ends_);
    if (form_.GetHwnd())
      DestroyWindow(form_.GetHwnd());
  }
  // The line the navigation ended with.
  std::wstring Load(const std::wstring& url) {
    // Lines from earlier loads stay in the list. With one line already there, before is 1 and this
    // load's result is lines[1].
    size_t before = ends_.lines.size();
    panel_->Navigate(url);
    PumpMessagesUntil([&] { return ends_.lines.size() > before; });
    // The wait can also end at its time bound with nothing recorded, which gives "none". If
    // several lines came at once, the first new one is the answer.
    return ends_.lines.size() > before ? ends_.lines[before] : L"none";
  }

 private:
  WebInterface bridge_;
  Ends ends_;
  velk_ui::WindowContainer form_;
  WebBrowserPanelBase* panel_;  // The form's child.
};

// The stand-in with a page at each path, its proxy named in the
// connect-to value.
void ServePages(service_standin::ServiceStandin* standin) {
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, before
  // any page is added.
  ASSERT_TRUE(standin->Start() && standin->StartTls() &&
              standin->StartWebProxy());
  for (const char* path : {"/stations/recommend.html", "/oauth2/authorize",
                           "/oauth2.0/authorize"}) {
    // The page has no margin and its background colours the whole view, so the sampled pixel does
    // not depend on text or layout.
    standin->AddPathHandler(
        path, [](service_standin::RecordedRequest*, int* status,
                 std::string* body, std::string* type) {
          *status = 200;
          *body =
              "<html><body style='margin:0;background:#e03020'>"
              "<div style='height:200px'></div></body></html>";
          *type = "text/html";
        });
  }
}

// The match is exact: a plain request is recorded with its full URL, a TLS one as CONNECT with
// host and port.
bool Proxied(service_standin::ServiceStandin* standin,
             const std::string& request) {
  std::vector<std::string> all = standin->web_proxy()->Requests();
  return std::find(all.begin(), all.end(), request) != all.end();
}

// The body must destroy its windows before it returns, since OLE and then the UI framework are
// shut down right after it.
void OnDisplay(const std::function<void()>& body) {
  test_support::RunOnDisplayBackend(DisplayBackend::kX11, {}, [&] {
    // A page's first load starts the web engine's processes: a program's
    // start, not a wait, on a loaded machine.
    test_support::ScopedPumpBound bound(test_support::kProgramNoHangMs);
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    body();
    OleUninitialize();
    velk_ui::UiShutdown();
  });
}

TEST(WebNetworkOnDisplay, ServicePagesComeThroughTheStandInsProxy) {
  OnDisplay([] {
    service_standin::ServiceStandin standin;
    ServePages(&standin);
    test_support::TempFolder folder;
    test_support::WriteFileBytes(folder.Path("ca.pem"),
                                 standin.CertificatePem());
    test_support::ScopedEnvironment route("QIRVO_CONNECT_TO",
                                          standin.ConnectTo());
    test_support::ScopedEnvironment trust("QIRVO_CA_FILE",
                                          folder.Path("ca.pem"));
    {
      PanelWindow window;
      const std::wstring plain =
          L"http://stations.qirvo.net/stations/recommend.html";
      EXPECT_EQ(L"done " + plain, window.Load(plain));
      EXPECT_EQ(kPageColour,
                test_support::AwaitScreenPixel(200, 100, kPageColour));
      const std::wstring secure = L"https://api.weibo.com/oauth2/authorize";
      EXPECT_EQ(L"done " + secure, window.Load(secure));
    }
    EXPECT_TRUE(Proxied(
        &standin, "GET http://stations.qirvo.net/stations/recommend.html"));
    EXPECT_TRUE(Proxied(&standin, "CONNECT api.weibo.com:443"));
    // The proxy sees only host and port of a TLS connection. This count shows that the page
    // request itself went through the tunnel and arrived once.
    EXPECT_EQ(1u, standin.RequestCount("/oauth2/authorize"));
    standin.Stop();
  });
}

TEST(WebNetworkOnDisplay, AServerTheAuthorityFileDoesNotVouchForIsRefused) {
  OnDisplay([] {
    service_standin::ServiceStandin standin;
    ServePages(&standin);
    service_standin::ServiceStandin other;
    ASSERT_TRUE(other.Start() && other.StartTls());
    test_support::TempFolder folder;
    test_support::WriteFileBytes(folder.Path("other.pem"),
                                 other.CertificatePem());
    other.Stop();
    test_support::ScopedEnvironment route("QIRVO_CONNECT_TO",
                                          standin.ConnectTo());
    {
      PanelWindow window;
      // Another stand-in's authority, none at all, a file that is not
      // there.
      const std::wstring secure = L"https://graph.qq.com/oauth2.0/authorize";
      for (const std::string& file :
           {folder.Path("other.pem"), std::string(), folder.Path("none")}) {
        SCOPED_TRACE(file);
        // The value changes on each round while the window stays the same, so the three refusals
        // are seen by one panel.
        test_support::ScopedEnvironment trust("QIRVO_CA_FILE", file);
        EXPECT_EQ(L"error " + secure + L" certificate", window.Load(secure));
      }
    }
    EXPECT_TRUE(Proxied(&standin, "CONNECT graph.qq.com:443"));
    EXPECT_EQ(0u, standin.RequestCount("/oauth2.0/authorize"));
    standin.Stop();
  });
}

}  // namespace
