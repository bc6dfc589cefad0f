/*
 * Turns events of the radio, playlist and user managers into JSON messages for the web pages. The
 * constructor subscribes to each manager it was given; a handler then filters out whatever is not
 * a collected channel or list, has web_payloads build the text and passes it to the bridge with a
 * kind number. Login events carry no filter and all end in NotifyLogin. The bridge is used without
 * a null check, so it must outlive this object.
 */
#include "AppUI/ContentPanel/web_page_notifier.h"

#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/ContentPanel/web_payloads.h"
#include "core/Radio/radio_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/playlist/playlist_observer_wrapper.h"
#include "core/user/user_manager.h"

WebPageNotifier::WebPageNotifier(WebInterface* bridge,
                                 RadioManager* radio,
                                 PlaylistManager* lists,
                                 UserManager* users)
    : bridge_(bridge), radio_(radio), lists_(lists), users_(users) {
  if (radio_)
    observed_radio_.Add(radio_);
  if (lists_)
    observed_lists_.Add(&lists_->GetObserverWrapper()->playlist_observers());
  // The user manager has its own names for adding and removing login observers, so both are handed
  // over for the scoped observer to call.
  if (users_) {
    observed_logins_.Add(users_, &UserManager::AddLoginObserver,
                         &UserManager::RemoveLoginObserver);
  }
}

WebPageNotifier::~WebPageNotifier() = default;

// Sends one message for each channel, as if each had just been collected.
void WebPageNotifier::OnRadioChannelLoaded(const std::vector<long>& channel_ids,
                                           RadioChannelType type) {
  if (type != kRadioChannelCollected)
    return;
  for (long id : channel_ids) {
    bridge_->NotifyWeb(kChannelCollected,
                       BuildChannelNotifyJson(static_cast<int>(id)));
  }
}

void WebPageNotifier::OnRadioChannelAdded(long channel_id,
                                          RadioChannelType type) {
  if (type == kRadioChannelCollected) {
    bridge_->NotifyWeb(kChannelCollected,
                       BuildChannelNotifyJson(static_cast<int>(channel_id)));
  }
}

void WebPageNotifier::OnRadioChannelDeleted(long channel_id,
                                            RadioChannelType type) {
  if (type == kRadioChannelCollected) {
    bridge_->NotifyWeb(kChannelUncollected,
                       BuildChannelNotifyJson(static_cast<int>(channel_id)));
  }
}

// For lists of the types collected, collected, downloads, collected, two messages go out: the
// third list ends the walk and the fourth is not looked at.
void WebPageNotifier::OnPlaylistsLoaded(const std::vector<long>& list_ids) {
  for (long id : list_ids) {
    // An id the manager no longer knows ends the walk like another list.
    PlaylistPtr list = lists_ ? lists_->GetPlaylist(id) : nullptr;
    if (!list || list->list_type() != kPlaylistCollected)
      return;
    // Pages are told the song_list_id, not the id the manager uses for its lookup.
    bridge_->NotifyWeb(
        kListCollected,
        BuildListNotifyJson(static_cast<int>(list->song_list_id())));
  }
}

void WebPageNotifier::OnPlaylistAdded(long list_id) {
  PlaylistPtr list = lists_ ? lists_->GetPlaylist(list_id) : nullptr;
  if (list && list->list_type() == kPlaylistCollected) {
    bridge_->NotifyWeb(
        kListCollected,
        BuildListNotifyJson(static_cast<int>(list->song_list_id())));
  }
}

// Gets the list itself rather than an id, so no lookup in the manager is needed.
void WebPageNotifier::OnPlaylistDeleted(PlaylistPtr playlist) {
  if (playlist && playlist->list_type() == kPlaylistCollected) {
    bridge_->NotifyWeb(
        kListUncollected,
        BuildListNotifyJson(static_cast<int>(playlist->song_list_id())));
  }
}

void WebPageNotifier::OnLoginResult(std::shared_ptr<UserSession>,
                                    int32_t,
                                    const std::wstring&) {
  NotifyLogin();
}

void WebPageNotifier::OnLogout(int32_t) {
  NotifyLogin();
}

// Without a user manager or a session the pages get id 0 and empty texts, which is how a logout
// looks to them.
void WebPageNotifier::NotifyLogin() {
  bridge_->NotifyWeb(
      kLoginChanged,
      BuildUserInfoJson(users_ ? users_->GetUserSession() : nullptr));
}
