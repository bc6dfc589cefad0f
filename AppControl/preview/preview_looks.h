// The looks a preview form's elements ask for, applied to their widgets
// after the skin: one function per kind of widget, chosen by the element's
// tag.

#ifndef APPCONTROL_PREVIEW_PREVIEW_LOOKS_H_
#define APPCONTROL_PREVIEW_PREVIEW_LOOKS_H_

#include <string>

namespace velk_ui {
class Container;
class Control;
class SkinAttributeSet;
}  // namespace velk_ui

// The widget an element's tag names, made as a child of |parent| (radio
// buttons join a radio group they are made in); a plain container for
// tags it does not know.
velk_ui::Control* MakePreviewControl(const std::string& tag,
                                     velk_ui::Container* parent);

// Puts |control| into the look |element| asks for.
void ApplyPreviewLook(velk_ui::Control* control,
                      velk_ui::SkinAttributeSet* element,
                      bool animate);

#endif  // APPCONTROL_PREVIEW_PREVIEW_LOOKS_H_
