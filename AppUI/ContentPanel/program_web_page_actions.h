// The program's side of the pages' calls. Songs a page hands over are
// found or created in the song centre and played, downloaded or added to a
// list through the song operations; lists and channels are collected,
// checked, shared and played; a page may pause the player while it plays
// something itself and resume it after, and may ask the program's web
// actions (the library panel, the toasts) for something. The managers are
// CurrentOperationServices'. UI thread only.

#ifndef APPUI_CONTENTPANEL_PROGRAM_WEB_PAGE_ACTIONS_H_
#define APPUI_CONTENTPANEL_PROGRAM_WEB_PAGE_ACTIONS_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "AppUI/ContentPanel/web_page_actions.h"
#include "AppUI/ContentPanel/web_payloads.h"

class WebInterface;

class ProgramWebPageActions : public WebPageActions {
 public:
  // The dialogs and the statistics (the program's launchers by default).
  struct Dialogs {
    // The new list's id, -1 when none was made.
    std::function<long(const std::wstring& name)> new_list;
    std::function<void(const ShareSongPayload&)> share_song;
    std::function<void(const SharePlaylistPayload&)> share_playlist;
    std::function<void(const ShareChannelPayload&)> share_channel;
    std::function<void(const ShareChannelSongPayload&)> share_channel_song;
    std::function<void(int32_t type, int32_t action)> stat_count;
    static Dialogs Program();
  };

  // |bridge| passes page notifications on to the web actions.
  explicit ProgramWebPageActions(WebInterface* bridge,
                                 Dialogs dialogs = Dialogs::Program());
  ~ProgramWebPageActions() override;

  void Play(const std::wstring& songs) override;
  void Download(const std::wstring& songs) override;
  std::wstring AskLocalLists() override;
  void AddToList(LONG list_id, const std::wstring& songs) override;
  LONG Collect(LONG kind, const std::wstring& item) override;
  LONG IsCollected(LONG kind, LONG id) override;
  LONG CancelCollected(LONG kind, LONG id) override;
  void Share(LONG kind, const std::wstring& item) override;
  void PlayChannel(const std::wstring& channel,
                   const std::wstring& song) override;
  std::wstring GetUserInfo(LONG mode) override;
  void PlayControl(LONG action) override;
  void WebNotifyClient(LONG code, const std::wstring& text) override;
  void SearchStarted() override;

  // The play state a page's pause kept, -1 for none.
  int saved_play_state() const { return saved_play_state_; }

 private:
  bool DecodeSongs(const std::wstring& text, SongListPayload* payload);
  // Songs of a search result page count once per search.
  void CountSearch(int source);
  LONG CollectPlaylist(const std::wstring& text);
  LONG CollectChannel(const std::wstring& text);
  void PausePlayer();
  void ResumePlayer();
  int32_t LoggedInUserId();

  WebInterface* const bridge_;
  Dialogs dialogs_;
  int saved_play_state_ = -1;
  bool search_counted_ = false;
};

#endif  // APPUI_CONTENTPANEL_PROGRAM_WEB_PAGE_ACTIONS_H_
