/*
 * Feeds lyric settings and player events into a LyricPainter. Settings end in a Relayout, because
 * font, size and colours are drawn into the cached bitmaps, while the play time and offset need
 * only a repaint. Search and buffering states become a tip that hides the lines. Buffering also
 * blocks dragging until it reaches 100 percent or the playing song's lyric is loaded.
 */
#include "AppUI/Form/lyric_painter_routines.h"

#include <vector>

#include "AppUI/Form/lyric_painter.h"
#include "core/lyric/lyric_manager.h"
#include "core/lyric/lyric_parser.h"
#include "core/playcontrol/play_manager.h"

namespace velk_ui {

const wchar_t kLyricSlogan[] = L"好音质 Qirvo";

namespace {

// The tip of each lyric state; the loaded states show the lyric itself.
const std::vector<std::wstring>& StateTexts() {
  // Allocated once and kept for the life of the process, so no destructor runs at exit. The index
  // is the state number, so the order matters.
  static const std::vector<std::wstring>* const texts =
      new std::vector<std::wstring>{
          L"",
          L"正在搜索歌词...",
          L"搜索歌曲结束",
          L"搜索不到歌词",
          L"正在下载歌词...",
          L"歌词下载成功",
          L"加载歌词失败",
          L"",
          L"",
      };
  return *texts;
}

}  // namespace

LyricSources LyricSources::Program() {
  LyricSources sources;
  sources.playing_song = [] {
    return PlayManager::GetInstance()->GetPlayingSong();
  };
  sources.lyric_state = [](long song) {
    return static_cast<int>(LyricManager::GetInstance()->GetLyricState(song));
  };
  sources.lyric = [](long song) {
    return LyricManager::GetInstance()->GetLyric(song);
  };
  return sources;
}

void ApplyLyricConfigToPainter(LyricPainter* painter, ConfigEx* config) {
  // Each step asks for a repaint of its own; under the lock these collapse into the one
  // UnlockUpdates makes when no outer lock is held.
  painter->LockUpdates();
  SetPainterFont(config->GetFont(false), painter);
  ApplyLyricColors(painter, config);
  ApplyLyricFontSize(painter, config);
  painter->UnlockUpdates();
}

void SetPainterFont(const ConfigFont& font, LyricPainter* painter) {
  int style = font.italic ? 2 : 0;
  // 700 is the Windows bold weight; an italic font of that weight gives style 3.
  if (font.weight >= 700)
    style += 1;
  painter->SetFontData(font.face, style);
}

void ApplyLyricFontSize(LyricPainter* painter, ConfigEx* config) {
  const float size = static_cast<float>(config->GetFont(false).size);
  painter->set_font_sizes(size, size);
  painter->Relayout();
  painter->InvalidateUnlessLocked();
}

void ApplyLyricColors(LyricPainter* painter, ConfigEx* config) {
  // Only the first colour of each list is drawn; the rest is the settings
  // page's history. An emptied list falls back to its default.
  std::vector<uint32_t> unplayed =
      config->GetColorList(kConfigDesktopLyricUnplayHistoryColorList, false);
  std::vector<uint32_t> played =
      config->GetColorList(kConfigDesktopLyricPlayedHistoryColorList, false);
  if (unplayed.empty()) {
    unplayed =
        config->GetColorList(kConfigDesktopLyricUnplayHistoryColorList, true);
  }
  if (played.empty()) {
    played =
        config->GetColorList(kConfigDesktopLyricPlayedHistoryColorList, true);
  }
  SetPainterColors(painter, unplayed.empty() ? 0xFFABABAB : unplayed[0],
                   played.empty() ? 0xFF43B1E0 : played[0]);
}

void SetPainterColors(LyricPainter* painter,
                      uint32_t unplayed,
                      uint32_t played) {
  painter->set_colors({unplayed}, {played});
  painter->Relayout();
  painter->InvalidateUnlessLocked();
}

std::shared_ptr<qirvo::Lyric> MakePreviewLyric() {
  return qirvo::LyricParser::CreateDefaultLyric();
}

void ShowLyricStateText(int state,
                        LyricPainter* painter,
                        const std::wstring& text) {
  const std::vector<std::wstring>& texts = StateTexts();
  // Only state 0 uses the caller's text. States 7 and 8 clear the tip, which brings the lines
  // back, and a number outside 0 to 8 leaves the tip as it was.
  if (state == 0)
    painter->SetTipText(text);
  else if (state > 0 && state < static_cast<int>(texts.size()))
    painter->SetTipText(texts[state]);
}

void LoadPlayingLyricIntoPainter(LyricPainter* painter,
                                 const LyricSources& sources) {
  const std::shared_ptr<qirvo::Lyric> lyric =
      sources.lyric(sources.playing_song());
  // Checked before anything is touched, so a song without a lyric keeps its current tip and drag
  // setting.
  if (!lyric)
    return;
  painter->set_drag_allowed(true);
  painter->RestoreArrowCursor();
  painter->SetTipText(std::wstring());
  painter->SetLyric(lyric);
  painter->StartLayers();
}

void ShowBufferingText(LyricPainter* painter) {
  painter->SetTipText(L"正在缓冲歌曲...");
  painter->set_drag_allowed(false);
  painter->RestoreArrowCursor();
}

void ShowBufferingProgress(LyricPainter* painter, int64_t percent) {
  painter->SetTipText(L"正在缓冲(" + std::to_wstring(percent) + L"%)...");
  painter->set_drag_allowed(false);
  painter->RestoreArrowCursor();
  // Dragging comes back at 100, but the tip stays until another call replaces or clears it.
  if (percent >= 100) {
    painter->set_drag_allowed(true);
    painter->RestoreArrowCursor();
  }
}

void SetPainterPlayTime(LyricPainter* painter, int milliseconds) {
  if (!painter->GetLyric())
    return;
  painter->set_play_time(milliseconds);
  painter->InvalidateUnlessLocked();
}

void OnLyricReadyForPainter(LyricPainter* painter,
                            long song,
                            bool loaded,
                            const LyricSources& sources) {
  // A result for a song that is no longer playing is dropped, so it cannot replace the current
  // lyric or tip.
  if (song != sources.playing_song())
    return;
  if (loaded)
    LoadPlayingLyricIntoPainter(painter, sources);
  else
    painter->SetTipText(L"加载歌词失败！");
}

void SetPainterLyricOffset(LyricPainter* painter, int milliseconds) {
  const std::shared_ptr<qirvo::Lyric> lyric = painter->GetLyric();
  if (!lyric)
    return;
  // The offset is stored in the shared lyric object, so other holders of it see the change too.
  // With +500, time 11250 is sung as if it were 11750.
  lyric->offset = milliseconds;
  painter->Invalidate(nullptr);
}

}  // namespace velk_ui
