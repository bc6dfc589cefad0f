// Messages to windows of other processes, the sending side (internal).
//
// Only messages whose parameters are plain numbers cross as they are
// (WM_USER and up, registered messages, and the system messages in
// remote_window.cc's table); WM_COPYDATA crosses with its payload copied.
// Anything else would carry a pointer of this process: sending it fails with
// ERROR_ACCESS_DENIED, posting it (and posting WM_COPYDATA) with
// ERROR_MESSAGE_SYNC_ONLY.

#ifndef PLATFORM_USER_REMOTE_WINDOW_H_
#define PLATFORM_USER_REMOTE_WINDOW_H_

#include <memory>

#include "platform/user.h"
#include "platform/user/ipc_message.h"
#include "platform/user/window_directory.h"

namespace platform {
namespace user {

struct SentMessage;

// 0 when the message may go to another process this way, else the error.
DWORD CrossProcessError(UINT message, bool synchronous);

// The live window of another process behind the handle.
bool LookupRemoteWindow(HWND hwnd, RemoteWindow* out);

// Starts a send: writes the request and hands the connection to the
// process's IPC thread, which completes `sent` with the reply. False with
// the last error set when it could not be started (deadline: absolute
// MonotonicNowNs, -1 for none).
bool StartRemoteSend(HWND hwnd,
                     const RemoteWindow& remote,
                     UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     int64_t deadline_ns,
                     const std::shared_ptr<SentMessage>& sent);

// PostMessageW (kPost) or SendNotifyMessageW (kNotify) to a window of
// another process: returns once the other process has queued it.
BOOL PostToRemoteWindow(HWND hwnd,
                        const RemoteWindow& remote,
                        UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        IpcKind kind);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_REMOTE_WINDOW_H_
