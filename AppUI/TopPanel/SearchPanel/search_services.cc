/*
 * Collects the program's singleton managers into one struct of borrowed pointers, and works out
 * from the user manager which id the search history is filed under.
 */
#include "AppUI/TopPanel/SearchPanel/search_services.h"

#include "core/musiclib/music_lib_search_manager.h"
#include "core/search/search_history_manager.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_manager.h"

// static
SearchServices SearchServices::Program() {
  SearchServices services;
  services.history = SearchHistoryManager::GetInstance();
  services.users = UserManager::GetInstance();
  services.suggestions = MusicLibSearchManager::GetInstance();
  services.stats = StatManager::GetInstance();
  return services;
}

int32_t SearchServices::HistoryUserId() const {
  if (!users || !users->IsLoggedIn())
    return 0;
  // Session and user info are each checked for null even after the login check; a missing one
  // gives 0.
  std::shared_ptr<UserSession> session = users->GetUserSession();
  std::shared_ptr<UserInfo> user = session ? session->GetUserInfo() : nullptr;
  return user ? user->GetUserId() : 0;
}
