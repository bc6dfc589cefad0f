// The page of one of the listener's radio channels, under a small bar with
// the channel's name, a go-back and a refresh button. The panel counts the
// pages completed since the channel was chosen, so going back is offered
// only where there is a page to go back to.

#ifndef APPUI_CONTENTPANEL_MY_RADIO_PANEL_H_
#define APPUI_CONTENTPANEL_MY_RADIO_PANEL_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/ContentPanel/web_browser_panel_base.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"

class MyRadioPanel;

// The class name is spelled so.
class MyRadioControlPannel : public velk_ui::Container {
 public:
  explicit MyRadioControlPannel(MyRadioPanel* panel);

  void OnButtonClicked(velk_ui::Control* control);

  velk_ui::Button* go_back() { return go_back_; }
  velk_ui::Button* refresh() { return refresh_; }
  velk_ui::Label* name() { return name_; }

 private:
  MyRadioPanel* panel_;
  // Children of the bar.
  velk_ui::Button* const go_back_;
  velk_ui::Button* const refresh_;
  velk_ui::Label* const name_;
};

class MyRadioPanel : public WebBrowserPanelBase {
 public:
  // What the panel reads of the radio manager and the service list (the
  // program's by default).
  struct Services {
    // The channel's name: its collected copy's, else its history copy's;
    // empty for a channel in neither list.
    std::function<std::wstring(long channel_id)> channel_name;
    // The base address of the online library's pages.
    std::function<std::wstring()> base_address;
    static Services Program();
  };

  MyRadioPanel(WebInterface* bridge,
               ObserverList<PlayEventObserver>* play_events,
               Services services = Services::Program());

  void ShowChannel(long channel_id);
  // The panel's own browser events: each completed page counts.
  void OnDocumentComplete(IDispatch* page, VARIANT* url) override;

  long channel_id() const { return channel_id_; }
  int page_count() const { return page_count_; }
  // Going back lowers the count by two: the page completed again adds one.
  void StepBack();
  MyRadioControlPannel* control_bar() { return control_bar_; }

 private:
  Services services_;
  long channel_id_ = -1;
  int page_count_ = -1;
  std::wstring prefix_;  // Read on the first channel, kept for the run.
  MyRadioControlPannel* const control_bar_;  // A child of the panel.
};

#endif  // APPUI_CONTENTPANEL_MY_RADIO_PANEL_H_
