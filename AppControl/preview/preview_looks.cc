/*
 * Chooses a control for an element's tag, and in a later call dresses it from the element's
 * attributes. Creation asks the edit, picker and tree makers first, then the table in Kinds, and
 * falls back to a panel that draws a caption. Dressing goes through the same families in the same
 * order and finds the function by tag again. The functions cast the control statically, so it must
 * be the one that was made for that element's tag.
 */
#include "AppControl/preview/preview_looks.h"

#include <wchar.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AppControl/bitmaps/app_bitmap_list.h"
#include "AppControl/buttons/polymorphic_button.h"
#include "AppControl/preview/edit_preview_looks.h"
#include "AppControl/preview/picker_preview_looks.h"
#include "AppControl/preview/tree_preview_looks.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/icon_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/auto_size_label.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace {

using velk_ui::Control;
using velk_ui::SkinAttributeSet;

// An element of a kind the preview does not know: its frame and its "Text"
// centred, so that any form's layout can be looked at.
class PreviewPanel : public velk_ui::Container {
 public:
  PreviewPanel() { SetMouseTransparent(false); }

  // A null item leaves the caption as it was, while an item without "Text" clears it.
  void ApplySkin(bool layout, velk_ui::SkinItem* item) override {
    if (item) {
      const wchar_t* text = item->GetString("Text");
      caption_ = text ? text : L"";
    }
    Container::ApplySkin(layout, item);
  }

  void Paint(velk_ui::Canvas* canvas) override {
    // The base class paints first, so that the caption lies on top of what it draws.
    Container::Paint(canvas);
    if (caption_.empty())
      return;
    velk_ui::DrawTextEx(GetLocalRect(), caption_, std::wstring(), canvas,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                        text_color(), nullptr, text_size(), 0);
  }

 private:
  std::wstring caption_;
};

// What an element says, read as text so that no value can fail.
class Attributes {
 public:
  explicit Attributes(SkinAttributeSet* element) : element_(element) {}

  std::wstring Text(const char* name) const {
    const wchar_t* text = element_->GetString(name);
    return text ? text : L"";
  }
  // True for any non-null string, even an empty one, whereas Int, Color and Pair count an empty
  // string as absent.
  bool Has(const char* name) const { return element_->GetString(name); }
  // Base 0 lets the prefix choose the notation: "12" gives 12, "0x10" gives 16 and "010" gives 8.
  // Text that does not start with a number gives 0, not the fallback.
  int Int(const char* name, int fallback) const {
    const wchar_t* text = element_->GetString(name);
    return text && *text ? static_cast<int>(wcstol(text, nullptr, 0))
                         : fallback;
  }
  // Read as unsigned because an opaque colour such as 0xFF464646 does not fit a signed 32-bit
  // long, where wcstol would stop at the largest value.
  uint32_t Color(const char* name, uint32_t fallback) const {
    const wchar_t* text = element_->GetString(name);
    return text && *text ? static_cast<uint32_t>(wcstoul(text, nullptr, 0))
                         : fallback;
  }
  // "a,b" -> (a, b); false when absent.
  bool Pair(const char* name, int* a, int* b) const {
    // When this returns false neither output has been written, so a caller that goes on to use
    // them has to preset them.
    const wchar_t* text = element_->GetString(name);
    if (!text || !*text)
      return false;
    // The first conversion leaves |end| at the character after its number: "3,1" gives 3 and 1,
    // while "3" alone ends at the terminator and gives 3 and 0.
    wchar_t* end = nullptr;
    *a = static_cast<int>(wcstol(text, &end, 10));
    *b = *end == L',' ? static_cast<int>(wcstol(end + 1, nullptr, 10)) : 0;
    return true;
  }
  bool Is(const char* name, const wchar_t* value) const {
    return Text(name) == value;
  }

 private:
  // Borrowed, so an Attributes object must not outlive its element; ApplyPreviewLook makes one for
  // a single call.
  SkinAttributeSet* element_;
};

// The look every button takes from "State".
void ApplyButtonState(velk_ui::Button* button, const Attributes& attributes) {
  // The states exclude one another, and a missing or unknown value changes nothing.
  if (attributes.Is("State", L"hover"))
    button->SetVisualState(velk_ui::Button::kHover);
  else if (attributes.Is("State", L"down"))
    button->SetVisualState(velk_ui::Button::kDown);
  else if (attributes.Is("State", L"disabled"))
    button->SetEnabled(false);
  else if (attributes.Is("State", L"focused"))
    button->SetFocus(true);
}

void ApplyButton(Control* control, const Attributes& attributes, bool) {
  auto* button = static_cast<velk_ui::Button*>(control);
  button->SetText(attributes.Text("Text").c_str());
  ApplyButtonState(button, attributes);
}

void ApplyCheckBox(Control* control, const Attributes& attributes, bool) {
  auto* box = static_cast<velk_ui::CheckBoxButton*>(control);
  // Allowed before the state is set, so that a half-checked value in "Check" is already permitted
  // when it arrives.
  box->set_allow_half_state(true);
  box->SetCheckState(attributes.Int("Check", 0));
  ApplyButton(control, attributes, false);
}

void ApplyRadioBox(Control* control, const Attributes& attributes, bool) {
  auto* radio = static_cast<velk_ui::RadioBoxButton*>(control);
  if (attributes.Int("Selected", 0))
    radio->SetSelected(true, false);
  // Tabs: the picture fills the box and the text lies centred on it, as
  // the panels that own them set.
  if (attributes.Int("Stretch", 0))
    radio->set_stretch_picture(true);
  ApplyButton(control, attributes, false);
}

void ApplyPolymorphic(Control* control, const Attributes& attributes, bool) {
  auto* button = static_cast<PolymorphicButton*>(control);
  // The number of looks goes in before the current one, since the index picks among them.
  button->set_look_count(attributes.Int("Looks", 0));
  button->set_current_look(attributes.Int("Look", 0));
  ApplyButtonState(button, attributes);
}

void ApplyLabel(Control* control, const Attributes& attributes, bool animate) {
  auto* label = static_cast<velk_ui::Label*>(control);
  label->set_word_wrap(attributes.Int("Wrap", 0) != 0);
  label->set_horizontal_alignment(attributes.Int("Align", 0));
  label->set_vertical_alignment(1);
  label->set_underline(attributes.Int("Underline", 0) != 0);
  label->SetText(attributes.Text("Text"));
  // The marquee branch below reads text_width(), so the layout has to reflect the text and
  // wrapping just set.
  label->UpdateTextLayout();
  if (attributes.Int("Scroll", 0)) {
    // The marquee draws the whole text and loops it with a gap.
    label->set_ellipsis(false);
    label->set_scroll_mode(velk_ui::Label::kMarquee);
    label->set_scroll_on_hover(false);
    label->set_fixed_text_width(true, label->text_width());
    // Only the start depends on |animate|: a still preview gets the same marquee settings but is
    // not set moving.
    if (animate)
      label->StartScrolling(velk_ui::Label::kMarquee, 0);
  }
  // The hover is produced by a mouse move sent to point (1, 1), so the label's own message
  // handling makes the look.
  if (attributes.Int("Hovered", 0))
    label->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  label->Invalidate(nullptr);
}

void ApplyTrackBar(Control* control, const Attributes& attributes, bool) {
  auto* bar = static_cast<velk_ui::TrackBarControl*>(control);
  int minimum = 0, maximum = 0;
  // The minimum also serves as the default for "Cache" and "Value": with "Range" as "10,50" and no
  // "Value" the bar stands at 10. Without a range it stays 0 and the control keeps the limits it
  // had.
  if (attributes.Pair("Range", &minimum, &maximum))
    bar->SetRange(minimum, maximum);
  bar->set_vertical(attributes.Int("Vertical", 0) != 0);
  bar->set_show_cache(attributes.Int("ShowCache", 0) != 0);
  bar->set_interactive(attributes.Int("Interactive", 1) != 0);
  bar->SetThumbVisible(attributes.Int("Thumb", 1) != 0);
  bar->SetCachePos(attributes.Int("Cache", minimum));
  bar->SetPos(attributes.Int("Value", minimum));
  bar->UpdateLayout();
  if (attributes.Is("State", L"hover"))
    bar->SetThumbState(velk_ui::TrackBarControl::kHover);
  else if (attributes.Is("State", L"down"))
    bar->SetThumbState(velk_ui::TrackBarControl::kPressed);
  else if (attributes.Is("State", L"disabled"))
    bar->SetEnabled(false);
}

void ApplyScrollBar(Control* control, const Attributes& attributes, bool) {
  auto* bar = static_cast<velk_ui::ScrollBarControl*>(control);
  bar->set_orientation(attributes.Int("Orientation", 1));
  velk_ui::ScrollInfo info;
  // The mask announces the three things filled in below: range, page and position.
  info.mask = velk_ui::ScrollInfo::kRange | velk_ui::ScrollInfo::kPage |
              velk_ui::ScrollInfo::kPosition;
  // The result is not needed: when "Range" is absent the limits keep the values ScrollInfo starts
  // with.
  attributes.Pair("Range", &info.minimum, &info.maximum);
  info.page = attributes.Int("Page", 0);
  info.position = attributes.Int("Value", 0);
  bar->SetScrollInfo(info);
  bar->Layout();
  using Bar = velk_ui::ScrollBarControl;
  // Hover marks the slider with the up button, and down marks it with the down button, so the two
  // looks between them cover both end buttons.
  if (attributes.Is("State", L"hover")) {
    bar->SetPartState(Bar::kSlider, Bar::kHover);
    bar->SetPartState(Bar::kUpButton, Bar::kHover);
  } else if (attributes.Is("State", L"down")) {
    bar->SetPartState(Bar::kSlider, Bar::kPressed);
    bar->SetPartState(Bar::kDownButton, Bar::kPressed);
  } else if (attributes.Is("State", L"disabled")) {
    bar->SetEnabled(false);
  }
}

void ApplyColumnHead(Control* control, const Attributes& attributes, bool) {
  auto* head = static_cast<velk_ui::ColumnHead*>(control);
  head->set_title_color(attributes.Color("TitleColor", 0xFFFFFFFF));
  head->set_sorted_title_color(
      attributes.Color("SortedTitleColor", 0xFF464646));
  head->set_allow_resize(true);
  // "width:title|width:title..."
  const std::wstring columns = attributes.Text("Columns");
  size_t start = 0;
  while (start < columns.size()) {
    // The last column has no bar after it, so the end of the string stands in for one. In
    // "80:A|120:B" the bars are taken at 4 and 10, and start then becomes 11, which ends the loop.
    size_t bar = columns.find(L'|', start);
    if (bar == std::wstring::npos)
      bar = columns.size();
    const std::wstring column = columns.substr(start, bar - start);
    // The number conversion stops at the colon by itself, so "80:Name" gives width 80 and title
    // "Name"; without a colon the title is empty.
    const size_t colon = column.find(L':');
    const int width = static_cast<int>(wcstol(column.c_str(), nullptr, 10));
    const std::wstring title =
        colon == std::wstring::npos ? L"" : column.substr(colon + 1);
    // Read before the insertion, after which the list would no longer be empty. The first column
    // is centred and passes 0 where the later ones are left-aligned and pass 12.
    const bool first = head->columns().empty();
    const int index =
        head->InsertColumn(-1, width, title.c_str(), 24, first ? 0 : 12,
                           (first ? DT_CENTER : DT_LEFT) | DT_VCENTER |
                               DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // A negative index cannot be used as a subscript, so such a column is passed over.
    if (index >= 0)
      head->columns()[index].sortable = true;
    start = bar + 1;
  }
  RECT bounds = head->GetBounds();
  head->SetBounds(&bounds);
  head->FitStretchColumn(head->GetWidth());
  // Both attributes share these variables, which is sound because each use follows a Pair call
  // that returned true and so wrote both. "Sort" as "2,1" gives column 2 and state 1; a bare "2"
  // gives state 0.
  int column = -1, state = 0;
  if (attributes.Pair("Sort", &column, &state))
    head->set_sort(column, state);
  if (attributes.Pair("Hover", &column, &state))
    head->SetHoverLook(column, state != 0);
}

void ApplyImage(Control* control, const Attributes& attributes, bool) {
  auto* image = static_cast<velk_ui::Image*>(control);
  // When the attribute is absent the control keeps its own mode; when it is present but empty, Int
  // falls back to kFit.
  if (attributes.Has("DrawMode"))
    image->set_draw_mode(attributes.Int("DrawMode", velk_ui::Image::kFit));
  if (attributes.Has("AppBitmap")) {
    image->set_picture(AppBitmapList::GetInstance()->GetBitmap(
        attributes.Int("AppBitmap", -1)));
  }
  image->Invalidate(nullptr);
}

void ApplyAnimateImage(Control* control,
                       const Attributes& attributes,
                       bool animate) {
  ApplyImage(control, attributes, animate);
  // Set in both cases, so a still preview switches the animation off even where the element asks
  // for it.
  static_cast<velk_ui::AnimateImage*>(control)->SetAnimating(
      animate && attributes.Int("Animate", 0) != 0);
}

void ApplyDefaultImage(Control* control, const Attributes& attributes, bool) {
  auto* image = static_cast<velk_ui::DefaultImage*>(control);
  velk_ui::SkinManager* manager = velk_ui::SkinManager::global();
  // A masked picture is drawn over the default, cut by the mask.
  if (attributes.Has("MaskOwnerBitmap"))
    image->set_default_under(true);
  const std::wstring photo = attributes.Text("Photo");
  if (manager && !photo.empty())
    image->SetImage(manager->GetPicture(photo.c_str()));
}

// Fills the table's apply slot for kinds that have no look, because ApplyPreviewLook calls the
// pointer without testing it for null.
void ApplyNothing(Control*, const Attributes&, bool) {}

// One row of the tag table. The function in |apply| casts to a fixed type, so it must be paired
// with a |make| that builds that type or one derived from it. Only the radio button's |make| uses
// the parent.
struct Kind {
  std::function<std::unique_ptr<Control>(velk_ui::Container* parent)> make;
  void (*apply)(Control*, const Attributes&, bool animate);
};

// Adapts any control with a default constructor to the signature of Kind::make.
template <typename T>
std::unique_ptr<Control> Make(velk_ui::Container*) {
  return std::make_unique<T>();
}

const std::map<std::string, Kind>& Kinds() {
  // Built on the first call and never deleted, so the table needs no destruction at exit and
  // references to it stay valid for the whole run.
  static const std::map<std::string, Kind>* kinds =
      new std::map<std::string, Kind>{
          {"Label",
           {[](velk_ui::Container*) -> std::unique_ptr<Control> {
              // The label's constructor is given an argument here, which Make<T> cannot pass,
              // hence the separate lambda.
              return std::make_unique<velk_ui::Label>(nullptr);
            },
            &ApplyLabel}},
          {"AutoSizeLabel", {&Make<velk_ui::AutoSizeLabel>, &ApplyLabel}},
          {"Button", {&Make<velk_ui::Button>, &ApplyButton}},
          {"IconButton", {&Make<velk_ui::IconButton>, &ApplyButton}},
          {"CheckBoxButton", {&Make<velk_ui::CheckBoxButton>, &ApplyCheckBox}},
          {"RadioBoxButton",
           {[](velk_ui::Container* parent) -> std::unique_ptr<Control> {
              // A parent that is not a RadioGroup casts to null, and the button is then made
              // without a group.
              return std::make_unique<velk_ui::RadioBoxButton>(
                  dynamic_cast<velk_ui::RadioGroup*>(parent));
            },
            &ApplyRadioBox}},
          {"RadioGroup", {&Make<velk_ui::RadioGroup>, &ApplyNothing}},
          {"Container", {&Make<velk_ui::Container>, &ApplyNothing}},
          {"PolymorphicButton", {&Make<PolymorphicButton>, &ApplyPolymorphic}},
          {"TrackBarControl",
           {&Make<velk_ui::TrackBarControl>, &ApplyTrackBar}},
          {"ScrollBarControl",
           {&Make<velk_ui::ScrollBarControl>, &ApplyScrollBar}},
          {"ColumnHead", {&Make<velk_ui::ColumnHead>, &ApplyColumnHead}},
          {"Image", {&Make<velk_ui::Image>, &ApplyImage}},
          {"AnimateImage", {&Make<velk_ui::AnimateImage>, &ApplyAnimateImage}},
          {"DefaultImage", {&Make<velk_ui::DefaultImage>, &ApplyDefaultImage}},
      };
  return *kinds;
}

}  // namespace

Control* MakePreviewControl(const std::string& tag,
                            velk_ui::Container* parent) {
  auto found = Kinds().find(tag);
  // The makers are tried in turn, each only if those before it returned null, so a tag they know
  // takes precedence over a row in the table.
  std::unique_ptr<Control> control = MakeEditPreviewControl(tag);
  if (!control)
    control = MakePickerPreviewControl(tag);
  if (!control)
    control = MakeTreePreviewControl(tag);
  if (!control) {
    // A tag that is not in the table becomes a PreviewPanel, so an unknown element still yields a
    // control and keeps its place in the form.
    control = found != Kinds().end() ? found->second.make(parent)
                                     : std::make_unique<PreviewPanel>();
  }
  // A radio button made in its group is the group's child already, and
  // the group owns it.
  if (control->parent() == parent)
    return control.release();
  // Ownership moves to the parent here, and the caller is left with a plain pointer that it must
  // not delete.
  return parent->AddChild(std::move(control));
}

void ApplyPreviewLook(Control* control,
                      SkinAttributeSet* element,
                      bool animate) {
  // The pages a window shows one at a time stand hidden as it opens.
  if (Attributes(element).Int("StartHidden", 0) != 0)
    control->SetVisible(false);
  // The first call to return true ends the chain, and the table is then not consulted.
  if (ApplyEditPreviewLook(control, element) ||
      ApplyPickerPreviewLook(control, element) ||
      ApplyTreePreviewLook(control, element)) {
    return;
  }
  // A tag missing here was built as a PreviewPanel, which takes its caption in ApplySkin, so
  // nothing remains to be applied.
  auto found = Kinds().find(element->tag_name());
  if (found != Kinds().end())
    found->second.apply(control, Attributes(element), animate);
}
