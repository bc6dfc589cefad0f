// The borderless, always-on-top layered window that shows the playing
// song's lyric karaoke-style on the desktop. Not hovered it lets the mouse
// through where it draws nothing (and everywhere once locked); hovered it
// shows its frame and tool bar, drags and resizes, and a resize picks the
// font size that fills it. It follows the play, lyric and settings events,
// remembers its place, and closing it only hides it. UI thread only.

#ifndef APPUI_FORM_DESKTOP_LYRIC_FORM_H_
#define APPUI_FORM_DESKTOP_LYRIC_FORM_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/desktop_lyric_tool_win.h"
#include "AppUI/Form/lyric_painter_routines.h"
#include "AppUI/Form/magnetic_form.h"
#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "core/Config/config_changed_observer.h"
#include "core/lyric/lyric_event_observer.h"
#include "core/playcontrol/play_event_observer.h"

class ConfigEx;
class LyricManager;

namespace velk_ui {
class LyricPainter;
}

class DesktopLyricForm : public MagneticForm,
                         public PlayEventObserver,
                         public LyricEventObserver,
                         public ConfigChangedObserver {
 public:
  // The hover mark: the window repaints when it changes.
  static constexpr uint8_t kHoverMark = 50;

  // |actions| unset (null functions) take the program's.
  DesktopLyricForm(ConfigEx* config,
                   velk_ui::LyricSources lyrics,
                   DesktopLyricActions actions);
  ~DesktopLyricForm() override;

  // 1 hovered (frame and tool bar, catches the mouse), 0 not.
  void SetHoverState(int state);
  // The lock from outside (the main window, the settings): not hovered
  // while locked, hovered at once when unlocked.
  void SetLocked(bool locked);
  // Applies the lyric settings: font, colours, height, transparency, lock.
  void UpdateLayout();
  // The height a font of |size| pixels needs.
  void AdjustHeightForFontSize(float size);
  // Ends the hover when the cursor is outside; with |track| asks to hear of
  // a later leave while it is inside.
  void CheckHoverLeave(bool track);
  void SetMouseThrough(bool through);
  void PlaceWindow();
  virtual void OnShownChanged(bool shown);

  velk_ui::LyricPainter* painter() const { return painter_; }
  // How often the window needs the song's progress: a lyric is sung word by
  // word; a tip alone does not move with the song.
  int ProgressIntervalMs() const;
  DesktopLyricToolWin* tool_bar() const { return tool_bar_.get(); }
  int hover_state() const { return hover_state_; }
  bool locked() const { return locked_; }
  bool mouse_through() const { return mouse_through_; }
  uint8_t hover_mark() const { return hover_mark_; }

  // MagneticForm:
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(velk_ui::Canvas* canvas) override;
  void OnWindowCreated() override;
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;
  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnStarted(long song_id) override;
  void OnPaused(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;
  void OnBufferingStarted(long song_id) override;
  void OnBufferingTimeOut(long song_id) override;
  void OnBufferingUpdate(long song_id, int64_t value) override;
  void OnBufferingDone(long song_id) override;
  void OnProgressUpdate(long song_id, int64_t position) override;

  // LyricEventObserver:
  void OnLyricSearchBegin(long song_id, bool manual) override;
  void OnLyricSearchEnd(long song_id,
                        const std::vector<LyricSearchItem>& hits,
                        bool manual) override;
  void OnLyricDownloadBegin(long song_id, bool manual) override {}
  void OnLyricDownloadEnd(long song_id,
                          const std::wstring& path,
                          bool manual) override;
  void OnLyricLoaded(long song_id,
                     std::shared_ptr<qirvo::Lyric> lyric,
                     bool manual) override;
  void OnOffsetChanged(long song_id, int32_t offset) override;

  // ConfigChangedObserver:
  void OnConfigChanged() override;

  // Hears |play|'s, |lyrics|' and |settings|' events (any may be null)
  // until StopObserving or the form's end.
  void ObserveSources(ObserverList<PlayEventObserver>* play,
                      LyricManager* lyrics,
                      ObserverList<ConfigChangedObserver>* settings);
  void StopObserving();

 private:
  // The height the karaoke view needs for a font of |size| pixels.
  int RequiredHeight(float size) const;
  // The window's height limits, for fonts of 14 and 48 pixels.
  void UpdateHeightLimits();
  // Moves the bottom so that the painter gets |need| pixels.
  void FitPainterHeight(int need);
  // The hover ends: the window lets the mouse through when locked.
  void EndHover();
  // Whether an automatic lyric event is about the playing song.
  bool ForPlayingSong(long song_id, bool manual) const;
  // Asks for the progress the painter's lyric (or its lack) needs.
  void FollowLyricPace();
  void ShowStateText();
  // The font size a painter of this height fills, after a resize.
  void FollowHeightWithFont();

  ConfigEx* const config_;
  velk_ui::LyricSources lyrics_;
  velk_ui::LyricPainter* painter_ = nullptr;  // Owned by the form as its child.
  std::unique_ptr<DesktopLyricToolWin> tool_bar_;
  int hover_state_ = 0;
  bool top_most_ = true;
  uint8_t hover_mark_ = 0;
  bool locked_ = false;
  bool mouse_through_ = false;
  // Inside its own re-raise.
  bool raising_ = false;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
  base::ScopedObserver<LyricEventObserver> observed_lyrics_{this};
  base::ScopedObserver<ConfigChangedObserver> observed_settings_{this};
};

#endif  // APPUI_FORM_DESKTOP_LYRIC_FORM_H_
