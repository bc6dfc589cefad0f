// The content area's panels: the online library, a radio channel, local
// music, the downloads and one playlist, each made the first time it is
// needed (the downloads at once, so that they follow the downloads from the
// start) and kept until the area goes. Exactly one shows at a time. A slot
// whose panel the program cannot make stays empty. UI thread only.

#ifndef APPUI_CONTENTPANEL_CONTENT_PANNEL_BASE_H_
#define APPUI_CONTENTPANEL_CONTENT_PANNEL_BASE_H_

#include <functional>
#include <memory>
#include <string>

#include "ui_framework/core/controls/container.h"

class ContentPannelBase : public velk_ui::Container {
 public:
  enum Slot {
    kLibrary = 0,
    kRadio = 1,
    kLocalMusic = 2,
    kDownloads = 3,
    kGeneralList = 4,
    kSlotCount = 5,
  };

  // How each panel is made, and what the area asks of the panels it does
  // not know by type. The program's are the defaults.
  struct Panels {
    std::function<std::unique_ptr<velk_ui::Control>()> make[kSlotCount];
    // The library's home page, one of its tabs, its search page.
    std::function<void(velk_ui::Control* library)> show_home;
    std::function<void(velk_ui::Control* library, int tab)> show_tab;
    std::function<void(velk_ui::Control* library, const std::wstring& keyword)>
        search;
    std::function<void(velk_ui::Control* radio, long channel_id)> show_channel;
    // A list panel's list.
    std::function<void(velk_ui::Control* list_panel, long list_id)>
        show_playlist;
    // The script bridge's search keyword (its first-play count starts over).
    std::function<void(const std::wstring& keyword)> set_search_keyword;
    static Panels Program();
  };

  explicit ContentPannelBase(Panels panels);

  // Shows the panel of the navigation item (type, id) and hides the rest:
  // type 0 the library, 1 a radio channel, 2 a list (1 local music, 2 the
  // downloads, 3 and above a playlist).
  void SwitchToPanel(int type, long id);
  // The slot's panel, made when missing (null when it cannot be made).
  velk_ui::Control* GetPanel(Slot slot);
  // The slot's panel if it was made.
  velk_ui::Control* panel(Slot slot) const { return slots_[slot]; }
  // Playlists of 3 and above go to the playlist panel; local music and the
  // downloads have panels of their own.
  void ShowGeneralPlaylist(long list_id);

 protected:
  const Panels& panels() const { return panels_; }

 private:
  void SetSlotVisible(Slot slot, bool visible);

  const Panels panels_;
  // Children of the area, null until made.
  velk_ui::Control* slots_[kSlotCount] = {};
};

#endif  // APPUI_CONTENTPANEL_CONTENT_PANNEL_BASE_H_
