// What the script bridge's methods do in the program: play, download and
// list songs, collect and share, the user, playback. The bridge has checked
// each call's arguments; the main window supplies the program's actions
// (song operations, dialog launchers, managers). Every action does nothing
// and answers 0 or empty by default.

#ifndef APPUI_CONTENTPANEL_WEB_PAGE_ACTIONS_H_
#define APPUI_CONTENTPANEL_WEB_PAGE_ACTIONS_H_

#include <string>

#include "platform/types.h"

class WebPageActions {
 public:
  virtual ~WebPageActions() = default;
  virtual void Play(const std::wstring& songs) {}
  virtual void Download(const std::wstring& songs) {}
  // The local-lists answer.
  virtual std::wstring AskLocalLists() { return std::wstring(); }
  // |list_id| -1: a new list, named by the user.
  virtual void AddToList(LONG list_id, const std::wstring& songs) {}
  // Kind 1 a list, 2 a channel: 1 done, 0 not.
  virtual LONG Collect(LONG kind, const std::wstring& item) { return 0; }
  virtual LONG IsCollected(LONG kind, LONG id) { return 0; }
  virtual LONG CancelCollected(LONG kind, LONG id) { return 0; }
  // Share kinds 0-3: a song, a list, a channel, a song of a channel.
  virtual void Share(LONG kind, const std::wstring& item) {}
  // |song| empty: the channel's next song.
  virtual void PlayChannel(const std::wstring& channel,
                           const std::wstring& song) {}
  // Mode 1 opens the login form, 2 the register form; the user
  // information answer.
  virtual std::wstring GetUserInfo(LONG mode) { return std::wstring(); }
  // 1 pause, keeping the play state; 2 resume what 1 paused.
  virtual void PlayControl(LONG action) {}
  virtual void WebNotifyClient(LONG code, const std::wstring& text) {}
  // A new library search began: its first song action counts again.
  virtual void SearchStarted() {}
};

#endif  // APPUI_CONTENTPANEL_WEB_PAGE_ACTIONS_H_
