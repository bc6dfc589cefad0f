// A form built from its element of the skin alone, for looking at a skin:
// each element becomes the widget its tag names, skinned as the program
// would skin it, then put into the look the element asks for (a pressed
// button, a checked box, a sorted column...) by the attributes the skin's
// preview forms carry. The preview tool, the gallery's tests and the
// paint benchmark build their forms with it.

#ifndef APPCONTROL_PREVIEW_PREVIEW_FORM_H_
#define APPCONTROL_PREVIEW_PREVIEW_FORM_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui_framework/core/windows/form.h"

namespace velk_ui {
class SkinAttributeSet;
}

class PreviewForm : public velk_ui::Form {
 public:
  // Built from the loaded skin's form |name|; null when the skin has no
  // such form. The window is not made yet.
  static std::unique_ptr<PreviewForm> Build(const std::string& name);

  ~PreviewForm() override;

  // Makes the window (skinning it) and puts every control into its look.
  // With |animate| the scrolling labels and frame strips run; without,
  // the form looks the same at every moment.
  bool CreateAndShow(bool animate);

  // The control built for the element |name| (the first found), or null.
  velk_ui::Control* Find(const std::string& name) const;
  template <typename T>
  T* FindAs(const std::string& name) const {
    return dynamic_cast<T*>(Find(name));
  }

 private:
  PreviewForm();

  void AddChildren(velk_ui::Container* parent,
                   const velk_ui::SkinAttributeSet& element);
  const char* KeepName(const char* name);

  // Element names outlive the controls that point at them.
  std::vector<std::unique_ptr<std::string>> names_;
  // Each control with the element it was built from.
  std::vector<std::pair<velk_ui::Control*, velk_ui::SkinAttributeSet*>> built_;
};

#endif  // APPCONTROL_PREVIEW_PREVIEW_FORM_H_
