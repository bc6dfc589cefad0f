// The base of the configuration dialog's pages. A page reads its settings
// into a value record of its own and its controls, marks itself modified
// when the listener changes one, and writes and applies the record only
// when the dialog applies the page (OK or Apply). UI thread only.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_PANEL_H_

#include "ui_framework/core/controls/container.h"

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

 private:
  bool modified_ = false;
};

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_PANEL_H_
