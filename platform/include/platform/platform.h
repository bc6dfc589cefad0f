// The layer's umbrella header (ours, in the role of windows.h): includes every
// public header of platform/include/platform/. Areas that add a header add a
// line here.

#ifndef PLATFORM_PLATFORM_H_
#define PLATFORM_PLATFORM_H_

#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/commdlg.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/guid.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/moniker.h"
#include "platform/oleauto.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/taskbar.h"
#include "platform/types.h"
#include "platform/user.h"
#include "platform/window_manager.h"

#endif  // PLATFORM_PLATFORM_H_
