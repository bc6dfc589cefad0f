// A hidden window on the playback thread to which a graph posts a private
// message whenever it queues an event. The window procedure drains the
// graph's event queue and hands each event to a callback, so the playback
// thread hears of completion and aborts without polling.

#ifndef KESTREL_ENGINE_PLAYER_MEDIA_EVENT_WINDOW_H_
#define KESTREL_ENGINE_PLAYER_MEDIA_EVENT_WINDOW_H_

#include <functional>
#include <memory>

#include "kestrel/foundation/com_ptr.h"
#include "platform/dshow/dshow.h"
#include "platform/user.h"

class MediaEventWindow {
 public:
  // (event code, parameter 1, parameter 2) -> whether to go on draining.
  using Callback = std::function<bool(LONG, LONG_PTR, LONG_PTR)>;

  struct Detacher {
    void operator()(MediaEventWindow* window) const { Detach(window); }
  };
  using Owner = std::unique_ptr<MediaEventWindow, Detacher>;

  static constexpr UINT kNotifyMessage = WM_USER + 111;
  static constexpr wchar_t kClassName[] = L"Qirvo::MediaEventNotifyWindow";

  // Null when |events| is null, the window cannot be made or the graph
  // refuses it. Attach, the callbacks and Detach run on one thread, whose
  // loop pumps window messages.
  static Owner Attach(IMediaEventEx* events, Callback callback);

  // Stops the graph's notifications and drops any still queued, so no
  // message can reach the freed record.
  static void Detach(MediaEventWindow* window);

  HWND window() const { return window_; }

  // The class's window procedure.
  static LRESULT CALLBACK WindowProc(HWND window,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam);

 private:
  MediaEventWindow() = default;
  ~MediaEventWindow();

  void Drain();

  HWND window_ = nullptr;
  ComPtr<IMediaEventEx> events_;
  Callback callback_;
};

#endif  // KESTREL_ENGINE_PLAYER_MEDIA_EVENT_WINDOW_H_
