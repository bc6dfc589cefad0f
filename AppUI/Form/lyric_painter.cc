/*
 * Paints a lyric for a given time by handing that time to an ordered list of layers, and turns a
 * vertical drag in the scrolling view into a seek request. Changes of font or lyric drop the
 * cached bitmaps and ask for a repaint, which builds them again. A paint takes either the stored
 * play time or the time a drag points at, runs the enabled layers and, when a tip is set, draws
 * that in place of the text layer.
 */
#include "AppUI/Form/lyric_painter.h"

#include <math.h>

#include <algorithm>

#include "AppUI/Form/back_layer.h"
#include "AppUI/Form/karaoke_layer.h"
#include "AppUI/Form/lyric_blit.h"
#include "AppUI/Form/lyric_layout.h"
#include "AppUI/Form/lyric_text_renderer.h"
#include "AppUI/Form/vert_lyric_layer.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "ui_framework/core/drawing/alpha_mask_filter.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {

namespace {

constexpr int kPainterArrowCursor = 32512;  // IDC_ARROW
// The vertical view's glow is fainter than the karaoke one.
constexpr float kVerticalGlowGain = 0.15f;

}  // namespace

// Must run after the pictures or played_widths change, since the sizes are copies and do not
// follow them.
void LineBitmaps::UpdateSizes() {
  sizes.played_width = static_cast<float>(played.width());
  sizes.played_height = static_cast<float>(played.height());
  sizes.unplayed_width = static_cast<float>(unplayed.width());
  sizes.unplayed_height = static_cast<float>(unplayed.height());
  sizes.played_unit_widths = played_widths;
}

LyricPainter::LyricPainter(int mode) {
  CreateLayers(mode);
  // The vertical view captures the mouse itself, and only for a drag.
  set_capture_on_press(false);
}

LyricPainter::~LyricPainter() {
  lyric_.reset();
  DeleteLayers();
}

void LyricPainter::DeleteLayers() {
  for (IRenderLayer* layer : layers_)
    delete layer;
  layers_.clear();
  text_layer_ = nullptr;
}

void LyricPainter::CreateLayers(int mode) {
  mode_ = mode;
  // A mode other than the two handled below leaves no text layer, and Paint then draws just the
  // tip.
  DeleteLayers();
  if (mode == kKaraoke) {
    text_layer_ = new KalaOkLayer(this);
    layers_.push_back(text_layer_);
  } else if (mode == kVertical) {
    // List order is paint order, so the background has to be pushed before the text that lies on
    // it.
    layers_.push_back(new BackLayer(this));
    text_layer_ = new VertLyricLayer(this);
    layers_.push_back(text_layer_);
  }
  InvalidateUnlessLocked();
}

void LyricPainter::SetFontData(const std::wstring& face, int style) {
  typeface_ = Typeface::CreateFromName(WideToNarrow(face),
                                       static_cast<Typeface::Style>(style & 3));
  Relayout();
  InvalidateUnlessLocked();
}

void LyricPainter::SetLyric(std::shared_ptr<qirvo::Lyric> lyric) {
  if (lyric == lyric_)
    return;
  lyric_ = std::move(lyric);
  // Clearing the lyric stops here: the time stays, the handler is not called, and from now on
  // line_entry gives null.
  if (!lyric_)
    return;
  // A shorter lyric reuses the longer cache: after three lines, a one-line lyric still has three
  // entries, and line_entry hides the last two. Growing rebuilds the storage, so pointers from
  // line_entry must not be kept across this call.
  if (line_cache_.size() < lyric_->lines.size()) {
    line_cache_.clear();
    line_cache_.resize(lyric_->lines.size());
  }
  play_time_ = 0;
  Relayout();
  InvalidateUnlessLocked();
  if (lyric_changed_handler_)
    lyric_changed_handler_(this);
  RestoreArrowCursor();
}

void LyricPainter::SetTipText(const std::wstring& text) {
  if (text == tip_.text)
    return;
  tip_.text = text;
  tip_.Reset();
  InvalidateUnlessLocked();
}

void LyricPainter::Relayout() {
  if (lyric_) {
    for (LineBitmaps& entry : line_cache_)
      entry.Reset();
  }
  tip_.Reset();
  for (IRenderLayer* layer : layers_)
    layer->ResetCache();
}

void LyricPainter::StartLayers() {
  for (IRenderLayer* layer : layers_)
    layer->Start();
  InvalidateUnlessLocked();
}

void LyricPainter::ResumeLayers() {
  for (IRenderLayer* layer : layers_)
    layer->Resume();
}

void LyricPainter::StopLayers() {
  for (IRenderLayer* layer : layers_)
    layer->Stop();
  InvalidateUnlessLocked();
}

void LyricPainter::PaintLayers(Canvas* canvas, int time) {
  for (IRenderLayer* layer : layers_) {
    if (layer->enabled())
      layer->Paint(canvas, time);
  }
}

int LyricPainter::FindLineIndex(int time) const {
  return lyric_ ? FindLyricLine(*lyric_, time) : -1;
}

float LyricPainter::ItalicExtra() const {
  return velk_ui::ItalicExtra(typeface_ && typeface_->italic(), played_size_);
}

// Adds up the widths of the words sung so far and the sung share of the current one. With
// one-second words from 0, widths 30, 40 and 50, an upright face and offset 0, time 1500 gives 30
// + 40 / 2 = 50.
float LyricPainter::GetHighlightWidth(int index,
                                      const std::vector<float>* widths,
                                      const qirvo::LyricLine& line,
                                      int time) {
  static const std::vector<float> kNone;
  if (!widths) {
    const LineBitmaps* entry = line_entry(index);
    widths = entry ? &entry->played_widths : &kNone;
  }
  const int32_t offset = lyric_ ? lyric_->offset.load() : 0;
  return SungWidth(line, *widths, ItalicExtra(), offset, time);
}

void LyricPainter::RenderTextBitmap(TextBitmap* text,
                                    float size,
                                    const std::vector<uint32_t>& colors) {
  text->Reset();
  if (text->text.empty())
    return;
  const float pixels = size >= 0 ? size : 12;
  const std::shared_ptr<Typeface> face =
      typeface_ ? typeface_ : Typeface::Default();
  RenderedText out;
  if (plain_text_) {
    out = RenderPlainLyricText(*face, pixels, colors, text->text, 0);
  } else {
    const float gain = kVerticalGlowGain;
    out = RenderGlowLyricText(*face, pixels, colors, text->text,
                              mode_ != kKaraoke ? &gain : nullptr);
  }
  text->bitmap = out.bitmap;
  text->advances = std::move(out.advances);
}

int LyricPainter::GetFontHeight(int pixel_size) const {
  LOGFONTW font = (typeface_ ? typeface_ : Typeface::Default())->ToLogFont();
  // A negative lfHeight asks GDI for the character height without internal leading, while the
  // extent returned covers the whole cell and so is usually larger than pixel_size.
  font.lfHeight = -pixel_size;
  HFONT handle = CreateFontIndirectW(&font);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, handle);
  SIZE extent = {0, 0};
  GetTextExtentPoint32W(dc, L"Wg", 2, &extent);
  // The font must be deselected before DeleteObject, because GDI does not delete one still
  // selected into a device context.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(handle);
  return extent.cy;
}

void LyricPainter::RestoreArrowCursor() {
  if (mode_ == kVertical)
    set_cursor_id(kPainterArrowCursor);
}

void LyricPainter::InvalidateUnlessLocked() {
  if (update_lock_ <= 0)
    Invalidate(nullptr);
}

void LyricPainter::UnlockUpdates() {
  // Locks nest: after two LockUpdates calls the first unlock only counts down to 1, and the second
  // asks for the repaint.
  if (--update_lock_ <= 0)
    Invalidate(nullptr);
}

LineBitmaps* LyricPainter::line_entry(int index) {
  if (!lyric_ || index < 0 || index >= static_cast<int>(lyric_->lines.size()) ||
      index >= static_cast<int>(line_cache_.size()))
    return nullptr;
  return &line_cache_[index];
}

// Works in whole pixels: the source start and width are cut to integers, so 37.8 gives 37 columns,
// while the position is rounded down, so x = -0.5 becomes -1 and not 0.
void LyricPainter::DrawColumns(Canvas* canvas,
                               const Bitmap& picture,
                               float src_x,
                               float width,
                               float x,
                               float y,
                               int alpha) {
  if (picture.empty() || width <= 0 || alpha <= 0)
    return;
  if (alpha_ < 255)
    alpha = SimpleAlphaMaskFilter(alpha_).Filter(std::min(alpha, 255));
  const int sx = static_cast<int>(src_x);
  const int columns = static_cast<int>(width);
  const int dx = static_cast<int>(floorf(x));
  const int dy = static_cast<int>(floorf(y));
  std::vector<RECT> clips;
  POINT offset;
  if (!canvas->DeviceClip(&clips, &offset)) {
    const RECT source = {sx, 0, sx + columns, picture.height()};
    const RECT dest = {dx, dy, dx + columns, dy + picture.height()};
    canvas->DrawBitmapRect(picture, &source, dest,
                           static_cast<uint8_t>(std::min(alpha, 255)));
    return;
  }
  // Whole-pixel copies go straight into the device: a frame is a handful of
  // these and Cairo's general path costs several times more.
  canvas->Flush();
  for (const RECT& clip : clips) {
    Bitmap part;
    if (!canvas->device().ExtractSubset(&part, clip))
      continue;
    // The subset has its own origin at the clip's corner, so the target shifts by it: dx 10,
    // offset 100 and clip.left 90 give 20.
    BlendColumns(&part, picture, sx, columns, dx + offset.x - clip.left,
                 dy + offset.y - clip.top, alpha);
  }
  // Cairo has to be told that pixels changed behind its back. The Flush above is the other half:
  // it settles pending drawing before the pixels are written directly.
  canvas->MarkDirty();
}

void LyricPainter::SetEnabled(bool enabled) {
  if (enabled != IsEnabled(false)) {
    Control::SetEnabled(enabled);
    Invalidate(nullptr);
  }
  RestoreArrowCursor();
}

const char* LyricPainter::GetTypeName() const {
  return "LyricPainter";
}

bool LyricPainter::HandleMessage(UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  // The hook sees the message first but cannot stop it: Control still handles it and decides the
  // return value.
  if (message_hook_)
    message_hook_(message, wparam, lparam, result);
  return Control::HandleMessage(message, wparam, lparam, result);
}

bool LyricPainter::LeftButtonHeld() {
  return HasCapture() && (GetKeyState(VK_LBUTTON) & 0x8000);
}

int LyricPainter::PaintTime() {
  // A drag only previews its time: play_time_ is untouched, so the view returns to the song's
  // position once the button is up.
  if (drag_start_time_ != 0 && LeftButtonHeld())
    return DragTime(drag_start_time_, press_.y, drag_.y);
  return play_time_;
}

void LyricPainter::Paint(Canvas* canvas) {
  const bool text_enabled = text_layer_ && text_layer_->enabled();
  // The text layer is switched off for this pass only and its flag is put back afterwards. Other
  // layers, such as the background, still paint under the tip.
  if (text_layer_ && !tip_.text.empty())
    text_layer_->set_enabled(false);
  PaintLayers(canvas, PaintTime());
  if (text_layer_)
    text_layer_->set_enabled(text_enabled);
  if (tip_.text.empty() || (text_layer_ && !text_enabled))
    return;
  if (!tip_.rendered())
    RenderTextBitmap(&tip_, played_size_, unplayed_colors_);
  // Centred by half the spare room: a tip 100 wide in a control 400 wide starts at 150, and one
  // 500 wide at -50.
  DrawColumns(canvas, tip_.bitmap, 0, tip_.width(),
              (GetWidth() - tip_.width()) * 0.5f,
              (GetHeight() - tip_.height()) * 0.5f, 255);
}

bool LyricPainter::OnMouseDown(const MouseEvent& event) {
  if (drag_allowed_ && mode_ == kVertical && event.IsLeftButton() &&
      event.IsOnlyLeftButtonDown()) {
    // The capture keeps move and release messages coming when the pointer leaves the control, and
    // OnMouseUp seeks only while it is held.
    WindowContainer* window = GetWindowContainer();
    if (!mouse_transparent() && window)
      window->SetCaptureControl(this);
    press_ = drag_ = event.location();
    drag_start_time_ = play_time_;
    if (auto* vertical = dynamic_cast<VertLyricLayer*>(text_layer_))
      vertical->SetDragging(true);
    InvalidateUnlessLocked();
  }
  return true;
}

bool LyricPainter::OnMouseMove(const MouseEvent& event) {
  if (drag_allowed_ && mode_ == kVertical && LeftButtonHeld()) {
    drag_ = event.location();
    InvalidateUnlessLocked();
  } else if (hover_handler_) {
    hover_handler_(this);
  }
  return true;
}

bool LyricPainter::OnMouseUp(const MouseEvent& event) {
  WindowContainer* window = GetWindowContainer();
  if (window && GetCapture() == window->GetHwnd() &&
      window->capture_control() == this) {
    if (!mouse_transparent())
      window->SetCaptureControl(nullptr);
    auto* vertical = dynamic_cast<VertLyricLayer*>(text_layer_);
    if (drag_allowed_ && vertical) {
      const int y = event.y();
      if (seek_handler_ && y != press_.y && lyric_) {
        // std::clamp needs an upper bound not below the lower one, hence the inner max. With an
        // end time of 15000, a drag to 16200 seeks to 15000 and one to -300 seeks to 0.
        const int target = std::clamp(DragTime(drag_start_time_, press_.y, y),
                                      0, std::max(lyric_->GetEndTime(), 0));
        seek_handler_(this, target);
      }
      if (vertical->dragging()) {
        vertical->SetDragging(false);
        InvalidateUnlessLocked();
      }
    }
  }
  drag_start_time_ = 0;
  InvalidateUnlessLocked();
  return true;
}

}  // namespace velk_ui
