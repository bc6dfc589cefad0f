// The desktop lyric window on the headless screen with the program's skin
// and a settings file of its own: where it first stands and where it comes
// back, the karaoke pixels at a known song time, hover and lock (the tool
// bar, letting the mouse through), resizing that picks the font, the
// transparency, the texts of the play and lyric events, and the bar's
// buttons.

#include "AppUI/Form/desktop_lyric_form.h"

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/karaoke_layer.h"
#include "AppUI/Form/lyric_painter.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "core/Config/config_ex.h"
#include "core/playcontrol/progress_pace.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"
#include "ui_framework/widgets/menu/submenu_view.h"
#include "ui_framework/widgets/testing/menu_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

constexpr long kLyricSong = 7;
// Pure colours, so a screen pixel tells sung from unsung.
constexpr uint32_t kUnsung = 0xFFFF0000;
constexpr uint32_t kSung = 0xFF00FF00;
// The headless primary monitor's work area.
const RECT kLyricWork = {0, 0, 1920, 1040};

std::shared_ptr<qirvo::Lyric> OneLine() {
  auto lyric = std::make_shared<qirvo::Lyric>();
  auto line = std::make_shared<qirvo::LyricLine>();
  line->start = 10000;
  line->duration = 3000;
  int offset = 0;
  for (const wchar_t* word : {L"Sing ", L"along ", L"now"}) {
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->offset = offset;
    unit->duration = 1000;
    unit->text = word;
    line->units.push_back(unit);
    offset += 1000;
  }
  lyric->lines.push_back(line);
  return lyric;
}

class DesktopLyricFormTest : public testing::Test {
 protected:
  DesktopLyricFormTest() {
    qirvo::SetMainMessageLoop(&loop_);
    config()->Load(folder_.WidePath("qirvo.ini"));
    lyric_ = OneLine();
    sources_.playing_song = [this] { return playing_; };
    sources_.lyric_state = [](long) { return 0; };
    sources_.lyric = [this](long song) {
      return song == kLyricSong ? lyric_ : nullptr;
    };
    actions_.show_main_form = [this] { calls_.push_back("main"); };
    actions_.set_lyric_offset = [this](int32_t change) {
      calls_.push_back("offset " + std::to_string(change));
    };
    actions_.set_locked = [this](bool locked) {
      calls_.push_back(locked ? "lock" : "unlock");
      form_->SetLocked(locked);
    };
    actions_.set_visible = [this](bool visible) {
      calls_.push_back(visible ? "show" : "hide");
      form_->SetVisible(visible);
    };
  }
  ~DesktopLyricFormTest() override {
    form_.reset();
    exit_manager_.reset();
    qirvo::SetMainMessageLoop(nullptr);
  }

  static ConfigEx* config() { return ConfigEx::GetInstance(); }

  // Made as the holder makes it: the window without owner, then the
  // settings applied once; shown.
  void Make() {
    form_ = std::make_unique<DesktopLyricForm>(config(), sources_, actions_);
    ASSERT_TRUE(form_->Create(nullptr));
    form_->UpdateLayout();
    form_->ShowWindow(true, true);
    velk_ui::PumpMessages();
  }
  RECT WindowRect() const {
    RECT rect = {};
    GetWindowRect(form_->GetHwnd(), &rect);
    return rect;
  }
  bool BarShown() const {
    HWND bar = form_->tool_bar()->GetHwnd();
    return bar && IsWindowVisible(bar);
  }
  // The screen under the window and its bar as it is now (the window is
  // mostly transparent, so there is no drawn middle to wait for).
  std::string Keep(const std::string& name) {
    velk_ui::PumpMessages();
    RECT area = WindowRect();
    area.top -= 60;
    std::vector<DWORD> pixels(static_cast<size_t>(area.right - area.left) *
                              (area.bottom - area.top));
    if (!PlatformHeadlessReadScreen(&area, pixels.data()))
      return std::string();
    return test_support::KeepScreenshot(
        area, std::vector<uint32_t>(pixels.begin(), pixels.end()), name);
  }
  void Click(const char* name) {
    form_test::ClickOrClose(form_->tool_bar()->button(name));
    velk_ui::PumpMessages();
  }

  MessageLoopForUI loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_ =
      std::make_unique<base::AtExitManager>();
  test_support::TempFolder folder_;
  form_test::FormWorld world_;
  std::shared_ptr<qirvo::Lyric> lyric_;
  long playing_ = kLyricSong;
  velk_ui::LyricSources sources_;
  DesktopLyricActions actions_;
  std::vector<std::string> calls_;
  std::unique_ptr<DesktopLyricForm> form_;
};

TEST_F(DesktopLyricFormTest, FirstStandsAtTheBottomThenWhereItWasLeft) {
  Make();
  RECT rect = WindowRect();
  const int width = rect.right - rect.left;
  EXPECT_EQ((kLyricWork.right - width) / 2, rect.left);
  EXPECT_EQ(kLyricWork.bottom, rect.bottom);
  // The painter fits two rows of the configured 28-pixel font.
  const int font_height = form_->painter()->GetFontHeight(28);
  EXPECT_EQ(static_cast<int>(floorf((font_height + 6) * 2.2f + 0.5f)),
            form_->painter()->GetHeight());
  EXPECT_FALSE(Keep("desktop_lyric_idle.png").empty());

  const RECT moved = {300, 200, 300 + width, 200 + rect.bottom - rect.top};
  form_->SetBounds(&moved);
  velk_ui::PumpMessages();
  const ConfigRect stored =
      config()->GetRect(kConfigDesktopLyricWindowPosition);
  EXPECT_EQ(300, stored.left);
  EXPECT_EQ(200, stored.top);

  form_.reset();
  Make();
  rect = WindowRect();
  EXPECT_EQ(300, rect.left);
  EXPECT_EQ(200, rect.top);
}

TEST_F(DesktopLyricFormTest, SungEdgeOnScreenAtAKnownTime) {
  config()->SetColorList(kConfigDesktopLyricUnplayHistoryColorList, {kUnsung});
  config()->SetColorList(kConfigDesktopLyricPlayedHistoryColorList, {kSung});
  Make();
  form_->OnLyricLoaded(kLyricSong, lyric_, false);
  EXPECT_EQ(L"", form_->painter()->tip_text());
  struct Case {
    const char* name;
    int offset;
    int time;
  } cases[] = {
      {"half of the second word", 0, 11500},
      {"offset +500 moves it on", 500, 11250},
      {"offset -500 moves it back", -500, 12400},
  };
  for (const Case& c : cases) {
    form_->OnOffsetChanged(kLyricSong, c.offset);
    form_->OnProgressUpdate(kLyricSong, c.time);
    velk_ui::PumpMessages();
    const float sung = form_->painter()->GetHighlightWidth(
        0, nullptr, *lyric_->lines[0], c.time);
    // The first line stands at the painter's left on the lower row.
    POINT origin = {0, 0};
    form_->painter()->ClientToScreen(&origin);
    const int edge = origin.x + static_cast<int>(lroundf(sung));
    RECT rect = WindowRect();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    ASSERT_TRUE(PlatformHeadlessReadScreen(&rect, pixels.data()));
    int last_sung = -1, first_unsung = 1 << 20;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const DWORD p = pixels[static_cast<size_t>(y) * width + x];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
        if (g > 128 && g > 2 * r)
          last_sung = std::max(last_sung, rect.left + x);
        if (r > 128 && r > 2 * g)
          first_unsung = std::min(first_unsung, rect.left + x);
      }
    }
    EXPECT_LE(last_sung, edge) << c.name;
    EXPECT_GE(last_sung, edge - 4) << c.name;
    EXPECT_GE(first_unsung, edge - 1) << c.name;
  }
  EXPECT_FALSE(Keep("desktop_lyric_karaoke.png").empty());
}

TEST_F(DesktopLyricFormTest, HoverShowsTheBarAndTheLockLetsTheMouseThrough) {
  Make();
  EXPECT_EQ(0, form_->hover_state());
  EXPECT_FALSE(form_->mouse_through());
  EXPECT_FALSE(BarShown());

  form_->SetHoverState(1);
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(DesktopLyricForm::kHoverMark, form_->hover_mark());
  // The bar stands centred over the window, 3 pixels below its top.
  RECT bar = {};
  GetWindowRect(form_->tool_bar()->GetHwnd(), &bar);
  const RECT window = WindowRect();
  EXPECT_EQ(window.top + 3, bar.top);
  EXPECT_NEAR(window.left + window.right, bar.left + bar.right, 1);
  // The lyric's rows lie below it.
  POINT lyric = {0, 0};
  form_->painter()->ClientToScreen(&lyric);
  EXPECT_LE(bar.bottom, lyric.y);
  EXPECT_FALSE(Keep("desktop_lyric_hover.png").empty());

  // The lock button ends the hover; locked, the window is mouse-through.
  Click("DesktopLyricToolWin_Lock");
  EXPECT_EQ((std::vector<std::string>{"lock"}), calls_);
  EXPECT_TRUE(form_->locked());
  EXPECT_EQ(0, form_->hover_state());
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(form_->mouse_through());
  EXPECT_TRUE(GetWindowLongW(form_->GetHwnd(), GWL_EXSTYLE) &
              WS_EX_TRANSPARENT);

  // Unlocked from outside (the tray, the settings): hovered at once.
  config()->SetBool(kConfigDesktopLyricLock, false);
  form_->OnConfigChanged();
  EXPECT_FALSE(form_->locked());
  EXPECT_EQ(1, form_->hover_state());
  EXPECT_TRUE(BarShown());
  EXPECT_FALSE(GetWindowLongW(form_->GetHwnd(), GWL_EXSTYLE) &
               WS_EX_TRANSPARENT);
}

// Unlocking a hidden lyric (from the tray) leaves its bar hidden too; the
// bar comes with the next hover of the shown window.
TEST_F(DesktopLyricFormTest, UnlockingAHiddenLyricShowsNoBar) {
  Make();
  form_->SetLocked(true);
  form_->SetVisible(false);
  velk_ui::PumpMessages();
  form_->SetLocked(false);
  velk_ui::PumpMessages();
  EXPECT_FALSE(BarShown());
  form_->SetVisible(true);
  form_->SetHoverState(1);
  velk_ui::PumpMessages();
  EXPECT_TRUE(BarShown());
}

TEST_F(DesktopLyricFormTest, ResizingPicksTheFontThatFillsIt) {
  Make();
  form_->SetHoverState(1);
  const RECT rect = WindowRect();
  const int frame = (rect.bottom - rect.top) - form_->painter()->GetHeight();
  // A person drags the border until the painter is 110 pixels high.
  SetWindowPos(form_->GetHwnd(), nullptr, rect.left, rect.top - 200,
               rect.right - rect.left, 110 + frame,
               SWP_NOZORDER | SWP_NOACTIVATE);
  velk_ui::PumpMessages();
  EXPECT_EQ(44, config()->GetFont(false).size);
  EXPECT_FLOAT_EQ(44, form_->painter()->played_size());
  EXPECT_EQ(static_cast<int>(floorf((44 + 6) * 2.2f + 0.5f)),
            form_->painter()->GetHeight());
}

TEST_F(DesktopLyricFormTest, TransparencySettingSetsThePainterAlpha) {
  struct Case {
    int transparent;
    uint8_t alpha;
  } cases[] = {{0, 255}, {100, 155}, {255, 0}};
  Make();
  for (const Case& c : cases) {
    config()->SetInt(kConfigDesktopLyricTransparent, c.transparent);
    form_->OnConfigChanged();
    EXPECT_EQ(c.alpha, form_->painter()->alpha()) << c.transparent;
  }
}

TEST_F(DesktopLyricFormTest, PlayAndLyricEventsSetTheTip) {
  Make();
  velk_ui::LyricPainter* painter = form_->painter();
  EXPECT_EQ(L"好音质 Qirvo", painter->tip_text());
  form_->OnWillPlayStream(kLyricSong);
  EXPECT_EQ(L"正在连接...", painter->tip_text());
  form_->OnBufferingUpdate(kLyricSong, 45);
  EXPECT_EQ(L"正在缓冲(45%)...", painter->tip_text());
  // Work started from the lyric search dialog, or for another song, is not
  // shown.
  form_->OnLyricSearchBegin(kLyricSong, true);
  form_->OnLyricSearchBegin(kLyricSong + 1, false);
  EXPECT_EQ(L"正在缓冲(45%)...", painter->tip_text());
  form_->OnLyricSearchBegin(kLyricSong, false);
  EXPECT_EQ(L"正在搜索下载歌词...", painter->tip_text());
  form_->OnLyricSearchEnd(kLyricSong, {}, false);
  EXPECT_EQ(L"搜索不到歌词！", painter->tip_text());
  form_->OnLyricDownloadEnd(kLyricSong, L"", false);
  EXPECT_EQ(L"下载歌词失败！", painter->tip_text());
  form_->OnLyricLoaded(kLyricSong, lyric_, false);
  EXPECT_EQ(lyric_, painter->GetLyric());
  EXPECT_EQ(L"", painter->tip_text());
  form_->OnOffsetChanged(kLyricSong, -500);
  EXPECT_EQ(-500, lyric_->offset.load());
  form_->OnPlaying(kLyricSong);
  EXPECT_EQ(2, form_->tool_bar()->play_button()->check_state());
  form_->OnStopped(kLyricSong);
  EXPECT_EQ(0, form_->tool_bar()->play_button()->check_state());
  EXPECT_EQ(L"好音质 Qirvo", painter->tip_text());
  form_->OnWillPlaySongChanged(kLyricSong + 1, kLyricSong);
  EXPECT_EQ(nullptr, painter->GetLyric());
}

// Shown with only a tip (no lyric found, or none yet), the window asks for
// no progress, so the core does not report it 20 times a second for
// nothing; a loaded lyric asks for the sung pace until the song changes.
TEST_F(DesktopLyricFormTest, AsksForProgressOnlyWhileALyricIsSung) {
  Make();
  ProgressPace pace(nullptr);
  form_->WatchProgress(&pace, form_->ProgressIntervalMs());
  EXPECT_EQ(ProgressPace::kUnseenMs, pace.interval_ms());
  form_->OnLyricSearchEnd(kLyricSong, {}, false);
  EXPECT_EQ(ProgressPace::kUnseenMs, pace.interval_ms());
  form_->OnLyricLoaded(kLyricSong, lyric_, false);
  EXPECT_EQ(ProgressPace::kLyricMs, pace.interval_ms());
  form_->ShowWindow(false, false);
  velk_ui::PumpMessages();
  EXPECT_EQ(ProgressPace::kUnseenMs, pace.interval_ms());
  form_->ShowWindow(true, true);
  velk_ui::PumpMessages();
  EXPECT_EQ(ProgressPace::kLyricMs, pace.interval_ms());
  form_->OnWillPlaySongChanged(kLyricSong + 1, kLyricSong);
  EXPECT_EQ(ProgressPace::kUnseenMs, pace.interval_ms());
  form_->WatchProgress(nullptr, 0);
}

TEST_F(DesktopLyricFormTest, BarButtonsStepTheFontAndMoveTheLyric) {
  Make();
  form_->SetHoverState(1);
  struct Case {
    int from;
    const char* button;
    int to;
  } fonts[] = {
      {48, "DesktopLyricToolWin_FontInc", 48},
      {47, "DesktopLyricToolWin_FontInc", 48},
      {14, "DesktopLyricToolWin_FontDec", 14},
      {15, "DesktopLyricToolWin_FontDec", 14},
      {28, "DesktopLyricToolWin_FontInc", 30},
  };
  for (const Case& c : fonts) {
    ConfigFont font = config()->GetFont(false);
    font.size = c.from;
    config()->SetFont(font);
    form_->UpdateLayout();
    velk_ui::PumpMessages();
    Click(c.button);
    EXPECT_EQ(c.to, config()->GetFont(false).size) << c.from;
    EXPECT_FLOAT_EQ(c.to, form_->painter()->played_size()) << c.from;
  }
  Click("DesktopLyricToolWin_LyricForward");
  Click("DesktopLyricToolWin_LyricRestore");
  Click("DesktopLyricToolWin_LyricBackward");
  Click("DesktopLyricToolWin_ShowMainForm");
  EXPECT_EQ((std::vector<std::string>{"offset 500", "offset 0", "offset -500",
                                      "main"}),
            calls_);
  // Close hides the window and the bar; the form lives on.
  calls_.clear();
  Click("DesktopLyricToolWin_Close");
  EXPECT_EQ((std::vector<std::string>{"hide"}), calls_);
  EXPECT_FALSE(IsWindowVisible(form_->GetHwnd()));
  EXPECT_FALSE(BarShown());
  form_->ShowWindow(true, true);
  SendMessageW(form_->GetHwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(form_->GetHwnd()));
  EXPECT_TRUE(IsWindow(form_->GetHwnd()));
}

// The lyric raises itself over other topmost windows when the program is
// activated, but never over the program's own open menu, which opens on
// that activation: covered, the menu's lower items would take no click.
TEST_F(DesktopLyricFormTest, AnOpenMenuStaysAboveIt) {
  ASSERT_NO_FATAL_FAILURE(Make());
  const HWND lyric = form_->GetHwnd();
  velk_ui::ListMenuModel model;
  model.Add(1, L"One").Add(2, L"Two");
  velk_ui::TestMenu menu(&model);
  velk_ui::MenuDriver driver;
  bool menu_above = false;
  bool raised_after = false;
  // The first idle pass shows the menu.
  driver.steps.push_back([] {});
  driver.steps.push_back([&] {
    velk_ui::SubmenuView* level = menu.runner()->root()->submenu();
    const HWND menu_window =
        level && level->host() ? level->host()->GetHwnd() : nullptr;
    ASSERT_NE(nullptr, menu_window);
    SendMessageW(lyric, WM_ACTIVATEAPP, 1, 0);
    for (HWND below = menu_window ? GetWindow(menu_window, GW_HWNDNEXT)
                                  : nullptr;
         below; below = GetWindow(below, GW_HWNDNEXT)) {
      menu_above = menu_above || below == lyric;
    }
    PlatformHeadlessKey(VK_ESCAPE, TRUE);
    PlatformHeadlessKey(VK_ESCAPE, FALSE);
  });
  // The menu's owner is another window of the program (the tray menu's
  // is the main window); the lyric owns none.
  velk_ui::Form owner;
  ASSERT_TRUE(owner.Create(nullptr));
  driver.RunAt(&menu, &owner, 100, 100);
  EXPECT_TRUE(menu_above);
  // With the menu gone the lyric raises itself again.
  SendMessageW(lyric, WM_ACTIVATEAPP, 1, 0);
  raised_after = GetWindow(lyric, GW_HWNDPREV) == nullptr ||
                 GetWindow(GetWindow(lyric, GW_HWNDPREV), GW_OWNER) == lyric;
  EXPECT_TRUE(raised_after);
}

TEST(MagneticFormTest, KeepsTheVisibleEdgesInTheWorkArea) {
  const RECT work = {0, 0, 1920, 1040};
  const int insets[4] = {10, 10, 10, 10};
  struct Case {
    const char* name;
    int x, y;
    int distance;
    int want_x, want_y;
  } cases[] = {
      {"dragged past the left edge", -50, 300, 0, -10, 300},
      {"just inside stays", 1, 300, 0, 1, 300},
      {"on the edge: the margin goes outside", 0, 300, 0, -10, 300},
      {"past the right edge", 1800, 300, 0, 1920 + 10 - 200, 300},
      {"past the bottom", 500, 1000, 0, 500, 1040 + 10 - 100},
      {"above the top", 500, -30, 0, 500, -10},
      {"within the snap distance", 8, 300, 10, -10, 300},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    MagneticForm::SnapPosition(work, 200, 100, insets, c.distance,
                               MagneticForm::kAllEdges, &x, &y);
    EXPECT_EQ(c.want_x, x) << c.name;
    EXPECT_EQ(c.want_y, y) << c.name;
  }
  // Wider than the work area: it ends aligned by its right side.
  int x = 100, y = 0;
  MagneticForm::SnapPosition(work, 2500, 100, insets, 0,
                             MagneticForm::kAllEdges, &x, &y);
  EXPECT_EQ(1920 + 10 - 2500, x);
}

}  // namespace
