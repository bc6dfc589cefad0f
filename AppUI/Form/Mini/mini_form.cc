/*
 * Runs a small topmost window that trades places between a playing-list panel with its controls
 * and a vertical lyric. The mouse decides which one shows: entering brings the controls, leaving
 * brings back the lyric unless playback is stopped, and a timer later folds the list away. Player
 * and lyric notifications feed the painter its tip texts, lyric, offset and play position.
 * Playback is observed from construction on, lyrics only between ObserveLyrics and
 * StopObservingLyrics. Window creation catches up with a song already under way and restores the
 * position, which is stored again as the visible window moves.
 */
#include "AppUI/Form/Mini/mini_form.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/back_layer.h"
#include "AppUI/Form/lyric_painter.h"
#include "AppUI/Form/vert_lyric_layer.h"
#include "core/Config/config_ex.h"
#include "core/lyric/lyric_manager.h"
#include "core/playcontrol/play_manager.h"
#include "platform/display.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/modal_loop.h"

namespace {

// The three colours differ only in the top byte, 0x00, 0x7F and 0xFF, so sung and unsung text
// share one colour at different opacity.
constexpr uint32_t kTransparent = 0x00FFFFFF;
constexpr uint32_t kUnsung = 0x7FFFFFFF;
constexpr uint32_t kSung = 0xFFFFFFFF;
constexpr float kLyricSize = 13;

}  // namespace

MiniForm::MiniForm(SongListServices services,
                   std::shared_ptr<PlaylistDataAdapter> playing_list,
                   ConfigEx* config,
                   velk_ui::LyricSources lyrics,
                   MiniPlayingListPanel::Actions actions)
    : config_(config),
      lyrics_(std::move(lyrics)),
      state_(services.state),
      panel_(AddChild(
          std::make_unique<MiniPlayingListPanel>(services,
                                                 std::move(playing_list),
                                                 config,
                                                 std::move(actions)))) {
  set_snap_distance(0);
  set_clamp_edges(kAllEdges);
  set_element_name("MiniPlayinglistForm");
  SetWindowTitle(L"Qirvo");
  SetTopMost();
  DisableMaximize();
  SetMouseEnterHandler([this](velk_ui::Control*) { OnMouseEnterWindow(); });
  SetMouseLeaveHandler([this](velk_ui::Control*) { OnMouseLeaveWindow(); });
  painter_ = AddChild(std::make_unique<velk_ui::LyricPainter>(
      velk_ui::LyricPainter::kVertical));
  painter_->set_element_name("Mini_Lyric");
  // The lyric takes no part in mouse input, so it cannot get in the way of the window's own
  // handling.
  painter_->SetMouseTransparent(true);
  painter_->SetEnabled(false);
  // The unchecked cast holds only because the painter was made with kVertical; another kind of
  // painter would need another layer type here.
  auto* vertical =
      static_cast<velk_ui::VertLyricLayer*>(painter_->text_layer());
  vertical->set_near_mode(0);
  vertical->set_alignment(velk_ui::VertLyricLayer::kLeft);
  // Relies on the background being the painter's first layer; this cast is unchecked too.
  static_cast<velk_ui::BackLayer*>(painter_->layers()[0])
      ->set_background_color(kTransparent);
  painter_->set_plain_text(true);
  panel_->ShowControls(false);
  // player() goes through the panel's services, so the panel has to exist before this line.
  observed_play_.Add(&player()->observers);
}

// Stopped first, so that the switch-back callback cannot run on a form that is being taken apart.
MiniForm::~MiniForm() {
  timer_.Stop();
}

void MiniForm::ObserveLyrics(LyricManager* lyrics) {
  observed_lyrics_.Add(lyrics);
}

// Ends just the notifications; the callbacks in lyrics_ stay in use.
void MiniForm::StopObservingLyrics() {
  observed_lyrics_.RemoveAll();
}

PlayManager* MiniForm::player() const {
  return panel_->services().adapters.player;
}

void MiniForm::ApplyLyricStyle() {
  painter_->set_colors({kUnsung}, {kSung});
  painter_->set_font_sizes(kLyricSize, kLyricSize);
  painter_->Relayout();
  painter_->InvalidateUnlessLocked();
  velk_ui::SkinManager* skin = velk_ui::SkinManager::global();
  // Without a global skin the face name is passed empty.
  painter_->SetFontData(skin ? skin->default_face() : std::wstring(), 0);
}

// Both lyric sources are optional callbacks: a missing song source gives the id -1, a missing
// state source the state 0.
void MiniForm::ShowStateText() {
  const long song = lyrics_.playing_song ? lyrics_.playing_song() : -1;
  const int state = lyrics_.lyric_state ? lyrics_.lyric_state(song) : 0;
  velk_ui::ShowLyricStateText(state, painter_, velk_ui::kLyricSlogan);
}

void MiniForm::OnWindowCreated() {
  MagneticForm::OnWindowCreated();
  SetLayered(true);
  HWND hwnd = GetHwnd();
  // A tool window gets no taskbar button, and WS_EX_APPWINDOW would force one, so the one bit is
  // cleared as the other is set.
  const LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
  SetWindowLongW(hwnd, GWL_EXSTYLE,
                 (style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
  panel_->ShowList(false);
  // Controls and lyric start as opposites: a stopped player shows the controls, any other state
  // shows the lyric.
  const bool stopped = player()->GetPlayState() == kPlayStateStopped;
  panel_->ShowControls(stopped);
  painter_->SetVisible(!stopped);
  const int state =
      lyrics_.lyric_state ? lyrics_.lyric_state(state_->song_id()) : 0;
  // The window may be created in the middle of a song, after its lyric was announced, so lyric and
  // position are fetched here. States below 8 get a text instead.
  if (state >= 8) {
    velk_ui::LoadPlayingLyricIntoPainter(painter_, lyrics_);
    velk_ui::SetPainterPlayTime(painter_, state_->position());
  } else {
    velk_ui::ShowLyricStateText(state, painter_, velk_ui::kLyricSlogan);
  }
  set_visibility_listener(
      [this](bool visible) { OnVisibilityChanged(visible); });
  RestorePosition();
  RestartTimer();
}

// A stored left or top of -1 counts as no position. Otherwise only that corner is used, with the
// present size: a corner at 100,50 and a 200 by 300 window give 100,50,300,350.
void MiniForm::RestorePosition() {
  const int w = GetWidth();
  const int h = GetHeight();
  const ConfigRect stored = config_->GetRect(kConfigMiniWindowPosition);
  if (stored.left != -1 && stored.top != -1) {
    const RECT bounds = {stored.left, stored.top, stored.left + w,
                         stored.top + h};
    SetBounds(&bounds);
    return;
  }
  // The default place is the top right corner of the work area, on the primary monitor when the
  // stored rectangle touches none. With a work area ending at 1920 and a width of 200, the left
  // edge is 1720 less the margin.
  const RECT from = {stored.left, stored.top, stored.right, stored.bottom};
  MONITORINFO info = {};
  // GetMonitorInfoW fails unless the size is filled in beforehand.
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromRect(&from, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT& work = info.rcWork;
  velk_ui::MoveIntoMonitor(
      this, RECT{work.right - kCornerMargin - w, work.top + kCornerMargin,
                 work.right - kCornerMargin, work.top + kCornerMargin + h});
}

void MiniForm::RestartTimer() {
  timer_.Stop();
  timer_.Start(FROM_HERE, base::TimeDelta::FromSeconds(kSwitchBackDelay), this,
               &MiniForm::OnSwitchBackTimer);
}

void MiniForm::OnMouseEnterWindow() {
  painter_->SetVisible(false);
  panel_->ShowControls(true);
  // Keeps the list from folding away while the mouse is over the window.
  timer_.Stop();
}

// The list stays open here; only the timer closes it. A delay below 1 leaves the timer off.
void MiniForm::OnMouseLeaveWindow() {
  painter_->SetVisible(player()->GetPlayState() != kPlayStateStopped);
  panel_->ShowControls(false);
  if (kSwitchBackDelay >= 1)
    RestartTimer();
}

// Losing activation counts as the mouse leaving, wherever the pointer is.
void MiniForm::OnDeactivate() {
  MagneticForm::OnDeactivate();
  OnMouseLeaveWindow();
}

void MiniForm::OnSwitchBackTimer() {
  // An open menu belongs to the panel, so nothing is hidden beneath it.
  if (panel_->menu_open())
    return;
  panel_->ShowControls(false);
  panel_->ShowList(false);
  painter_->SetVisible(player()->GetPlayingSong() != -1);
}

void MiniForm::SetVisible(bool visible) {
  // Only a change from shown to hidden gets the cleanup; the handle test covers calls made before
  // the window exists.
  if (GetHwnd() && ::IsWindowVisible(GetHwnd()) && !visible) {
    timer_.Stop();
    panel_->ShowList(false);
  }
  MagneticForm::SetVisible(visible);
}

// The list returns with the window only if the setting asks for it, and goes whenever the window
// is hidden.
void MiniForm::OnVisibilityChanged(bool visible) {
  panel_->ShowList(visible && config_->GetBool(kConfigMiniWindowShowList));
}

bool MiniForm::HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) {
  // Sent after moves and size changes alike. Bounds are stored only while the window is visible,
  // and the message still goes on to the base.
  if (message == WM_WINDOWPOSCHANGED && GetHwnd() &&
      ::IsWindowVisible(GetHwnd())) {
    const RECT bounds = GetBounds();
    config_->SetRect(
        kConfigMiniWindowPosition,
        ConfigRect{bounds.left, bounds.top, bounds.right, bounds.bottom});
  }
  // The work-area snapping of a move is the magnetic base's.
  return MagneticForm::HandleMessage(message, wparam, lparam, result);
}

// Progress serves to move the lyric along, so the pace is 0 while the painter holds none.
// FollowLyricPace must therefore run after each change of the lyric.
int MiniForm::ProgressIntervalMs() const {
  return painter_->GetLyric() ? ProgressPace::kLyricMs : 0;
}

void MiniForm::FollowLyricPace() {
  SetProgressInterval(ProgressIntervalMs());
}

// Keeps manual searches and other songs from overwriting the tip; without a song source the answer
// is false.
bool MiniForm::ForPlayingSong(long song_id, bool manual) const {
  return !manual && lyrics_.playing_song && song_id == lyrics_.playing_song();
}

void MiniForm::OnWillPlaySongChanged(long, long) {
  painter_->SetTipText(velk_ui::kLyricSlogan);
  // The old lyric goes before the new song starts, and the pace then falls to 0 until another is
  // loaded.
  painter_->SetLyric(nullptr);
  FollowLyricPace();
}

void MiniForm::OnWillPlayStream(long) {
  painter_->SetTipText(L"正在连接...");
}

void MiniForm::OnPlaying(long) {
  painter_->StartLayers();
  ShowStateText();
}

void MiniForm::OnStopped(long) {
  painter_->StopLayers();
  painter_->SetTipText(velk_ui::kLyricSlogan);
}

void MiniForm::OnBufferingStarted(long) {
  velk_ui::ShowBufferingText(painter_);
}

void MiniForm::OnBufferingTimeOut(long) {
  painter_->SetTipText(L"缓冲歌曲超时");
}

void MiniForm::OnBufferingUpdate(long, int64_t value) {
  velk_ui::ShowBufferingProgress(painter_, value);
}

void MiniForm::OnBufferingDone(long) {
  ShowStateText();
}

void MiniForm::OnProgressUpdate(long, int64_t position) {
  // Clamped before narrowing: a position of 3000000000 becomes 2147483647 instead of wrapping to a
  // negative one.
  velk_ui::SetPainterPlayTime(painter_, static_cast<int>(std::clamp<int64_t>(
                                            position, INT32_MIN, INT32_MAX)));
}

void MiniForm::OnLyricSearchBegin(long song_id, bool manual) {
  if (ForPlayingSong(song_id, manual))
    painter_->SetTipText(L"正在搜索下载歌词...");
}

void MiniForm::OnLyricSearchEnd(long song_id,
                                const std::vector<LyricSearchItem>& hits,
                                bool manual) {
  // Hits leave the searching text in place, since a download or a load may still follow.
  if (ForPlayingSong(song_id, manual) && hits.empty())
    painter_->SetTipText(L"搜索不到歌词！");
}

void MiniForm::OnLyricDownloadEnd(long song_id,
                                  const std::wstring& path,
                                  bool manual) {
  // An empty path is how a failed download is reported.
  if (ForPlayingSong(song_id, manual) && path.empty())
    painter_->SetTipText(L"下载歌词失败！");
}

void MiniForm::OnLyricLoaded(long song_id,
                             std::shared_ptr<qirvo::Lyric> lyric,
                             bool) {
  // A null lyric is passed on as false. The pace is set afterwards because it depends on what the
  // painter holds by then.
  velk_ui::OnLyricReadyForPainter(painter_, song_id, lyric != nullptr, lyrics_);
  FollowLyricPace();
}

void MiniForm::OnOffsetChanged(long, int32_t offset) {
  velk_ui::SetPainterLyricOffset(painter_, offset);
}
