// Hears which bar the music library shows: the main window follows it with
// the content area and the navigation tree's selection.

#ifndef APPUI_CONTENTPANEL_MUSIC_LIB_OBSERVER_H_
#define APPUI_CONTENTPANEL_MUSIC_LIB_OBSERVER_H_

class MusicLibObserver {
 public:
  // 0: the tab bar was shown; 1: the search bar.
  virtual void OnMusicLibraryNavigate(int bar) = 0;

 protected:
  virtual ~MusicLibObserver() = default;
};

#endif  // APPUI_CONTENTPANEL_MUSIC_LIB_OBSERVER_H_
