/*
 * Builds hot-key boxes and picture controls by tag, and fills them from a skin element's
 * attributes. The apply step picks its cast from the element's tag alone, so the control must be
 * one that the make step returned for that tag. Any other tag gives null from the one and false
 * from the other, which lets the caller go on to another family of controls.
 */
#include "AppControl/preview/picker_preview_looks.h"

#include <stdlib.h>

#include <memory>

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/picture/picture_control.h"

namespace {

std::wstring PickerText(velk_ui::SkinAttributeSet* element, const char* name) {
  const wchar_t* text = element->GetString(name);
  return text ? text : L"";
}

void ApplyHotKey(velk_ui::HotKey* box, velk_ui::SkinAttributeSet* element) {
  box->set_centred(PickerText(element, "Centred") == L"1");
  // The box's own focus colour is the default text's (black): on this
  // skin's dark input the chord keeps the skin's text colour instead.
  box->set_focus_text_color(box->text_color());
  // The value is hexadecimal, with or without the 0x prefix, and is cut to its low 16 bits: "141"
  // gives 321, and an absent value gives 0.
  box->SetHotKey(static_cast<uint16_t>(
      wcstoul(PickerText(element, "Value").c_str(), nullptr, 16)));
  if (PickerText(element, "State") == L"focused")
    box->SetFocus(true);
  box->Invalidate(nullptr);
}

void ApplyPicture(velk_ui::PictureControl* control,
                  velk_ui::SkinAttributeSet* element) {
  control->set_show_frame(PickerText(element, "ShowFrame") == L"1");
  velk_ui::SkinManager* manager = velk_ui::SkinManager::global();
  const std::wstring photo = PickerText(element, "Photo");
  // Without a skin manager or a photo name this stays null, and the control's picture is then not
  // touched.
  const velk_ui::Bitmap* picture =
      manager && !photo.empty() ? manager->GetPicture(photo.c_str()) : nullptr;
  // The control keeps its own copy: the skin's pictures are the skin's.
  if (picture && !picture->empty())
    control->SetPicture(std::make_shared<velk_ui::Bitmap>(picture->Copy()));
}

}  // namespace

std::unique_ptr<velk_ui::Control> MakePickerPreviewControl(
    const std::string& tag) {
  if (tag == "HotKey")
    return std::make_unique<velk_ui::HotKey>();
  if (tag == "PictureControl")
    return std::make_unique<velk_ui::PictureControl>();
  return nullptr;
}

bool ApplyPickerPreviewLook(velk_ui::Control* control,
                            velk_ui::SkinAttributeSet* element) {
  const std::string tag = element->tag_name();
  if (tag == "HotKey") {
    ApplyHotKey(static_cast<velk_ui::HotKey*>(control), element);
    return true;
  }
  if (tag == "PictureControl") {
    ApplyPicture(static_cast<velk_ui::PictureControl*>(control), element);
    return true;
  }
  return false;
}
