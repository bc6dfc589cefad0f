/*
 * Carries out the calls web pages make to the program. A page's text is decoded into a payload,
 * the managers are fetched afresh through CurrentOperationServices for the call, and the work goes
 * to a manager, a song operation or a dialog. A text that does not decode, or a manager that is
 * not there, mostly ends the call quietly or with the answer 0. Two things last between calls:
 * whether the current search was counted, and the play state a page's pause found. Dialogs and
 * statistics are replaceable functions, so the calls can run without windows.
 */
#include "AppUI/ContentPanel/program_web_page_actions.h"

#include <memory>
#include <utility>
#include <vector>

#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/operation_services.h"
#include "AppUI/MainForm/song_operations.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "common/web_address.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_info.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"

namespace {

// A song action taken from a search result page, once per search.
const int32_t kStatSearchResultUsed = 516;
// Payload sources and the song sources they give.
const int kSourceSearchPage = 2;
const long kSongSourceSearchPage = 6;
const long kSongSourceLibraryPage = 5;
// "Play" with this operation replaces the playing list.
const int kReplacePlayingList = 3;
// Kinds for Collect, IsCollected and CancelCollected. Share has its own numbering, which adds 0
// and 3.
const LONG kKindList = 1;
const LONG kKindChannel = 2;

// Source 2 gives song source 6; every other value falls to 5, so a page sending 1 or an unknown
// number counts as a library page.
SongSource SourceOf(long list_id, int source) {
  SongSource song_source;
  song_source.SourceListId = list_id;
  song_source.SourceType = source == kSourceSearchPage ? kSongSourceSearchPage
                                                       : kSongSourceLibraryPage;
  return song_source;
}

}  // namespace

// The lambdas capture nothing, so the set can be copied and kept for any time. A caller may leave
// functions of its own set empty: they are tested before they are called.
ProgramWebPageActions::Dialogs ProgramWebPageActions::Dialogs::Program() {
  Dialogs dialogs;
  dialogs.new_list = [](const std::wstring& name) {
    return ShowNewListForm(name);
  };
  dialogs.share_song = [](const ShareSongPayload& song) {
    ShowShareSongForm(song.singer_name, song.artist_head_url, song.music_id,
                      song.music_name);
  };
  dialogs.share_playlist = [](const SharePlaylistPayload& list) {
    ShowSharePlaylistForm(list.creator, list.album_url, list.list_id,
                          list.list_name);
  };
  dialogs.share_channel = [](const ShareChannelPayload& channel) {
    ShowShareChannelForm(channel.channel_name, channel.album_url,
                         channel.channel_id);
  };
  dialogs.share_channel_song = [](const ShareChannelSongPayload& song) {
    ShowShareChannelSongForm(song.singer_name, song.artist_head_url,
                             song.music_name, song.channel_id, song.music_id);
  };
  dialogs.stat_count = [](int32_t type, int32_t action) {
    StatManager::GetInstance()->StatCount(type, action);
  };
  return dialogs;
}

// |bridge| is kept as a plain pointer and used without a null check in WebNotifyClient, so it has
// to be there and outlive this object.
ProgramWebPageActions::ProgramWebPageActions(WebInterface* bridge,
                                             Dialogs dialogs)
    : bridge_(bridge), dialogs_(std::move(dialogs)) {}

ProgramWebPageActions::~ProgramWebPageActions() = default;

// Decoding needs both the song centre and the URL centre. Without either one it fails before
// |payload| is touched, and callers then do nothing.
bool ProgramWebPageActions::DecodeSongs(const std::wstring& text,
                                        SongListPayload* payload) {
  OperationServices services = CurrentOperationServices();
  if (!services.songs || !services.urls)
    return false;
  return DecodeSongListPayload(text, services.songs, services.urls, payload);
}

// Callers come here after a successful decode, so a broken text does not use up the search's one
// count. The flag is set even when there is no statistics function.
void ProgramWebPageActions::CountSearch(int source) {
  if (source != kSourceSearchPage || search_counted_)
    return;
  search_counted_ = true;
  if (dialogs_.stat_count)
    dialogs_.stat_count(kStatSearchResultUsed, kStatActionUsage);
}

void ProgramWebPageActions::SearchStarted() {
  search_counted_ = false;
}

// The source list is given as -1 here, not the payload's list id; AddToList is the one that passes
// that id on.
void ProgramWebPageActions::Play(const std::wstring& songs) {
  SongListPayload payload;
  if (!DecodeSongs(songs, &payload))
    return;
  AddSongsToPlayingList(payload.song_ids, SourceOf(-1, payload.source),
                        payload.operation == kReplacePlayingList, true);
  CountSearch(payload.source);
}

// The count depends on the decoded payload alone and is made even when there is no download
// manager.
void ProgramWebPageActions::Download(const std::wstring& songs) {
  SongListPayload payload;
  if (!DecodeSongs(songs, &payload))
    return;
  if (DownloadManager* downloads = CurrentOperationServices().downloads)
    downloads->DownloadSongList(payload.song_ids);
  CountSearch(payload.source);
}

// Without a playlist manager the answer is still JSON, built from an empty collection.
std::wstring ProgramWebPageActions::AskLocalLists() {
  LocalListEntries lists;
  if (PlaylistManager* manager = CurrentOperationServices().lists) {
    std::shared_ptr<Iterator<Playlist>> it = manager->GetPlaylistIterator();
    for (it->First(); !it->IsDone(); it->Next())
      CollectLocalListEntry(it->CurrentItem(), &lists);
  }
  return BuildLocalListsJson(lists);
}

// A |list_id| of -1 means a list yet to be made. The songs are decoded first, because the new
// list's suggested name comes from the payload and a broken text should not open the dialog.
void ProgramWebPageActions::AddToList(LONG list_id, const std::wstring& songs) {
  SongListPayload payload;
  if (!DecodeSongs(songs, &payload))
    return;
  long target = list_id;
  if (target == -1) {
    target = dialogs_.new_list ? dialogs_.new_list(payload.list_name) : -1;
    if (target == -1)
      return;
  }
  // Two list ids meet here: payload.list_id is where the songs came from and is stored as their
  // source, while |target| is the list that receives them.
  AddSongsToPlaylist(payload.song_ids,
                     SourceOf(payload.list_id, payload.source), target);
  CountSearch(payload.source);
}

// 0 stands for nobody logged in, and also covers a missing user manager, session or user
// information.
int32_t ProgramWebPageActions::LoggedInUserId() {
  UserManager* users = CurrentOperationServices().users;
  std::shared_ptr<UserSession> session =
      users ? users->GetUserSession() : nullptr;
  return session && session->GetUserInfo() ? session->GetUserInfo()->GetUserId()
                                           : 0;
}

LONG ProgramWebPageActions::Collect(LONG kind, const std::wstring& item) {
  if (kind == kKindList)
    return CollectPlaylist(item);
  if (kind == kKindChannel)
    return CollectChannel(item);
  return 0;
}

// The user id is read again after show_login, whose own result is not used: a login made in the
// form lets the same call go on, and a cancelled one ends it with 0. The text is decoded after
// that, so a user who stays logged out causes no decoding.
LONG ProgramWebPageActions::CollectPlaylist(const std::wstring& text) {
  OperationServices services = CurrentOperationServices();
  if (LoggedInUserId() == 0 && services.show_login)
    services.show_login(0);
  if (LoggedInUserId() == 0)
    return 0;
  SongListPayload payload;
  if (!DecodeSongs(text, &payload))
    return 0;
  CollectOnlinePlaylist(payload.list_id);
  CountSearch(payload.source);
  return 1;
}

// Unlike a list, a channel is collected without asking for a login here. The radio manager takes
// part in the decoding, so without it there is no channel and the answer is 0.
LONG ProgramWebPageActions::CollectChannel(const std::wstring& text) {
  RadioManager* radio = CurrentOperationServices().radio;
  RadioChannelPtr channel = radio ? DecodeChannelPayload(text, radio) : nullptr;
  if (!channel)
    return 0;
  return CollectRadioChannel(channel) ? 1 : 0;
}

// |id| is the online id of a list or the id of a channel. A channel known to the manager under
// another kind, such as history, does not count as collected.
LONG ProgramWebPageActions::IsCollected(LONG kind, LONG id) {
  OperationServices services = CurrentOperationServices();
  if (kind == kKindList)
    return services.lists && services.lists->GetPlaylistByNetlistId(id) ? 1 : 0;
  if (kind == kKindChannel) {
    return services.radio &&
                   services.radio->FindChannel(id, kRadioChannelCollected)
               ? 1
               : 0;
  }
  return 0;
}

LONG ProgramWebPageActions::CancelCollected(LONG kind, LONG id) {
  OperationServices services = CurrentOperationServices();
  if (kind == kKindList) {
    PlaylistPtr list =
        services.lists ? services.lists->GetPlaylistByNetlistId(id) : nullptr;
    if (!list)
      return 0;
    // The page knows the list by its online id, but deletion takes the local one, hence the lookup
    // before it.
    services.lists->DeleteCollectedPlaylist(list->list_id());
    return 1;
  }
  if (kind == kKindChannel) {
    if (services.radio)
      services.radio->CancelCollectedChannel(id);
    return 1;  // Reported as done whatever the manager finds.
  }
  return 0;
}

// Each kind has its own payload type, and its dialog opens when the text decodes and the function
// is set. Kinds 1 and 2 match the list and channel of Collect; 0 and 3 are single songs.
void ProgramWebPageActions::Share(LONG kind, const std::wstring& item) {
  switch (kind) {
    case 0: {
      ShareSongPayload song;
      if (DecodeShareSongPayload(item, &song) && dialogs_.share_song)
        dialogs_.share_song(song);
      return;
    }
    case 1: {
      SharePlaylistPayload list;
      if (DecodeSharePlaylistPayload(item, &list) && dialogs_.share_playlist)
        dialogs_.share_playlist(list);
      return;
    }
    case 2: {
      ShareChannelPayload channel;
      if (DecodeShareChannelPayload(item, &channel) && dialogs_.share_channel)
        dialogs_.share_channel(channel);
      return;
    }
    case 3: {
      ShareChannelSongPayload song;
      if (DecodeShareChannelSongPayload(item, &song) &&
          dialogs_.share_channel_song) {
        dialogs_.share_channel_song(song);
      }
      return;
    }
    default:
      return;
  }
}

// The channel is required, the song optional. With an empty |song_text|, or without the song or
// URL centre, the song id stays -1 and the channel is played all the same.
void ProgramWebPageActions::PlayChannel(const std::wstring& channel_text,
                                        const std::wstring& song_text) {
  OperationServices services = CurrentOperationServices();
  RadioChannelPtr channel =
      services.radio ? DecodeChannelPayload(channel_text, services.radio)
                     : nullptr;
  if (!channel)
    return;
  long song_id = -1;
  if (!song_text.empty() && services.songs && services.urls)
    song_id =
        DecodeChannelSongPayload(song_text, services.songs, services.urls);
  PlayRadioChannel(song_id, channel);
}

std::wstring ProgramWebPageActions::GetUserInfo(LONG mode) {
  OperationServices services = CurrentOperationServices();
  // Mode 1 asks for a login, 2 for a new account.
  if ((mode == 1 || mode == 2) && services.show_login)
    services.show_login(mode - 1);
  // The session is read after the form, so a login made there is already in the answer. Modes 1
  // and 2 become show_login's 0 and 1; other modes just read.
  return BuildUserInfoJson(services.users ? services.users->GetUserSession()
                                          : nullptr);
}

void ProgramWebPageActions::PausePlayer() {
  PlayManager* player = CurrentOperationServices().player;
  if (!player)
    return;
  // Read before Pause, which changes it. A second pause in a row stores the paused state over the
  // playing one, so the next resume leaves the player paused.
  saved_play_state_ = player->GetPlayState();
  player->Pause();
}

void ProgramWebPageActions::ResumePlayer() {
  // Only what a page's pause stopped while it played.
  if (saved_play_state_ != kPlayStatePlaying)
    return;
  // Cleared before playing, so that one pause allows one resume and a repeated resume does
  // nothing.
  saved_play_state_ = -1;
  if (PlayManager* player = CurrentOperationServices().player)
    player->Play();
}

// Pauses and resumes as codes 1 and 2 of WebNotifyClient do, sharing the saved state with them,
// but tells the web actions nothing.
void ProgramWebPageActions::PlayControl(LONG action) {
  if (action == 1)
    PausePlayer();
  else if (action == 2)
    ResumePlayer();
}

// Codes 1, 3 and 5 are passed on to the web actions; 2 and 4 are dealt with here, and unknown
// codes are dropped.
void ProgramWebPageActions::WebNotifyClient(LONG code,
                                            const std::wstring& text) {
  switch (code) {
    case 1:  // The page plays something itself.
      PausePlayer();
      bridge_->NotifyWebActions(1, text);
      return;
    case 2:  // It stopped.
      ResumePlayer();
      return;
    case 3:  // A library page to open.
    case 5:  // A text to show.
      bridge_->NotifyWebActions(code, text);
      return;
    case 4:  // An address to show in the user's browser.
      // Any page reaches this, links included: anything but a web address
      // would have the desktop open a file or start a program.
      if (!IsWebAddress(text)) {
        LOG(WARNING) << "A page asked to open a non-web address, refused: "
                     << WideToUTF8(text);
        return;
      }
      if (OperationServices services = CurrentOperationServices();
          services.open_url) {
        services.open_url(text);
      }
      return;
    default:
      return;
  }
}
