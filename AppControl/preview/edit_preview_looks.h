// The preview's edit and combo boxes: made from their tags and put into the
// look their elements ask for (text, options, focus, items).

#ifndef APPCONTROL_PREVIEW_EDIT_PREVIEW_LOOKS_H_
#define APPCONTROL_PREVIEW_EDIT_PREVIEW_LOOKS_H_

#include <memory>
#include <string>

namespace velk_ui {
class Control;
class SkinAttributeSet;
}  // namespace velk_ui

// "EditBox", "Combobox" and "SimpleCombobox"; null for other tags.
std::unique_ptr<velk_ui::Control> MakeEditPreviewControl(
    const std::string& tag);

// False when |element|'s tag is none of the above.
bool ApplyEditPreviewLook(velk_ui::Control* control,
                          velk_ui::SkinAttributeSet* element);

#endif  // APPCONTROL_PREVIEW_EDIT_PREVIEW_LOOKS_H_
