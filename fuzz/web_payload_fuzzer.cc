// The texts the library's pages hand the script bridge: any bytes, taken
// as the page's UTF-8, read as every payload the bridge accepts; what was
// read goes back out through the answers' writer.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "AppUI/ContentPanel/web_payloads.h"
#include "base/utf_string_conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  UTF8ToWide(reinterpret_cast<const char*>(data), size, &text);

  ParsedSongList songs;
  if (ParseSongListPayload(text, &songs)) {
    LocalListEntries lists = {{songs.list_id, songs.list_name}};
    for (const SongEntry& song : songs.songs)
      lists.emplace_back(song.music_id, song.title + song.singer + song.album);
    BuildLocalListsJson(lists);
  }
  ChannelEntry channel;
  if (ParseChannelPayload(text, &channel))
    BuildChannelNotifyJson(channel.channel_id);
  ChannelSongEntry channel_song;
  ParseChannelSongPayload(text, &channel_song);
  ShareSongPayload share_song;
  DecodeShareSongPayload(text, &share_song);
  SharePlaylistPayload share_list;
  if (DecodeSharePlaylistPayload(text, &share_list))
    BuildListNotifyJson(share_list.list_id);
  ShareChannelPayload share_channel;
  DecodeShareChannelPayload(text, &share_channel);
  ShareChannelSongPayload share_channel_song;
  DecodeShareChannelSongPayload(text, &share_channel_song);
  LibraryNavigation navigation;
  ParseLibraryNavigation(text, &navigation);
  return 0;
}
