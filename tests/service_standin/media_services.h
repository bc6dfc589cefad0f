// The stand-in's lyric, picture and search-suggestion services, written
// from the protocol alone so that they judge the client independently:
//
// - "/lrc/search.do" (signed, family 1): the lyrics whose title contains
//   the "title" parameter, as <lrc_list> of <lrc lrcID title artist trc>.
// - "/down?lrcid=&code=": the lyric's text (UTF-8) when the code matches
//   the scramble of its title, artist and id; 403 otherwise.
// - "/picdown/picsearch.do" (signed, family 1): the pictures of the
//   "artist" parameter as <tt_song_list ip=...><tt_songinfo> of items
//   whose uid0..uid3 hide the file name (TEA); the file is served below
//   the answer's ip.
// - "/search/associate?q=": {"code":1,"data":[{"val","hit","hot"}]}.
//
//   service_standin::MediaServices media(&standin);
//   media.AddLyric({123, "Title", "Artist", true, "[00:01.00]<100>a"});

#ifndef SERVICE_STANDIN_MEDIA_SERVICES_H_
#define SERVICE_STANDIN_MEDIA_SERVICES_H_

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "service_standin/service_standin.h"

namespace service_standin {

// The download code of a lyric, from its UTF-8 title and artist.
std::string LyricDownloadCode(const std::string& title,
                              const std::string& artist,
                              uint32_t id);

class MediaServices {
 public:
  struct Lyric {
    uint32_t id = 0;
    std::string title;  // UTF-8
    std::string artist;
    bool trc = false;
    std::string text;  // the file as served, UTF-8
  };
  struct Picture {
    std::string artist;  // UTF-8
    std::string bytes;
  };
  struct Suggestion {
    std::string val;  // UTF-8
    int hit = 0;
    int hot = 0;
  };

  // Answers the paths above on |standin| from now on.
  explicit MediaServices(ServiceStandin* standin);

  void AddLyric(const Lyric& lyric);
  // Every picture of an artist is one item of its answer, in order added.
  void AddPicture(const Picture& picture);
  // |code| is sent as a text when |code_as_text|.
  void SetSuggestions(const std::string& query,
                      const std::vector<Suggestion>& values,
                      int code = 1,
                      bool code_as_text = false);

  // The path below "/pic/" the n-th picture is served at.
  static std::string PicturePath(size_t n);

 private:
  struct SuggestionAnswer {
    std::string query;
    std::vector<Suggestion> values;
    int code = 1;
    bool code_as_text = false;
  };

  void AnswerLyricSearch(RecordedRequest* record,
                         int* status,
                         std::string* body,
                         std::string* content_type);
  void AnswerLyricDownload(RecordedRequest* record,
                           int* status,
                           std::string* body,
                           std::string* content_type);
  void AnswerPictureSearch(RecordedRequest* record,
                           int* status,
                           std::string* body,
                           std::string* content_type);
  void AnswerSuggestions(RecordedRequest* record,
                         int* status,
                         std::string* body,
                         std::string* content_type);

  ServiceStandin* standin_;
  std::mutex lock_;
  std::vector<Lyric> lyrics_;
  std::vector<Picture> pictures_;
  std::vector<SuggestionAnswer> suggestions_;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_MEDIA_SERVICES_H_
