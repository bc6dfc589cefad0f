// How the painter's owners drive it from the configuration and from the
// play and lyric events: font, colours and size from the lyric settings,
// the tip texts of the lyric and buffering states, the playing song's lyric,
// the play time and the offset. The services they ask are passed in.

#ifndef APPUI_FORM_LYRIC_PAINTER_ROUTINES_H_
#define APPUI_FORM_LYRIC_PAINTER_ROUTINES_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Config/config_ex.h"
#include "core/lyric/lyric.h"

namespace velk_ui {

class LyricPainter;

// What the routines ask of the player and the lyric service.
struct LyricSources {
  std::function<long()> playing_song;
  std::function<int(long song)> lyric_state;
  std::function<std::shared_ptr<qirvo::Lyric>(long song)> lyric;

  // The program's play manager and lyric manager.
  static LyricSources Program();
};

// The idle text of the lyric views.
extern const wchar_t kLyricSlogan[];

void ApplyLyricConfigToPainter(LyricPainter* painter, ConfigEx* config);
void SetPainterFont(const ConfigFont& font, LyricPainter* painter);
void ApplyLyricFontSize(LyricPainter* painter, ConfigEx* config);
void ApplyLyricColors(LyricPainter* painter, ConfigEx* config);
void SetPainterColors(LyricPainter* painter,
                      uint32_t unplayed,
                      uint32_t played);
std::shared_ptr<qirvo::Lyric> MakePreviewLyric();
// |state| a lyric state 0-8; 0 shows |text|.
void ShowLyricStateText(int state,
                        LyricPainter* painter,
                        const std::wstring& text);
void LoadPlayingLyricIntoPainter(LyricPainter* painter,
                                 const LyricSources& sources);
void ShowBufferingText(LyricPainter* painter);
void ShowBufferingProgress(LyricPainter* painter, int64_t percent);
void SetPainterPlayTime(LyricPainter* painter, int milliseconds);
void OnLyricReadyForPainter(LyricPainter* painter,
                            long song,
                            bool loaded,
                            const LyricSources& sources);
void SetPainterLyricOffset(LyricPainter* painter, int milliseconds);

}  // namespace velk_ui

#endif  // APPUI_FORM_LYRIC_PAINTER_ROUTINES_H_
