// The preview's hot-key boxes and picture controls: made from their tags
// and put into the look their elements ask for (a chord, the focus, a
// picture of the skin, the frame shown).

#ifndef APPCONTROL_PREVIEW_PICKER_PREVIEW_LOOKS_H_
#define APPCONTROL_PREVIEW_PICKER_PREVIEW_LOOKS_H_

#include <memory>
#include <string>

namespace velk_ui {
class Control;
class SkinAttributeSet;
}  // namespace velk_ui

// "HotKey" and "PictureControl"; null for other tags.
std::unique_ptr<velk_ui::Control> MakePickerPreviewControl(
    const std::string& tag);

// False when |element|'s tag is none of the above.
bool ApplyPickerPreviewLook(velk_ui::Control* control,
                            velk_ui::SkinAttributeSet* element);

#endif  // APPCONTROL_PREVIEW_PICKER_PREVIEW_LOOKS_H_
