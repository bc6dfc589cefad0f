// The common dialogs' last error of the calling thread, as
// CommDlgExtendedError answers it.

#ifndef PLATFORM_SHELL_COMMON_DIALOG_ERROR_H_
#define PLATFORM_SHELL_COMMON_DIALOG_ERROR_H_

#include "platform/types.h"

namespace platform {
namespace shell {

void SetCommonDialogError(DWORD error);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_COMMON_DIALOG_ERROR_H_
