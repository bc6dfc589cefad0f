/*
 * Draws the scrolling lyric by letting PlanVerticalFrame lay it out and then copying the pieces it
 * returns to the canvas. Paint hands the planner two callbacks: BuildLine renders a line once into
 * the painter's line cache, and BuildPlaying keeps the playing line in both colours in own_. The
 * planner calls them for sizes, so the bitmaps are there by the time the blits are drawn.
 */
#include "AppUI/Form/vert_lyric_layer.h"

#include "AppUI/Form/lyric_layout.h"
#include "AppUI/Form/lyric_text_renderer.h"
#include "AppUI/Form/vertical_frame.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {

namespace {

constexpr int kLabelSize = 12;

}  // namespace

VertLyricLayer::VertLyricLayer(LyricPainter* painter) : IRenderLayer(painter) {}

VertLyricLayer::~VertLyricLayer() = default;

void VertLyricLayer::SetDragging(bool dragging) {
  // An unchanged value returns early and costs no repaint; the other setters do the same.
  if (dragging == dragging_)
    return;
  dragging_ = dragging;
  painter()->InvalidateUnlessLocked();
}

void VertLyricLayer::set_near_mode(int near_mode) {
  if (near_mode == near_mode_)
    return;
  near_mode_ = near_mode;
  painter()->InvalidateUnlessLocked();
}

void VertLyricLayer::set_alignment(int alignment) {
  if (alignment == alignment_)
    return;
  alignment_ = alignment;
  painter()->InvalidateUnlessLocked();
}

const LineSizes* VertLyricLayer::BuildLine(int index) {
  LyricPainter* p = painter();
  LineBitmaps* entry = p->line_entry(index);
  if (!entry)
    return nullptr;
  // An empty text marks an entry not rendered yet. A line whose joined text is empty stays that
  // way and gives null each time.
  if (entry->text.empty()) {
    const qirvo::LyricLine* line = p->GetLyric()->lines[index].get();
    if (!line)
      return nullptr;
    entry->text = JoinedText(*line);
    if (entry->text.empty())
      return nullptr;
    const auto face = p->face();
    RenderedText unplayed =
        RenderPlainLyricText(*face, p->unplayed_size(), p->unplayed_colors(),
                             entry->text, p->line_margin());
    entry->unplayed = unplayed.bitmap;
    entry->unplayed_widths = UnitWidths(*line, unplayed.advances);
    entry->UpdateSizes();
  }
  return &entry->sizes;
}

const LineSizes* VertLyricLayer::BuildPlaying(int index) {
  // Renders again only when the playing line changes. The index is stored before the build, so a
  // line that cannot be built is not retried on every frame.
  if (index != current_index_) {
    current_index_ = index;
    own_.Reset();
    LyricPainter* p = painter();
    const LineBitmaps* entry =
        BuildLine(index) ? p->line_entry(index) : nullptr;
    if (entry) {
      const qirvo::LyricLine& line = *p->GetLyric()->lines[index];
      const auto face = p->face();
      own_.text = entry->text;
      // Both looks use the played size and the same text and margin, differing only in colours, so
      // the sung part of one bitmap meets the unsung part of the other at the cut.
      RenderedText unplayed =
          RenderPlainLyricText(*face, p->played_size(), p->unplayed_colors(),
                               own_.text, p->line_margin());
      RenderedText played =
          RenderPlainLyricText(*face, p->played_size(), p->played_colors(),
                               own_.text, p->line_margin());
      own_.unplayed = unplayed.bitmap;
      own_.unplayed_widths = UnitWidths(line, unplayed.advances);
      own_.played = played.bitmap;
      own_.played_widths = UnitWidths(line, played.advances);
      own_.UpdateSizes();
    }
  }
  return own_.text.empty() ? nullptr : &own_.sizes;
}

void VertLyricLayer::Paint(Canvas* canvas, int time) {
  LyricPainter* p = painter();
  const std::shared_ptr<qirvo::Lyric> lyric = p ? p->GetLyric() : nullptr;
  if (!lyric)
    return;
  VerticalFrameInput in;
  in.lyric = lyric.get();
  in.time = time;
  in.width = p->GetWidth();
  in.height = p->GetHeight();
  in.near_mode = near_mode_ == 1;
  in.centred = alignment_ == kCentred;
  in.italic_extra = p->ItalicExtra();
  in.line = [this](int index) { return BuildLine(index); };
  in.playing = [this](int index) { return BuildPlaying(index); };
  const VerticalFrame frame = PlanVerticalFrame(in);
  for (const VerticalBlit& blit : frame.blits) {
    // The playing line's pieces come from own_, since its cache entry holds just the unsung look
    // at the unplayed size.
    const Bitmap* picture = nullptr;
    if (blit.source == VerticalBlit::kPlayingPlayed) {
      picture = &own_.played;
    } else if (blit.source == VerticalBlit::kPlayingUnplayed) {
      picture = &own_.unplayed;
    } else if (const LineBitmaps* entry = p->line_entry(blit.line)) {
      picture = &entry->unplayed;
    }
    if (picture) {
      p->DrawColumns(canvas, *picture, blit.src_x, blit.width, blit.dst_x,
                     blit.dst_y, blit.alpha);
    }
  }
  // Uses the frame's time, which the planner clamped to the lyric, rather than the raw argument.
  if (dragging_)
    DrawGuide(canvas, frame.time);
}

void VertLyricLayer::DrawGuide(Canvas* canvas, int time) {
  LyricPainter* p = painter();
  const int width = p->GetWidth();
  // For a height of 400 the line is at y 200 and the label's box runs from 200 - 1 - 24 = 175 to
  // 199, with the text aligned to its bottom.
  const int middle = p->GetHeight() / 2;
  canvas->DrawLine(0, middle, width - 1, middle, p->guide_color());
  // The label stands on the guide line, as text drawn at a baseline does.
  const RECT box = {1, middle - 1 - 2 * kLabelSize, width, middle - 1};
  DrawTextEx(box, DragLabel(time), std::wstring(), canvas,
             DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX,
             p->guide_color(), nullptr, kLabelSize, 0);
}

void VertLyricLayer::ResetCache() {
  own_.Reset();
  // No line has index -1, so the next BuildPlaying renders afresh even for the same line.
  current_index_ = -1;
}

}  // namespace velk_ui
