/*
 * Carries out the song lists' commands by turning rows into song ids and handing the ids to the
 * player, the playlists or a callback in the services. Most commands on the selection read the
 * view's selected rows and pass them to the function that works on nodes. The songs, player and
 * lists adapters are used without a test, so they must be set; the callbacks and converters may be
 * empty, and the step that needs them is then left out.
 */
#include "AppUI/ListPanelBase/song_list_operations.h"

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/song_list_services.h"
#include "common/path_util.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

const wchar_t kAskDeleteFromDisk[] =
    L"确定要从磁盘删除歌曲文件\r\n（不可恢复）？";
const wchar_t kAskDeleteFromList[] = L"确定要从列表删除歌曲？";
const int kAnswerCancel = 2;

NodeVector Selection(velk_ui::ExtTreeView* view) {
  NodeVector nodes;
  if (view)
    view->GetSelectedNodes(&nodes);
  return nodes;
}

// Leaves source_list_id untouched when there are no nodes or no converter, so a caller's preset
// value survives.
std::vector<long> IdsOf(const NodeVector& nodes,
                        const NodeToIdConverter& converter,
                        long* source_list_id) {
  std::vector<long> ids;
  if (converter && !nodes.empty())
    converter(nodes, &ids, source_list_id);
  return ids;
}

// True only when the song is known, its record names a file and that file exists now; a path left
// in the record after the file has gone does not count.
bool HasFileOnDisk(const SongListServices& services, long song_id) {
  SongItem song;
  return services.adapters.songs->GetSongItemCopy(song_id, &song) &&
         !song.FileName.empty() && FileExists(song.FileName);
}

// The songs that are known and have no file yet, in order.
std::vector<long> SongsToDownload(const SongListServices& services,
                                  const std::vector<long>& ids) {
  std::vector<long> kept;
  for (long id : ids) {
    SongItem song;
    // An id the song center does not know is dropped, not downloaded. Repeated ids are kept as
    // often as they come.
    if (!services.adapters.songs->GetSongItemCopy(id, &song))
      continue;
    if (song.FileName.empty() || !FileExists(song.FileName))
      kept.push_back(id);
  }
  return kept;
}

long CurrentSong(const SongListServices& services) {
  return services.adapters.player->GetPlayingSong();
}

}  // namespace

void ConvertNodesToIds(const NodeVector& nodes,
                       std::vector<long>* ids,
                       const NodeToIdConverter& converter) {
  if (converter)
    converter(nodes, ids, nullptr);
}

// Runs the list converter on a vector of one row, so a null row, an empty converter and a row
// without a song all come out as -1.
long GetSongIdOfNode(velk_ui::ExtTreeNode* node,
                     const NodeToIdConverter& converter) {
  if (!node)
    return -1;
  std::vector<long> ids = IdsOf(NodeVector{node}, converter, nullptr);
  return ids.empty() ? -1 : ids.front();
}

velk_ui::ExtTreeNode* GetNodeOfSongId(long song_id,
                                      const IdToNodeConverter& converter) {
  NodeVector nodes;
  if (converter)
    converter(std::vector<long>{song_id}, &nodes);
  return nodes.empty() ? nullptr : nodes.front();
}

long GetSelectedSongId(velk_ui::ExtTreeView* view,
                       const NodeToIdConverter& converter) {
  NodeVector nodes = Selection(view);
  return nodes.empty() ? -1 : GetSongIdOfNode(nodes.front(), converter);
}

bool IsSongInFavourites(const SongListServices& services, long song_id) {
  PlaylistPtr favourites =
      services.adapters.lists->GetPlaylist(kFavouritesListId);
  return favourites && favourites->GetItem(song_id) != nullptr;
}

bool IsPlayingSongNode(const SongListServices& services,
                       velk_ui::ExtTreeNode* node,
                       int* play_state,
                       const NodeToIdConverter& converter) {
  const long id = GetSongIdOfNode(node, converter);
  // A row without a song leaves here, so its -1 is never compared with the player's current song
  // and play_state stays as the caller set it.
  if (id == -1)
    return false;
  if (play_state)
    *play_state = static_cast<int>(services.adapters.player->GetPlayState());
  return id == CurrentSong(services);
}

bool NodeHasLocalFile(const SongListServices& services,
                      velk_ui::ExtTreeNode* node,
                      const NodeToIdConverter& converter) {
  const long id = GetSongIdOfNode(node, converter);
  return id != -1 && HasFileOnDisk(services, id);
}

void PlayNodes(const SongListServices& services,
               const NodeVector& nodes,
               bool clear_first,
               const NodeToIdConverter& converter) {
  // Stays -1 unless the converter names the playing list, so -1 below means that the rows come
  // from some other list.
  long source = -1;
  std::vector<long> ids = IdsOf(nodes, converter, &source);
  if (ids.empty())
    return;
  PlayManager* player = services.adapters.player;
  // Songs from another list have to enter the playing list first, so the callback gets all the ids
  // in their order. The last argument is true here and false in AddNodesToList, which only adds.
  if (source != kPlayingListId) {
    if (services.add_to_playing_list) {
      services.add_to_playing_list(ids, SongSource{source, kSongListSourceType},
                                   clear_first, true);
    }
    return;
  }
  // Rows of the playing list are already in it, so only the first id counts: with 7, 9 and 12
  // selected, 7 is played. If 7 is the current song, Play() is called on it instead of choosing it
  // anew with PlaySong.
  if (ids.front() == player->GetPlayingSong())
    player->Play();
  else
    player->PlaySong(ids.front());
}

void PlaySelected(const SongListServices& services,
                  velk_ui::ExtTreeView* view,
                  const NodeToIdConverter& converter) {
  PlayNodes(services, Selection(view), false, converter);
}

bool AddNodesToList(const SongListServices& services,
                    const NodeVector& nodes,
                    long target_list_id,
                    const NodeToIdConverter& converter) {
  long source = -1;
  std::vector<long> ids = IdsOf(nodes, converter, &source);
  // No ids means there was nothing to refuse, hence true.
  if (ids.empty())
    return true;
  const SongSource from = {source, kSongListSourceType};
  if (target_list_id == kPlayingListId) {
    if (services.add_to_playing_list)
      services.add_to_playing_list(ids, from, false, false);
    return true;
  }
  // The local list takes no songs this way; the call changes nothing and still reports true.
  if (target_list_id == kLocalMusicListId)
    return true;
  PlaylistPtr target = services.adapters.lists->GetPlaylist(target_list_id);
  // A list that is gone or of the collected type refuses the songs; this is the false that callers
  // see, along with a missing or failing add_to_playlist.
  if (!target || target->list_type() == kPlaylistCollected)
    return false;
  return services.add_to_playlist &&
         services.add_to_playlist(ids, from, target_list_id);
}

bool AddSelectedToList(const SongListServices& services,
                       long target_list_id,
                       velk_ui::ExtTreeView* view,
                       const NodeToIdConverter& converter) {
  NodeVector nodes = Selection(view);
  // Differs from AddNodesToList: an empty selection reports false, while selected rows without
  // songs report true.
  if (nodes.empty())
    return false;
  return AddNodesToList(services, nodes, target_list_id, converter);
}

void RemoveNodesFromFavourites(const SongListServices& services,
                               const NodeVector& nodes,
                               const NodeToIdConverter& converter) {
  std::vector<long> ids = IdsOf(nodes, converter, nullptr);
  // The false keeps the files on disk; it is the argument that DeleteNodes fills with from_disk.
  if (!ids.empty())
    services.adapters.lists->DeleteSong(kFavouritesListId, ids, false);
}

void DeleteNodes(const SongListServices& services,
                 long list_id,
                 const NodeVector& nodes,
                 bool from_disk,
                 const NodeToIdConverter& converter) {
  if (nodes.empty())
    return;
  if (list_id != kPlayingListId) {
    // Without an ask callback the answer counts as cancel, so nothing is deleted from these lists
    // unconfirmed. An answer of 0 is taken as a refusal too; any other value goes on to the
    // delete.
    const int answer =
        services.ask
            ? services.ask(from_disk ? kAskDeleteFromDisk : kAskDeleteFromList)
            : kAnswerCancel;
    if (answer == kAnswerCancel || answer == 0)
      return;
  }
  std::vector<long> ids = IdsOf(nodes, converter, nullptr);
  if (!ids.empty())
    services.adapters.lists->DeleteSong(list_id, ids, from_disk);
}

void DeleteSelected(const SongListServices& services,
                    velk_ui::ExtTreeView* view,
                    long list_id,
                    bool from_disk,
                    const NodeToIdConverter& converter) {
  DeleteNodes(services, list_id, Selection(view), from_disk, converter);
}

void ShowSelectedFileInExplorer(const SongListServices& services,
                                velk_ui::ExtTreeView* view,
                                const NodeToIdConverter& converter) {
  NodeVector nodes = Selection(view);
  if (nodes.size() != 1)
    return;
  SongItem song;
  const long id = GetSongIdOfNode(nodes.front(), converter);
  // The id is tested before the lookup, and song is filled only when the copy succeeds, so its
  // FileName may be read only after this check.
  if (id == -1 || !services.adapters.songs->GetSongItemCopy(id, &song))
    return;
  if (services.show_file)
    services.show_file(song.FileName);
}

void DownloadSelected(const SongListServices& services,
                      velk_ui::ExtTreeView* view,
                      const NodeToIdConverter& converter) {
  NodeVector nodes = Selection(view);
  if (nodes.empty())
    return;
  // Songs that already have their file are filtered out here. The callback is called even when
  // none are left, so it has to accept an empty vector.
  std::vector<long> kept =
      SongsToDownload(services, IdsOf(nodes, converter, nullptr));
  if (services.download)
    services.download(kept);
}

void DownloadWholeList(const SongListServices& services, long list_id) {
  PlaylistPtr list = services.adapters.lists->GetPlaylist(list_id);
  if (!list)
    return;
  std::vector<long> ids;
  // Goes over a copy of the items and reads the ids from the list itself, so neither a view nor a
  // converter is needed.
  for (const PlaylistItem& item : list->CopyItems())
    ids.push_back(item.SongId);
  if (services.download)
    services.download(SongsToDownload(services, ids));
}

SongMenuRows OneRowMenuFacts(const SongListServices& services,
                             velk_ui::ExtTreeNode* node,
                             const NodeToIdConverter& converter) {
  SongMenuRows rows;
  int state = -1;
  // The order matters: IsPlayingSongNode fills state before the right side reads it. For the
  // current song while paused it returns true, but the state matches neither value, so playing is
  // false.
  rows.playing = IsPlayingSongNode(services, node, &state, converter) &&
                 (state == kPlayStateOpening || state == kPlayStatePlaying);
  rows.has_file = NodeHasLocalFile(services, node, converter);
  SongItem song;
  // TrackIndex is read only after the copy has succeeded, so a row whose song is unknown is no cue
  // track.
  rows.cue_track = services.adapters.songs->GetSongItemCopy(
                       GetSongIdOfNode(node, converter), &song) &&
                   song.TrackIndex != 0;
  return rows;
}
