// The preview's tree views: made from their tag and filled with the rows
// their elements ask for (sample songs, or a tree of items), linked to the
// column head and scroll bar beside them, in the looks asked for.

#ifndef APPCONTROL_PREVIEW_TREE_PREVIEW_LOOKS_H_
#define APPCONTROL_PREVIEW_TREE_PREVIEW_LOOKS_H_

#include <memory>
#include <string>

namespace velk_ui {
class Control;
class SkinAttributeSet;
}  // namespace velk_ui

// "TreeView"; null for other tags.
std::unique_ptr<velk_ui::Control> MakeTreePreviewControl(
    const std::string& tag);

// False when |element|'s tag is not "TreeView".
bool ApplyTreePreviewLook(velk_ui::Control* control,
                          velk_ui::SkinAttributeSet* element);

#endif  // APPCONTROL_PREVIEW_TREE_PREVIEW_LOOKS_H_
