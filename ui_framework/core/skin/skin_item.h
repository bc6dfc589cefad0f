// What a control reads its skin through: its own element of the skin's
// "Forms" part and the element of its class in "Common". Every attribute
// is looked up in the control's own element first and, only when it is not
// there, in the class element.
//
// Typed reads fail soft: a value that does not parse as the kind asked for
// reads as absent (and the next element is asked), so one malformed
// attribute costs that attribute alone, never the rest of a control's or a
// window's skin.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_ITEM_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_ITEM_H_

#include <stdint.h>

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/skin/skin_attribute_set.h"

namespace velk_ui {

class SkinManager;

class SkinItem {
 public:
  SkinItem(SkinAttributeSet* instance,
           SkinAttributeSet* class_node,
           SkinManager* manager);

  SkinAttributeSet* instance_node() const { return instance_; }
  SkinAttributeSet* class_node() const { return class_; }

  // As SkinAttributeSet's reads, null for a malformed value.
  const wchar_t* GetString(const char* name);
  const uint32_t* GetInt(const char* name);
  const uint32_t* GetColor(const char* name);
  const int32_t* GetRect(const char* name);
  const int32_t* GetSize(const char* name);
  const uint32_t* GetAnchors();
  // The picture the attribute names, through the skin manager's cache.
  const Bitmap* GetPicture(const char* name);

 private:
  template <typename T>
  const T* Lookup(const T* (SkinAttributeSet::*read)(const char*),
                  const char* name);
  // The set's read, null where it raises the attribute error.
  template <typename T>
  static const T* ReadSoft(SkinAttributeSet* set,
                           const T* (SkinAttributeSet::*read)(const char*),
                           const char* name);

  SkinAttributeSet* instance_;
  SkinAttributeSet* class_;
  SkinManager* manager_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_ITEM_H_
