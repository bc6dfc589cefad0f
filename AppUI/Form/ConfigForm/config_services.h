// What the settings pages reach outside the settings: the user manager
// (account bindings), the song cache, the login dialog. The launcher hands
// the program's, tests their own.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_SERVICES_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_SERVICES_H_

#include <functional>
#include <memory>
#include <string>

class UpgradeManager;
class UserManager;
struct LastestVersionInfo;

struct ConfigServices {
  // Null: nobody is logged in and nobody can be.
  UserManager* users = nullptr;
  // Empties the song cache.
  std::function<void()> clean_cache;
  // Runs the login dialog, answering its close code (1 logged in); empty
  // counts as a cancelled login.
  std::function<int()> login;
  // Checks for a newer version; null answers every check as failed.
  UpgradeManager* upgrade = nullptr;
  // Shows a manual check's answer to the listener.
  std::function<void(std::shared_ptr<LastestVersionInfo>)> show_upgrade_result;
  // Hands an address to the desktop's browser.
  std::function<void(const std::wstring& url)> open_url;
  // Sends a comment; empty: the program's feedback sender.
  std::function<void(const std::wstring& contact, const std::wstring& content)>
      send_feedback;
};

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_SERVICES_H_
