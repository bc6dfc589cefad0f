// What a listener can do with the rows of any song list: play, pause, add
// to a list, delete from a list or from disk, download, show the file,
// like. Written once over a tree view, a list id and the two converters
// through which a panel maps its rows to song ids and back; everything
// list-specific comes in through them. UI thread only.

#ifndef APPUI_LISTPANELBASE_SONG_LIST_OPERATIONS_H_
#define APPUI_LISTPANELBASE_SONG_LIST_OPERATIONS_H_

#include <functional>
#include <vector>

#include "AppUI/ListPanelBase/song_menu_masks.h"
#include "core/playlist/playlist_manager.h"

struct SongListServices;

namespace velk_ui {
class ExtTreeNode;
class ExtTreeView;
}  // namespace velk_ui

typedef std::vector<velk_ui::ExtTreeNode*> NodeVector;
// Appends the song id of each row that has one; may store the rows' list
// id in |source_list_id| (only the playing list does), so callers preset
// it to -1. The pointer may be null.
typedef std::function<
    void(const NodeVector& nodes, std::vector<long>* ids, long* source_list_id)>
    NodeToIdConverter;
// Appends the row of each id that has one.
typedef std::function<void(const std::vector<long>& ids, NodeVector* nodes)>
    IdToNodeConverter;

// The built-in lists.
enum BuiltInListId {
  kPlayingListId = PlaylistManager::kPlayingListId,
  kLocalMusicListId = PlaylistManager::kLocalMusicListId,
  kDownloadListId = PlaylistManager::kDownloadsListId,
  kFavouritesListId = PlaylistManager::kFavouritesListId,
};
// Songs taken from a song list carry this source type.
const long kSongListSourceType = 2;

void ConvertNodesToIds(const NodeVector& nodes,
                       std::vector<long>* ids,
                       const NodeToIdConverter& converter);
// -1 when the row has no song.
long GetSongIdOfNode(velk_ui::ExtTreeNode* node,
                     const NodeToIdConverter& converter);
velk_ui::ExtTreeNode* GetNodeOfSongId(long song_id,
                                      const IdToNodeConverter& converter);
// The first selected row's song; -1 when nothing is selected.
long GetSelectedSongId(velk_ui::ExtTreeView* view,
                       const NodeToIdConverter& converter);

bool IsSongInFavourites(const SongListServices& services, long song_id);
// Whether the row's song is the current one; |play_state| gets the play
// state first (left as it was for a row without a song).
bool IsPlayingSongNode(const SongListServices& services,
                       velk_ui::ExtTreeNode* node,
                       int* play_state,
                       const NodeToIdConverter& converter);
bool NodeHasLocalFile(const SongListServices& services,
                      velk_ui::ExtTreeNode* node,
                      const NodeToIdConverter& converter);

// The facts the song menu of one row depends on: whether it is the song
// opening or playing now, has a file here, or is a track of a sheet (whose
// file is the image under every track).
SongMenuRows OneRowMenuFacts(const SongListServices& services,
                             velk_ui::ExtTreeNode* node,
                             const NodeToIdConverter& converter);

void PlayNodes(const SongListServices& services,
               const NodeVector& nodes,
               bool clear_first,
               const NodeToIdConverter& converter);
void PlaySelected(const SongListServices& services,
                  velk_ui::ExtTreeView* view,
                  const NodeToIdConverter& converter);
// False when the target refused the songs.
bool AddNodesToList(const SongListServices& services,
                    const NodeVector& nodes,
                    long target_list_id,
                    const NodeToIdConverter& converter);
bool AddSelectedToList(const SongListServices& services,
                       long target_list_id,
                       velk_ui::ExtTreeView* view,
                       const NodeToIdConverter& converter);
void RemoveNodesFromFavourites(const SongListServices& services,
                               const NodeVector& nodes,
                               const NodeToIdConverter& converter);
// Asks first, except for the playing list; the rows go when the adapter
// reports the delete.
void DeleteNodes(const SongListServices& services,
                 long list_id,
                 const NodeVector& nodes,
                 bool from_disk,
                 const NodeToIdConverter& converter);
void DeleteSelected(const SongListServices& services,
                    velk_ui::ExtTreeView* view,
                    long list_id,
                    bool from_disk,
                    const NodeToIdConverter& converter);
// Only for exactly one selected row whose song is known.
void ShowSelectedFileInExplorer(const SongListServices& services,
                                velk_ui::ExtTreeView* view,
                                const NodeToIdConverter& converter);
// Downloads the selected songs that have no file on disk.
void DownloadSelected(const SongListServices& services,
                      velk_ui::ExtTreeView* view,
                      const NodeToIdConverter& converter);
void DownloadWholeList(const SongListServices& services, long list_id);

#endif  // APPUI_LISTPANELBASE_SONG_LIST_OPERATIONS_H_
