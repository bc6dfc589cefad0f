/*
 * Turns mouse, key and skin events into one look number and paints the picture and text colour
 * stored under it. The handlers write state_ and invalidate; painting later reads it through
 * DrawnState, which lays the disabled look over it. ApplySkin fills the arrays that this number
 * indexes, so before a skin with a layout arrives the background is the red fill.
 */
#include "ui_framework/widgets/buttons/button.h"

#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

const int kHandCursor = 0x7F89;  // IDC_HAND

// Indexed by State: ApplySkin walks both tables with one counter, so their order must stay normal,
// hover, down, disabled.
const char* const kButtonPictureNames[] = {"NormalBack", "HoverBack",
                                           "DownBack", "DisabledBack"};
const char* const kColorNames[] = {"NormalTextColor", "HoverTextColor",
                                   "DownTextColor", "DisabledTextColor"};

bool Inside(const Control& control, const MouseEvent& event) {
  return RectContains(control.GetLocalRect(), event.x(), event.y());
}

}  // namespace

Button::Button() {
  set_cursor_id(kHandCursor);
  set_focus_on_click(true);
}

Button::~Button() = default;

SIZE Button::GetImageSize() const {
  const Bitmap* normal = pictures_[kNormal];
  return normal ? SIZE{normal->width(), normal->height()} : SIZE{0, 0};
}

bool Button::WantsReturnKey() const {
  return true;
}

const char* Button::GetTypeName() const {
  return "Button";
}

// Disabled is worked out at each paint and never stored, so enabling the button again brings back
// the look in state_.
int Button::DrawnState() const {
  return IsEnabled(false) ? state_ : kDisabled;
}

void Button::SetVisualState(int state) {
  if (state == state_)
    return;
  state_ = state;
  Invalidate(nullptr);
}

void Button::Paint(Canvas* canvas) {
  PaintBackground(canvas);
  PaintText(canvas);
  PaintFocus(canvas);
}

void Button::PaintPictureOrRed(Canvas* canvas, const Bitmap* picture) {
  if (!picture) {
    canvas->FillRect(GetLocalRect(), kMissingPicture);
    return;
  }
  DrawCentreStretched(canvas, picture, GetLocalRect());
}

void Button::PaintBackground(Canvas* canvas) {
  PaintPictureOrRed(canvas, pictures_[DrawnState()]);
}

void Button::PaintText(Canvas* canvas) {
  if (text().empty())
    return;
  DrawTextEx(GetLocalRect(), text(), std::wstring(), canvas,
             DT_CENTER | DT_VCENTER | DT_NOPREFIX, colors_[DrawnState()],
             nullptr, 12, 0);
}

void Button::PaintFocus(Canvas* canvas) {
  if (focused_ && HasFocus())
    DrawStretchedHorizontally(canvas, focused_, GetLocalRect());
}

void Button::OnClick(int x, int y) {
  Control::OnClick(x, y);
}

// Goes through the virtual OnClick, so a subclass that changes state on a click does so here too.
void Button::OnDoubleClick(int x, int y) {
  OnClick(x, y);
}

bool Button::OnMouseDown(const MouseEvent& event) {
  // A press with Shift, Ctrl or another button shows no down look.
  if (event.IsOnlyLeftButtonDown()) {
    state_ = kDown;
    Invalidate(nullptr);
  }
  return true;
}

bool Button::OnMouseMove(const MouseEvent& event) {
  if (!pressed() || !event.IsLeftButtonDown())
    return true;
  const int state = Inside(*this, event) ? kDown : kNormal;
  if (state != state_) {
    state_ = state;
    Invalidate(nullptr);
  }
  return true;
}

// Only the look changes here, from down to hover; the click is not raised by this method.
bool Button::OnMouseUp(const MouseEvent& event) {
  if (event.IsLeftButton() && event.IsOnlyLeftButtonDown() &&
      Inside(*this, event)) {
    state_ = kHover;
    Invalidate(nullptr);
  }
  return true;
}

bool Button::OnChar(const KeyEvent& event) {
  const int character = event.character();
  if (character == L' ' || (character == L'\r' && WantsReturnKey())) {
    OnClick(0, 0);
    return true;
  }
  return false;
}

void Button::OnMouseEnter(int x, int y) {
  Control::OnMouseEnter(x, y);
  // The high bit of GetKeyState is set while the key is down. Coming back with the button still
  // held shows the down look again; otherwise entering shows hover.
  const bool held = pressed() && (GetKeyState(VK_LBUTTON) & 0x8000);
  state_ = held ? kDown : kHover;
  Invalidate(nullptr);
}

void Button::OnMouseLeave() {
  Control::OnMouseLeave();
  state_ = kNormal;
  Invalidate(nullptr);
}

void Button::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    for (int look = 0; look < 4; ++look) {
      // A picture the new skin lacks becomes null and paints red, while a missing colour keeps its
      // earlier value.
      pictures_[look] = item->GetPicture(kButtonPictureNames[look]);
      if (const uint32_t* color = item->GetColor(kColorNames[look]))
        colors_[look] = *color;
    }
    focused_ = item->GetPicture("Focused");
  }
  Control::ApplySkin(layout, item);
}

}  // namespace velk_ui
