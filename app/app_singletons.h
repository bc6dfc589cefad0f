// The program's process-wide managers that exist so far, each made on its
// first GetInstance and destroyed, newest first, with the application's
// at-exit manager. The managers of the network client, the song model and
// playback, the playlists, the online services and the windows join this
// list with their subsystems, each derived from SingletonAdapter over
// itself.

#ifndef APP_APP_SINGLETONS_H_
#define APP_APP_SINGLETONS_H_

#include "app/app_info.h"                    // AppInfo
#include "common/id_generater.h"             // IdGenerater
#include "common/thread_pool.h"              // ThreadPool
#include "core/Config/config_apply.h"        // ConfigApply
#include "core/Config/config_ex.h"           // ConfigEx
#include "core/Config/register_util.h"       // RegisterUtil
#include "core/database/database_manager.h"  // DatabaseManager

#endif  // APP_APP_SINGLETONS_H_
