// Reads tags in helper processes, so that a file that crashes or hangs the
// tag library costs that file's tags and nothing else. A helper reads file
// after file; it is started on first use, and again after it died or was
// killed for taking longer than the time limit on one file. Batches are
// shared out among several helpers that read in parallel; each is sent a
// few paths ahead, so that it goes from file to file without a round trip,
// and the paths held up behind a slow file are read by an idle helper.
//
// The helper is the program "qirvo_tag_reader" beside the program (or any
// command given); it runs RunTagReaderHelper over its standard input and
// output: it sends 'R' once loaded, then answers each request (a
// length-prefixed UTF-8 path) with a result byte and a length-prefixed
// UTF-8 text for each of kFileTagTexts, in its order.

#ifndef CORE_SONGCENTER_TAG_READER_PROCESS_H_
#define CORE_SONGCENTER_TAG_READER_PROCESS_H_

#include <stddef.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/songcenter/tag_reader.h"

class TagReaderProcess : public TagReader {
 public:
  static constexpr int kDefaultTimeLimitMs = 10000;
  // Helpers reading a batch at once: 0 picks by the number of processors.
  static constexpr int kDefaultHelpers = 0;

  // |command| is the helper's program and its arguments.
  explicit TagReaderProcess(const std::wstring& helper_path,
                            int time_limit_ms = kDefaultTimeLimitMs,
                            int helpers = kDefaultHelpers);
  explicit TagReaderProcess(const std::vector<std::string>& command,
                            int time_limit_ms = kDefaultTimeLimitMs,
                            int helpers = kDefaultHelpers);
  ~TagReaderProcess() override;
  TagReaderProcess(const TagReaderProcess&) = delete;
  TagReaderProcess& operator=(const TagReaderProcess&) = delete;

  // kOpenFailed also when no helper could be started (the file is then
  // tried again another time); kReaderFailed when the helper died or ran
  // out of time on this file.
  Result ReadTags(const std::wstring& path, FileTags* tags) override;
  // A cancel kills the helpers still reading.
  void ReadTagsBatch(const std::vector<std::wstring>& paths,
                     const std::function<bool()>& cancelled,
                     const BatchCallback& done) override;

  // How many helpers were started so far.
  int started_count() const { return started_count_; }
  // The limit on one file, from the next file on.
  void set_time_limit_ms(int milliseconds) { time_limit_ms_ = milliseconds; }
  // Time a new helper gets to load (a sanitized helper on a loaded machine
  // may need far more than a listener's).
  void set_start_limit_ms(int milliseconds) { start_limit_ms_ = milliseconds; }

 private:
  struct Helper {
    pid_t pid = -1;
    int socket = -1;
    // It sent the byte that says it has loaded.
    bool ready = false;
    // Bytes read from |socket| past the last answer taken.
    std::string received;
  };

  struct Batch;

  // Starts the helper's process without waiting for it to load.
  bool Spawn(Helper* helper);
  // Spawns the helper when it has no process, and waits for it to load.
  bool Start(Helper* helper);
  void Stop(Helper* helper);
  static constexpr int kStartLimitMs = 10000;
  // Paths a helper is sent ahead of its answers.
  static constexpr size_t kPathsAhead = 32;
  // A helper on one file this long holds up the paths sent after it: an
  // idle helper reads them too.
  static constexpr int kHeldUpMs = 1000;

  // Sends helper |h| one more path of |batch| (up to kPathsAhead); false
  // when it took none.
  bool Feed(size_t h, Batch* batch, const BatchCallback& done);
  // A path sent behind a held-up file that no other helper was sent.
  static bool Steal(const Batch& batch, size_t* index);
  // Reads the answers helper |h| has given, waiting for the first.
  void Collect(size_t h,
               const std::function<bool()>& cancelled,
               Batch* batch,
               const BatchCallback& done);

  // Hands |path| to |helper|, starting it (again) when needed; |deadline|
  // gets the moment its answer is due.
  bool Send(Helper* helper,
            const std::wstring& path,
            std::chrono::steady_clock::time_point* deadline);
  // The helper's answer, which has begun to arrive or is awaited until
  // |deadline|; kReaderFailed (and the helper stopped) when it never comes.
  Result Receive(Helper* helper,
                 const std::chrono::steady_clock::time_point& deadline,
                 FileTags* tags);

  std::vector<std::string> command_;
  int time_limit_ms_;
  int start_limit_ms_ = kStartLimitMs;
  std::vector<Helper> helpers_;
  int started_count_ = 0;
};

// The helper's loop: reads requests from |in_fd|, reads their tags with
// |reader| and answers on |out_fd| until the input ends. Returns the
// process's exit code.
int RunTagReaderHelper(int in_fd, int out_fd, TagReader* reader);

// Reads one answer of a helper from |fd|: its result and the tag texts
// (kFileTagTexts). Bytes that arrive by |deadline| count; false when the answer
// is not whole by then, or is no answer (a result beyond kReaderFailed, a text
// longer than 1 MB): a helper may have been broken by the file it read. With
// |carry|, reads what has arrived at once and keeps the bytes past this
// answer there for the next call (which must pass the same |carry|);
// without, reads exactly the answer's bytes.
bool ReadTagReaderAnswer(int fd,
                         const std::chrono::steady_clock::time_point& deadline,
                         TagReader::Result* result,
                         FileTags* tags,
                         std::string* carry = nullptr);

#endif  // CORE_SONGCENTER_TAG_READER_PROCESS_H_
