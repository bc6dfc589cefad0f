/*
 * Runs a bar of buttons over the desktop lyric window and turns clicks into player, lyric and
 * window actions. Each button carries a ButtonId as its tag, and OnButtonClicked maps that tag to
 * a callback in actions_ or to the font and close methods here. Program builds callbacks bound to
 * the program's own services, so the bar never calls the player itself. Playback events travel the
 * other way and set the look of the play button. The bar's place and visibility follow the lyric
 * window, so those updates do nothing until set_lyric_window has been called and the bar has a
 * window.
 */
#include "AppUI/Form/desktop_lyric_tool_win.h"

#include <string.h>

#include <algorithm>

#include "AppUI/Form/desktop_lyric_form.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/main_form.h"
#include "AppUI/MainForm/song_operations.h"
#include "core/Config/config_ex.h"
#include "core/lyric/lyric_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/play_queue.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"

namespace {

constexpr int kToolSizeAllCursor = 32646;  // IDC_SIZEALL
constexpr int kRadioQueue = 1;
// The lyric window is at least this much wider than the bar.
constexpr int kWindowWiderThanBar = 50;

// Stored as the button's tag in the constructor and cast back in OnButtonClicked, so a new button
// needs a value here, a row in kButtons and a case in that switch.
enum ButtonId {
  kShowMainForm,
  kPlayPrev,
  kPlayPause,
  kPlayNext,
  kFontInc,
  kFontDec,
  kOption,
  kLyricForward,
  kLyricRestore,
  kLyricBackward,
  kSearchLyric,
  kLock,
  kClose,
};

struct ButtonKind {
  ButtonId id;
  const char* name;
  const wchar_t* tooltip;
  // Clicks leave the keyboard focus where it was.
  bool no_focus;
};

// In the order they are added; the skin places them by name.
const ButtonKind kButtons[] = {
    {kShowMainForm, "DesktopLyricToolWin_ShowMainForm", L"打开主界面", true},
    {kPlayPrev, "DesktopLyricToolWin_PlayPrev", L"上一首", true},
    {kPlayPause, "DesktopLyricToolWin_PlayPause", L"", true},
    {kPlayNext, "DesktopLyricToolWin_PlayNext", L"下一首", true},
    {kFontInc, "DesktopLyricToolWin_FontInc", L"放大歌词", false},
    {kFontDec, "DesktopLyricToolWin_FontDec", L"缩小歌词", false},
    {kOption, "DesktopLyricToolWin_Option", L"歌词设置", true},
    {kLyricForward, "DesktopLyricToolWin_LyricForward", L"歌词提前0.5秒",
     false},
    {kLyricRestore, "DesktopLyricToolWin_LyricRestore", L"还原歌词", false},
    {kLyricBackward, "DesktopLyricToolWin_LyricBackward", L"歌词延后0.5秒",
     false},
    {kSearchLyric, "DesktopLyricToolWin_SearchLyric", L"歌词不对？", false},
    {kLock, "DesktopLyricToolWin_Lock", L"锁定歌词", false},
    {kClose, "DesktopLyricToolWin_Close", L"关闭", true},
};

// No queue counts as not radio. The local shared_ptr keeps the queue alive between the null test
// and the read.
bool PlayingRadio() {
  std::shared_ptr<PlayQueue> queue = PlayManager::GetInstance()->GetPlayQueue();
  return queue && queue->queue_type() == kRadioQueue;
}

}  // namespace

// static
DesktopLyricActions DesktopLyricActions::Program(DesktopLyricForm* form,
                                                 ConfigEx* config) {
  // Some of the lambdas below keep the raw form and config pointers, so both must outlive every
  // copy of the returned actions.
  DesktopLyricActions actions;
  actions.show_main_form = [] {
    if (g_mainForm) {
      g_mainForm->Restore();
      g_mainForm->SwitchWindowMode(0);
    }
  };
  actions.play_prev = [] {
    // Returning before the flag is set keeps the current song from being marked as skipped by a
    // press that changes nothing.
    if (PlayingRadio())
      return;
    CurrentSongPlayStat::GetInstance()->skipped = true;
    PlayManager::GetInstance()->PlayPrev();
  };
  // The play bar's toggle.
  actions.play_pause = [] { TogglePlayPause(nullptr); };
  actions.play_next = [] {
    CurrentSongPlayStat::GetInstance()->skipped = true;
    PlayManager::GetInstance()->PlayNext(true);
  };
  // The settings dialog on its lyric page.
  actions.open_lyric_settings = [] { ShowConfigForm(2); };
  actions.search_lyric = [] { ShowSearchLyricForm(); };
  actions.set_lyric_offset = [](int32_t change) {
    LyricManager::GetInstance()->SetLyricOffset(
        PlayManager::GetInstance()->GetPlayingSong(), change);
  };
  actions.set_locked = [form, config](bool locked) {
    config->SetBool(kConfigDesktopLyricLock, locked);
    form->SetLocked(locked);
  };
  // Through the main window, so that the play bar's lyric switch follows.
  actions.set_visible = [form, config](bool visible) {
    // The main window's call replaces both steps below; only without a main window are the form
    // and the saved setting changed from here.
    if (g_mainForm) {
      g_mainForm->SetDesktopLyricVisible(visible);
      return;
    }
    form->SetVisible(visible);
    config->SetBool(kConfigDesktopLyricVisible, visible);
  };
  return actions;
}

DesktopLyricToolWin::DesktopLyricToolWin(ConfigEx* config,
                                         DesktopLyricActions actions)
    : config_(config), actions_(std::move(actions)) {
  set_element_name("DesktopLyricToolWin");
  SetWindowTitle(L"桌面歌词工具栏");
  for (const ButtonKind& kind : kButtons) {
    std::unique_ptr<velk_ui::Control> button;
    // The play button's tooltip depends on the playing state and comes from SetPlayButtonState, so
    // the empty one in the table is not applied.
    if (kind.id == kPlayPause) {
      auto play = std::make_unique<velk_ui::CheckBoxButton>();
      // A click must not flip the look by itself: it only asks for play or pause, and the playback
      // events then set the state.
      play->set_toggle_on_click(false);
      play_ = play.get();
      button = std::move(play);
    } else {
      button = std::make_unique<velk_ui::Button>();
      button->set_tooltip(kind.tooltip);
    }
    button->set_element_name(kind.name);
    button->SetTag(kind.id);
    button->set_no_focus(kind.no_focus);
    button->SetClickHandler(
        [this](velk_ui::Control* sender) { OnButtonClicked(sender); });
    buttons_.push_back(AddChild(std::move(button)));
  }
  set_cursor_id(kToolSizeAllCursor);
  SetLayered(true);
  DisableMaximize();
  set_no_focus(true);
}

DesktopLyricToolWin::~DesktopLyricToolWin() = default;

void DesktopLyricToolWin::PreCreateWindow(WNDCLASSW* window_class,
                                          DWORD* style,
                                          DWORD* ex_style) {
  velk_ui::Form::PreCreateWindow(window_class, style, ex_style);
  *ex_style |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

velk_ui::Control* DesktopLyricToolWin::button(const char* name) const {
  for (velk_ui::Control* button : buttons_) {
    if (strcmp(button->element_name(), name) == 0)
      return button;
  }
  return nullptr;
}

void DesktopLyricToolWin::OnButtonClicked(velk_ui::Control* sender) {
  // Calling an empty std::function throws, so an action left unset makes its button do nothing
  // instead.
  auto run = [](const std::function<void()>& action) {
    if (action)
      action();
  };
  auto offset = [this](int32_t change) {
    if (actions_.set_lyric_offset)
      actions_.set_lyric_offset(change);
  };
  switch (static_cast<ButtonId>(sender->GetTag())) {
    case kShowMainForm:
      return run(actions_.show_main_form);
    case kPlayPrev:
      return run(actions_.play_prev);
    case kPlayPause:
      return run(actions_.play_pause);
    case kPlayNext:
      return run(actions_.play_next);
    case kFontInc:
      return ChangeFontSize(true);
    case kFontDec:
      return ChangeFontSize(false);
    case kOption:
      return run(actions_.open_lyric_settings);
    case kLyricForward:
      // Milliseconds, matching the half second in the tooltip; a positive change brings the lyric
      // earlier.
      return offset(500);
    case kLyricRestore:
      return offset(0);
    case kLyricBackward:
      return offset(-500);
    case kSearchLyric:
      return run(actions_.search_lyric);
    case kLock:
      if (actions_.set_locked)
        actions_.set_locked(true);
      return;
    case kClose:
      return CloseLyricWindow();
  }
}

// Shared by the close button and WM_CLOSE. It hides the lyric window through the action and leaves
// both window objects in place, so they can be shown again.
void DesktopLyricToolWin::CloseLyricWindow() {
  if (actions_.set_visible)
    actions_.set_visible(false);
  if (lyric_window_)
    lyric_window_->CheckHoverLeave(false);
}

void DesktopLyricToolWin::ChangeFontSize(bool larger) {
  ConfigFont font = config_->GetFont(false);
  // At a limit nothing is saved or laid out again. Steps are 2, so odd sizes rely on the clamp: 47
  // passes this test going up, becomes 49 and is cut to 48, while 48 returns here. Going down, 15
  // becomes 13 and is raised to 14.
  if (larger ? font.size > kMaxFontSize - 1 : font.size < kMinFontSize + 1)
    return;
  font.size =
      std::clamp(font.size + (larger ? 2 : -2), kMinFontSize, kMaxFontSize);
  config_->SetFont(font);
  // The lyric window is laid out before the bar moves, because UpdatePosition reads its current
  // rectangle.
  if (lyric_window_)
    lyric_window_->UpdateLayout();
  UpdatePosition();
}

void DesktopLyricToolWin::UpdatePosition() {
  if (!lyric_window_ || !lyric_window_->GetHwnd() || !GetHwnd())
    return;
  RECT lyric;
  GetWindowRect(lyric_window_->GetHwnd(), &lyric);
  RECT bar;
  GetWindowRect(GetHwnd(), &bar);
  // Half of the lyric window's left plus right, less the bar's width. With the lyric window at
  // 100..900 and the bar at 0..400 this is (0 + 900 + 100 - 400) / 2 = 300, which leaves 200 on
  // both sides.
  const int left = (bar.left + lyric.right + lyric.left - bar.right) / 2;
  const int top = lyric.top + 3;
  const RECT bounds = {left, top, left + (bar.right - bar.left),
                       top + (bar.bottom - bar.top)};
  SetBounds(&bounds);
}

void DesktopLyricToolWin::UpdateVisibility() {
  if (!lyric_window_ || !GetHwnd())
    return;
  const int state = lyric_window_->hover_state();
  // A hidden lyric window shows no bar: unlocking it (from the tray) makes
  // it hovered without showing it.
  const HWND lyric = lyric_window_->GetHwnd();
  // State 0 hides the bar and state 1 shows it; with any other state the bar stays as it is.
  if (state == 0 || !lyric || !::IsWindowVisible(lyric)) {
    ShowWindow(false, true);
  } else if (state == 1) {
    // Moved before it is shown, so that it does not appear at its former place first.
    UpdatePosition();
    ShowWindow(true, true);
    SyncNativeWindow();
  }
}

void DesktopLyricToolWin::SetPlayButtonState(bool playing) {
  if (play_->check_state() != (playing ? 2 : 0))
    play_->SetCheckState(playing ? 2 : 0);
  play_->set_tooltip(playing ? L"暂停" : L"播放");
}

// Dragging the bar moves the lyric window, so the limit is worked out from the lyric window's
// rectangle and given back as a corrected cursor. If a rectangle can't be had, the cursor passes
// unchanged.
POINT DesktopLyricToolWin::CorrectDragPoint(POINT cursor) const {
  HWND lyric = lyric_window_ ? lyric_window_->GetHwnd() : nullptr;
  POINT start = {};
  RECT now = {};
  if (!lyric || !DockedStart(lyric, &start) || !GetWindowRect(lyric, &now))
    return cursor;
  // Read at each move, not kept: monitors come and go while the program
  // runs.
  const RECT screen = VirtualScreen();
  const int height = now.bottom - now.top;
  // The top the lyric window would get from this move. Starting at 100 with the drag begun at 110,
  // a cursor at 5 gives -5; on a screen whose top is 0 the cursor is then raised to 10, which puts
  // the window at exactly 0. A window taller than the screen is held by its top edge, since that
  // test comes first.
  const int top = start.y + cursor.y - drag_start().y;
  if (top < screen.top)
    cursor.y += screen.top - top;
  else if (top + height > screen.bottom)
    cursor.y -= top + height - screen.bottom;
  return cursor;
}

bool DesktopLyricToolWin::HandleMessage(UINT message,
                                        WPARAM wparam,
                                        LPARAM lparam,
                                        LRESULT* result) {
  if (message == UIM_APPLYSKIN) {
    // The skin has to be applied first, because the width read below depends on it.
    velk_ui::WindowContainer::HandleMessage(message, wparam, lparam, result);
    UpdateVisibility();
    if (lyric_window_) {
      const int width = GetWidth() + kWindowWiderThanBar;
      // Skipped when the bar needs more than the lyric window's maximum, so the minimum set here
      // never exceeds it. A bar 400 wide asks for 450.
      if (width <= lyric_window_->max_width())
        lyric_window_->SetMinSize(width, lyric_window_->min_height());
    }
    return true;
  }
  // Not passed on to the base class, whose default handling would end in the bar's window being
  // destroyed; closing the bar means hiding the lyric.
  if (message == WM_CLOSE) {
    CloseLyricWindow();
    *result = 0;
    return true;
  }
  return velk_ui::Form::HandleMessage(message, wparam, lparam, result);
}

// The play button already shows playing when a stream is about to play, without waiting for
// OnStarted. The song id is ignored in all of these handlers.
void DesktopLyricToolWin::OnWillPlayStream(long) {
  SetPlayButtonState(true);
}
void DesktopLyricToolWin::OnStarted(long) {
  SetPlayButtonState(true);
}
void DesktopLyricToolWin::OnPlaying(long) {
  SetPlayButtonState(true);
}
void DesktopLyricToolWin::OnPaused(long) {
  SetPlayButtonState(false);
}
void DesktopLyricToolWin::OnStopped(long) {
  SetPlayButtonState(false);
}
void DesktopLyricToolWin::OnFinished(long) {
  SetPlayButtonState(false);
}
