/*
 * Reads a control's skin values from two attribute sets, its own element first and then that of
 * its class. Lookup passes a SkinAttributeSet getter to ReadSoft for each set in turn, and
 * ReadSoft turns the attribute error into null, so absent and malformed values fall through alike.
 */
#include "ui_framework/core/skin/skin_item.h"

#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

// Nothing is owned here: the sets and the manager must outlive the item. Each of the three may be
// null.
SkinItem::SkinItem(SkinAttributeSet* instance,
                   SkinAttributeSet* class_node,
                   SkinManager* manager)
    : instance_(instance), class_(class_node), manager_(manager) {}

// static
template <typename T>
const T* SkinItem::ReadSoft(SkinAttributeSet* set,
                            const T* (SkinAttributeSet::*read)(const char*),
                            const char* name) {
  if (!set)
    return nullptr;
  // Only the attribute error is swallowed; other exceptions pass through.
  try {
    return (set->*read)(name);
  } catch (const SkinAttributeError&) {
    return nullptr;
  }
}

template <typename T>
const T* SkinItem::Lookup(const T* (SkinAttributeSet::*read)(const char*),
                          const char* name) {
  const T* value = ReadSoft(instance_, read, name);
  if (!value)
    value = ReadSoft(class_, read, name);
  return value;
}

// Reading an attribute as text before a typed read closes it to numbers, so a later GetInt of that
// name moves on to the class element.
const wchar_t* SkinItem::GetString(const char* name) {
  return Lookup(&SkinAttributeSet::GetString, name);
}

const uint32_t* SkinItem::GetInt(const char* name) {
  return Lookup(&SkinAttributeSet::GetInt, name);
}

const uint32_t* SkinItem::GetColor(const char* name) {
  return Lookup(&SkinAttributeSet::GetColor, name);
}

const int32_t* SkinItem::GetRect(const char* name) {
  return Lookup(&SkinAttributeSet::GetRect, name);
}

const int32_t* SkinItem::GetSize(const char* name) {
  return Lookup(&SkinAttributeSet::GetSize, name);
}

const uint32_t* SkinItem::GetAnchors() {
  // GetAnchors takes no name and so does not fit Lookup; the same two steps are repeated here.
  auto anchors = [](SkinAttributeSet* set) -> const uint32_t* {
    if (!set)
      return nullptr;
    try {
      return set->GetAnchors();
    } catch (const SkinAttributeError&) {
      return nullptr;
    }
  };
  const uint32_t* value = anchors(instance_);
  if (!value)
    value = anchors(class_);
  return value;
}

const Bitmap* SkinItem::GetPicture(const char* name) {
  // The fallback covers the attribute's text only: if the control's own element names a picture
  // that cannot be decoded, the class picture is not tried.
  const wchar_t* text = GetString(name);
  return manager_ ? manager_->GetPicture(text) : nullptr;
}

}  // namespace velk_ui
