// Runs the commands of the song menus for one list panel: the right-click
// menu, the hover tools' menus and the "add to" list menu share the ids
// (0-13, and a user list's id + 14). The tree and converter are taken
// afresh for each command.

#ifndef APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_LIST_MENU_HANDLE_H_
#define APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_LIST_MENU_HANDLE_H_

class PlayListPanelBase;

class PlayListPanelWithListMenuHandle {
 public:
  enum Command {
    kPlay = 0,
    kStart = 1,
    kPause = 2,
    kAddToPlaying = 3,
    kAddTo = 4,
    kDownload = 5,
    kShare = 6,
    kDeleteFromList = 7,
    kDeleteFromDisk = 8,
    kShowFile = 9,
    kSongInfo = 10,
    kListPlaying = 11,
    kListFavourites = 12,
    kNewList = 13,
    kFirstUserList = 14,
  };

  explicit PlayListPanelWithListMenuHandle(PlayListPanelBase* panel);
  virtual ~PlayListPanelWithListMenuHandle();

  virtual void OnMenuCommand(int command);

 protected:
  PlayListPanelBase* panel() const { return panel_; }

 private:
  PlayListPanelBase* panel_;
};

#endif  // APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_LIST_MENU_HANDLE_H_
