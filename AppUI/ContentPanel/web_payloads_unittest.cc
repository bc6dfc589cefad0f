/*
 * Checks the page payload code from two sides. The parsers and JSON builders are pure, so they run
 * as plain tests on literal texts. The decoders that find or create songs and channels run in a
 * fixture that puts a song centre, a URL centre and a radio manager over one database in a
 * temporary folder. Its tests seed a known song or channel first, decode a text that names it,
 * then read the centres back to see what was reused, changed or created.
 */
#include "AppUI/ContentPanel/web_payloads.h"

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "core/Radio/radio_environment.h"
#include "core/Radio/radio_manager.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

TEST(WebPayloadsTest, RefusedTextsAndMissingMembers) {
  // A refused text must also report 0 songs, so elements read before the bad one may not leak out.
  // Two accepted cases are easy to misread: a null element stops the reading, so ids 1, null, 2
  // give one song, while an empty object still counts as a song, so {} and id 3 give two.
  struct Case {
    const char* name;
    const wchar_t* text;
    bool accepted;
    size_t songs;
  } cases[] = {
      {"not json", L"{\"listId\":", false, 0},
      {"empty", L"", false, 0},
      {"a text for a number", L"{\"listId\":\"5\"}", false, 0},
      {"an object for the songs", L"{\"songList\":{}}", false, 0},
      {"a text music id", L"{\"songList\":[{\"musicId\":\"5\"}]}", false, 0},
      {"a negative music id", L"{\"songList\":[{\"musicId\":-5}]}", false, 0},
      {"a number as the root", L"5", false, 0},
      {"no songs", L"{\"listId\":7}", true, 0},
      {"null members", L"{\"opType\":null,\"songList\":null}", true, 0},
      {"a null element ends the songs",
       L"{\"songList\":[{\"musicId\":1},null,{\"musicId\":2}]}", true, 1},
      {"comments", L"// page\n{\"songList\":[{}, {\"musicId\":3}]}", true, 2},
  };
  for (const Case& c : cases) {
    ParsedSongList parsed;
    // A value no text here holds. With the default 0, a refused parse that had overwritten the
    // record with an empty one would go unnoticed.
    parsed.list_id = 99;
    EXPECT_EQ(c.accepted, ParseSongListPayload(c.text, &parsed)) << c.name;
    EXPECT_EQ(c.songs, parsed.songs.size()) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(99, parsed.list_id) << c.name << ": written though refused";
    }
  }

  ParsedSongList parsed;
  // 4000000000 is above the signed 32-bit limit of 2147483647, so this passes only if music ids
  // are read as unsigned, while the list id of -1 needs a signed read.
  ASSERT_TRUE(ParseSongListPayload(
      L"{\"listId\":-1,\"listName\":\"夜\",\"source\":2,\"opType\":3,"
      L"\"songList\":[{\"musicId\":4000000000,\"musicName\":\"雨\","
      L"\"singerName\":\"s\",\"albumName\":\"a\",\"singerId\":8}]}",
      &parsed));
  EXPECT_EQ(-1, parsed.list_id);
  EXPECT_EQ(L"夜", parsed.list_name);
  EXPECT_EQ(2, parsed.source);
  EXPECT_EQ(3, parsed.operation);
  ASSERT_EQ(1u, parsed.songs.size());
  EXPECT_EQ(4000000000u, parsed.songs[0].music_id);
  EXPECT_EQ(L"雨", parsed.songs[0].title);
  EXPECT_EQ(8u, parsed.songs[0].singer_id);

  ChannelEntry channel;
  // An array where a number belongs is refused, the same rule as for song lists.
  EXPECT_FALSE(ParseChannelPayload(L"{\"channelId\":[1]}", &channel));
  ShareChannelSongPayload share;
  // The text leaves out singerName; the missing member must read as empty without refusing the
  // rest.
  ASSERT_TRUE(DecodeShareChannelSongPayload(
      L"{\"channelId\":3,\"musicId\":9,\"musicName\":\"m\","
      L"\"artistHeadUrl\":\"http://h/p.jpg\"}",
      &share));
  EXPECT_EQ(3, share.channel_id);
  EXPECT_EQ(9, share.music_id);
  EXPECT_EQ(L"m", share.music_name);
  EXPECT_EQ(L"", share.singer_name);
  EXPECT_EQ(L"http://h/p.jpg", share.artist_head_url);
}

TEST(WebPayloadsTest, AnswersAreCompactAndSorted) {
  // No lists gives null, not an empty array, and the final line feed is part of the answer.
  EXPECT_EQ(L"{\"lists\":null}\n", BuildLocalListsJson({}));

  LocalListEntries lists;
  // Each id is its type's number plus 10, so the ids 11, 14 and 10 in the answer show that types
  // 1, 4 and 0 were kept. Members inside an object are sorted by name, but the lists themselves
  // are not sorted by id.
  for (PlaylistType type :
       {kPlaylistPlaying, kPlaylistLocalMusic, kPlaylistDownloads,
        kPlaylistFavourites, kPlaylistCollected, kPlaylistUser}) {
    auto list = std::make_shared<Playlist>(
        static_cast<long>(type) + 10, L"列" + std::to_wstring(type), type, 0);
    EXPECT_TRUE(CollectLocalListEntry(list, &lists));
  }
  EXPECT_EQ(
      L"{\"lists\":[{\"id\":11,\"name\":\"列1\"},{\"id\":14,\"name\":\"列4\"},"
      L"{\"id\":10,\"name\":\"列0\"}]}\n",
      BuildLocalListsJson(lists));

  EXPECT_EQ(L"{\"code\":1,\"id\":12}\n", BuildChannelNotifyJson(12));
  EXPECT_EQ(L"{\"code\":1,\"listId\":-3}\n", BuildListNotifyJson(-3));

  // Nobody logged in: no user record to read.
  const std::wstring anonymous =
      L"{\"id\":0,\"nickname\":\"\",\"photourl\":\"\",\"token\":\"\","
      L"\"username\":\"\"}\n";
  EXPECT_EQ(anonymous, BuildUserInfoJson(nullptr));
  auto session = std::make_shared<UserSession>(nullptr);
  session->GetUserInfo()->SetUserId(77);
  // The quotes must come out escaped, while the Chinese character and the slashes of the picture
  // address stay as they are.
  session->GetUserInfo()->SetNickName(L"小\"q\"");
  session->GetUserInfo()->SetUserName(L"q");
  session->GetUserInfo()->SetHeadUrl("http://h/q.png");
  session->SetAccessToken(L"tok");
  EXPECT_EQ(
      L"{\"id\":77,\"nickname\":\"小\\\"q\\\"\",\"photourl\":\"http://h/"
      L"q.png\",\"token\":\"tok\",\"username\":\"q\"}\n",
      BuildUserInfoJson(session));
}

// The song and URL centres and the radio manager over a database of the
// test's own.
class WebPayloadCentresTest : public testing::Test {
 protected:
  WebPayloadCentresTest() {
    // Set before any centre exists, so that what they post to the main loop has somewhere to go
    // from the start.
    qirvo::SetMainMessageLoop(&main_loop_);
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function with a value,
    // which a constructor cannot do.
    EXPECT_TRUE(database_.Init(folder_.WidePath("qirvo.db")));
    songs_ = std::make_unique<SongItemCenter>(&database_, nullptr);
    urls_ = std::make_unique<SongUrlCenter>(
        &database_, songs_.get(), [] { return SongUrlCenter::Settings(); },
        [] { return static_cast<int64_t>(time(nullptr)); });
    radio_ = std::make_unique<RadioManager>(
        &database_, std::make_shared<RadioEnvironment>());
  }
  ~WebPayloadCentresTest() override {
    // The order matters. The URL centre holds a plain pointer to the song centre, so it goes
    // first, and the tasks still queued then run while the song centre is alive. The database
    // closes only after everything that points to it is gone.
    radio_.reset();
    urls_.reset();
    main_loop_.RunAllPending();
    songs_.reset();
    // What the center posted while it stopped runs rather than staying
    // queued (the loop drops queued tasks undeleted).
    main_loop_.RunAllPending();
    database_.Shutdown();
    // Cleared here because the loop is a member and is destroyed right after this body; the global
    // pointer must not outlive it.
    qirvo::SetMainMessageLoop(nullptr);
  }
  // A failed lookup marks the test as failed but still returns a default item, so the caller's own
  // checks run on.
  SongItem Song(long song_id) {
    SongItem song;
    EXPECT_TRUE(songs_->GetSongItemCopy(song_id, &song));
    return song;
  }

  // Members are destroyed in reverse order, so the database object goes before the folder that
  // holds its file.
  MessageLoop main_loop_;
  base::AtExitManager exit_manager_;
  test_support::TempFolder folder_;
  DatabaseManager database_;
  std::unique_ptr<SongItemCenter> songs_;
  std::unique_ptr<SongUrlCenter> urls_;
  std::unique_ptr<RadioManager> radio_;
};

TEST_F(WebPayloadCentresTest, SongsAreFoundByMusicIdOrCreatedWithTheirUrls) {
  SongEntry known;
  known.music_id = 500;
  known.title = L"kept";
  // Stored ahead of the decode, so that music id 500 is known and 600 is not.
  const long known_id = songs_->AddSongItem(FillSongItemFromPayload(known));

  SongListPayload payload;
  // Id 500 comes first with another title and again last with none. Both must give the seeded
  // song, so three elements yield three ids but only one new song.
  ASSERT_TRUE(DecodeSongListPayload(
      L"{\"songList\":[{\"musicId\":500,\"musicName\":\"renamed\"},"
      L"{\"musicId\":600,\"musicName\":\"new\",\"singerName\":\"s\","
      L"\"albumName\":\"a\",\"url_list\":[{\"url\":\"http://u/6\","
      L"\"bitrate\":128,\"type\":2,\"duration\":\"3:05\"}]},"
      L"{\"musicId\":500}]}",
      songs_.get(), urls_.get(), &payload));
  ASSERT_EQ(3u, payload.song_ids.size());
  EXPECT_EQ(known_id, payload.song_ids[0]);
  EXPECT_EQ(known_id, payload.song_ids[2]);
  // The page's "renamed" is ignored: a known song keeps the data it has.
  EXPECT_EQ(L"kept", Song(known_id).Title);

  const SongItem created = Song(payload.song_ids[1]);
  EXPECT_EQ(600, created.MusicId);
  EXPECT_EQ(L"new", created.Title);
  EXPECT_EQ(L"s", created.Singer);
  EXPECT_EQ(L"a", created.Album);
  // The length comes from the online URL's item.
  EXPECT_EQ(185000, created.EndTime);
  SongUrlCenter::ItemPtr url =
      urls_->FindPlayOnlineUrl(payload.song_ids[1], false);
  ASSERT_TRUE(url);

  // A refused text creates nothing.
  EXPECT_FALSE(DecodeSongListPayload(L"{\"songList\":[{\"musicId\":\"7\"}]}",
                                     songs_.get(), urls_.get(), &payload));
  // Absence passes in either form: the lookup returns false, or it returns true and leaves the id
  // at -1.
  long none = -1;
  EXPECT_FALSE(songs_->FindSongItem(7, &none) && none != -1);
}

TEST_F(WebPayloadCentresTest, ChannelsAndChannelSongs) {
  auto listed = std::make_shared<RadioChannel>(21, radio_->environment());
  // Puts channel 21 in the history list, where the decoder can find it.
  radio_->OnRadioChannelLoaded(kRadioChannelHistory, {listed});
  RadioChannelPtr channel = DecodeChannelPayload(
      L"{\"channelId\":21,\"channelName\":\"晨\",\"channelType\":2,"
      L"\"channelPicture\":\"http://p/21\"}",
      radio_.get());
  // The listed channel itself, changed in place.
  EXPECT_EQ(listed, channel);
  EXPECT_EQ(L"晨", listed->ChannelName);
  EXPECT_EQ(2, listed->ChannelType);
  EXPECT_EQ(L"http://p/21", listed->PictureUrl);
  // Channel 22 is in no list, so a new one is made, and the missing name, type and picture do not
  // refuse it.
  channel = DecodeChannelPayload(L"{\"channelId\":22}", radio_.get());
  ASSERT_TRUE(channel);
  EXPECT_EQ(22, channel->channel_id());
  EXPECT_FALSE(DecodeChannelPayload(L"<html>", radio_.get()));

  const long song_id = DecodeChannelSongPayload(
      L"{\"musicId\":31,\"musicName\":\"t\",\"singerName\":\"s\"}",
      songs_.get(), urls_.get());
  ASSERT_NE(-1, song_id);
  // The page's id goes to MusicId2 and MusicId stays 0, so a radio id cannot be mistaken for a
  // library song with the same number.
  EXPECT_EQ(31, Song(song_id).MusicId2);
  EXPECT_EQ(L"t", Song(song_id).Title);
  EXPECT_EQ(0, Song(song_id).MusicId);
  // The same id without names finds the song just created instead of making a second one.
  EXPECT_EQ(song_id, DecodeChannelSongPayload(L"{\"musicId\":31}", songs_.get(),
                                              urls_.get()));
  EXPECT_EQ(-1, DecodeChannelSongPayload(L"{\"musicId\":{}}", songs_.get(),
                                         urls_.get()));
}

}  // namespace
