// The base of the configuration dialog's pages. A page reads its settings
// into a value record of its own and its controls, marks itself modified
// when the listener changes one, and writes and applies the record only
// when the dialog applies the page (OK or Apply). UI thread only.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_PANEL_H_

#include <memory>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"

class ConfigPanel : public velk_ui::Container {
 public:
  ConfigPanel();
  ~ConfigPanel() override;

  // Settings to the value record and the controls.
  virtual void LoadConfig() = 0;
  // The value record to the settings, then the applier acts on them.
  virtual void ApplyConfig() = 0;

  bool modified() const { return modified_; }
  void set_modified(bool modified) { modified_ = modified; }

 protected:
  // A page's caption and its plain button, named after their skin elements,
  // for the page to add.
  static std::unique_ptr<velk_ui::Label> MakeLabel(
      const char* name,
      const wchar_t* text,
      velk_ui::Label::EventListener* listener = nullptr);
  static std::unique_ptr<velk_ui::Button> MakeButton(const char* name,
                                                     const wchar_t* text);

 private:
  bool modified_ = false;
};

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_PANEL_H_
