// What the settings pages reach outside the settings: the user manager
// (account bindings), the song cache, the login dialog. The launcher hands
// the program's, tests their own.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_SERVICES_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_SERVICES_H_

#include <functional>

class UserManager;

struct ConfigServices {
  // Null: nobody is logged in and nobody can be.
  UserManager* users = nullptr;
  // Empties the song cache.
  std::function<void()> clean_cache;
  // Runs the login dialog, answering its close code (1 logged in); empty
  // counts as a cancelled login.
  std::function<int()> login;
};

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_SERVICES_H_
