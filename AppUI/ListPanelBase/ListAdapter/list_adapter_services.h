// The managers a list data adapter works with. Not owned: they outlive the
// adapters (the program's singletons go at exit, after the windows).

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_LIST_ADAPTER_SERVICES_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_LIST_ADAPTER_SERVICES_H_

class PlayManager;
class PlaylistManager;
class SongItemCenter;

struct ListAdapterServices {
  // The program's managers.
  static ListAdapterServices Program();

  PlaylistManager* lists = nullptr;
  SongItemCenter* songs = nullptr;
  // Only the playing list's adapter asks it (songs to play once loaded).
  PlayManager* player = nullptr;
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_LIST_ADAPTER_SERVICES_H_
