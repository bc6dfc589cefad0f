// The managers the search box works with. Not owned: they outlive the box
// (the program's singletons go at exit, after the windows).

#ifndef APPUI_TOPPANEL_SEARCHPANEL_SEARCH_SERVICES_H_
#define APPUI_TOPPANEL_SEARCHPANEL_SEARCH_SERVICES_H_

#include <stdint.h>

class MusicLibSearchManager;
class SearchHistoryManager;
class StatManager;
class UserManager;

struct SearchServices {
  // The program's managers.
  static SearchServices Program();

  // Whose search history is meant: the logged-in user's id, 0 while nobody
  // is logged in (the history of the anonymous listener is kept under 0).
  int32_t HistoryUserId() const;

  SearchHistoryManager* history = nullptr;
  UserManager* users = nullptr;
  MusicLibSearchManager* suggestions = nullptr;
  // Null: nothing is counted.
  StatManager* stats = nullptr;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_SEARCH_SERVICES_H_
