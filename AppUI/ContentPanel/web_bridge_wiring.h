// The program's script bridge, wired for the main window's lifetime: the
// program's actions answer the pages' calls, and the radio, playlist and
// user managers' events reach the open pages. The main window holds one.
// UI thread only.

#ifndef APPUI_CONTENTPANEL_WEB_BRIDGE_WIRING_H_
#define APPUI_CONTENTPANEL_WEB_BRIDGE_WIRING_H_

#include "AppUI/ContentPanel/program_web_page_actions.h"
#include "AppUI/ContentPanel/web_page_notifier.h"

class WebInterface;

class WebBridgeWiring {
 public:
  // The program's bridge and managers.
  WebBridgeWiring();
  ~WebBridgeWiring();
  WebBridgeWiring(const WebBridgeWiring&) = delete;
  WebBridgeWiring& operator=(const WebBridgeWiring&) = delete;

 private:
  WebInterface* const bridge_;
  ProgramWebPageActions actions_;
  WebPageNotifier notifier_;
};

#endif  // APPUI_CONTENTPANEL_WEB_BRIDGE_WIRING_H_
