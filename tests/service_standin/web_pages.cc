#include "service_standin/web_pages.h"

#include <stdlib.h>

#include "service_standin/standin_json.h"

namespace service_standin {

namespace {

// Both strings are literals, so the copies of a Section that the handlers keep stay valid.
struct Section {
  const char* page;
  const char* title;
};
// The order matters: a section's index is added to kFirstSectionList to give its list id, so
// "recommend.html" answers 100 and "song_simple.html" 106. Inserting an entry shifts the ids after
// it.
const Section kSections[] = {
    {"recommend.html", "推荐"},   {"rank.html", "排行"},
    {"radio.html", "电台"},       {"category.html", "分类"},
    {"singer.html", "歌手"},      {"album.html", "专辑"},
    {"song_simple.html", "单曲"},
};
// The three searches run the same filter over the same songs; just the path and the word after the
// keyword in the title differ.
const Section kSearches[] = {
    {"search_single.html", "单曲"},
    {"search_album.html", "专辑"},
    {"search_playlist.html", "歌单"},
};
// The list id a section's songs come from: its index after this.
const int kFirstSectionList = 100;

// Script data inside a page: no "<" that could end the script.
std::string ScriptSafe(const std::string& json) {
  std::string out;
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else if (c != '\n')
      out += c;
  }
  return out;
}

// Gives a quoted and escaped literal, so a keyword holding quotes cannot break the object it is
// put into.
std::string JsonText(const std::string& utf8) {
  return ScriptSafe(WriteJson(Json::Value(utf8)));
}

// The layout fixes where tests can click: no body margin, a bar of 48 pixels, then rows 40 high
// with a play button 80 wide. Changing a size here moves the first row. The bar's div is left open
// for SectionLinks() to fill and close.
const char kHead[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
    "body{margin:0;font:14px sans-serif;background:#f2f4f7}"
    "#bar{height:48px;background:#2a6fd6;color:#fff;overflow:hidden}"
    "#bar a{color:#fff;margin:0 6px;line-height:48px}"
    "#title{margin:0 14px}"
    ".row{height:40px;display:flex;align-items:center;background:#fff;"
    "border-bottom:1px solid #dde2ea}"
    ".row button{height:40px;border:0;background:#e8eef8}"
    ".row .play{width:80px;background:#2fb36b;color:#fff}"
    ".row span{flex:1;padding:0 8px}"
    "</style></head><body><div id='bar'><b id='title'></b>";

// Every page: its data, the functions the program calls, the buttons.
const char kScript[] =
    "<div id='rows'></div><div id='tools'>"
    "<button id='playall' onclick='playAll()'>播放全部</button>"
    "<button id='collect' onclick='collect()'>收藏</button>"
    "<button id='openalbum' onclick='openAlbum()'>专辑页</button>"
    "</div><pre id='notes'></pre><script>"
    "var notes = [], paused = 0;"
    "function ClientNotifyWeb(kind, text) {"
    "  notes.push(kind + ' ' + text);"
    "  document.getElementById('notes').textContent = notes.join('\\n'); }"
    "function onPause() { paused += 1; }"
    "function payload(list, op) { return JSON.stringify({listId: page.listId,"
    "  listName: page.title, source: page.source, opType: op,"
    "  songList: list}); }"
    "function play(i) { window.external.Play(payload([page.songs[i]], 0)); }"
    "function playAll() { window.external.Play(payload(page.songs, 3)); }"
    "function download(i) {"
    "  window.external.Download(payload([page.songs[i]], 0)); }"
    "function addToList(i) {"
    "  window.external.AddToList(-1, payload([page.songs[i]], 0)); }"
    "function collect() {"
    "  if (page.channel) return window.external.Collect(2,"
    "      JSON.stringify(page.channel));"
    "  return window.external.Collect(1, payload(page.songs, 0)); }"
    "function playChannel() {"
    "  window.external.PlayChannel(JSON.stringify(page.channel)); }"
    "function openAlbum() { window.external.WebNotifyClient(3,"
    "  JSON.stringify({type: 'album', url: location.href.replace("
    "      /[^\\/]*$/, '') + 'album.html'})); }"
    "function row(label, text, act, more) {"
    "  var r = document.createElement('div'); r.className = 'row';"
    "  var b = document.createElement('button'); b.className = 'play';"
    "  b.textContent = label; b.onclick = act; r.appendChild(b);"
    "  var s = document.createElement('span'); s.textContent = text;"
    "  r.appendChild(s);"
    "  for (var k = 0; k < more.length; ++k) {"
    "    var m = document.createElement('button');"
    "    m.textContent = more[k][0]; m.onclick = more[k][1];"
    "    r.appendChild(m); }"
    "  document.getElementById('rows').appendChild(r); }"
    "document.getElementById('title').textContent = page.title;"
    "if (page.channel) row('播放', page.channel.channelName, playChannel, []);"
    "page.songs.forEach(function (song, i) {"
    "  row('播放', song.musicName + ' - ' + song.singerName,"
    "      function () { play(i); },"
    "      [['下载', function () { download(i); }],"
    "       ['添加到', function () { addToList(i); }]]); });"
    "</script></body></html>";

// The links are relative, so they work under whatever prefix the pages are served at.
std::string SectionLinks() {
  std::string links;
  for (const Section& section : kSections) {
    links +=
        std::string("<a href='") + section.page + "'>" + section.title + "</a>";
  }
  return links + "</div>";
}

// The data's script must come before kScript, which reads page.title and page.songs as soon as it
// runs. |data| is inserted as it stands, so callers escape its parts first.
std::string Page(const std::string& data) {
  return std::string(kHead) + SectionLinks() + "<script>var page = " + data +
         ";</script>" + kScript;
}

std::string SongArray(const std::vector<Song>& songs) {
  std::string array = "[";
  for (const Song& song : songs) {
    // More than the opening bracket means a song came before, so commas fall only between songs;
    // no songs give "[]".
    if (array.size() > 1)
      array += ",";
    array += ScriptSafe(ServiceStandin::PageSongJson(song));
  }
  return array + "]";
}

PathHandler Answer(std::function<std::string(const RecordedRequest&)> page) {
  return [page](RecordedRequest* record, int* status, std::string* body,
                std::string* type) {
    *status = 200;
    *body = page(*record);
    *type = "text/html; charset=utf-8";
  };
}

}  // namespace

WebPages::WebPages(ServiceStandin* standin, const std::string& prefix) {
  // The handlers hold the stand-in, not this object: a test may let its
  // pages go before the stand-in while a request is still being answered.
  for (size_t i = 0; i < sizeof(kSections) / sizeof(kSections[0]); ++i) {
    const Section& section = kSections[i];
    standin->AddPathHandler(
        prefix + section.page,
        Answer([standin, section, i](const RecordedRequest&) {
          // The captures are copies, as |section| and |i| end with the loop. Source 1 marks
          // library songs, against 2 for search results, and the script passes it on with each
          // song list.
          return Page("{title: " + JsonText(section.title) +
                      ", listId: " + std::to_string(kFirstSectionList + i) +
                      ", source: 1, songs: " + SongArray(standin->Songs()) +
                      "}");
        }));
  }
  for (const Section& search : kSearches) {
    standin->AddPathHandler(
        prefix + search.page,
        Answer([standin, search](const RecordedRequest& record) {
          const std::string keyword = Param(record.params, "q");
          std::vector<Song> found;
          for (const Song& song : standin->Songs()) {
            // The match compares UTF-8 bytes and is case-sensitive. An empty keyword is found at
            // position 0 of any name, so it lists all songs.
            if (song.name.find(keyword) != std::string::npos ||
                song.singer.find(keyword) != std::string::npos) {
              found.push_back(song);
            }
          }
          return Page("{title: " + JsonText(keyword + " " + search.title) +
                      ", listId: 0, source: 2, songs: " + SongArray(found) +
                      "}");
        }));
  }
  standin->AddPathHandler(
      prefix + "channel_info.html", Answer([](const RecordedRequest& record) {
        // Text that is not a number gives channel 0, so the page is still answered.
        const int id = atoi(Param(record.params, "cid").c_str());
        Json::Value channel(Json::objectValue);
        channel["channelId"] = id;
        channel["channelName"] = "电台 " + std::to_string(id);
        channel["channelType"] = 1;
        channel["channelPicture"] = "";
        // The channel object makes the script add a play row for it and turns collect into
        // Collect(2) with the channel instead of Collect(1) with songs. As the song list is empty,
        // the channel's row is the first one.
        return Page("{title: " + JsonText("电台 " + std::to_string(id)) +
                    ", listId: 0, source: 1, songs: [], channel: " +
                    ScriptSafe(WriteJson(channel)) + "}");
      }));
}

}  // namespace service_standin
