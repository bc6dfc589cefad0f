// The top bar on a headless window over a real user manager and the
// web-service stand-in: the user area follows login, logout and head
// pictures and opens the right form; the window buttons act on a main
// window stand-in that records what reaches it.

#include "AppUI/TopPanel/top_panel.h"

#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/search_panel.h"
#include "AppUI/TopPanel/SearchPanel/search_test_util.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// The class name is used both to register the window class and to create the window in
// MakeMainWindow.
const wchar_t kMainClass[] = L"top_panel_test_main";

// What reached the main window stand-in.
std::vector<UINT>& MainMessages() {
  // A window procedure gets no pointer to the fixture, so the record is one static list for the
  // whole process. It outlives each test, which is why the fixture's constructor clears it.
  static std::vector<UINT> messages;
  return messages;
}

// Both recorded messages end here. Passing WM_CLOSE on to DefWindowProcW would destroy the window,
// and main_window_ would be a dead handle before the fixture's destructor reaches it.
LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_CLOSE || message == TopPanel::kWindowStateMessage) {
    MainMessages().push_back(message);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

HWND MakeMainWindow() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &MainProc;
  window_class.lpszClassName = kMainClass;
  // This runs once per fixture. A repeated registration under the same name fails and leaves the
  // first class in force, so the result is not checked.
  RegisterClassW(&window_class);
  HWND hwnd = CreateWindowExW(0, kMainClass, L"main", WS_OVERLAPPEDWINDOW, 0, 0,
                              200, 100, nullptr, nullptr, nullptr, nullptr);
  // Shown in the normal state, so that the first click on the minimise button has a state to
  // change.
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

// Counts login results; registered after the panel, so the panel has seen
// each result the count includes.
struct LoginWatcher : LoginEventObserver {
  explicit LoginWatcher(UserManager* manager) : users(manager) {
    users->AddLoginObserver(this);
  }
  ~LoginWatcher() { users->RemoveLoginObserver(this); }
  void OnLoginResult(std::shared_ptr<UserSession>,
                     int32_t,
                     const std::wstring&) override {
    // Refused logins count as well as accepted ones.
    ++results;
  }
  void OnLogout(int32_t) override {}
  UserManager* users;
  int results = 0;
};

class TopPanelTest : public velk_ui::WidgetTest {
 protected:
  TopPanelTest() {
    MainMessages().clear();
    main_window_ = MakeMainWindow();
    // Two sizes here are relied on below: the picture box is 36 - 8 = 28 wide and 42 - 14 = 28
    // high, the size expected of the head bitmap, and the settings button starts at 240, the bound
    // for a long nick name.
    velk_ui::WidgetSkin skin;
    skin.elements =
        "<TopPanel Name=\"TopPanel\" Position=\"0,0,400,56\">"
        "<DefaultImage Name=\"UserImage\" Position=\"8,14,36,42\"/>"
        "<Label Name=\"UserText\" Position=\"40,18,140,38\"/>"
        "<Button Name=\"MainForm_Option\" Position=\"240,12,272,44\"/>"
        "<Button Name=\"MainForm_Simple\" Position=\"276,12,308,44\"/>"
        "<Button Name=\"MainForm_Minize\" Position=\"312,12,344,44\"/>"
        "<Button Name=\"MainForm_Close\" Position=\"348,12,380,44\"/>"
        "</TopPanel>";
    LoadSkin(skin);
  }
  ~TopPanelTest() override {
    // The panel leaves the managers' lists before they go.
    window_.reset();
    DestroyWindow(main_window_);
  }

  // The services capture the fixture and read its fields when they are called, so a test may
  // change close_selection_ or on_profile_ after Show. The actions are only recorded, no real form
  // opens.
  void Show() {
    TopPanel::Services services;
    services.users = world_.users.get();
    services.stats = world_.stats.get();
    services.close_selection = [this] { return close_selection_; };
    services.main_window = [this] { return main_window_; };
    services.switch_window_mode = [this](int mode) { modes_.push_back(mode); };
    services.show_login = [this] { opened_.push_back("login"); };
    services.show_profile = [this] {
      opened_.push_back("profile");
      if (on_profile_)
        on_profile_();
    };
    services.show_config = [this] { opened_.push_back("config"); };
    services.make_search_panel = [this] {
      return std::make_unique<SearchPanel>(world_.services());
    };
    panel_ = new TopPanel(services);
    ShowWindowWith({panel_});
  }
  // The point is relative to the control and is turned into a screen position for the click.
  // Messages are pumped before returning, so a test can check the effect on its next line.
  void Click(velk_ui::Control* control, int x = 4, int y = 4) {
    // Never a double click.
    PlatformAdvanceClock(GetDoubleClickTime() + 1);
    const POINT at = ScreenPoint(control, x, y);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    velk_ui::PumpMessages();
  }
  // Aims 2 pixels inside the left edge of the text and at half its height. The rectangle is read
  // anew each time, because the text changes with login and logout.
  void ClickName() {
    const RECT text = panel_->user_name()->text_rect();
    Click(panel_->user_name(), text.left + 2, (text.top + text.bottom) / 2);
  }
  // Empties the record as it returns it, so each check sees only the forms opened since the one
  // before.
  std::vector<std::string> TakeOpened() {
    std::vector<std::string> taken;
    taken.swap(opened_);
    return taken;
  }

  // Members of this class are destroyed before those of the base class, so without the reset in
  // the destructor the managers would go while the inherited window still held the panel.
  search_test::SearchWorld world_;
  HWND main_window_ = nullptr;
  TopPanel* panel_ = nullptr;  // Owned by the window.
  int close_selection_ = 0;
  std::vector<int> modes_;
  std::vector<std::string> opened_;
  std::function<void()> on_profile_;
};

// Walks one panel through its states in order: logged out, refused, logged in, picture changing,
// logged out again. Each step starts from the state the last one left.
TEST_F(TopPanelTest, TheUserAreaFollowsLoginAndLogout) {
  Show();
  EXPECT_EQ(TopPanel::kLoginText, panel_->user_name()->GetText());
  EXPECT_EQ(nullptr, panel_->user_image()->image());
  ClickName();
  Click(panel_->user_image());
  EXPECT_EQ((std::vector<std::string>{"login", "login"}), TakeOpened());

  // A refused login changes nothing.
  world_.accounts->AddAccount("ann", "secret", "Ann");
  // The label reads the same before and after a refusal, so it cannot tell whether the answer has
  // come. The watcher's count can, and waiting for it keeps the next check from passing too early.
  LoginWatcher watcher(world_.users.get());
  world_.users->Login(L"ann", L"wrong", false, false);
  ASSERT_TRUE(world_.PumpUntil([&watcher] { return watcher.results > 0; }));
  EXPECT_EQ(TopPanel::kLoginText, panel_->user_name()->GetText());

  const int32_t bob = world_.accounts->AddAccount("bob", "secret", "Nick");
  // Twice the picture box in each direction, so the 28 by 28 checked below can only come from
  // scaling.
  const std::vector<uint8_t> head = velk_ui::MakePng(56, 56, 0xFF3080C0);
  world_.accounts->SetHeadPicture("bob", std::string(head.begin(), head.end()));
  world_.users->Login(L"bob", L"secret", false, false);
  // Waits for the name and the picture together, since the checks below need both.
  ASSERT_TRUE(world_.PumpUntil([this] {
    return panel_->user_name()->GetText() == L"Nick" &&
           !panel_->head_bitmap().empty();
  }));
  // Scaled to the picture control.
  EXPECT_EQ(28, panel_->head_bitmap().width());
  EXPECT_EQ(28, panel_->head_bitmap().height());
  EXPECT_NE(nullptr, panel_->user_image()->image());

  // A new picture on its way; a change for someone else is ignored.
  panel_->OnChangingUserHeadImage(bob);
  EXPECT_EQ(nullptr, panel_->user_image()->image());
  EXPECT_EQ(TopPanel::kSwitchingText, panel_->user_image()->text());
  panel_->OnUserHeadChanged(bob + 1, 1, L"");
  EXPECT_EQ(nullptr, panel_->user_image()->image());
  // The same event with bob's own id brings the picture back and removes the switching text.
  panel_->OnUserHeadChanged(bob, 1, L"");
  EXPECT_NE(nullptr, panel_->user_image()->image());
  EXPECT_EQ(L"", panel_->user_image()->text());

  // Logged in, the profile opens; the name is read again after it closed.
  ClickName();
  // The same click opened the login form earlier; the login state alone makes the difference.
  EXPECT_EQ(std::vector<std::string>{"profile"}, TakeOpened());

  world_.LogOut();
  EXPECT_EQ(TopPanel::kLoginText, panel_->user_name()->GetText());
  EXPECT_EQ(nullptr, panel_->user_image()->image());
}

// However long the nick name, it ends before the settings button.
TEST_F(TopPanelTest, ALongNickNameEndsBeforeTheButtons) {
  Show();
  // Sixty wide letters, far more than the 100 pixels the skin gives the label (40 to 140).
  const std::string nick(60, 'W');
  world_.accounts->AddAccount("cy", "secret", nick);
  world_.users->Login(L"cy", L"secret", false, false);
  const std::wstring wide(nick.begin(), nick.end());
  ASSERT_TRUE(world_.PumpUntil(
      [this, &wide] { return panel_->user_name()->GetText() == wide; }));
  const RECT name = panel_->user_name()->GetBounds();
  // A label collapsed to nothing would also end before the button, so its width is checked first.
  EXPECT_GT(name.right, name.left);
  EXPECT_LT(name.right, panel_->option_button()->GetBounds().left);
}

TEST_F(TopPanelTest, TheWindowButtonsActOnTheMainWindow) {
  Show();
  Click(panel_->option_button());
  EXPECT_EQ(std::vector<std::string>{"config"}, TakeOpened());

  Click(panel_->mini_mode_button());
  EXPECT_EQ(std::vector<int>{1}, modes_);
  // The click is expected to switch the mode once and to be counted once in the statistics.
  EXPECT_EQ(1, world_.StatCount(TopPanel::kStatMiniMode));

  Click(panel_->minimize_button());
  EXPECT_TRUE(IsIconic(main_window_));
  EXPECT_EQ(std::vector<UINT>{TopPanel::kWindowStateMessage}, MainMessages());
  // Already minimised: nothing more.
  Click(panel_->minimize_button());
  // The count stays at the one message of the first click.
  EXPECT_EQ(1u, MainMessages().size());

  // Drops the minimise message, so that the comparison below sees only what the close button sent.
  MainMessages().clear();
  Click(panel_->close_button());
  EXPECT_EQ(std::vector<UINT>{WM_CLOSE}, MainMessages());
}

TEST_F(TopPanelTest, TheCloseButtonSaysWhatClosingDoes) {
  Show();
  // One panel goes through all the cases, so their order matters: 7 comes while no tooltip is set,
  // and 5 follows 1 and must keep its text. The last 0 shows that a known value still replaces the
  // text after that.
  struct Case {
    int selection;
    const wchar_t* tooltip;
  } const cases[] = {
      // Before the first hover there is none; another value keeps it.
      {7, L""},
      {0, L"关闭"},
      {1, L"退出"},
      {5, L"退出"},
      {0, L"关闭"}};
  for (const Case& c : cases) {
    close_selection_ = c.selection;
    // The hover is sent straight to the button, without moving the pointer. Leaving again makes
    // the next case a fresh entry, at which the selection is read anew.
    panel_->close_button()->OnMouseEnter(2, 2);
    panel_->close_button()->OnMouseLeave();
    EXPECT_EQ(c.tooltip, panel_->close_button()->tooltip())
        << "selection " << c.selection;
  }
}

}  // namespace
