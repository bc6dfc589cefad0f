/*
 * Opens a channel's page and keeps the count that decides whether the go-back button is enabled.
 * ShowChannel() sets the count to -1, so the completion of the channel's own page brings it to 0,
 * and a page followed from there makes it 1. The bar only forwards its clicks: the panel's
 * StepBack() adjusts the count and goes back, and Reload() refreshes.
 */
#include "AppUI/ContentPanel/my_radio_panel.h"

#include <memory>
#include <utility>

#include "common/code_page_util.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_manager.h"
#include "network/service_list.h"

MyRadioControlPannel::MyRadioControlPannel(MyRadioPanel* panel)
    : panel_(panel),
      go_back_(AddChild(std::make_unique<velk_ui::Button>())),
      refresh_(AddChild(std::make_unique<velk_ui::Button>())),
      name_(AddChild(std::make_unique<velk_ui::Label>(nullptr))) {
  set_element_name("MyRadioControlPannel");
  auto clicked = [this](velk_ui::Control* control) {
    OnButtonClicked(control);
  };
  go_back_->set_element_name("MyRadioGoBackButton");
  go_back_->set_tooltip(L"返回");
  go_back_->SetClickHandler(clicked);
  refresh_->set_element_name("MyRadioRefreshButton");
  refresh_->set_tooltip(L"刷新");
  refresh_->SetClickHandler(clicked);
  name_->set_element_name("MyRadioNameLabel");
}

void MyRadioControlPannel::OnButtonClicked(velk_ui::Control* control) {
  if (control == go_back_)
    panel_->StepBack();
  else if (control == refresh_)
    panel_->Reload();
}

MyRadioPanel::Services MyRadioPanel::Services::Program() {
  Services services;
  services.channel_name = [](long id) {
    RadioManager* radio = RadioManager::GetInstance();
    RadioChannelPtr channel = radio->FindChannel(id, kRadioChannelCollected);
    if (!channel)
      channel = radio->FindChannel(id, kRadioChannelHistory);
    return channel ? channel->ChannelName : std::wstring();
  };
  services.base_address = [] {
    return AnsiToWide(
        ServiceList::GetInstance()->GetServiceUrl(kServiceMiniStations, 0));
  };
  return services;
}

MyRadioPanel::MyRadioPanel(WebInterface* bridge,
                           ObserverList<PlayEventObserver>* play_events,
                           Services services)
    : WebBrowserPanelBase(bridge, play_events),
      services_(std::move(services)),
      control_bar_(AddChild(std::make_unique<MyRadioControlPannel>(this))) {
  set_element_name("MyRadioPanel");
  // The page count needs the browser's completions, which the bridge
  // would keep to itself.
  browser()->SetCallback(this);
}

void MyRadioPanel::ShowChannel(long channel_id) {
  // Reset before navigating, as the new page's completion counts from this value.
  page_count_ = -1;
  channel_id_ = channel_id;
  std::wstring name =
      services_.channel_name ? services_.channel_name(channel_id) : L"";
  control_bar_->name()->SetText(name);  // Laid out only when it changes.
  // Once built the prefix is never empty, even with an empty base, so the base is read only once.
  // Channel 123 adds "channel_info.html?cid=123" to it.
  if (prefix_.empty()) {
    std::wstring base = services_.base_address ? services_.base_address() : L"";
    prefix_ = base + L"channel_info.html?cid=";
  }
  Navigate(prefix_ + std::to_wstring(channel_id));
}

// Neither argument is looked at: a completion counts whichever page it is for.
void MyRadioPanel::OnDocumentComplete(IDispatch*, VARIANT*) {
  ++page_count_;
  control_bar_->go_back()->SetEnabled(page_count_ > 0);
}

void MyRadioPanel::StepBack() {
  if (page_count_ == 0)
    return;
  // From a count of 1 this gives -1, and the completion of the earlier page makes it 0, which
  // disables the button. It is lowered before GoBack() so that a completion arriving during that
  // call already counts from the new value.
  page_count_ -= 2;
  GoBack();
}
