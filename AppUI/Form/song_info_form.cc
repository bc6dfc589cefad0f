/*
 * Builds the information dialog for one song, fills it from a background load and writes three
 * fields back on OK. The constructor copies the song's record, picks the full or the short layout,
 * creates the controls and then starts the load with copies of all it needs. The load collects
 * strings in a vector indexed by the Text enum and posts them to the main loop, where
 * NotifySongInfo spreads them over the controls. The two sides share only the link, whose form
 * pointer is read and cleared on the UI thread.
 */
#include "AppUI/Form/song_info_form.h"

#include "AppUI/Form/common_form_panel_base.h"
#include "base/message_loop.h"
#include "common/format_util.h"
#include "common/thread_in_self.h"
#include "common/thread_pool.h"
#include "core/lyric/lyric.h"
#include "core/lyric/lyric_line.h"
#include "core/lyric/lyric_parser.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "platform/files.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"

namespace {

constexpr uint32_t kCaptionColor = 0xFF676767;
constexpr uint32_t kMissingColor = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;

// Index, caption, element of the short layout (null: not shown there),
// element of the full one.
const struct {
  // Must equal the row's position, since AddLabel looks the caption up by index. Rows with an
  // empty caption are value labels and match the Text enum: row 4 is the caption of the length and
  // row 5, kLength, receives its text.
  int index;
  const wchar_t* caption;
  const char* short_element;
  const char* full_element;
} kLabels[] = {
    {0, L"歌曲:", "Label_0", "Label_0"},
    {1, L"歌手:", "Label_1", "Label_1"},
    {2, L"专辑:", "Label_2", "Label_2"},
    {3, L"风格:", nullptr, "Label_3"},
    {4, L"时长:", "Label_4_", "Label_4"},
    {5, L"", "Label_5_", "Label_5"},
    {6, L"大小:", nullptr, "Label_6"},
    {7, L"", nullptr, "Label_7"},
    {8, L"格式:", "Label_8_", "Label_8"},
    {9, L"", "Label_9_", "Label_9"},
    {10, L"年代:", nullptr, "Label_10"},
    {11, L"比特率:", "Label_11_", "Label_11"},
    {12, L"", "Label_12_", "Label_12"},
    {13, L"音轨:", nullptr, "Label_13"},
    {14, L"采样率:", nullptr, "Label_14"},
    {15, L"", nullptr, "Label_15"},
    {16, L"声道:", nullptr, "Label_16"},
    {17, L"", nullptr, "Label_17"},
    {18, L"路径:", nullptr, "Label_18"},
    {19, L"", nullptr, "Label_19"},
    {20, L"备注:", nullptr, "Label_20"},
    {21, L"", nullptr, "Label_21"},
};

// Choices offered by the genre box. The genre read from a file is set as plain text and need not
// be one of these.
const wchar_t* const kGenres[] = {
    L"流行/Pop",     L"摇滚/Rock",  L"金属/Metal",       L"舞曲/Dance",
    L"乡村/Country", L"爵士/Jazz",  L"电子/Electronica", L"古典音乐/Classic",
    L"布鲁斯/Blues", L"歌剧/Opera", L"人声/Vocal",
};

// Drops the part below a second and shows zero or negative lengths as 00:00. Minutes do not roll
// over into hours: 3725000 ms is 3725 seconds and gives 62:05. The largest int32_t gives 35791:23,
// which fits the buffer.
std::wstring MinutesAndSeconds(int32_t milliseconds) {
  const int seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
  wchar_t text[16];
  swprintf(text, 16, L"%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

// A folder of that name counts as missing, as does a path whose attributes cannot be read.
bool IsSongFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The load's way back: the dialog's pointer, cleared by its destructor on
// the UI thread, where the texts are shown.
struct SongInfoForm::Link {
  // Null until the constructor has made the controls. The dialog and the load share ownership of
  // the struct, so it can still be read after the dialog has gone.
  SongInfoForm* form = nullptr;
};

const wchar_t SongInfoForm::kEmptyTitleMessage[] = L"歌曲名不允许为空！";
const wchar_t SongInfoForm::kMissingNote[] = L"（歌曲文件不存在）";
const wchar_t SongInfoForm::kNoLyric[] = L"暂无歌词";

// static
SongInfoForm::Services SongInfoForm::Services::Program() {
  Services services;
  services.songs = SongItemCenter::GetInstance();
  services.lists = PlaylistManager::GetInstance();
  services.urls = SongUrlCenter::GetInstance();
  services.worker =
      ThreadPool::GetInstance()->GetMessageLoop(ThreadPool::kOperateSongThread);
  return services;
}

SongInfoForm::SongInfoForm(long song_id, long list_id)
    : SongInfoForm(song_id, list_id, Services::Program()) {}

SongInfoForm::SongInfoForm(long song_id, long list_id, Services services)
    : services_(services),
      song_id_(song_id),
      labels_(kLabelCount, nullptr),
      edits_(kEditCount, nullptr),
      link_(std::make_shared<Link>()) {
  set_element_name("SongInfoForm");
  DisableMaximize();
  SongItem song;
  // The -1 set on failure is what later stops the constructor before the load. The dialog still
  // opens, with its captions only.
  if (!services_.songs->GetSongItemCopy(song_id_, &song))
    song.SongId = -1;
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("SongInfoFormPanel");
  panel_ = AddChild(std::move(panel));
  panel_->ok_handler = [this](velk_ui::Control*) { OnOK(); };
  panel_->SetTitle(L"歌曲信息");

  PlaylistPtr list =
      services_.lists ? services_.lists->GetPlaylist(list_id) : nullptr;
  // The layout depends on the list the dialog was opened from, not on the song alone: a local file
  // opened from another list gets the short one. So does a song without a file name, or a list
  // that is not found.
  full_ = list &&
          (list->list_type() == kPlaylistLocalMusic ||
           list->list_type() == kPlaylistDownloads) &&
          !song.FileName.empty();
  for (const auto& entry : kLabels) {
    const char* element = full_ ? entry.full_element : entry.short_element;
    if (element)
      AddLabel(entry.index, element);
  }
  // Both labels exist here because the full layout creates every row. The load leaves the kMissing
  // text empty and empty texts are skipped, so the note stays.
  if (full_ && !IsSongFile(song.FileName)) {
    labels_[kPath]->set_text_color(kMissingColor);
    labels_[kMissing]->set_text_color(kMissingColor);
    labels_[kMissing]->SetText(kMissingNote);
  }

  // These three exist in both layouts; OnOK reads them without a null check.
  AddEdit(0, "Edit_0");
  AddEdit(1, "Edit_1");
  AddEdit(2, "Edit_2");
  if (full_) {
    AddEdit(3, "Edit_3");
    AddEdit(4, "Edit_4");
    AddEdit(5, "Edit_5");
    genre_model_.SetTexts(
        std::vector<std::wstring>(std::begin(kGenres), std::end(kGenres)));
    auto genre_box = std::make_unique<velk_ui::Combobox>();
    genre_box->set_element_name("ComboBox_Genre");
    genre_box->SetModel(&genre_model_);
    genre_box->SetReadOnly();
    genre_box_ = panel_->AddChild(std::move(genre_box));
  } else {
    auto lyric_box = std::make_unique<velk_ui::EditBox>(nullptr);
    lyric_box->set_element_name("RichEdit_Lyric");
    lyric_box->set_read_only(true);
    lyric_box->set_multi_line(true);
    lyric_box->set_text_color(kBlack);
    // Stays in place unless the load brings lyric text.
    lyric_box->SetText(kNoLyric);
    lyric_box_ = panel_->AddChild(std::move(lyric_box));
  }

  // Set after all controls are made, so that texts never reach a half-built dialog.
  link_->form = this;
  if (song.SongId < 0)
    return;
  std::shared_ptr<Link> link = link_;
  Services load_services = services_;
  // Worked out here because the load may run on another thread and must not read the dialog's
  // members.
  const bool with_lyric = lyric_box_ != nullptr;
  auto load = [link, song, load_services, with_lyric] {
    LoadSongInfo(link, song, load_services, with_lyric);
  };
  if (services_.worker)
    services_.worker->PostTask(FROM_HERE, baseutils::NewFunctionTask(load));
  else
    load();
}

SongInfoForm::~SongInfoForm() {
  // A load still running finds no dialog when it hands its texts over.
  link_->form = nullptr;
  // The model is a member and is destroyed before the base class, which owns the controls; the box
  // must let go of it first.
  if (genre_box_)
    genre_box_->SetModel(nullptr);
  // DestroyWindow sends messages before it returns, so it is called while the members still exist.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void SongInfoForm::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
}

void SongInfoForm::AddLabel(int index, const char* element) {
  auto label = std::make_unique<velk_ui::Label>(nullptr);
  label->set_element_name(element);
  label->SetText(kLabels[index].caption);
  label->set_text_color(kCaptionColor);
  label->SetMouseTransparent(true);
  labels_[index] = panel_->AddChild(std::move(label));
}

velk_ui::EditBox* SongInfoForm::AddEdit(int index, const char* element) {
  auto box = std::make_unique<velk_ui::EditBox>(nullptr);
  box->set_element_name(element);
  // Shown only: OK stores the record's title, artist and album back as
  // they were loaded, and the file's tags are never written.
  box->set_read_only(true);
  edits_[index] = panel_->AddChild(std::move(box));
  return edits_[index];
}

// static
void SongInfoForm::LoadSongInfo(std::shared_ptr<Link> link,
                                SongItem song,
                                Services services,
                                bool with_lyric) {
  // An empty string means nothing was found, and the control it belongs to keeps what it shows.
  std::vector<std::wstring> texts(kTextCount);
  texts[kTitle] = song.Title;
  texts[kArtist] = song.Singer;
  texts[kAlbum] = song.Album;
  texts[kSize] = FormatFileSize(song.FileSize);
  if (!song.FileName.empty()) {
    texts[kPath] = song.FileName;
    // Both times are in milliseconds: a start of 60000 and an end of 245000 give 03:05.
    texts[kLength] = MinutesAndSeconds(song.EndTime - song.StartTime);
    texts[kFormat] = song.FileFormat;
    texts[kBitrate] = std::to_wstring(song.Bitrate) + L" kbps";
    // Tags only add to the texts. If the file is missing or the reader does not report kRead,
    // those taken from the record stand.
    FileTags tags;
    if (IsSongFile(song.FileName) &&
        services.songs->ReadTagsOfFile(song.FileName, &tags) ==
            TagReader::kRead) {
      texts[kChannels] = tags.channels;
      texts[kTrack] = tags.track_position;
      // Without this check a lone " Hz" would count as a text and be shown.
      if (!tags.sampling_rate.empty())
        texts[kSamplingRate] = tags.sampling_rate + L" Hz";
      texts[kYear] = tags.recorded_date;
      texts[kGenre] = tags.genre;
      texts[kComment] = tags.comment;
    }
  } else if (services.urls) {
    // A song with no file takes length, format and bitrate from its play link, if one is found.
    SongUrlCenter::ItemPtr url =
        services.urls->FindPlayOnlineUrl(song.SongId, false);
    if (url) {
      texts[kLength] = MinutesAndSeconds(url->Duration);
      texts[kFormat] = url->Format;
      texts[kBitrate] = std::to_wstring(url->Bitrate) + L" kbps";
    }
  }
  if (with_lyric && !song.LyricFile.empty()) {
    qirvo::LyricParser parser;
    if (std::shared_ptr<qirvo::Lyric> lyric = parser.Parse(song.LyricFile)) {
      for (const auto& line : lyric->lines) {
        const std::wstring& text = line->GetFullText().text;
        if (!text.empty())
          texts[kLyric] += text + L"\r\n";
      }
    }
  }
  // The pointer is tested inside the posted task, not before posting. The destructor clears it on
  // the same thread, so the dialog cannot go between the test and the call.
  baseutils::PostToMainLoop(FROM_HERE,
                            baseutils::NewFunctionTask([link, texts] {
                              if (link->form)
                                link->form->NotifySongInfo(texts);
                            }));
}

void SongInfoForm::NotifySongInfo(const std::vector<std::wstring>& texts) {
  // The enum's order decides the target: 0 to 21 are labels, 22 to 27 edit boxes, 28 the genre and
  // 29 the lyric. Controls the current layout lacks are null and are passed over.
  for (int index = 0; index < kTextCount; ++index) {
    const std::wstring& text = texts[index];
    if (text.empty())
      continue;
    if (index < kLabelCount) {
      if (labels_[index]) {
        labels_[index]->SetText(text);
        if (index == kPath)
          labels_[index]->set_tooltip(text);
      }
    } else if (index <= kComment) {
      // kTitle is 22, so kYear, 25, lands in box 3 and kTrack, 26, in box 4. Reordering the enum
      // would move texts to other boxes.
      if (edits_[index - kTitle])
        edits_[index - kTitle]->SetText(text.c_str());
    } else if (index == kGenre) {
      if (genre_box_)
        genre_box_->SetText(text.c_str());
    } else if (lyric_box_) {
      lyric_box_->SetText(text.c_str());
    }
  }
  // Only the full layout has the kMissing label, and it always has the path label too, so the
  // second needs no check of its own.
  if (labels_[kMissing] && labels_[kMissing]->GetText().empty())
    labels_[kPath]->FitWidthToText();
  loaded_ = true;
}

void SongInfoForm::OnOK() {
  // Until the load has delivered a title the box is empty, so an early OK is refused here and
  // cannot overwrite the record with blanks.
  const std::wstring title = edits_[0]->GetText();
  if (title.empty()) {
    panel_->SetMessage(kEmptyTitleMessage);
    return;
  }
  services_.songs->UpdateSongItemStringValue(song_id_, kSongFieldTitle, title);
  services_.songs->UpdateSongItemStringValue(song_id_, kSongFieldSinger,
                                             edits_[1]->GetText());
  services_.songs->UpdateSongItemStringValue(song_id_, kSongFieldAlbum,
                                             edits_[2]->GetText());
  // Posted, not sent, so the click handler returns before the dialog closes. The 1 becomes the
  // result of the modal run, which tells OK from cancel.
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, 1, 0);
}
