// What every panel, menu, the tray, the hot keys and the pages' script
// bridge do with songs: play, pause and skip, put songs on the playing list
// and play them, add songs or files to lists, collect lists and channels,
// play a channel, and make sure someone is logged in first where an account
// is needed. No state of their own: each asks the managers of
// CurrentOperationServices in a fixed order. UI thread only.

#ifndef APPUI_MAINFORM_SONG_OPERATIONS_H_
#define APPUI_MAINFORM_SONG_OPERATIONS_H_

#include <memory>
#include <string>
#include <vector>

#include "core/playlist/playlist.h"
#include "core/playlist/playlist_item.h"

class RadioChannel;

namespace velk_ui {
class CheckBoxButton;
}

// Pauses a playing song, else plays (resumes, or starts the current song or
// the queue's first). With nothing to play, only |button| (may be null)
// goes back to its not-playing look.
void TogglePlayPause(velk_ui::CheckBoxButton* button);
// Previous does nothing while a radio channel is the queue; both mark the
// song they leave as skipped.
void PlayPreviousSong();
void PlayNextSong();

// True when someone is logged in, after asking for a login when nobody is.
bool EnsureUserLogin();

// Plays a whole list of the navigation tree: of the downloads only those
// fully received.
void PlayWholeList(long list_id, bool clear, bool play);
bool AddAllSongsOfListToList(long source_list_id, long target_list_id);

// Adds |ids| to the playing list (emptied first when |clear|); with |play|,
// the first of them plays once the list holds it. A single song already on
// the list is not added again, only played.
void AddSongsToPlayingList(const std::vector<long>& ids,
                           const SongSource& source,
                           bool clear,
                           bool play);
// The same without emptying the list, the first song played at once: the
// playing list plays a song whether or not its row has arrived.
void AddSongsToPlayingListAndPlayNow(const std::vector<long>& ids,
                                     const SongSource& source);
// False, adding nothing, when online songs are to go to the favourites
// and nobody logs in.
bool AddSongsToPlaylist(const std::vector<long>& ids,
                        const SongSource& source,
                        long target_list_id);
void CollectOnlinePlaylist(long server_list_id);
// Unsupported files are dropped (from |paths| too); files added to any
// list go to the local music first.
void AddSongFilesToPlaylist(long list_id, std::vector<std::wstring>* paths);

// The list's song ids: the favourites newest first, other lists by their
// sort ids.
void CollectSongIdsOfPlaylist(long list_id,
                              std::vector<long>* ids,
                              bool sorted);
void InsertItemIdSorted(std::vector<long>* ids,
                        bool sorted,
                        const PlaylistItem& item,
                        Playlist* playlist);

bool CollectRadioChannel(std::shared_ptr<RadioChannel> channel);
// Makes |channel| the queue (if it is not) and plays |song_id| in it; -1
// plays the channel's own next song, or resumes when it is the queue.
void PlayRadioChannel(long song_id, std::shared_ptr<RadioChannel> channel);

#endif  // APPUI_MAINFORM_SONG_OPERATIONS_H_
