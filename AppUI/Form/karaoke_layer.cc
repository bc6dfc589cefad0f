/*
 * Draws the karaoke view of a painter's lyric. Paint describes the frame to PlanKaraokeFrame,
 * whose callbacks render missing bitmaps and report their sizes, and then copies the listed
 * columns to the canvas. The whole plan is made before the first copy, so the bitmaps it names are
 * ready by then. Line bitmaps are cached in the painter's entries, credits and countdown dots in
 * the layer.
 */
#include "AppUI/Form/karaoke_layer.h"

#include "AppUI/Form/lyric_layout.h"
#include "AppUI/Form/lyric_text_renderer.h"

namespace velk_ui {

namespace {

// One dot a second.
const wchar_t kDot = 0x25CF;

TextSizes SizesOf(const TextBitmap& text) {
  return TextSizes{text.width(), text.height(), text.advances};
}

}  // namespace

KalaOkLayer::KalaOkLayer(LyricPainter* painter) : IRenderLayer(painter) {
  // The length of this text is also the countdown length that Options reports, so the dots drawn
  // and the dots planned cannot drift apart.
  countdown_.text.assign(kCountdownDots, kDot);
}

KalaOkLayer::~KalaOkLayer() = default;

void KalaOkLayer::set_countdown_enabled(bool enabled) {
  if (enabled == countdown_enabled_)
    return;
  countdown_enabled_ = enabled;
  painter()->InvalidateUnlessLocked();
}

void KalaOkLayer::set_single_line(bool single) {
  if (single == single_line_)
    return;
  single_line_ = single;
  painter()->InvalidateUnlessLocked();
}

int KalaOkLayer::GetRequiredHeight(float font_height) const {
  return KaraokeRequiredHeight(font_height, single_line_);
}

KaraokeOptions KalaOkLayer::Options() const {
  KaraokeOptions options;
  options.single_line = single_line_;
  options.countdown_enabled = countdown_enabled_;
  options.countdown_length = static_cast<int>(countdown_.text.size());
  return options;
}

// Answers a pointer into the painter's entry, not a copy, so it is good only while that entry
// lives. Null means no entry, no line or no words.
const LineSizes* KalaOkLayer::BuildLine(int index) {
  LyricPainter* p = painter();
  LineBitmaps* entry = p->line_entry(index);
  if (!entry)
    return nullptr;
  // Filled text marks the entry as rendered; whoever changes font or colours has to empty it to
  // get new bitmaps. A wordless line stays empty and is looked at again each time, but never
  // rendered.
  if (entry->text.empty()) {
    const qirvo::LyricLine* line = p->GetLyric()->lines[index].get();
    if (!line)
      return nullptr;
    entry->text = JoinedText(*line);
    if (entry->text.empty())
      return nullptr;
    const auto face = p->face();
    RenderedText unplayed = RenderGlowLyricText(
        *face, p->unplayed_size(), p->unplayed_colors(), entry->text, nullptr);
    RenderedText played = RenderGlowLyricText(
        *face, p->played_size(), p->played_colors(), entry->text, nullptr);
    entry->unplayed = unplayed.bitmap;
    entry->unplayed_widths = UnitWidths(*line, unplayed.advances);
    entry->played = played.bitmap;
    entry->played_widths = UnitWidths(*line, played.advances);
    // Comes after the bitmaps and unit widths are stored, so the sizes returned below belong to
    // them.
    entry->UpdateSizes();
  }
  return &entry->sizes;
}

TextSizes KalaOkLayer::RenderCredits(const std::wstring& text) {
  // Holds one credit at a time: the same text is reused frame after frame, and a change from title
  // to artist renders anew.
  if (text != credits_source_ || !credits_.rendered()) {
    credits_source_ = text;
    credits_.text = text;
    painter()->RenderTextBitmap(&credits_, painter()->played_size(),
                                painter()->played_colors());
  }
  return SizesOf(credits_);
}

TextSizes KalaOkLayer::RenderCountdown() {
  if (!countdown_.rendered()) {
    painter()->RenderTextBitmap(&countdown_, painter()->played_size(),
                                painter()->played_colors());
  }
  return SizesOf(countdown_);
}

void KalaOkLayer::Paint(Canvas* canvas, int time) {
  LyricPainter* p = painter();
  // This shared pointer keeps the lyric alive for the whole frame, since the input carries only a
  // raw pointer.
  const std::shared_ptr<qirvo::Lyric> lyric = p ? p->GetLyric() : nullptr;
  if (!lyric)
    return;
  KaraokeFrameInput in;
  in.lyric = lyric.get();
  in.time = time;
  in.width = p->GetWidth();
  in.height = p->GetHeight();
  in.options = Options();
  in.italic_extra = p->ItalicExtra();
  in.line = [this](int index) { return BuildLine(index); };
  in.credits = [this](const std::wstring& text) { return RenderCredits(text); };
  in.countdown = [this]() { return RenderCountdown(); };
  // Reset first, so a frame without dots leaves 0; with four dots of 20 it becomes 80.
  countdown_width_ = 0;
  for (const KaraokeBlit& blit : PlanKaraokeFrame(in)) {
    const Bitmap* picture = nullptr;
    if (blit.source == KaraokeBlit::kCredits) {
      picture = &credits_.bitmap;
    } else if (blit.source == KaraokeBlit::kCountdown) {
      picture = &countdown_.bitmap;
      countdown_width_ = blit.width;
    } else if (LineBitmaps* entry = p->line_entry(blit.line)) {
      // The blit carries only a line index, so the entry is looked up again to choose between its
      // two renderings.
      picture = blit.source == KaraokeBlit::kPlayedLine ? &entry->played
                                                        : &entry->unplayed;
    }
    if (picture) {
      p->DrawColumns(canvas, *picture, blit.src_x, blit.width, blit.dst_x,
                     blit.dst_y, 255);
    }
  }
}

// Drops only what the layer itself holds; the line entries belong to the painter and are left
// alone.
void KalaOkLayer::ResetCache() {
  countdown_.Reset();
  credits_.Reset();
  countdown_width_ = 0;
  credits_source_.clear();
}

}  // namespace velk_ui
