// The main window's observer wiring in one place: each entry adds one
// observer to one manager's list when the window is made and takes it out
// again, in the reverse order, when the window goes. UI thread only.

#ifndef APPUI_MAINFORM_MAIN_FORM_OBSERVERS_H_
#define APPUI_MAINFORM_MAIN_FORM_OBSERVERS_H_

#include <functional>
#include <vector>

class MainNavigationPanel;
class MusicLibObserver;
class MusicLibraryPanel;
class PlayControlPanel;
class TrayIcon;
class UIToastCenter;

class MainFormObservers {
 public:
  // The window's parts that observe; not owned, outlive this object.
  struct Parts {
    PlayControlPanel* play_control = nullptr;
    TrayIcon* tray = nullptr;
    UIToastCenter* toasts = nullptr;
    // The online library and who follows its bars (null: none).
    MusicLibraryPanel* library = nullptr;
    MusicLibObserver* library_observer = nullptr;
    // Registers its own observers last: its current-song strip reads the
    // play state, which must have heard each play event first.
    MainNavigationPanel* navigation = nullptr;
  };

  explicit MainFormObservers(const Parts& parts);
  ~MainFormObservers();
  MainFormObservers(const MainFormObservers&) = delete;
  MainFormObservers& operator=(const MainFormObservers&) = delete;

  // Adds every observer of the table; a second call does nothing.
  void AddAll();
  // Removes them, newest first; nothing when they are not added.
  void RemoveAll();

 private:
  struct Entry {
    std::function<void()> add;
    std::function<void()> remove;
  };
  std::vector<Entry> entries_;
  bool added_ = false;
};

#endif  // APPUI_MAINFORM_MAIN_FORM_OBSERVERS_H_
