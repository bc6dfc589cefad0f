#include "core/photo/photo_manager.h"

#include "base/file_path.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "core/lyric/services_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"

namespace {

// Lines read like "search_end 5 found" or "end 42 42_Jazz.jpg ok 1", where the closing number is
// the picture kind.
class PhotoRecorder : public PhotoEventObserver {
 public:
  explicit PhotoRecorder(services_test::EventLog* log) : log_(log) {}

  void OnPhotoSearchBegin(long song_id) override {
    log_->Add("search_begin " + std::to_string(song_id));
  }
  void OnPhotoSearchEnd(long song_id, bool found) override {
    log_->Add("search_end " + std::to_string(song_id) +
              (found ? " found" : " none"));
  }
  void OnPhotoDownloadBegin(int64_t id) override {
    log_->Add("download_begin " + std::to_string(id));
  }
  void OnPhotoDownloadEnd(int64_t id,
                          const std::wstring& path,
                          bool success,
                          PhotoType type) override {
    // Only the base name goes into the line, since the temporary folder is not known to the
    // expected texts. The full path is kept in |paths|.
    log_->Add("end " + std::to_string(id) + " " +
              WideToUTF8(FilePath(path).BaseName().value()) + " " +
              (success ? "ok" : "failed") + " " + std::to_string(type));
    paths.push_back(path);
  }

  std::vector<std::wstring> paths;

 private:
  services_test::EventLog* log_;
};

class PhotoManagerTest : public testing::Test {
 protected:
  // The recorder keeps a pointer to the log, so log_ has to be declared before it and outlive it.
  PhotoManagerTest() : recorder_(&log_) {
    manager_ = std::make_unique<PhotoManager>(
        world_.songs.get(), [this](ConfigKey key) {
          // Each setting key gets a folder of its own, which is why artist files turn up in
          // "pictures10" and channel files in "pictures11". The closing slash is needed: Photo
          // joins folder and name without adding one.
          return UTF8ToWide(
                     world_.folder.Path("pictures" + std::to_string(key))) +
                 L"/";
        });
    manager_->AddObserver(&recorder_);
  }
  ~PhotoManagerTest() override {
    // The observer leaves first, and the manager goes while the world with its songs still stands.
    manager_->RemoveObserver(&recorder_);
    manager_.reset();
  }

  std::vector<std::string> TakeEvents() {
    std::vector<std::string> events;
    // Swapping empties the log too, so later counts start again from zero.
    events.swap(log_.lines);
    return events;
  }

  services_test::ServicesWorld world_;
  services_test::EventLog log_;
  PhotoRecorder recorder_;
  std::unique_ptr<PhotoManager> manager_;
};

// Two pictures of the same singer are offered, to show that only the first is fetched, and one of
// another singer, to show that the search is by artist.
TEST_F(PhotoManagerTest, ArtistPictureIsSearchedDownloadedThenCached) {
  world_.media->AddPicture({"Singer", "first jpeg"});
  world_.media->AddPicture({"Singer", "second jpeg"});
  world_.media->AddPicture({"Other", "other jpeg"});
  const long song = world_.AddSong("Moon", "Singer");
  const std::string id = std::to_string(song);
  manager_->LoadArtistPhoto(song);
  // This is the last event of the chain, so the earlier ones are already in the log when it
  // appears.
  ASSERT_TRUE(log_.WaitFor("end " + id + " Singer.jpg ok 0"));
  EXPECT_EQ((std::vector<std::string>{
                "search_begin " + id, "search_end " + id + " found",
                "download_begin " + id, "end " + id + " Singer.jpg ok 0"}),
            TakeEvents());
  // The first item only, through the path its uids hide.
  EXPECT_EQ("first jpeg",
            test_support::ReadFileString(WideToUTF8(recorder_.paths.back())));
  // PicturePath(0) belongs to the picture added first; one request for it means one download.
  EXPECT_EQ(1u, world_.standin.RequestCount(
                    "/pic/" + service_standin::MediaServices::PicturePath(0) +
                    ".jpg"));
  for (const auto& request : world_.standin.requests()) {
    if (request.path != "/picdown/picsearch.do")
      continue;
    EXPECT_TRUE(request.signature_ok);
    // The expected list fixes the order of the parameters as well as their values. The final
    // parameter is cut off before comparing.
    EXPECT_EQ((service_standin::QueryParams{{"title", "Moon"},
                                            {"artist", "Singer"},
                                            {"x", "76"},
                                            {"y", "76"},
                                            {"multi", "0"},
                                            {"singer_id", "4294967295"}}),
              service_standin::QueryParams(request.params.begin(),
                                           request.params.end() - 1));
  }

  // Cached: one notification, no traffic.
  const size_t requests = world_.standin.requests().size();
  manager_->LoadArtistPhoto(song);
  // One event proves the cache answered; the two drains after it give any unwanted second event or
  // request time to show up.
  ASSERT_TRUE(log_.WaitForCount(1));
  manager_->WaitForIdle();
  world_.RunPending();
  EXPECT_EQ(std::vector<std::string>{"end " + id + " Singer.jpg ok 0"},
            TakeEvents());
  EXPECT_EQ(requests, world_.standin.requests().size());
}

// Each case fixes which of singer, title and song id names the file, and what becomes of a slash.
TEST_F(PhotoManagerTest, BaseNamesOfArtistPictures) {
  struct Case {
    const char* name;
    const char* title;
    const char* singer;
    std::string file;
  };
  const Case cases[] = {
      {"singer", "T", "S", "S.jpg"},
      {"title without singer", "T", "", "T.jpg"},
      {"song id without both", "", "", ""},
      {"a slash stays in the folder", "T", "../up", ".._up.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long song = world_.AddSong(c.title, c.singer);
    // An empty |file| stands for the name built from the song id, which is known only after
    // AddSong.
    const std::string file =
        c.file.empty() ? "SongId_" + std::to_string(song) + ".jpg" : c.file;
    world_.media->AddPicture({c.singer, "jpeg"});
    // Pictures of songs without a singer are searched with an empty artist,
    // which the service does not answer; put the file in the cache.
    if (!*c.singer) {
      const std::string folder = world_.folder.Path("pictures10");
      ASSERT_TRUE(CreateDirectoryRecursive(UTF8ToWide(folder)));
      ASSERT_TRUE(test_support::WriteFileBytes(folder + "/" + file, "jpeg"));
    }
    manager_->LoadArtistPhoto(song);
    ASSERT_TRUE(
        log_.WaitFor("end " + std::to_string(song) + " " + file + " ok 0"));
    // The whole path is compared, so a singer called "../up" is shown to stay inside the picture
    // folder.
    EXPECT_EQ(world_.folder.Path("pictures10") + "/" + file,
              WideToUTF8(recorder_.paths.back()));
  }
}

// Each case names the last event that may appear. All leave the cache empty, which matters because
// three of them share one singer: a stored Singer.jpg would answer the next case without a search.
TEST_F(PhotoManagerTest, FailedSearchesAndDownloads) {
  struct Case {
    const char* name;
    const char* singer;
    const char* path;
    service_standin::FaultKind fault;
    const char* last_event;
  };
  const Case cases[] = {
      {"no pictures", "Nobody", "", service_standin::FaultKind::kDelay,
       "search_end %s none"},
      {"search error", "Singer", "/picdown/picsearch.do",
       service_standin::FaultKind::kStatus500, "search_end %s none"},
      {"search garbage", "Singer", "/picdown/picsearch.do",
       service_standin::FaultKind::kGarbage, "search_end %s none"},
      {"download error page", "Singer", "/pic/00001000beef0000_0.jpg",
       service_standin::FaultKind::kStatus500, "download_begin %s"},
  };
  world_.media->AddPicture({"Singer", "jpeg"});
  ASSERT_EQ("00001000beef0000_0",
            service_standin::MediaServices::PicturePath(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty path means no fault is set; the |fault| value of that case is then unused.
    if (*c.path) {
      service_standin::Fault fault;
      fault.kind = c.fault;
      world_.standin.AddFault(c.path, fault);
    }
    const long song = world_.AddSong("T", c.singer);
    char event[64];
    // Puts the song's id in place of %s, so "search_end %s none" becomes "search_end 5 none" for
    // song 5.
    snprintf(event, sizeof(event), c.last_event, std::to_string(song).c_str());
    // Counted before the load, so that the wait below looks for one request more than there were.
    const size_t downloads =
        world_.standin.RequestCount("/pic/00001000beef0000_0.jpg");
    TakeEvents();
    manager_->LoadArtistPhoto(song);
    ASSERT_TRUE(log_.WaitFor(event));
    // The begin event is sent before the download request goes out, so seeing it does not prove
    // that the request arrived; this case waits for the service as well.
    if (std::string(c.name) == "download error page") {
      ASSERT_TRUE(world_.standin.WaitForRequests("/pic/00001000beef0000_0.jpg",
                                                 downloads + 1));
    }
    manager_->WaitForIdle();
    world_.RunPending();
    // Being last in the log after both drains means no end event followed.
    EXPECT_EQ(event, TakeEvents().back());
    EXPECT_FALSE(FileExists(
        UTF8ToWide(world_.folder.Path("pictures10/") + c.singer + ".jpg")));
  }
  // A song nobody knows: the search begins and nothing follows.
  TakeEvents();
  // No song has this id, so there is no title or singer to search with.
  manager_->LoadArtistPhoto(99999);
  ASSERT_TRUE(log_.WaitFor("search_begin 99999"));
  manager_->WaitForIdle();
  world_.RunPending();
  EXPECT_EQ(std::vector<std::string>{"search_begin 99999"}, TakeEvents());
}

// Both kinds use the same URL, yet each has its own folder and file name, so each makes its own
// download.
TEST_F(PhotoManagerTest, ChannelAndListPicturesComeFromTheirUrls) {
  world_.standin.AddFile("/files/jazz.jpg", "jazz jpeg");
  const std::wstring url = L"http://media.qirvo.net/files/jazz.jpg";
  manager_->LoadChannelPhoto(42, L"Jazz", url);
  ASSERT_TRUE(log_.WaitFor("end 42 42_Jazz.jpg ok 1"));
  EXPECT_EQ(world_.folder.Path("pictures11") + "/42_Jazz.jpg",
            WideToUTF8(recorder_.paths.back()));
  manager_->LoadSongListPhoto(7, L"Rock", url);
  ASSERT_TRUE(log_.WaitFor("end 7 7_Rock.jpg ok 2"));
  EXPECT_EQ("jazz jpeg",
            test_support::ReadFileString(WideToUTF8(recorder_.paths.back())));
  // Cached from now on.
  manager_->LoadChannelPhoto(42, L"Jazz", url);
  // An id of -1 is dropped before the cache is looked at, so it adds no request.
  manager_->LoadChannelPhoto(-1, L"None", url);
  manager_->WaitForIdle();
  world_.RunPending();
  // Fetched once for the channel and once for the list, then cached.
  EXPECT_EQ(2u, world_.standin.RequestCount("/files/jazz.jpg"));
  EXPECT_EQ(L"42_Jazz", PhotoManager::GetListPhotoName(42, L"Jazz"));
}

// Parses search answers from literal text, then builds download URLs from the item found.
TEST(PhotoRequestsTest, DownloadUrlsAndItemPaths) {
  PhotoSearchResponse response;
  response.ParseBody(
      "<tt_song_list ip=\"http://h/p\"><tt_songinfo artist=\"a\">"
      "<pic id=\"x\" uid0=\"zz\"/></tt_songinfo></tt_song_list>");
  ASSERT_EQ(1u, response.items.size());
  EXPECT_EQ(L"http://h/p", response.ip);
  // The id "x" is no number and reads as 0; the item is kept all the same.
  EXPECT_EQ(0, response.items[0].id);

  PhotoSearchResponse empty;
  empty.ParseBody("<tt_song_list ip=\"http://h/p\"></tt_song_list>");
  EXPECT_TRUE(empty.items.empty());
  // Parsed into the same object, whose items were empty before and must stay so.
  empty.ParseBody("not xml at all <<<");
  EXPECT_TRUE(empty.items.empty());

  // Other element names, qv_ in place of tt_ and p in place of pic, lead to the same kind of item.
  PhotoSearchResponse older;
  older.ParseBody(
      "<qv_song_list ip=\"i\"><qv_songinfo><p id=\"3\" uid3=\"u\"/>"
      "</qv_songinfo></qv_song_list>");
  ASSERT_EQ(1u, older.items.size());
  EXPECT_EQ(3, older.items[0].id);

  struct Case {
    const char* base;
    bool with_item;
    std::string url;
  };
  // Taken from the function itself, so the cases test how the base and the path are joined and not
  // the path's own form.
  const std::string file = MakePhotoDownloadPath(response.items[0]) + ".jpg";
  const Case cases[] = {
      {"http://h/p", true, "http://h/p/" + file},
      {"http://h/p/", true, "http://h/p/" + file},
      {"http://h/x.jpg", false, "http://h/x.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    PhotoDownloadRequest request;
    request.url = c.base;
    // With an item the path is appended, and a slash is added only when the base lacks one;
    // without an item the URL must come back unchanged.
    if (c.with_item)
      request.item = std::make_shared<PhotoSearchItem>(response.items[0]);
    std::string url;
    request.GetUrl(&url);
    EXPECT_EQ(c.url, url);
  }
}

}  // namespace
