/*
 * Turns play, lyric and settings events into what one layered window shows, and window messages
 * into hover, place and font size. Events reach the painter child as tip text, lyric, play time or
 * offset, and play-state events also go on to the tool bar. SetHoverState changes the frame mark,
 * cursor, mouse-through style, click listener and bar together; SetLocked and EndHover go through
 * it. Height and font drive each other: settings fit the window to the font, while a resize picks
 * a font and then refits the height. The bar's window is created in OnWindowCreated, so paths that
 * may run earlier test its handle.
 */
#include "AppUI/Form/desktop_lyric_form.h"

#include <math.h>

#include <algorithm>

#include "AppUI/Form/karaoke_layer.h"
#include "AppUI/Form/lyric_painter.h"
#include "core/Config/config_ex.h"
#include "core/lyric/lyric_manager.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/windows/click_listeners.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/menu/menu_controller.h"

namespace {

// The program's open menu stands above the lyric: raised over it, the
// lyric would cover the menu's lower items and take their clicks (the
// menu opens on the program's activation, which raises the lyric).
bool MenuShowing() {
  velk_ui::MenuController* menu = velk_ui::MenuController::GetActiveInstance();
  return menu && menu->showing();
}

constexpr int kLyricArrowCursor = 32512;    // IDC_ARROW
constexpr int kLyricSizeAllCursor = 32646;  // IDC_SIZEALL
constexpr UINT kDwmRefresh = 0x1418;
// Font sizes a resize may choose.
constexpr int kResizeMinFont = 20;
constexpr int kResizeMaxFont = 50;

}  // namespace

DesktopLyricForm::DesktopLyricForm(ConfigEx* config,
                                   velk_ui::LyricSources lyrics,
                                   DesktopLyricActions actions)
    : config_(config),
      lyrics_(std::move(lyrics)),
      tool_bar_(std::make_unique<DesktopLyricToolWin>(config, actions)) {
  set_snap_distance(0);
  set_clamp_edges(kAllEdges);
  // The form takes every mouse message: hover, drag and resize are its own.
  auto painter =
      std::make_unique<velk_ui::LyricPainter>(velk_ui::LyricPainter::kKaraoke);
  painter->SetMouseTransparent(true);
  set_element_name("DesktopLyricForm");
  SetWindowTitle(L"桌面歌词");
  painter->set_element_name("DesktopLyricFormLyricRender");
  painter_ = AddChild(std::move(painter));
  set_cursor_id(kLyricSizeAllCursor);
  SetLayered(true);
  SetMouseEnterHandler([this](velk_ui::Control*) {
    if (hover_state_ != 1)
      SetHoverState(1);
  });
  SetMouseLeaveHandler([this](velk_ui::Control*) { CheckHoverLeave(true); });
  // No context menu over the lyric.
  SetRightClickHandler([](velk_ui::Control*) {});
  set_visibility_listener([this](bool shown) { OnShownChanged(shown); });
  ShowStateText();
  // An unset show_main_form stands for the whole set being unset. The program's actions need the
  // form's pointer, so they replace the ones given to the bar when it was built.
  if (!actions.show_main_form)
    tool_bar_->set_actions(DesktopLyricActions::Program(this, config));
  tool_bar_->set_lyric_window(this);
}

DesktopLyricForm::~DesktopLyricForm() {
  velk_ui::RemoveClickListener(GetHwnd());
  // The bar's window is owned by this one: it goes first.
  tool_bar_.reset();
}

void DesktopLyricForm::ObserveSources(
    ObserverList<PlayEventObserver>* play,
    LyricManager* lyrics,
    ObserverList<ConfigChangedObserver>* settings) {
  if (play)
    observed_play_.Add(play);
  if (lyrics)
    observed_lyrics_.Add(lyrics);
  if (settings)
    observed_settings_.Add(settings);
}

void DesktopLyricForm::StopObserving() {
  // Safe to call more than once and with sources that were null, since it only drops what
  // ObserveSources added.
  observed_settings_.RemoveAll();
  observed_lyrics_.RemoveAll();
  observed_play_.RemoveAll();
}

void DesktopLyricForm::ShowStateText() {
  // Without a playing_song source the song is -1, and without a lyric_state source the state is 0,
  // so a form with empty sources still gets a text.
  const long song = lyrics_.playing_song ? lyrics_.playing_song() : -1;
  const int state = lyrics_.lyric_state ? lyrics_.lyric_state(song) : 0;
  velk_ui::ShowLyricStateText(state, painter_, velk_ui::kLyricSlogan);
}

void DesktopLyricForm::PreCreateWindow(WNDCLASSW* window_class,
                                       DWORD* style,
                                       DWORD* ex_style) {
  // The base runs first because its style is then replaced outright, while the extended style
  // keeps the base's bits and only gains some.
  MagneticForm::PreCreateWindow(window_class, style, ex_style);
  *style = WS_POPUP | WS_CLIPSIBLINGS;
  *ex_style |= WS_EX_TOOLWINDOW;
  if (top_most_)
    *ex_style |= WS_EX_TOPMOST;
}

void DesktopLyricForm::OnWindowCreated() {
  MagneticForm::OnWindowCreated();
  // Placed while the window is still hidden, so the WM_WINDOWPOSCHANGED branch does not store this
  // move as the user's choice.
  PlaceWindow();
  // The bar needs this window's handle as its owner, so it cannot be created in the constructor.
  tool_bar_->Create(GetHwnd());
  tool_bar_->AddDockedWindow(GetHwnd());
  // The cursor on the bar counts as hovering the lyric. Leaving the bar ends the hover only if the
  // cursor is also outside the lyric's own rectangle.
  tool_bar_->SetMouseEnterHandler([this](velk_ui::Control*) {
    if (hover_state_ != 1)
      SetHoverState(1);
  });
  tool_bar_->SetMouseLeaveHandler(
      [this](velk_ui::Control*) { CheckHoverLeave(true); });
}

void DesktopLyricForm::ApplySkin(bool layout, velk_ui::SkinItem* item) {
  MagneticForm::ApplySkin(layout, item);
  // The form follows a translucent skin; this window is layered always.
  SetLayered(true);
}

void DesktopLyricForm::PlaceWindow() {
  const int w = GetWidth();
  const int h = GetHeight();
  const ConfigRect stored = config_->GetRect(kConfigDesktopLyricWindowPosition);
  // A -1 in either coordinate means no stored place. Only the corner is taken from the settings;
  // the size stays the current one, as it follows the font.
  if (stored.left != -1 && stored.top != -1) {
    const RECT bounds = {stored.left, stored.top, stored.left + w,
                         stored.top + h};
    SetBounds(&bounds);
    return;
  }
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  const RECT none = {0, 0, 0, 0};
  GetMonitorInfoW(MonitorFromRect(&none, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT& work = info.rcWork;
  // Centred on the work area and resting on its bottom: with a work area of 0 to 1920 by 0 to 1040
  // and a window of 800 by 100, left is 560 and top is 940.
  const int left = work.left + (work.right - work.left - w) / 2;
  const int top = work.bottom - h;
  velk_ui::MoveIntoMonitor(this, RECT{left, top, left + w, top + h});
}

int DesktopLyricForm::RequiredHeight(float size) const {
  // The cast relies on the painter having been built with kKaraoke in the constructor; another
  // kind of text layer would make it invalid.
  auto* layer = static_cast<velk_ui::KalaOkLayer*>(painter_->text_layer());
  return layer->GetRequiredHeight(size);
}

void DesktopLyricForm::FitPainterHeight(int need) {
  RECT bounds = GetBounds();
  // Relies on the painter growing and shrinking with the window pixel for pixel. If it is 75 high
  // and needs 110, the bottom moves down by 35 and the top stays.
  bounds.bottom += need - painter_->GetHeight();
  SetBounds(&bounds);
}

void DesktopLyricForm::UpdateHeightLimits() {
  // What the window adds around the painter. The limits are set on the window, but the font only
  // determines the painter's height.
  const int frame = GetHeight() - painter_->GetHeight();
  const int low = RequiredHeight(painter_->GetFontHeight(
                      DesktopLyricToolWin::kMinFontSize)) +
                  frame;
  const int high = RequiredHeight(painter_->GetFontHeight(
                       DesktopLyricToolWin::kMaxFontSize)) +
                   frame;
  // Each limit is taken only if it does not cross the opposite one, so the minimum never ends
  // above the maximum. The second test sees the minimum just set.
  if (low <= max_height())
    SetMinSize(min_width(), low);
  if (high >= min_height())
    SetMaxSize(max_width(), high);
}

void DesktopLyricForm::UpdateLayout() {
  velk_ui::ApplyLyricConfigToPainter(painter_, config_);
  const int font_height = painter_->GetFontHeight(
      static_cast<int>(floorf(painter_->played_size() + 0.5f)));
  const int need = RequiredHeight(static_cast<float>(font_height));
  UpdateHeightLimits();
  FitPainterHeight(need);
  // The setting is transparency and the painter wants opacity: 0 gives 255, 100 gives 155 and 255
  // gives 0.
  const uint8_t alpha = static_cast<uint8_t>(
      255 -
      static_cast<uint8_t>(config_->GetInt(kConfigDesktopLyricTransparent)));
  if (alpha != painter_->alpha()) {
    painter_->set_alpha(alpha);
    painter_->InvalidateUnlessLocked();
  }
  if (top_most_)
    SetTopMost();
  SetLocked(config_->GetBool(kConfigDesktopLyricLock));
  if (tool_bar_->GetHwnd())
    tool_bar_->SetTopMost();
}

void DesktopLyricForm::AdjustHeightForFontSize(float size) {
  FitPainterHeight(RequiredHeight(size));
}

void DesktopLyricForm::SetLocked(bool locked) {
  // UpdateLayout comes here on every settings change. Without this return, any change while
  // unlocked would switch the hover on.
  if (locked == locked_)
    return;
  // Stored before the hover changes, because SetHoverState reads it to decide whether the mouse
  // passes through.
  locked_ = locked;
  SetHoverState(locked ? 0 : 1);
}

void DesktopLyricForm::SetMouseThrough(bool through) {
  // Before the window exists only the flag is kept; the style bit is changed on a live window.
  if (HWND hwnd = GetHwnd()) {
    const LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
    SetWindowLongW(
        hwnd, GWL_EXSTYLE,
        through ? (style | WS_EX_TRANSPARENT) : (style & ~WS_EX_TRANSPARENT));
  }
  mouse_through_ = through;
}

void DesktopLyricForm::SetHoverState(int state) {
  const uint8_t old_mark = hover_mark_;
  hover_state_ = state;
  if (state == 1) {
    SetMouseThrough(false);
    hover_mark_ = kHoverMark;
    painter_->set_cursor_id(kLyricSizeAllCursor);
    // Refreshed on each hover, since that is when the user can drag a border and the limits must
    // match the present frame.
    UpdateHeightLimits();
  } else {
    SetMouseThrough(locked_);
    painter_->set_cursor_id(kLyricArrowCursor);
    hover_mark_ = 0;
  }
  if (hover_mark_ != old_mark)
    Invalidate(nullptr);
  tool_bar_->UpdateVisibility();
  if (state == 1) {
    velk_ui::AddClickListener(GetHwnd());
  } else {
    velk_ui::RemoveClickListener(GetHwnd());
    // Posted rather than sent, so the leave is handled after this change is complete. By then
    // hover_state_ is 0, and CheckHoverLeave does not end the hover a second time.
    if (state == 0 && GetHwnd())
      PostMessageW(GetHwnd(), WM_MOUSELEAVE, 0, 0);
  }
}

void DesktopLyricForm::EndHover() {
  SetHoverState(0);
}

void DesktopLyricForm::CheckHoverLeave(bool track) {
  HWND hwnd = GetHwnd();
  if (!hwnd)
    return;
  POINT cursor;
  GetCursorPos(&cursor);
  RECT window;
  GetWindowRect(hwnd, &window);
  // The position decides, not the leave message: moving from the lyric onto the bar above it also
  // counts as leaving the window, yet the cursor is still within the rectangle.
  const bool inside = PtInRect(&window, cursor);
  if (hover_state_ == 1 && !inside) {
    EndHover();
    return;
  }
  // Windows drops a tracking request once it has reported a leave, so it is asked for again while
  // the cursor is inside. The non-client leave comes back to HandleMessage as WM_NCMOUSELEAVE.
  if (track && inside) {
    TRACKMOUSEEVENT event = {};
    event.cbSize = sizeof(event);
    event.dwFlags = TME_LEAVE | TME_NONCLIENT;
    event.hwndTrack = hwnd;
    TrackMouseEvent(&event);
  }
}

void DesktopLyricForm::OnShownChanged(bool shown) {
  // The other branch covers two cases, hidden and shown without hover; in both the bar must not
  // stay on screen.
  if (shown && hover_state_ == 1)
    tool_bar_->UpdateVisibility();
  else if (tool_bar_->GetHwnd())
    tool_bar_->ShowWindow(false, true);
}

void DesktopLyricForm::FollowHeightWithFont() {
  tool_bar_->UpdatePosition();
  ConfigFont font = config_->GetFont(false);
  auto* layer = static_cast<velk_ui::KalaOkLayer*>(painter_->text_layer());
  const float rows = layer->single_line() ? 1.2f : 2.2f;
  // Inverts the height rule (size + 6) * rows, rounding to the nearest size. Two rows at 110
  // pixels give 110 / 2.2 - 6 = 44; at 40 pixels the result 12 is raised to 20.
  const int size = std::clamp(
      static_cast<int>(floorf(painter_->GetHeight() / rows - 6 + 0.5f)),
      kResizeMinFont, kResizeMaxFont);
  if (size != font.size) {
    font.size = size;
    config_->SetFont(font);
    velk_ui::ApplyLyricFontSize(painter_, config_);
  }
  // Done even when the size is unchanged, to remove the leftover pixels: a two-row painter dragged
  // to 111 still means size 44 and goes back to 110.
  AdjustHeightForFontSize(static_cast<float>(size));
}

bool DesktopLyricForm::HandleMessage(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  switch (message) {
    case WM_NCMOUSELEAVE:
    // A drag or resize can end with the cursor outside, so the hover is checked then too.
    case WM_EXITSIZEMOVE:
      CheckHoverLeave(false);
      return true;
    case kDwmRefresh:
      return true;
    case UIM_APPLYSKIN:
      // The base applies the skin first, as that can change the space around the painter; the
      // height is then fitted to the unchanged font.
      MagneticForm::HandleMessage(message, wparam, lparam, result);
      AdjustHeightForFontSize(painter_->played_size());
      return true;
    case WM_SIZE: {
      const bool handled =
          MagneticForm::HandleMessage(message, wparam, lparam, result);
      // Only a resize while hovered, outside the form's own bounds updates, may choose a font.
      // Otherwise fitting the height to a font would feed back into choosing one.
      if (hover_state_ == 1 && bounds_update_depth() == 0)
        FollowHeightWithFont();
      return handled;
    }
    case WM_CLOSE:
      if (tool_bar_->GetHwnd())
        tool_bar_->ShowWindow(false, true);
      // The base does not see the message, since default handling would destroy the window.
      SetVisible(false);
      *result = 0;
      return true;
    case WM_WINDOWPOSCHANGED: {
      const bool handled =
          MagneticForm::HandleMessage(message, wparam, lparam, result);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      HWND hwnd = GetHwnd();
      const bool visible = hwnd && ::IsWindowVisible(hwnd);
      // Raised again when another window came above it; its own tool bar
      // always stands above it, and raising past that would only repeat
      // this message for ever.
      HWND above = hwnd ? GetWindow(hwnd, GW_HWNDPREV) : nullptr;
      if (top_most_ && pos && !(pos->flags & SWP_NOZORDER) && visible &&
          above && GetWindow(above, GW_OWNER) != hwnd && !raising_ &&
          !MenuShowing()) {
        // SetWindowPos sends WM_WINDOWPOSCHANGED again before it returns; the flag stops that
        // nested message from raising once more.
        raising_ = true;
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        raising_ = false;
      }
      tool_bar_->UpdatePosition();
      // Positions taken while hidden are not stored, so creating and placing the window leaves the
      // remembered place alone.
      if (visible) {
        RECT window;
        GetWindowRect(hwnd, &window);
        config_->SetRect(
            kConfigDesktopLyricWindowPosition,
            ConfigRect{window.left, window.top, window.right, window.bottom});
      }
      return handled;
    }
    case WM_ACTIVATEAPP:
      // Activation raises the lyric above other topmost windows without taking the focus, size or
      // position.
      if (wparam == 1 && GetHwnd() && ::IsWindowVisible(GetHwnd()) &&
          top_most_ && !MenuShowing()) {
        SetWindowPos(GetHwnd(), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
      }
      return MagneticForm::HandleMessage(message, wparam, lparam, result);
    default:
      return MagneticForm::HandleMessage(message, wparam, lparam, result);
  }
}

void DesktopLyricForm::Paint(velk_ui::Canvas* canvas) {
  // Clears to fully transparent, so without hover only the painter's own pixels show.
  canvas->Clear(0);
  const velk_ui::Bitmap* frame = frame_picture();
  if (hover_state_ != 1 || !frame)
    return;
  const int w = frame->width();
  const int h = frame->height();
  // The middle pixel alone is the centre: a 40 by 30 picture gives {20, 15, 21, 16}, leaving the
  // borders around it as wide as possible.
  const RECT center = {w / 2, h / 2, w / 2 + 1, h / 2 + 1};
  canvas->DrawBitmapNine(*frame, center, GetLocalRect());
}

int DesktopLyricForm::ProgressIntervalMs() const {
  return painter_->GetLyric() ? ProgressPace::kLyricMs : 0;
}

void DesktopLyricForm::FollowLyricPace() {
  SetProgressInterval(ProgressIntervalMs());
}

bool DesktopLyricForm::ForPlayingSong(long song_id, bool manual) const {
  return !manual && lyrics_.playing_song && song_id == lyrics_.playing_song();
}

void DesktopLyricForm::OnWillPlaySongChanged(long, long) {
  painter_->SetTipText(velk_ui::kLyricSlogan);
  // The old song's lyric is dropped before FollowLyricPace, which looks at the painter's lyric and
  // now asks for interval 0.
  painter_->SetLyric(nullptr);
  FollowLyricPace();
}

void DesktopLyricForm::OnWillPlayStream(long song_id) {
  painter_->SetTipText(L"正在连接...");
  tool_bar_->OnWillPlayStream(song_id);
}

void DesktopLyricForm::OnStarted(long song_id) {
  tool_bar_->OnStarted(song_id);
}

void DesktopLyricForm::OnPaused(long song_id) {
  tool_bar_->OnPaused(song_id);
}

void DesktopLyricForm::OnPlaying(long song_id) {
  painter_->StartLayers();
  ShowStateText();
  painter_->set_drag_allowed(true);
  painter_->RestoreArrowCursor();
  tool_bar_->OnPlaying(song_id);
}

void DesktopLyricForm::OnStopped(long song_id) {
  painter_->StopLayers();
  painter_->SetTipText(velk_ui::kLyricSlogan);
  tool_bar_->OnStopped(song_id);
}

void DesktopLyricForm::OnFinished(long song_id) {
  tool_bar_->OnFinished(song_id);
}

void DesktopLyricForm::OnBufferingStarted(long song_id) {
  velk_ui::ShowBufferingText(painter_);
  tool_bar_->OnBufferingStarted(song_id);
}

void DesktopLyricForm::OnBufferingTimeOut(long song_id) {
  velk_ui::ShowBufferingText(painter_);
  tool_bar_->OnBufferingTimeOut(song_id);
}

void DesktopLyricForm::OnBufferingUpdate(long song_id, int64_t value) {
  velk_ui::ShowBufferingProgress(painter_, value);
  tool_bar_->OnBufferingUpdate(song_id, value);
}

void DesktopLyricForm::OnBufferingDone(long) {
  ShowStateText();
}

void DesktopLyricForm::OnProgressUpdate(long, int64_t position) {
  // The painter takes an int, so a position outside its range is held at the limit instead of
  // wrapping: 3000000000 becomes 2147483647.
  velk_ui::SetPainterPlayTime(painter_, static_cast<int>(std::clamp<int64_t>(
                                            position, INT32_MIN, INT32_MAX)));
}

void DesktopLyricForm::OnLyricSearchBegin(long song_id, bool manual) {
  if (ForPlayingSong(song_id, manual))
    painter_->SetTipText(L"正在搜索下载歌词...");
}

void DesktopLyricForm::OnLyricSearchEnd(
    long song_id,
    const std::vector<LyricSearchItem>& hits,
    bool manual) {
  // With hits the tip is left as it is; only an empty result is reported.
  if (ForPlayingSong(song_id, manual) && hits.empty())
    painter_->SetTipText(L"搜索不到歌词！");
}

void DesktopLyricForm::OnLyricDownloadEnd(long song_id,
                                          const std::wstring& path,
                                          bool manual) {
  // An empty path is a failed download.
  if (ForPlayingSong(song_id, manual) && path.empty())
    painter_->SetTipText(L"下载歌词失败！");
}

void DesktopLyricForm::OnLyricLoaded(long song_id,
                                     std::shared_ptr<qirvo::Lyric> lyric,
                                     bool manual) {
  // Unlike the search and download tips, this is not filtered by ForPlayingSong; the song id and
  // the sources go along to the helper. The pace follows afterwards, once the painter's lyric is
  // settled.
  velk_ui::OnLyricReadyForPainter(painter_, song_id, lyric != nullptr, lyrics_);
  FollowLyricPace();
}

void DesktopLyricForm::OnOffsetChanged(long, int32_t offset) {
  velk_ui::SetPainterLyricOffset(painter_, offset);
}

void DesktopLyricForm::OnConfigChanged() {
  // The event does not say which setting changed, so all lyric settings are applied again; the
  // alpha and lock steps do nothing when their value is the same.
  UpdateLayout();
}
