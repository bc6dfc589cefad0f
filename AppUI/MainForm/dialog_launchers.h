// The one way into each secondary dialog: built on the stack, run modally
// over the main window, its outcome applied. The song-information, login,
// profile, settings and lyric-search dialogs open once at a time: asked
// again while open, their launcher answers kAlreadyOpen at once. A dialog
// whose managers the operations lack opens nothing, logs it and answers
// kNotOpened. UI thread only.

#ifndef APPUI_MAINFORM_DIALOG_LAUNCHERS_H_
#define APPUI_MAINFORM_DIALOG_LAUNCHERS_H_

#include <memory>
#include <string>

class Playlist;
struct LastestVersionInfo;

namespace dialog_launchers {
// Answers besides a dialog's own end code (1 is OK).
constexpr int kNotOpened = 0;
constexpr int kAlreadyOpen = 2;
}  // namespace dialog_launchers

// The new list's id, or -1 when the dialog was left without a name.
long ShowNewListForm(const std::wstring& initial_name);
void ShowRenameListForm(std::shared_ptr<Playlist> playlist);
// Applies what the scan found (missing files leave the local music, found
// ones join it) and brings the main window to the front.
void ShowScanDriverForm();
// |list_id|: the list the song was chosen in; the local music and download
// lists show the file's tags (-1: none).
int ShowSongInfoForm(long song_id);
int ShowSongInfoForm(long song_id, long list_id);
int ShowUserLoginForm(int mode);
int ShowAboutMeForm();
int ShowConfigForm(int page);
void ShowShareSongForm(const std::wstring& text_a,
                       const std::wstring& text_b,
                       long id,
                       const std::wstring& text_c);
void ShowSharePlaylistForm(const std::wstring& text_a,
                           const std::wstring& text_b,
                           long id,
                           const std::wstring& text_c);
void ShowShareChannelForm(const std::wstring& text_c,
                          const std::wstring& text_b,
                          long id);
void ShowShareChannelSongForm(const std::wstring& text_a,
                              const std::wstring& text_b,
                              const std::wstring& text_c,
                              long channel_id,
                              long id);
// For the song the interface holds as current; kAlreadyOpen also when
// there is none.
int ShowSearchLyricForm();
// Share a song looked up by id: its singer and title, its music id.
void ShareSongItem(long song_id);
// Share a channel's song: its singer, title, play address and second
// music id.
void ShareRadioSong(long song_id, long channel_id);

// Offers a newer version's download page; with |report_when_current|, also
// says when the program is current.
void ShowUpgradeResult(bool report_when_current,
                       std::shared_ptr<LastestVersionInfo> info);

#endif  // APPUI_MAINFORM_DIALOG_LAUNCHERS_H_
