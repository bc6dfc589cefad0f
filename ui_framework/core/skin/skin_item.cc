#include "ui_framework/core/skin/skin_item.h"

#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

SkinItem::SkinItem(SkinAttributeSet* instance,
                   SkinAttributeSet* class_node,
                   SkinManager* manager)
    : instance_(instance), class_(class_node), manager_(manager) {}

template <typename T>
const T* SkinItem::Lookup(const T* (SkinAttributeSet::*read)(const char*),
                          const char* name) {
  const T* value = instance_ ? (instance_->*read)(name) : nullptr;
  if (!value && class_)
    value = (class_->*read)(name);
  return value;
}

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
  const uint32_t* value = instance_ ? instance_->GetAnchors() : nullptr;
  if (!value && class_)
    value = class_->GetAnchors();
  return value;
}

const Bitmap* SkinItem::GetPicture(const char* name) {
  const wchar_t* text = GetString(name);
  return manager_ ? manager_->GetPicture(text) : nullptr;
}

}  // namespace velk_ui
