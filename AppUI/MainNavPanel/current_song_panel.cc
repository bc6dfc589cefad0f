/*
 * Fills a strip of child widgets from play, photo and playlist events, reaching the rest of the
 * program through the pointers and callbacks in Services. A song change runs ShowSong and then
 * LayoutButtons; the picture comes later and separately through OnPhotoDownloadEnd. Handlers first
 * set which buttons are visible and then call LayoutButtons, which reads those flags, so that
 * order matters. The like mark is set at once by a click and set again from the favourites list's
 * own events, with SetLiked as the single place that changes it.
 */
#include "AppUI/MainNavPanel/current_song_panel.h"

#include <utility>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/song_operations.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "common/thread_in_self.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/photo/photo_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playcontrol/song_lookup.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/statistics/stat_manager.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/label.h"

const wchar_t CurrentSongPanel::kNoSongText[] = L"好音质 Qirvo";

namespace {

// Songs liked from a radio channel or from a list.
constexpr long kSourceRadio = 4;
constexpr long kSourceList = 2;

// Ownership moves to the parent, so the returned pointer is a plain reference that stays good only
// while the parent keeps the child. The element name is what ties the child to its entry in the
// skin.
template <typename T, typename... Args>
T* AddStripChild(velk_ui::Container* parent,
                 const char* element_name,
                 Args... args) {
  auto child = std::make_unique<T>(args...);
  child->set_element_name(element_name);
  child->set_no_focus(true);
  return parent->AddChild(std::move(child));
}

}  // namespace

// Serves as the constructor's default argument, so a caller that passes its own Services never
// touches the program's singletons.
CurrentSongPanel::Services CurrentSongPanel::Services::Program() {
  // One lookup over the program's song center for the run.
  static SongCenterLookup* lookup =
      new SongCenterLookup(SongItemCenter::GetInstance());
  Services services;
  services.state = PlayStateHelper::GetInstance();
  services.songs = lookup;
  services.player = PlayManager::GetInstance();
  services.lists = PlaylistManager::GetInstance();
  services.photos = PhotoManager::GetInstance();
  services.downloads = DownloadManager::GetInstance();
  services.stats = StatManager::GetInstance();
  services.ensure_login = [] { return EnsureUserLogin(); };
  services.share_song = [](long song_id) { ShareSongItem(song_id); };
  services.share_radio_song = [](long song_id, long channel_id) {
    ShareRadioSong(song_id, channel_id);
  };
  services.channel_name = [](long channel_id) {
    RadioChannelPtr channel =
        RadioManager::GetInstance()->FindChannelInAnyList(channel_id);
    return channel ? channel->ChannelName : std::wstring();
  };
  return services;
}

// Members initialise in the order the class declares them, not the order written here. buttons_
// must stay declared before like_, share_ and download_, because their initialisers pass it as the
// parent.
CurrentSongPanel::CurrentSongPanel(MainNavigationAction* action,
                                   Services services)
    : services_(std::move(services)),
      photo_(AddStripChild<velk_ui::DefaultImage>(this, "CurrentSong_Photo")),
      default_photo_(
          AddStripChild<velk_ui::DefaultImage>(this,
                                               "CurrentSong_DefaultPhoto")),
      channel_tag_(
          AddStripChild<velk_ui::DefaultImage>(this, "CurrentSong_ChannelTag")),
      song_name_(
          AddStripChild<velk_ui::Label>(this, "CurrentSong_SongName", nullptr)),
      singer_name_(AddStripChild<velk_ui::Label>(this,
                                                 "CurrentSong_SingerName",
                                                 nullptr)),
      buttons_(AddChild(std::make_unique<velk_ui::Container>())),
      like_(AddStripChild<velk_ui::CheckBoxButton>(buttons_,
                                                   "CurrentSong_LikeIt")),
      share_(AddStripChild<velk_ui::Button>(buttons_, "CurrentSong_Share")),
      download_(
          AddStripChild<velk_ui::Button>(buttons_, "CurrentSong_Download")),
      action_(action) {
  set_element_name("CurrentSongPanel");
  set_no_focus(true);
  photo_->SetVisible(false);
  photo_->set_draw_mode(1);  // fit
  channel_tag_->SetVisible(false);
  channel_tag_->SetClickHandler(
      [this](velk_ui::Control* control) { OnChannelTagClicked(control); });
  song_name_->SetText(kNoSongText);
  buttons_->set_element_name("CurrentSong_BtnContainer");
  // A click must not flip the mark by itself: OnLikeClicked reads the current state to choose
  // between liking and unliking, and leaves the mark alone when the login is refused.
  like_->set_toggle_on_click(false);
  like_->SetClickHandler(
      [this](velk_ui::Control* control) { OnLikeClicked(control); });
  share_->SetClickHandler(
      [this](velk_ui::Control* control) { OnShareClicked(control); });
  download_->SetClickHandler(
      [this](velk_ui::Control* control) { OnDownloadClicked(control); });
  // The strip itself takes the pointer wherever it enters, over its texts
  // and pictures too: its buttons come with the pointer, and a container
  // that lets the pointer through, or a child that takes it, never hears
  // it come. The texts keep their tooltips; the channel tag its click.
  SetMouseTransparent(false);
  velk_ui::Control* passed[] = {photo_, default_photo_, song_name_,
                                singer_name_};
  for (velk_ui::Control* child : passed)
    child->SetMouseTransparent(true);
  velk_ui::Control* buttons[] = {like_, share_, download_};
  for (velk_ui::Control* button : buttons)
    button->SetVisible(false);
  SetMouseEnterHandler(
      [this](velk_ui::Control* control) { OnMouseEnterStrip(control); });
  SetMouseLeaveHandler(
      [this](velk_ui::Control* control) { OnMouseLeaveStrip(control); });
  // Only photo and song item events are subscribed to here. Whoever creates the strip has to
  // register it for the play events, as the test does with the player's observers.
  if (services_.photos)
    observed_photos_.Add(services_.photos);
  if (services_.lists) {
    observed_song_items_.Add(
        &services_.lists->GetObserverWrapper()->song_item_observers());
  }
}

// The scoped observers are declared last and so are destroyed first, which ends both subscriptions
// while the other members still exist. The observed managers must therefore still be alive at this
// point.
CurrentSongPanel::~CurrentSongPanel() = default;

// Decides only whether like is offered; download and share have their own conditions in
// OnMouseEnterStrip. An id of -1 means no song.
bool CurrentSongPanel::SongActionsAllowed() const {
  PlayStateHelper* state = services_.state;
  return state && state->like_allowed() && state->song_id() != -1;
}

void CurrentSongPanel::ShowSong(long song_id) {
  if (song_id == -1) {
    // Hiding the container also takes download and share off the screen, although their own
    // visible flags stay as the last mouse or share event left them.
    buttons_->SetVisible(false);
    like_->SetVisible(false);
    song_name_->SetText(kNoSongText);
    song_name_->set_tooltip(L"");
    singer_name_->SetText(L"");
    singer_name_->set_tooltip(L"");
  } else {
    SongItemPtr song =
        services_.songs ? services_.songs->FindSongItem(song_id) : nullptr;
    // A song the song center does not know changes nothing.
    if (!song)
      return;
    song_name_->SetText(song->Title);
    song_name_->set_tooltip(song->Title);
    singer_name_->SetText(song->Singer);
    singer_name_->set_tooltip(song->Singer);
    buttons_->SetVisible(true);
    like_->SetVisible(SongActionsAllowed());
    RefreshLikeState();
  }
  // The new song's picture arrives later.
  default_photo_->SetVisible(true);
  photo_->SetVisible(false);
}

// Does nothing when the mark is already right, so the list event that follows a click causes no
// second repaint.
void CurrentSongPanel::SetLiked(bool liked) {
  const int state = liked ? kLiked : kNotLiked;
  if (like_->check_state() != state) {
    like_->SetCheckState(state);
    like_->Invalidate(nullptr);
  }
}

// Takes the id from the play state, not from ShowSong's argument, so the state must already hold
// the new song when ShowSong gets here. With no song, no state or no playlists the mark is
// cleared.
void CurrentSongPanel::RefreshLikeState() {
  const long song_id = services_.state ? services_.state->song_id() : -1;
  SetLiked(song_id != -1 && services_.lists &&
           services_.lists->IsExistsSong(PlaylistManager::kFavouritesListId,
                                         song_id));
}

// Button bounds are relative to the container, while box, right and x are in the strip's
// coordinates, hence the conversions by box.left. Take a container from 80 to 210 and three
// visible buttons of design 4,0,20,20: like gets 110 to 130, download 86 to 106 and share 62 to
// 82. x ends at 80 + 62 = 142 and the singer's right edge at 139. With no button visible, x stays
// 210 and the singer ends at 207.
void CurrentSongPanel::LayoutButtons() {
  const RECT box = buttons_->GetBounds();
  int right = box.right;
  int x = box.right;
  // Right to left: like comes first so that it keeps its place at the edge when the other two
  // appear or go.
  velk_ui::Control* order[] = {like_, download_, share_};
  for (velk_ui::Control* button : order) {
    if (!button->IsVisible())
      continue;
    // The design right serves as the width, the design left as the gap.
    const RECT design = button->skin_position();
    RECT bounds = {right - box.left - design.right, design.top,
                   right - box.left, design.bottom};
    button->SetBounds(&bounds);
    right -= design.right + design.left;
    x = box.left + bounds.left;
  }
  RECT singer = singer_name_->GetBounds();
  singer.right = x - 3;
  singer_name_->SetBounds(&singer);
}

void CurrentSongPanel::OnWillPlaySongChanged(long new_song_id, long) {
  ShowSong(new_song_id);
  LayoutButtons();
}

void CurrentSongPanel::OnPlayQueueChanged(long queue_id, int queue_type) {
  const bool radio = queue_type == PlayStateHelper::kRadioQueue;
  channel_tag_->SetVisible(radio);
  if (radio && services_.channel_name) {
    const std::wstring name = services_.channel_name(queue_id);
    if (!name.empty())
      channel_tag_->set_tooltip(name);
  }
  // Whether like is allowed can change with the queue alone, for example on moving to a channel
  // that offers no song actions, so it is worked out again here.
  like_->SetVisible(SongActionsAllowed());
  LayoutButtons();
}

// The play state decides from id and type whether the picture gets loaded. Until that succeeds the
// default picture stays, so the two swap only once photo_ has something to show.
void CurrentSongPanel::OnPhotoDownloadEnd(int64_t id,
                                          const std::wstring& path,
                                          bool success,
                                          PhotoType type) {
  if (services_.state &&
      services_.state->LoadPhotoIntoImage(path, id, type, photo_)) {
    default_photo_->SetVisible(false);
    photo_->SetVisible(true);
  }
}

// Asks the list once when a load ends instead of following each item; the ids are not needed
// because the current song is looked up afresh.
void CurrentSongPanel::OnSongItemLoaded(long, long, OperationStep step) {
  if (step == kOperationEnd)
    RefreshLikeState();
}

// Other lists, other songs and the steps around the single items are ignored, since none of them
// changes the mark of the current song.
void CurrentSongPanel::OnSongItemAdded(long list_id,
                                       long song_id,
                                       OperationStep step) {
  if (list_id == PlaylistManager::kFavouritesListId && step == kOperationItem &&
      services_.state && song_id == services_.state->song_id()) {
    SetLiked(true);
  }
}

// Also catches a removal made elsewhere in the program, which no click on this strip announces.
void CurrentSongPanel::OnSongItemDeleted(long list_id,
                                         long song_id,
                                         OperationStep step) {
  if (list_id == PlaylistManager::kFavouritesListId && step == kOperationItem &&
      services_.state && song_id == services_.state->song_id()) {
    SetLiked(false);
  }
}

void CurrentSongPanel::OnLikeClicked(velk_ui::Control*) {
  if (!services_.player || !services_.lists)
    return;
  const std::vector<long> ids = {services_.player->GetPlayingSong()};
  // Any state other than kNotLiked counts as liked, so the click then removes the song.
  if (like_->check_state() != kNotLiked) {
    services_.lists->DeleteSong(PlaylistManager::kFavouritesListId, ids, false);
    // The playlist manager reports the change later, so the mark is set now for the click to show
    // at once.
    SetLiked(false);
    if (services_.stats)
      services_.stats->StatCount(kStatUnlike, kStatAction);
    return;
  }
  std::shared_ptr<PlayQueue> queue = services_.player->GetPlayQueue();
  SongSource source;
  // Without a queue the source list is -1 and the type falls to kSourceList, as for any queue that
  // is not a radio one.
  source.SourceListId = queue ? queue->GetQueueId() : -1;
  source.SourceType =
      queue && queue->queue_type() == PlayStateHelper::kRadioQueue
          ? kSourceRadio
          : kSourceList;
  bool refused = false;
  for (long id : ids) {
    SongItemPtr song =
        services_.songs ? services_.songs->FindSongItem(id) : nullptr;
    // A MusicId of 0 marks a song with no online identity; it is added without asking for a login,
    // and so is a song the lookup does not find.
    if (song && song->MusicId != 0) {
      // An online song goes to the account's favourites.
      refused = services_.ensure_login && !services_.ensure_login();
      break;
    }
  }
  if (!refused) {
    services_.lists->AddSong(PlaylistManager::kFavouritesListId, ids, source);
    SetLiked(true);
  }
  if (services_.stats)
    services_.stats->StatCount(kStatLike, kStatAction);
}

void CurrentSongPanel::OnShareClicked(velk_ui::Control*) {
  PlayStateHelper* state = services_.state;
  if (state) {
    // A radio song is shared together with its channel, whose id is the queue id.
    if (state->queue_type() == PlayStateHelper::kRadioQueue) {
      if (services_.share_radio_song)
        services_.share_radio_song(state->song_id(), state->queue_id());
    } else if (services_.share_song) {
      services_.share_song(state->song_id());
    }
  }
  download_->SetVisible(false);
  share_->SetVisible(false);
  // Packs again so that the singer's text gets back the room the two hidden buttons took.
  LayoutButtons();
}

void CurrentSongPanel::OnDownloadClicked(velk_ui::Control*) {
  if (services_.downloads && services_.player)
    services_.downloads->DownloadSong(services_.player->GetPlayingSong());
}

// The tag is visible only for a radio queue, so the queue id passed on here is a channel id.
void CurrentSongPanel::OnChannelTagClicked(velk_ui::Control* control) {
  if (control == channel_tag_ && action_ && services_.state)
    action_->SelectItem(services_.state->queue_id());
}

void CurrentSongPanel::OnMouseEnterStrip(velk_ui::Control*) {
  PlayStateHelper* state = services_.state;
  // False also when there is no play state, which keeps the two calls through state below from
  // running on a null pointer.
  const bool song = state && state->song_id() != -1;
  like_->SetVisible(SongActionsAllowed());
  download_->SetVisible(song && state->download_allowed());
  share_->SetVisible(song && state->has_song());
  LayoutButtons();
}

// Like is left as it is, because it shows without the mouse too.
void CurrentSongPanel::OnMouseLeaveStrip(velk_ui::Control*) {
  download_->SetVisible(false);
  share_->SetVisible(false);
  LayoutButtons();
}
