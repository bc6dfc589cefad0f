/*
 * Makes the labels and buttons of the settings pages, setting the element name and the text before
 * handing the control over; the caller owns it until it is passed on, for instance to AddChild.
 */
#include "AppUI/Form/ConfigForm/config_panel.h"

ConfigPanel::ConfigPanel() {}

ConfigPanel::~ConfigPanel() {}

// static
std::unique_ptr<velk_ui::Label> ConfigPanel::MakeLabel(
    const char* name,
    const wchar_t* text,
    velk_ui::Label::EventListener* listener) {
  auto label = std::make_unique<velk_ui::Label>(listener);
  label->set_element_name(name);
  label->SetText(text);
  return label;
}

// static
std::unique_ptr<velk_ui::Button> ConfigPanel::MakeButton(const char* name,
                                                         const wchar_t* text) {
  auto button = std::make_unique<velk_ui::Button>();
  button->set_element_name(name);
  button->SetText(text);
  return button;
}
