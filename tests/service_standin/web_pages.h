// The stand-in's own small pages for the program's web panels, calling
// window.external as the library's pages do (the services' real pages are
// outside):
//
// - the library's sections under the page base ("recommend.html",
//   "rank.html", "radio.html", "category.html", "singer.html",
//   "album.html", "song_simple.html"): the stand-in's songs, each with
//   play, download and add-to-list buttons, a play-all and a collect
//   button, links between the sections, and a button asking the program to
//   open the album section;
// - the searches ("search_single.html", "search_album.html",
//   "search_playlist.html", keyword "q"): the songs whose name or singer
//   holds the keyword, handed over as search results (source 2);
// - a channel's page ("channel_info.html?cid=N"): play and collect it.
//
// Every page keeps what the program tells it: notes(), the
// "ClientNotifyWeb" calls as "kind text" lines, and paused, the "onPause"
// calls. A page's first song row lies at (0, 48)-(width, 88), its play
// button at its left end, 80 pixels wide.
//
// The outside logins' authorization pages belong to SnsServices.

#ifndef SERVICE_STANDIN_WEB_PAGES_H_
#define SERVICE_STANDIN_WEB_PAGES_H_

#include <string>

#include "service_standin/service_standin.h"

namespace service_standin {

class WebPages {
 public:
  // Serves the pages at |prefix| + name (the path of the page base, "/"
  // for the example catalogue's).
  explicit WebPages(ServiceStandin* standin, const std::string& prefix = "/");
  WebPages(const WebPages&) = delete;
  WebPages& operator=(const WebPages&) = delete;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_WEB_PAGES_H_
