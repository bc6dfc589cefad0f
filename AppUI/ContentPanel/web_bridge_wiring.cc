/*
 * Connects the script bridge singleton to the program's actions for as long as one object lives,
 * and unhooks them before the members the bridge points to are destroyed.
 */
#include "AppUI/ContentPanel/web_bridge_wiring.h"

#include "AppUI/ContentPanel/web_interface.h"
#include "core/Radio/radio_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/user/user_manager.h"

WebBridgeWiring::WebBridgeWiring()
    : bridge_(WebInterface::GetInstance()),
      actions_(bridge_),
      notifier_(bridge_,
                RadioManager::GetInstance(),
                PlaylistManager::GetInstance(),
                UserManager::GetInstance()) {
  bridge_->SetActions(&actions_);
}

WebBridgeWiring::~WebBridgeWiring() {
  // Calls after the window went are checked and do nothing.
  bridge_->SetActions(nullptr);
}
