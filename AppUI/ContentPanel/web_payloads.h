// The JSON texts the library's pages and the script bridge exchange: songs,
// lists and channels a page hands over, the share dialogs' members, and
// the bridge's answers and notifications.
//
// Each decoder reads in two stages. The Parse functions turn the text into
// plain records and touch nothing else, so a hostile page can at worst be
// refused; the Decode functions then find or create the songs and
// channels. A text that is not JSON, or whose members have the wrong JSON
// kind (a text where a number belongs, an object for the song array), is
// refused as a whole: jsoncpp throws on such reads, and a page must never
// be able to end the program. Missing or null members read as 0 or empty.
//
// Writers give the compact form: no spaces, members in name order, UTF-8
// inside, a line feed last; widened for the page.

#ifndef APPUI_CONTENTPANEL_WEB_PAYLOADS_H_
#define APPUI_CONTENTPANEL_WEB_PAYLOADS_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "core/Radio/radio_channel.h"
#include "core/songcenter/song_item_center.h"

class Playlist;
class RadioManager;
class SongUrlCenter;
class UserSession;

// One element of "songList".
struct SongEntry {
  uint32_t music_id = 0;
  std::wstring title;
  std::wstring singer;
  std::wstring album;
  uint32_t singer_id = 0;
  // The element itself, for its URL lists.
  Json::Value entry;
};

struct ParsedSongList {
  int list_id = 0;
  std::wstring list_name;
  // 2: the songs come from a search result page.
  int source = 0;
  // 3: the songs replace the playing list.
  int operation = 0;
  std::vector<SongEntry> songs;
};

struct SongListPayload {
  int list_id = 0;
  std::wstring list_name;
  int source = 0;
  int operation = 0;
  // In the order of "songList"; a music id given twice gives its song
  // twice.
  std::vector<long> song_ids;
};

struct ChannelEntry {
  int channel_id = 0;
  std::wstring name;
  int type = 0;
  std::wstring picture_url;
};

struct ChannelSongEntry {
  int music_id = 0;
  std::wstring title;
  std::wstring singer;
};

struct ShareSongPayload {
  int music_id = 0;
  std::wstring music_name;
  std::wstring singer_name;
  std::wstring artist_head_url;
};

struct SharePlaylistPayload {
  int list_id = 0;
  std::wstring list_name;
  std::wstring creator;
  std::wstring album_url;
};

struct ShareChannelPayload {
  int channel_id = 0;
  std::wstring channel_name;
  std::wstring album_url;
};

struct ShareChannelSongPayload {
  int channel_id = 0;
  int music_id = 0;
  std::wstring music_name;
  std::wstring singer_name;
  std::wstring artist_head_url;
};

// A page of the library asks the bar to open another page.
struct LibraryNavigation {
  // "album", "radio" or "playlist".
  std::wstring type;
  std::wstring url;
};

typedef std::vector<std::pair<long, std::wstring>> LocalListEntries;

// Pure readers; false when the text is refused.
bool ParseSongListPayload(const std::wstring& text, ParsedSongList* out);
bool ParseChannelPayload(const std::wstring& text, ChannelEntry* out);
bool ParseChannelSongPayload(const std::wstring& text, ChannelSongEntry* out);
bool DecodeShareSongPayload(const std::wstring& text, ShareSongPayload* out);
bool DecodeSharePlaylistPayload(const std::wstring& text,
                                SharePlaylistPayload* out);
bool DecodeShareChannelPayload(const std::wstring& text,
                               ShareChannelPayload* out);
bool DecodeShareChannelSongPayload(const std::wstring& text,
                                   ShareChannelSongPayload* out);
bool ParseLibraryNavigation(const std::wstring& text, LibraryNavigation* out);

// The songs of a song-list payload: a song the centre knows by its music
// id is taken as it is (its URLs added), any other is created. True
// unless the text is refused (also when there are no songs).
bool DecodeSongListPayload(const std::wstring& text,
                           SongItemCenter* songs,
                           SongUrlCenter* urls,
                           SongListPayload* out);
// Stores the entry's URL lists for the song; true when there were any.
bool AddSongUrlsFromPayload(const Json::Value& entry,
                            long song_id,
                            SongUrlCenter* urls);
SongItemCenter::SongItemFiller FillSongItemFromPayload(const SongEntry& song);

// The channel a page means, from the radio manager's lists or new, its
// name, type and picture overwritten from the text; empty when refused.
RadioChannelPtr DecodeChannelPayload(const std::wstring& text,
                                     RadioManager* radio);
// The song a channel page means, found by its radio music id or created
// (and queued for its URLs); -1 when refused.
long DecodeChannelSongPayload(const std::wstring& text,
                              SongItemCenter* songs,
                              SongUrlCenter* urls);
SongItemCenter::SongItemFiller FillChannelSongItem(
    const ChannelSongEntry& song);

// The answer to "AskLocalLists"; "lists" is null when there are none.
std::wstring BuildLocalListsJson(const LocalListEntries& lists);
// Keeps |playlist| for that answer unless it is the local music, the
// downloads or a collected list; always true (the walk goes on).
bool CollectLocalListEntry(const std::shared_ptr<Playlist>& playlist,
                           LocalListEntries* lists);
// The logged-in user; id 0 and empty members without a session or user.
std::wstring BuildUserInfoJson(const std::shared_ptr<UserSession>& session);
// {"code":1,"id":N} and {"code":1,"listId":N}.
std::wstring BuildChannelNotifyJson(int channel_id);
std::wstring BuildListNotifyJson(int list_id);

#endif  // APPUI_CONTENTPANEL_WEB_PAYLOADS_H_
