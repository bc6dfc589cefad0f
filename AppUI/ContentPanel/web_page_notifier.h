// Tells the open pages when what they show changed: a channel entered or
// left the collected channels, a collected online list came or went, a
// login ended or the user logged out. Registers itself with the managers
// it is given for its lifetime. UI thread only (the managers notify there).

#ifndef APPUI_CONTENTPANEL_WEB_PAGE_NOTIFIER_H_
#define APPUI_CONTENTPANEL_WEB_PAGE_NOTIFIER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scoped_observer.h"
#include "core/Radio/radio_channel_changed_observer.h"
#include "core/playlist/playlist_observers.h"
#include "core/user/user_observers.h"

class PlaylistManager;
class RadioManager;
class UserManager;
class WebInterface;

class WebPageNotifier : public RadioChannelChangedObserver,
                        public PlaylistChangedObserver,
                        public LoginEventObserver {
 public:
  // Page notification kinds.
  enum Kind {
    kChannelCollected = 0,
    kChannelUncollected = 1,
    kListCollected = 2,
    kListUncollected = 3,
    kLoginChanged = 4,
  };

  // Any manager may be null: its events are not heard.
  WebPageNotifier(WebInterface* bridge,
                  RadioManager* radio,
                  PlaylistManager* lists,
                  UserManager* users);
  ~WebPageNotifier() override;
  WebPageNotifier(const WebPageNotifier&) = delete;
  WebPageNotifier& operator=(const WebPageNotifier&) = delete;

  void OnRadioChannelLoaded(const std::vector<long>& channel_ids,
                            RadioChannelType type) override;
  void OnRadioChannelAdded(long channel_id, RadioChannelType type) override;
  void OnRadioChannelDeleted(long channel_id, RadioChannelType type) override;
  void OnRadioChannelClean(RadioChannelType type) override {}
  // Collected lists come first: the walk ends at the first other list.
  void OnPlaylistsLoaded(const std::vector<long>& list_ids) override;
  void OnPlaylistAdded(long list_id) override;
  void OnPlaylistDeleted(PlaylistPtr playlist) override;
  // Whatever the result: the pages show the session current now.
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  void OnLogout(int32_t user_id) override;

 private:
  void NotifyLogin();

  WebInterface* const bridge_;
  RadioManager* const radio_;
  PlaylistManager* const lists_;
  UserManager* const users_;
  base::ScopedObserver<RadioChannelChangedObserver> observed_radio_{this};
  base::ScopedObserver<PlaylistChangedObserver> observed_lists_{this};
  base::ScopedObserver<LoginEventObserver> observed_logins_{this};
};

#endif  // APPUI_CONTENTPANEL_WEB_PAGE_NOTIFIER_H_
