// MatroskaContainer: Matroska files (DocType "matroska") read with libebml
// and libmatroska, in the module of its own (matroska_module.h). The header
// elements are read once; a cue table built from the Cues element serves
// seeking; every frame of every block becomes a packet. The file's structure is
// walked element by element with each element's size checked against its parent
// and the source, so a damaged file ends its stream instead of sending the
// reader astray.

#ifndef KESTREL_MEDIA_MATROSKA_CONTAINER_H_
#define KESTREL_MEDIA_MATROSKA_CONTAINER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "kestrel/media/matroska_module.h"
#include "kestrel/media/media_container.h"
#include "platform/dshow/dshow.h"

class AsyncReaderIO;

namespace libebml {
class EbmlElement;
class EbmlStream;
class EbmlSemanticContext;
}  // namespace libebml

namespace libmatroska {
class KaxCluster;
}

class MatroskaContainer : public MediaContainer, public MatroskaTrackCaches {
 public:
  struct CueEntry {
    int64_t time;      // 100 ns.
    int64_t position;  // Of the cluster, from the Segment's data.
  };

  // Takes a reference on `reader`.
  MatroskaContainer(StartBufferTimeProvider* provider, IAsyncReader* reader);
  ~MatroskaContainer() override;

  bool Open() override;
  bool GetTracks(std::vector<TrackRef>* tracks) override;
  bool PrepareStreaming() override;
  bool Seek(int64_t time) override;
  bool ReadPacket(PacketList* out) override;

  const std::vector<CueEntry>& cue_table() const { return cue_table_; }
  int64_t timecode_scale() const { return timecode_scale_; }
  bool min_cache(int32_t track) const override;

 private:
  // An element found in the file: where its data starts and ends.
  struct Found {
    std::unique_ptr<libebml::EbmlElement> element;
    int64_t data = 0;
    int64_t end = 0;
    bool finite = true;
    int upper = 0;  // > 0: the element belongs to a level above.
  };
  // A master element's data range.
  struct Range {
    int64_t data = -1;
    int64_t end = -1;
    bool found() const { return data >= 0; }
  };

  // The next element from `position` within [position, end) in
  // `context`. False when none fits.
  bool FindChild(const libebml::EbmlSemanticContext& context,
                 int64_t position,
                 int64_t end,
                 Found* found);
  // FindChild for a walk over a parent's children: false as well for an
  // element that belongs above or would not move the walk forward.
  bool NextChild(const libebml::EbmlSemanticContext& context,
                 int64_t position,
                 int64_t end,
                 Found* found);
  // Reads a leaf element's data; false when it cannot.
  bool ReadLeaf(const Found& found);
  bool ReadInfo(const Range& info);
  // Makes the first Cluster at or after `position` current.
  bool EnterClusterFrom(int64_t position);
  void EnterCluster(Found cluster);
  // One element of the current cluster; packets go to `out`.
  bool ReadClusterElement(PacketList* out);
  void AddFrames(const Found& block,
                 bool simple,
                 bool in_group,
                 PacketList* out);
  bool OpenImpl();
  bool GetTracksImpl(std::vector<TrackRef>* tracks);
  bool PrepareStreamingImpl();
  bool SeekImpl(int64_t time);
  bool ReadPacketImpl(PacketList* out);
  // Reads from the cluster of `entry` until the packets pass `time`: 1
  // positioned, 0 failed, -1 the search must start at an earlier entry.
  int SeekFromCueEntry(const CueEntry& entry, int64_t time);

  std::unique_ptr<AsyncReaderIO> io_;
  std::unique_ptr<libebml::EbmlStream> stream_;
  std::unique_ptr<libebml::EbmlElement> segment_;
  int64_t segment_data_ = 0;
  int64_t segment_end_ = 0;
  Range tracks_;
  Range cues_;
  Range tags_;
  // The cluster being read and the position of its next element.
  std::unique_ptr<libmatroska::KaxCluster> cluster_;
  int64_t cluster_end_ = 0;
  int64_t cluster_next_ = 0;
  int64_t first_cluster_ = -1;
  int64_t timecode_scale_ = 0;
  std::vector<CueEntry> cue_table_;
  // The tracks GetTracks made, enabled or not: frames of other track
  // numbers are dropped here.
  std::set<int32_t> known_tracks_;
  std::map<int32_t, bool> min_cache_;
  int32_t track_count_ = 0;
  // Packets a seek read ahead, handed out again before the file is read.
  PacketList replay_;
};

#endif  // KESTREL_MEDIA_MATROSKA_CONTAINER_H_
