/*
 * Turns a named form element of the loaded skin into a window in two steps. Build walks the
 * element tree and records each control beside its element; CreateAndShow then makes the window,
 * applies the looks in the recorded order and shows it last. The records are plain pointers, so
 * the skin's elements must still exist when CreateAndShow runs.
 */
#include "AppControl/preview/preview_form.h"

#include "AppControl/preview/preview_looks.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/core/skin/skin_manager.h"

PreviewForm::PreviewForm() = default;

PreviewForm::~PreviewForm() {
  // The window is destroyed here, while names_ and built_ still exist; members go only after this
  // body.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

// static
std::unique_ptr<PreviewForm> PreviewForm::Build(const std::string& name) {
  velk_ui::SkinManager* manager = velk_ui::SkinManager::global();
  velk_ui::SkinAttributeSet* forms = manager ? manager->forms_set() : nullptr;
  velk_ui::SkinAttributeSet* element =
      forms ? forms->FindChild(name.c_str()) : nullptr;
  if (!element)
    return nullptr;
  std::unique_ptr<PreviewForm> form(new PreviewForm);
  form->set_element_name(form->KeepName(name.c_str()));
  form->DisableMaximize();
  form->AddChildren(form.get(), *element);
  return form;
}

const char* PreviewForm::KeepName(const char* name) {
  // Each name has its own heap string, so the returned pointer stays valid when the vector grows.
  names_.push_back(std::make_unique<std::string>(name ? name : ""));
  return names_.back()->c_str();
}

void PreviewForm::AddChildren(velk_ui::Container* parent,
                              const velk_ui::SkinAttributeSet& element) {
  for (const auto& child : element.children()) {
    velk_ui::Control* control = MakePreviewControl(child->tag_name(), parent);
    if (child->element_name())
      control->set_element_name(KeepName(child->element_name()));
    // Recorded before the descent, so a parent gets its look ahead of its children.
    built_.emplace_back(control, child.get());
    if (velk_ui::Container* container = control->AsContainer())
      AddChildren(container, *child);
  }
}

bool PreviewForm::CreateAndShow(bool animate) {
  if (!Create(nullptr))
    return false;
  for (const auto& entry : built_)
    ApplyPreviewLook(entry.first, entry.second, animate);
  ShowWindow(true, false);
  return true;
}

velk_ui::Control* PreviewForm::Find(const std::string& name) const {
  for (const auto& entry : built_) {
    const char* element_name = entry.first->element_name();
    if (element_name && name == element_name)
      return entry.first;
  }
  return nullptr;
}
