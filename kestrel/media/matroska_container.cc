/*
 * Reads a Matroska file through libebml and libmatroska, checking element sizes against their
 * parents, and turns it into tracks, a cue table and timed packets. Opening notes where the
 * top-level parts lie, learns the track numbers and seeks to 0. Reading then steps through the
 * clusters element by element, while a seek leaves the packets it read ahead in replay_, which the
 * next read hands out first. The methods share one file pointer, so each sets it before it reads.
 * Times leave here in units of 100 ns, while the file counts in timecode units of timecode_scale_
 * nanoseconds.
 */
#include "kestrel/media/matroska_container.h"

#include <ebml/EbmlHead.h>
#include <ebml/EbmlStream.h>
#include <ebml/EbmlSubHead.h>
#include <math.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "kestrel/foundation/com_ptr.h"
#include "kestrel/media/async_reader_io.h"
#include "kestrel/media/audio_track.h"
#include "kestrel/media/matroska_block.h"
#include "kestrel/media/video_track.h"

using namespace libebml;      // NOLINT: the library's names read as its own.
using namespace libmatroska;  // NOLINT

namespace {

// The EBML header must start this close to the beginning.
constexpr uint64_t kHeadSearchBytes = 40;
// No leaf element (codec data, a block) of a real file comes near this; a
// larger size is a lie and is not allocated.
constexpr int64_t kMaxLeafBytes = 64 << 20;
// Nanoseconds per timecode unit when the Info names none: 1 ms.
constexpr int64_t kDefaultTimecodeScale = 1000000;

// An element of the class `id` names. An element the library did not
// expect where it lies (a dummy) carries the ID it read but not the class.
bool Is(const EbmlElement* element, const EbmlId& id) {
  return !element->IsDummy() && static_cast<const EbmlId&>(*element) == id;
}

// The cast is unchecked: the caller must have matched the class with Is() and loaded the value
// with ReadLeaf().
uint64_t UInt(const EbmlElement* element) {
  return static_cast<const EbmlUInteger*>(element)->GetValue();
}

double Float(const EbmlElement* element) {
  return static_cast<const EbmlFloat*>(element)->GetValue();
}

// Collected from a TrackEntry before its track is made, so that the order
// of the entry's children does not matter.
struct TrackFields {
  int32_t number = 0;
  uint64_t type = 0;
  // An entry without the flag counts as default.
  bool enabled = true;
  bool min_cache = false;
  int64_t default_duration = 0;
  std::string codec_id;
  std::vector<uint8_t> codec_private;
  // The format's defaults, for the elements muxers leave out (mkvmerge
  // writes no channel count for mono).
  uint32_t sample_rate = 8000;
  uint32_t channels = 1;
  uint32_t bits = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t display_width = 0;
  int32_t display_height = 0;
  float frame_rate = 0;
};

// Appends the tracks flagged default, in file order. Many muxers flag no
// track default: a file whose audio tracks are all unflagged still plays
// its first one.
void AppendPlayableTracks(std::vector<std::pair<TrackRef, bool>>* made,
                          std::vector<TrackRef>* tracks) {
  const auto is_audio = [](const std::pair<TrackRef, bool>& entry) {
    return entry.first->GetType() == Track::kAudio;
  };
  const bool audio_flagged = std::any_of(
      made->begin(), made->end(),
      [&](const auto& entry) { return entry.second && is_audio(entry); });
  // With two unflagged audio tracks and a flagged video track, the first audio track and the video
  // are appended. An unflagged video track gets no such rescue.
  if (!audio_flagged) {
    const auto first_audio = std::find_if(made->begin(), made->end(), is_audio);
    if (first_audio != made->end())
      first_audio->second = true;
  }
  // Moves the references out, so the appended entries of made are empty afterwards.
  for (auto& entry : *made) {
    if (entry.second)
      tracks->push_back(std::move(entry.first));
  }
}

// Matroska codecs decoded through a WAVE format tag: by the core's own MP3
// decoder, or by an outside decoder (AAC, Opus, AC-3, DTS) that finds the
// codec by its tag and reads the codec private data after the header.
struct CodecTag {
  const char* codec_id;
  uint32_t format_tag;
};
const CodecTag kCodecTags[] = {
    {"A_MPEG/L3", 0x55}, {"A_MPEG/L2", 0x50}, {"A_MPEG/L1", 0x50},
    {"A_AAC", 0xFF},     {"A_OPUS", 0x704F},  {"A_AC3", 0x2000},
    {"A_DTS", 0x2001},
};

// Codec IDs are compared whole; one that matches nothing leaves the track's format tag as it was.
// The track's channels, bits and sample rate must already be set, since the PCM sizes are computed
// from them.
void SetWaveFormatFromCodec(AudioTrack* track) {
  for (const CodecTag& codec : kCodecTags) {
    if (track->codec_id == codec.codec_id)
      track->format_tag = codec.format_tag;
  }
  if (track->codec_id == "A_PCM/INT/LIT") {
    track->format_tag = 1;
    // Bits are rounded up to whole bytes: 2 channels of 20 bits take 2 * (27 / 8) = 6 bytes, which
    // at 48000 Hz gives 288000 bytes a second.
    track->block_align = track->channels * ((track->bits_per_sample + 7) / 8);
    track->avg_bytes_per_sec = track->block_align * track->sample_rate;
  }
}

// The reader's ISourceStream face, when it has one.
ComPtr<ISourceStream> SourceStreamOf(IAsyncReader* reader) {
  ISourceStream* stream = nullptr;
  if (FAILED(reader->QueryInterface(IID_ISourceStream,
                                    reinterpret_cast<void**>(&stream)))) {
    stream = nullptr;
  }
  return ComPtr<ISourceStream>(stream, false);
}

}  // namespace

// stream_ is built over *io_, and members are initialized in the order the class declares them,
// not the order written here, so io_ has to be declared before stream_.
MatroskaContainer::MatroskaContainer(StartBufferTimeProvider* provider,
                                     IAsyncReader* reader)
    : MediaContainer(provider, SourceStreamOf(reader).get()),
      io_(std::make_unique<AsyncReaderIO>(reader)),
      stream_(std::make_unique<EbmlStream>(*io_)) {}

MatroskaContainer::~MatroskaContainer() {
  // Elements before the stream and the stream before the io they read.
  cluster_.reset();
  segment_.reset();
  stream_.reset();
  io_.reset();
}

// A track number that was never described answers false.
bool MatroskaContainer::min_cache(int32_t track) const {
  auto it = min_cache_.find(track);
  return it != min_cache_.end() && it->second;
}

// Reads the header of the next element at position and reports its extent in absolute offsets: a
// header of 12 bytes at 100 with size 50 gives data 112 and end 162. The element's content is not
// loaded. An upper above 0 means the element belongs to a level above the parent, so the caller
// has to test it before treating the result as a child.
bool MatroskaContainer::FindChild(const EbmlSemanticContext& context,
                                  int64_t position,
                                  int64_t end,
                                  Found* found) {
  end = std::min(end, io_->length());
  if (position < 0 || position >= end)
    return false;
  io_->setFilePointer(position);
  int upper = 0;
  EbmlElement* element = stream_->FindNextElement(
      context, upper, static_cast<uint64_t>(end - position), true, 1);
  if (!element)
    return false;
  // Frees the element a reused Found held before, so nothing may still point into the previous
  // one.
  found->element.reset(element);
  found->upper = upper;
  found->data =
      static_cast<int64_t>(element->GetElementPosition()) + element->HeadSize();
  found->finite = element->IsFiniteSize();
  // An element of unknown size is taken to run as far as its parent may.
  if (!found->finite) {
    found->end = end;
    return true;
  }
  // Compared by subtraction, after data is known not to pass end, so that a huge size cannot
  // overflow a sum. With data 112 and end 150, a size of 50 exceeds the 38 bytes left.
  const uint64_t size = element->GetSize();
  // A size that reaches beyond its parent or the source is a lie.
  if (found->data > end || size > static_cast<uint64_t>(end - found->data)) {
    if (upper <= 0)
      return false;
    // An element of a level above ends the parent where it starts.
    found->finite = false;
    found->end = end;
    return true;
  }
  found->end = found->data + static_cast<int64_t>(size);
  return true;
}

// Gives false both at the end of the parent and at an element it cannot use, so a walk keeps what
// it read before the damage. Walks that must accept an unknown size, such as the one over the
// segment's clusters, call FindChild instead.
bool MatroskaContainer::NextChild(const EbmlSemanticContext& context,
                                  int64_t position,
                                  int64_t end,
                                  Found* found) {
  // Each step of a walk moves forward, so a walk always ends.
  return FindChild(context, position, end, found) && found->upper <= 0 &&
         found->finite && found->end > position;
}

// Loads the value of an element whose header FindChild read; before this its value means nothing.
// The pointer is set again because finding or reading other elements moves it.
bool MatroskaContainer::ReadLeaf(const Found& found) {
  if (!found.finite || found.end - found.data > kMaxLeafBytes)
    return false;
  io_->setFilePointer(found.data);
  found.element->ReadData(*io_, SCOPE_ALL_DATA);
  return true;
}

// The library and the io may throw on damaged data; the wrappers here turn that into false. The
// Impl methods let exceptions pass, so one thrown in GetTracksImpl during opening ends up here.
bool MatroskaContainer::Open() {
  try {
    return OpenImpl();
  } catch (...) {
    return false;
  }
}

bool MatroskaContainer::OpenImpl() {
  io_->setFilePointer(0);
  std::unique_ptr<EbmlElement> head(
      stream_->FindNextID(EBML_INFO(EbmlHead), kHeadSearchBytes));
  if (!head || !head->IsFiniteSize())
    return false;
  const int64_t head_data =
      static_cast<int64_t>(head->GetElementPosition()) + head->HeadSize();
  // Checked before the size is cast and added, so that head_end cannot overflow.
  if (head->GetSize() > static_cast<uint64_t>(io_->length()))
    return false;
  const int64_t head_end = head_data + static_cast<int64_t>(head->GetSize());
  bool matroska = false;
  Found child;
  for (int64_t at = head_data;
       NextChild(EBML_CONTEXT(head.get()), at, head_end, &child);
       at = child.end) {
    if (Is(child.element.get(), EBML_ID(EDocType))) {
      if (!ReadLeaf(child))
        return false;
      // The match is exact: a file whose DocType is "webm", or which has none, is not opened.
      matroska = static_cast<const EbmlString&>(*child.element).GetValue() ==
                 "matroska";
    }
  }
  if (!matroska)
    return false;

  // Reading the header's children moved the pointer, so the search for the Segment starts afresh
  // behind the header.
  io_->setFilePointer(head_end);
  // Any size: a cut file still holds what its Segment announced so far.
  segment_.reset(stream_->FindNextID(EBML_INFO(KaxSegment),
                                     std::numeric_limits<uint64_t>::max()));
  if (!segment_ || !Is(segment_.get(), EBML_ID(KaxSegment)))
    return false;
  segment_data_ = static_cast<int64_t>(segment_->GetElementPosition()) +
                  segment_->HeadSize();
  // The segment ends at its announced size or at the end of the source, whichever comes first.
  // With data at 60 and size 5000, a source of 3000 bytes gives 3000 and one of 10000 gives 5060.
  // An unknown size also gives the source's end.
  segment_end_ = io_->length();
  if (segment_->IsFiniteSize() &&
      segment_->GetSize() <
          static_cast<uint64_t>(segment_end_ - segment_data_)) {
    segment_end_ = segment_data_ + static_cast<int64_t>(segment_->GetSize());
  }

  Range info;
  Found level1;
  int64_t at = segment_data_;
  // FindChild rather than NextChild, because a cluster of unknown size must still be noticed as
  // the first cluster before the walk stops.
  while (FindChild(EBML_CONTEXT(segment_.get()), at, segment_end_, &level1) &&
         level1.upper <= 0) {
    EbmlElement* element = level1.element.get();
    if (Is(element, EBML_ID(KaxCluster))) {
      // Kept as an absolute offset, whereas cue positions count from segment_data_; SeekImpl
      // converts it.
      if (first_cluster_ < 0) {
        first_cluster_ = static_cast<int64_t>(element->GetElementPosition());
      }
      // The Cues usually follow the clusters; the clusters are skipped by
      // their sizes to find them.
      if (cues_.found() || !level1.finite)
        break;
    } else if (Is(element, EBML_ID(KaxTracks))) {
      if (!tracks_.found())
        tracks_ = {level1.data, level1.end};
    } else if (Is(element, EBML_ID(KaxInfo))) {
      if (!info.found()) {
        // The first Info counts, and one without a usable duration fails the opening at once.
        info = {level1.data, level1.end};
        if (!ReadInfo(info))
          return false;
      }
    } else if (Is(element, EBML_ID(KaxCues))) {
      if (!cues_.found())
        cues_ = {level1.data, level1.end};
      // With the Cues and a cluster both known, the walk need not step over the remaining
      // clusters.
      if (first_cluster_ >= 0)
        break;
    } else if (Is(element, EBML_ID(KaxTags))) {
      tags_ = {level1.data, level1.end};
    }
    if (!level1.finite)
      break;
    at = level1.end;
  }
  // Cues are not required here; without them a seek starts from the first cluster.
  if (!info.found() || !tracks_.found() || first_cluster_ < 0)
    return false;
  // The first packets are read below: which tracks exist must be known.
  std::vector<TrackRef> tracks;
  // The list itself is dropped. The call matters for known_tracks_, without which AddFrames would
  // discard the blocks that the seek below reads.
  if (!GetTracksImpl(&tracks))
    return false;
  // Reads ahead from the start and leaves the first packets in replay_; its result decides whether
  // the file opens.
  return Seek(0);
}

// Sets the timecode scale and the duration. Both values are collected before they are combined,
// since the Duration may come ahead of the TimecodeScale it is counted in.
bool MatroskaContainer::ReadInfo(const Range& info) {
  KaxInfo parent;
  double duration = 0;
  int64_t scale = kDefaultTimecodeScale;
  Found child;
  for (int64_t at = info.data;
       NextChild(EBML_CONTEXT(&parent), at, info.end, &child); at = child.end) {
    if (Is(child.element.get(), EBML_ID(KaxTimecodeScale))) {
      if (!ReadLeaf(child))
        return false;
      scale = static_cast<int64_t>(
          std::min<uint64_t>(UInt(child.element.get()), INT32_MAX));
    } else if (Is(child.element.get(), EBML_ID(KaxDuration))) {
      if (!ReadLeaf(child))
        return false;
      duration = static_cast<float>(Float(child.element.get()));
    }
  }
  timecode_scale_ = scale;
  // Units times nanoseconds per unit, over 100: a duration of 5000 at scale 1000000 gives
  // 50000000, which is 5 s. The negated comparison below also refuses NaN, and the upper limit
  // keeps the cast within int64_t.
  const double units = static_cast<double>(scale) * duration / 100;
  // No duration (or none that fits the clock) cannot be played.
  if (!(units >= 1) || units > 9e18)
    return false;
  duration_ = static_cast<int64_t>(units);
  return true;
}

bool MatroskaContainer::GetTracks(std::vector<TrackRef>* tracks) {
  try {
    return GetTracksImpl(tracks);
  } catch (...) {
    return false;
  }
}

// Rebuilds known_tracks_ and appends to the caller's list. A track that is made but not playable
// stays in known_tracks_, so its packets are still produced; track_count_ counts just the tracks
// appended by this call.
bool MatroskaContainer::GetTracksImpl(std::vector<TrackRef>* tracks) {
  if (!tracks_.found())
    return false;
  KaxTracks tracks_parent;
  known_tracks_.clear();
  // Every track made, in file order, with its default flag.
  std::vector<std::pair<TrackRef, bool>> made;
  Found entry;
  for (int64_t at = tracks_.data;
       NextChild(EBML_CONTEXT(&tracks_parent), at, tracks_.end, &entry);
       at = entry.end) {
    if (!Is(entry.element.get(), EBML_ID(KaxTrackEntry)))
      continue;
    TrackFields fields;
    bool number_seen = false;
    Found field;
    for (int64_t f = entry.data;
         NextChild(EBML_CONTEXT(entry.element.get()), f, entry.end, &field);
         f = field.end) {
      EbmlElement* e = field.element.get();
      // Audio and Video are parents, so they are not loaded as leaves; their children are walked
      // further down.
      const bool master =
          Is(e, EBML_ID(KaxTrackAudio)) || Is(e, EBML_ID(KaxTrackVideo));
      // A leaf that cannot be loaded here fails the whole call, unlike one inside Audio or Video,
      // which is skipped.
      if (!master && !e->IsDummy() && !ReadLeaf(field))
        return false;
      if (Is(e, EBML_ID(KaxTrackNumber))) {
        if (!fields.type)
          fields.number = static_cast<int32_t>(UInt(e) & 0xFF);
        number_seen = true;
      } else if (Is(e, EBML_ID(KaxTrackType))) {
        fields.type = UInt(e);
        if (!number_seen)
          fields.number = 0;
      } else if (Is(e, EBML_ID(KaxTrackFlagDefault))) {
        fields.enabled = UInt(e) != 0;
      } else if (Is(e, EBML_ID(KaxTrackMinCache))) {
        fields.min_cache = UInt(e) != 0;
      } else if (Is(e, EBML_ID(KaxTrackDefaultDuration))) {
        // Capped so that the cast cannot turn a huge value negative.
        fields.default_duration = static_cast<int64_t>(
            std::min<uint64_t>(UInt(e), std::numeric_limits<int64_t>::max()));
      } else if (Is(e, EBML_ID(KaxCodecID))) {
        fields.codec_id = static_cast<const EbmlString&>(*e).GetValue();
      } else if (Is(e, EBML_ID(KaxCodecPrivate))) {
        const auto& codec_data = static_cast<const EbmlBinary&>(*e);
        const uint8_t* bytes = codec_data.GetBuffer();
        // Copied, because the element and its buffer are freed when the walk moves on.
        if (bytes)
          fields.codec_private.assign(bytes, bytes + codec_data.GetSize());
      } else if (master) {
        const bool audio = Is(e, EBML_ID(KaxTrackAudio));
        Found item;
        for (int64_t i = field.data;
             NextChild(EBML_CONTEXT(e), i, field.end, &item); i = item.end) {
          EbmlElement* v = item.element.get();
          // Dummies are left out because the casts below need the real class.
          if (v->IsDummy() || !ReadLeaf(item))
            continue;
          if (audio && Is(v, EBML_ID(KaxAudioSamplingFreq))) {
            const float rate = static_cast<float>(Float(v));
            // NaN fails both comparisons, so it becomes 0 like a rate that is not positive or is
            // too large.
            fields.sample_rate = rate > 0 && rate < 4e9f
                                     ? static_cast<uint32_t>(lroundf(rate))
                                     : 0;
          } else if (audio && Is(v, EBML_ID(KaxAudioChannels))) {
            fields.channels =
                static_cast<uint32_t>(std::min<uint64_t>(UInt(v), 0xFFFF));
          } else if (audio && Is(v, EBML_ID(KaxAudioBitDepth))) {
            fields.bits =
                static_cast<uint32_t>(std::min<uint64_t>(UInt(v), 64));
          } else if (!audio && Is(v, EBML_ID(KaxVideoPixelWidth))) {
            fields.width =
                static_cast<int32_t>(std::min<uint64_t>(UInt(v), INT32_MAX));
            // The pixel size stands in for a display size not given so far, and a DisplayWidth in
            // either order wins: 720 followed by a DisplayWidth of 1024 gives 1024, and 720 alone
            // gives 720.
            if (!fields.display_width)
              fields.display_width = fields.width;
          } else if (!audio && Is(v, EBML_ID(KaxVideoPixelHeight))) {
            fields.height =
                static_cast<int32_t>(std::min<uint64_t>(UInt(v), INT32_MAX));
            if (!fields.display_height)
              fields.display_height = fields.height;
          } else if (!audio && Is(v, EBML_ID(KaxVideoDisplayWidth))) {
            fields.display_width =
                static_cast<int32_t>(std::min<uint64_t>(UInt(v), INT32_MAX));
          } else if (!audio && Is(v, EBML_ID(KaxVideoDisplayHeight))) {
            fields.display_height =
                static_cast<int32_t>(std::min<uint64_t>(UInt(v), INT32_MAX));
          } else if (!audio && Is(v, EBML_ID(KaxVideoFrameRate))) {
            fields.frame_rate = static_cast<float>(Float(v));
          }
        }
      }
    }

    TrackRef track;
    if (fields.type == Track::kAudio) {
      auto audio = std::make_shared<AudioTrack>(fields.number);
      audio->codec_id = fields.codec_id;
      audio->SetCodecPrivate(fields.codec_private.data(),
                             fields.codec_private.size());
      audio->sample_rate = fields.sample_rate;
      audio->channels = fields.channels;
      audio->bits_per_sample = fields.bits;
      // Must follow the three assignments above, from which the PCM block size and byte rate are
      // computed.
      SetWaveFormatFromCodec(audio.get());
      track = audio;
    } else if (fields.type == Track::kVideo) {
      auto video = std::make_shared<VideoTrack>(fields.number);
      video->codec_id = fields.codec_id;
      video->SetCodecPrivate(fields.codec_private.data(),
                             fields.codec_private.size());
      video->width = fields.width;
      video->height = fields.height;
      video->display_width = fields.display_width;
      video->display_height = fields.display_height;
      video->frame_rate = fields.frame_rate;
      track = video;
    } else {
      // A track of another type, such as subtitles, never enters known_tracks_, so AddFrames drops
      // its blocks.
      continue;
    }
    track->set_default_duration(fields.default_duration);
    track->BuildMediaTypes();
    known_tracks_.insert(fields.number);
    min_cache_[fields.number] = fields.min_cache;
    made.emplace_back(std::move(track), fields.enabled);
  }
  const size_t before = tracks->size();
  AppendPlayableTracks(&made, tracks);
  track_count_ = static_cast<int32_t>(tracks->size() - before);
  return true;
}

bool MatroskaContainer::PrepareStreaming() {
  try {
    return PrepareStreamingImpl();
  } catch (...) {
    return false;
  }
}

// Builds the table that SeekImpl searches, one entry per usable cue point. The entries are
// gathered aside, so an exception midway leaves the old table in place.
bool MatroskaContainer::PrepareStreamingImpl() {
  if (!cues_.found() || timecode_scale_ == 0)
    return false;
  std::vector<CueEntry> entries;
  KaxCues cues_parent;
  Found point;
  for (int64_t at = cues_.data;
       NextChild(EBML_CONTEXT(&cues_parent), at, cues_.end, &point);
       at = point.end) {
    if (!Is(point.element.get(), EBML_ID(KaxCuePoint)))
      continue;
    bool have_time = false;
    bool have_position = false;
    uint64_t time = 0;
    uint64_t position = 0;
    Found item;
    for (int64_t i = point.data;
         NextChild(EBML_CONTEXT(point.element.get()), i, point.end, &item);
         i = item.end) {
      EbmlElement* e = item.element.get();
      if (Is(e, EBML_ID(KaxCueTime)) && ReadLeaf(item)) {
        time = UInt(e);
        // Time and position may come in either order; an entry is made once both were read. The
        // first CueTrackPositions that yields a cluster position is used, whatever track it names.
        have_time = true;
      } else if (Is(e, EBML_ID(KaxCueTrackPositions)) && !have_position) {
        Found pos;
        for (int64_t p = item.data;
             NextChild(EBML_CONTEXT(e), p, item.end, &pos); p = pos.end) {
          if (Is(pos.element.get(), EBML_ID(KaxCueClusterPosition)) &&
              ReadLeaf(pos)) {
            position = UInt(pos.element.get());
            have_position = true;
            break;
          }
        }
      }
    }
    // Times beyond the clock's range and positions beyond the file are
    // left out.
    if (!have_time || !have_position ||
        time > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() /
                                     timecode_scale_) ||
        position > static_cast<uint64_t>(io_->length())) {
      continue;
    }
    // The check above keeps the product within int64_t, so multiplying before dividing loses no
    // precision to an early division: time 5000 at scale 1000000 gives 50000000. The position
    // stays relative to segment_data_.
    entries.push_back({static_cast<int64_t>(time) * timecode_scale_ / 100,
                       static_cast<int64_t>(position)});
  }
  // SeekImpl's binary search needs ascending times; cues of equal time keep their file order.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const CueEntry& a, const CueEntry& b) { return a.time < b.time; });
  cue_table_ = std::move(entries);
  return true;
}

// Takes over the element, so the caller must have matched it as a KaxCluster for the cast to hold.
// Reading continues at the cluster's first child.
void MatroskaContainer::EnterCluster(Found cluster) {
  cluster_.reset(static_cast<KaxCluster*>(cluster.element.release()));
  cluster_->SetParent(static_cast<const KaxSegment&>(*segment_));
  // Blocks before the cluster's timecode count from 0.
  cluster_->InitTimecode(0, timecode_scale_);
  cluster_next_ = cluster.data;
  cluster_end_ = cluster.end;
}

// Enters the first cluster at or after position, stepping over other segment elements by their
// sizes. The old cluster is dropped first, so after a false result cluster_ is null, which
// ReadPacketImpl takes as the end of the stream.
bool MatroskaContainer::EnterClusterFrom(int64_t position) {
  cluster_.reset();
  Found level1;
  while (FindChild(EBML_CONTEXT(segment_.get()), position, segment_end_,
                   &level1) &&
         level1.upper <= 0) {
    if (Is(level1.element.get(), EBML_ID(KaxCluster))) {
      EnterCluster(std::move(level1));
      return true;
    }
    // Each step has to move forward, or the loop would not end.
    if (!level1.finite || level1.end <= position)
      return false;
    position = level1.end;
  }
  return false;
}

bool MatroskaContainer::ReadPacket(PacketList* out) {
  try {
    return ReadPacketImpl(out);
  } catch (...) {
    return false;
  }
}

// Returns the packets of one block, or the whole replay list after a seek. The end of the stream
// is true with an empty list, not false.
bool MatroskaContainer::ReadPacketImpl(PacketList* out) {
  out->clear();
  if (!replay_.empty()) {
    // The list was just cleared, so the swap also empties replay_ and the packets are handed out
    // once.
    out->swap(replay_);
    return true;
  }
  while (out->empty()) {
    if (!cluster_)
      return true;
    if (cluster_next_ >= cluster_end_) {
      // The result needs no check: when no cluster follows, cluster_ is null and the next round
      // returns.
      EnterClusterFrom(cluster_end_);
      continue;
    }
    if (!ReadClusterElement(out)) {
      // What cannot be read of this cluster is skipped with the rest of it.
      cluster_next_ = cluster_end_;
    }
  }
  return true;
}

// Handles one child of the current cluster. True means the position moved on, even if no packet
// came of it; false makes the caller give up the rest of the cluster.
bool MatroskaContainer::ReadClusterElement(PacketList* out) {
  Found found;
  if (!FindChild(EBML_CONTEXT(cluster_.get()), cluster_next_, cluster_end_,
                 &found)) {
    return false;
  }
  EbmlElement* element = found.element.get();
  if (found.upper > 0 || !found.finite) {
    // A cluster of unknown size ends where an element of the segment
    // (the next cluster) begins.
    cluster_end_ = static_cast<int64_t>(element->GetElementPosition());
    // An element that starts no later than the current position would bring no progress, so the
    // end of what was found is used instead.
    if (cluster_end_ <= cluster_next_)
      cluster_end_ = found.end;
    cluster_next_ = cluster_end_;
    return true;
  }
  // Moved on before the content is read, so that after an exception the next read does not meet
  // the same element again.
  cluster_next_ = found.end;
  if (Is(element, EBML_ID(KaxClusterTimecode))) {
    if (!ReadLeaf(found))
      return false;
    // Block times are relative to this value, so it applies to the blocks that follow it in the
    // cluster.
    cluster_->InitTimecode(UInt(element), timecode_scale_);
  } else if (Is(element, EBML_ID(KaxSimpleBlock))) {
    AddFrames(found, true, false, out);
  } else if (Is(element, EBML_ID(KaxBlockGroup))) {
    Found child;
    for (int64_t at = found.data;
         NextChild(EBML_CONTEXT(element), at, found.end, &child);
         at = child.end) {
      if (Is(child.element.get(), EBML_ID(KaxBlock)))
        AddFrames(child, false, true, out);
    }
  }
  return true;
}

// Turns one block into packets, one per laced frame. A block that is too large, cut short,
// malformed or of an unknown track is dropped silently, and the cluster goes on.
void MatroskaContainer::AddFrames(const Found& found,
                                  bool simple,
                                  bool in_group,
                                  PacketList* out) {
  // Blocks do not pass through ReadLeaf, so its limit is repeated here before the buffer is
  // allocated. It also makes the 32-bit size below exact.
  if (!found.finite || found.end - found.data > kMaxLeafBytes)
    return;
  const uint32_t block_size = static_cast<uint32_t>(found.end - found.data);
  std::vector<uint8_t> bytes(block_size);
  io_->setFilePointer(found.data);
  // The block is read here, not by libmatroska, whose reader loses memory
  // on lace sizes it rejects.
  MatroskaBlock block;
  if (io_->read(bytes.data(), block_size) != block_size ||
      !ReadMatroskaBlock(bytes.data(), block_size, &block)) {
    return;
  }
  // Frames of a track that was not described (or not understood) have no
  // reader.
  if (block.track > static_cast<uint64_t>(INT32_MAX) ||
      !known_tracks_.count(static_cast<int32_t>(block.track))) {
    return;
  }
  const int32_t track = static_cast<int32_t>(block.track);
  // A block before its cluster's start wraps the unsigned clock; it
  // counts from 0.
  const uint64_t relative = static_cast<uint64_t>(int64_t{block.time}) *
                            cluster_->GlobalTimecodeScale();
  const int64_t global =
      static_cast<int64_t>(cluster_->GlobalTimecode() + relative);
  // A block time of 16 in a cluster at 1000, scale 1000000, gives 1016000000 ns and a start of
  // 10160000. A time of -2 in a cluster at 0 is negative and becomes 0.
  const int64_t start = std::max<int64_t>(global, 0) / 100;
  // The 0x80 bit marks a keyframe in a SimpleBlock; a Block in a group does not use it and is
  // taken as a keyframe.
  const bool keyframe = !simple || (block.flags & 0x80);
  size_t at = block.frames_at;
  for (size_t i = 0; i < block.frame_sizes.size(); ++i) {
    const size_t size = block.frame_sizes[i];
    const size_t from = at;
    // Advanced before an empty frame is skipped, so the following frames keep their offsets.
    // ReadMatroskaBlock has checked that the sizes fill the block exactly.
    at += size;
    if (size == 0 && !in_group)
      continue;
    // The frames of a block share one start, as the block carries a single time. In a SimpleBlock
    // just the first frame can carry the keyframe mark, while in a group each frame does.
    PacketRef packet = NewPacket(track, size, start, start + 1,
                                 in_group || (keyframe && !i), i == 0);
    // An empty last frame has from equal to the buffer's size, where indexing bytes would be out
    // of range.
    if (size)
      memcpy(packet->payload().data(), &bytes[from], size);
    out->push_back(std::move(packet));
  }
}

bool MatroskaContainer::Seek(int64_t time) {
  try {
    return SeekImpl(time);
  } catch (...) {
    return false;
  }
}

// Picks a cue before the wanted time and reads forward from it. If that cue yields nothing to
// start from, the next earlier one is tried, down to the first.
bool MatroskaContainer::SeekImpl(int64_t time) {
  DropPending();
  // Packets read ahead for the old position must go even if the seek fails, and SeekFromCueEntry
  // would otherwise get them back from ReadPacketImpl.
  replay_.clear();
  if (!segment_)
    return false;
  // Without cues the search starts from the first cluster.
  std::vector<CueEntry> start_only;
  const std::vector<CueEntry>* table = &cue_table_;
  if (cue_table_.empty()) {
    if (first_cluster_ < 0)
      return false;
    // Made relative like a real cue, since SeekFromCueEntry adds segment_data_ again.
    start_only.push_back({0, first_cluster_ - segment_data_});
    table = &start_only;
  }
  auto it =
      std::lower_bound(table->begin(), table->end(), time,
                       [](const CueEntry& e, int64_t t) { return e.time < t; });
  // The last cue strictly before the time, or the first if there is none. With cues at 0, 50 and
  // 100, a time of 70 picks 50, a time of 50 picks 0, and 200 picks 100.
  size_t index;
  if (it == table->end())
    index = table->size() - 1;
  else
    index = static_cast<size_t>(it - table->begin()) -
            (it != table->begin() ? 1 : 0);
  for (;;) {
    const int result = SeekFromCueEntry((*table)[index], time);
    // A result of 0 ends the seek as failed; just -1 moves to an earlier cue.
    if (result >= 0)
      return result == 1;
    if (index == 0)
      return false;
    --index;
  }
}

// Reads from the cue's cluster until a block starts after time, keeping the packets from the
// latest sync point of the reference track onward. Returns 1 when placed, 0 when the final
// SkipToTime fails, and -1 when no such sync point was found or reading failed.
int MatroskaContainer::SeekFromCueEntry(const CueEntry& entry, int64_t time) {
  if (!EnterClusterFrom(segment_data_ + entry.position))
    return -1;
  // One track decides where playback can start, so that sync points of the others do not move the
  // start.
  const int32_t reference = known_tracks_.empty() ? 1 : *known_tracks_.begin();
  PacketList saved;
  // The saved packets and the ones read after them are played from the
  // first saved one.
  auto finish = [&](PacketList* read) {
    // Needs a packet in saved; the call below is made just when there is one.
    const int64_t first = saved.front()->start();
    for (PacketRef& packet : *read)
      saved.push_back(std::move(packet));
    replay_ = std::move(saved);
    return SkipToTime(first) ? 1 : 0;
  };
  for (;;) {
    PacketList queue;
    if (!ReadPacketImpl(&queue))
      return -1;
    // An empty list is the end of the stream, so a time past the last packet starts from the last
    // sync point. The packets that overshot time go into the replay too, because the file position
    // is already behind them.
    if (queue.empty() || queue.front()->start() > time)
      return saved.empty() ? -1 : finish(&queue);
    auto sync =
        std::find_if(queue.begin(), queue.end(),
                     [](const PacketRef& p) { return p->sync_point(); });
    if (queue.front()->track_number() == reference && sync != queue.end()) {
      // Replaces what was saved before. For time 70 with reference sync points at 40 and 60, the
      // list restarts at 60, and a packet at 80 ends the search.
      saved.assign(sync, queue.end());
    } else if (!saved.empty()) {
      // Packets of the other tracks, and later ones of the reference track, follow in file order.
      // Those read before the first reference sync point are dropped.
      saved.insert(saved.end(), queue.begin(), queue.end());
    }
  }
}
