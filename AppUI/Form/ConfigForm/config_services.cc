/*
 * Fills a ConfigServices from the program's singletons; the members it leaves alone stay null or
 * empty.
 */
#include "AppUI/Form/ConfigForm/config_services.h"

#include "core/download/download_manager.h"
#include "core/user/user_manager.h"

// static
ConfigServices ConfigServices::Program() {
  ConfigServices services;
  services.users = UserManager::GetInstance();
  services.clean_cache = [] { DownloadManager::GetInstance()->CleanCached(); };
  return services;
}
