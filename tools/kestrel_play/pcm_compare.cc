// pcm_compare: checks that a captured playback (a 16-bit PCM WAVE file)
// holds the same audio as a plain decode of the file that was played
// (libmpg123 for MP3, the PCM itself for WAVE), away from the fades at its
// start and end. The two are aligned first, since the output may begin a
// little earlier or later than the file, on a stretch near the end: the
// player's fade-in is timed by the clock, and on a loaded machine it may
// still turn the sound down after SKIP_MS, where an alignment would prefer
// a louder stretch a whole number of a tone's periods away. What comes
// before the sound is exact may only be the source turned down (never
// louder, never of another sign), and the last half second compared must
// be exact. OFFSET_MS says where in the source
// a playback was started (a seek): the capture may begin with a little of
// what was heard before it, so the alignment is searched a second either
// way, and "landing" tells how far from OFFSET_MS the sound after the seek
// began, in frames, and "stray" how many audible frames the capture holds
// before it: sound from before the seek point or from anywhere else.
// A capture that fails is described 10 ms at a time over the compared part:
// where it holds the source as aligned, the source from elsewhere (a jump),
// OTHER (a second source the capture must not hold there, such as the track
// switched away from), silence or none of these. Given OTHER, the capture
// is of a switch from it to the source: the comparison begins after the
// switch when that comes after SKIP_MS, and the source may continue from
// further on than where OTHER left off.
//
//   pcm_compare CAPTURED.wav SOURCE [SKIP_MS] [TAIL_MS] [TOLERANCE]
//               [OFFSET_MS] [OTHER]

#include <math.h>
#include <mpg123.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
};

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | p[i];
  return value;
}

bool ReadWave(const std::string& path, Pcm* pcm) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0)
    return false;
  size_t at = 12;
  int bits = 0;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = Le(&bytes[at + 4], 4);
    const uint8_t* body = &bytes[at + 8];
    if (memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      pcm->channels = Le(body + 2, 2);
      pcm->rate = Le(body + 4, 4);
      bits = Le(body + 14, 2);
    } else if (memcmp(&bytes[at], "data", 4) == 0) {
      if (bits != 16)
        return false;
      // A capture still being written may hold a size of 0: take the rest.
      size_t length = bytes.size() - (at + 8);
      if (size && size < length)
        length = size;
      pcm->samples.resize(length / 2);
      for (size_t i = 0; i < pcm->samples.size(); ++i)
        pcm->samples[i] = static_cast<int16_t>(Le(body + 2 * i, 2));
      return pcm->channels > 0;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

bool DecodeMp3(const std::string& path, Pcm* pcm) {
  mpg123_init();
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle)
    return false;
  mpg123_format_none(handle);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L,
                    44100L, 48000L}) {
    mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO,
                  MPG123_ENC_SIGNED_16);
  }
  bool ok = mpg123_open(handle, path.c_str()) == MPG123_OK;
  long rate = 0;
  int channels = 0, encoding = 0;
  ok = ok && mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK;
  if (ok) {
    pcm->rate = static_cast<int>(rate);
    pcm->channels = channels;
    unsigned char buffer[16384];
    size_t done = 0;
    int result;
    do {
      result = mpg123_read(handle, buffer, sizeof(buffer), &done);
      const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
      pcm->samples.insert(pcm->samples.end(), samples, samples + done / 2);
    } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
    ok = result == MPG123_DONE;
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return ok;
}

// Louder than the dither and rounding of a silent stretch.
constexpr int kWhisper = 64;

// Whether |count| frames of the capture from |c| sound like the reference
// from |r|: correlated, whatever their levels (a fade scales them).
bool SoundsAlike(const Pcm& captured,
                 const Pcm& reference,
                 long c,
                 long r,
                 long count) {
  const int channels = reference.channels;
  double both = 0, cap = 0, ref = 0;
  for (long i = 0; i < count * channels; ++i) {
    const double a = captured.samples[c * channels + i];
    const double b = reference.samples[r * channels + i];
    both += a * b;
    cap += a * a;
    ref += b * b;
  }
  return cap > 0 && ref > 0 && both / sqrt(cap * ref) > 0.9;
}

// Whether capture frames [c, c + count) are all below a whisper.
bool Silent(const Pcm& captured, long c, long count) {
  for (long i = 0; i < count * captured.channels; ++i) {
    if (abs(captured.samples[c * captured.channels + i]) > kWhisper)
      return false;
  }
  return true;
}

// Whether capture frames [c, c + count) sound like reference frames from r
// or are silent.
bool AlikeOrSilent(const Pcm& captured,
                   const Pcm& reference,
                   long c,
                   long r,
                   long count) {
  return SoundsAlike(captured, reference, c, r, count) ||
         Silent(captured, c, count);
}

// The shortest part of a block judged on its own.
constexpr long kMinPart = 20;

// Whether a block of the capture is the reference at one gain, or at two:
// the renderer applies the volume a piece at a time, so a fade-in or the
// end of a silence can change the gain inside a block, which no single
// gain matches.
bool BlockMatches(const Pcm& captured,
                  const Pcm& reference,
                  long c,
                  long r,
                  long block) {
  if (AlikeOrSilent(captured, reference, c, r, block))
    return true;
  for (long split = kMinPart; split <= block - kMinPart; ++split) {
    if (AlikeOrSilent(captured, reference, c, r, split) &&
        AlikeOrSilent(captured, reference, c + split, r + split,
                      block - split)) {
      return true;
    }
  }
  return false;
}

// The first capture frame from which, 10 ms at a time, the capture sounds
// like the reference under |shift| (capture frame c is reference frame
// c - shift) up to where they are compared. Silence passes: a fade-in the
// clock started late on a loaded machine holds the sound down for a while
// after a seek that landed where it should (the shift tells where).
long FirstMatchingFrame(const Pcm& captured, const Pcm& reference, long shift) {
  const int channels = reference.channels;
  const long block = reference.rate / 100;
  const long cap_frames = static_cast<long>(captured.samples.size()) / channels;
  const long ref_frames =
      static_cast<long>(reference.samples.size()) / channels;
  const long stop = std::min(cap_frames, reference.rate + shift);
  long first = stop;
  for (long c = stop - block; c >= 0; c -= block) {
    const long r = c - shift;
    if (r < 0 || r + block > ref_frames ||
        !BlockMatches(captured, reference, c, r, block)) {
      break;
    }
    first = c;
  }
  return first;
}

// The first frame of |pcm| above a whisper: what comes before it is
// silence, whatever the source.
long FirstAudibleFrame(const Pcm& pcm) {
  const long frames = static_cast<long>(pcm.samples.size()) / pcm.channels;
  for (long f = 0; f < frames; ++f) {
    for (int c = 0; c < pcm.channels; ++c) {
      if (abs(pcm.samples[f * pcm.channels + c]) > kWhisper)
        return f;
    }
  }
  return frames;
}

// What a block of the capture holds, for a failure's report.
enum class Held { kExact, kTurnedDown, kMoved, kOther, kSilent, kUnlike };
constexpr const char* kHeldNames[] = {
    "the source as aligned",
    "the source as aligned, not exact",
    "the source from elsewhere",
    "the other source",
    "silence",
    "neither source",
};

struct Reading {
  Held held = Held::kUnlike;
  long shift = 0;  // Capture frame c holds source frame c - shift.
  int worst = 0;   // Largest difference from the aligned source.
  // The other source's place says nothing: it only must not be heard.
  bool operator==(const Reading& o) const {
    return held == o.held && (held == Held::kOther || shift == o.shift);
  }
};

// The shift within |reach| of |around| under which capture frames [c, c +
// count) sound most like |source|, or false when none does. A tone repeats
// every period, so of shifts that match about as well the nearest wins.
bool FindShift(const Pcm& captured,
               const Pcm& source,
               long c,
               long count,
               long around,
               long reach,
               long* shift) {
  // Most blocks hold what the one before held, from the same place.
  if (c - *shift >= 0 &&
      c - *shift + count <=
          static_cast<long>(source.samples.size()) / source.channels &&
      SoundsAlike(captured, source, c, c - *shift, count)) {
    return true;
  }
  const int channels = source.channels;
  const long frames = static_cast<long>(source.samples.size()) / channels;
  double best = -1;
  for (long d = 0; d <= 2 * reach; ++d) {
    const long s = d % 2 ? around - (d + 1) / 2 : around + d / 2;
    if (c - s < 0 || c - s + count > frames)
      continue;
    double error = 0;
    for (long i = 0; i < count; i += 3) {
      for (int ch = 0; ch < channels; ++ch) {
        error += abs(captured.samples[(c + i) * channels + ch] -
                     source.samples[(c - s + i) * channels + ch]);
      }
    }
    if (best < 0 || error < best * 0.9) {
      best = error;
      *shift = s;
    }
  }
  return best >= 0 && SoundsAlike(captured, source, c, c - *shift, count);
}

// How far a block's sound is looked for, in frames: 50 ms at 44.1 kHz.
constexpr long kNear = 2205;

Reading Read(const Pcm& captured,
             const Pcm& reference,
             const Pcm& other,
             long c,
             long count,
             long shift,
             const Reading& before,
             int tolerance) {
  Reading reading;
  const int channels = reference.channels;
  for (long i = 0; i < count * channels; ++i) {
    reading.worst = std::max(
        reading.worst, abs(captured.samples[c * channels + i] -
                           reference.samples[(c - shift) * channels + i]));
  }
  reading.shift = shift;
  if (reading.worst <= tolerance) {
    reading.held = Held::kExact;
  } else if (Silent(captured, c, count)) {
    reading.held = Held::kSilent;
  } else if (SoundsAlike(captured, reference, c, c - shift, count)) {
    reading.held = Held::kTurnedDown;
  } else {
    long moved = before.held == Held::kMoved ? before.shift : shift;
    long elsewhere = before.held == Held::kOther ? before.shift : shift;
    if (FindShift(captured, reference, c, count, shift, kNear, &moved)) {
      reading.held = Held::kMoved;
      reading.shift = moved;
    } else if (!other.samples.empty() &&
               FindShift(captured, other, c, count, shift, kNear, &elsewhere)) {
      reading.held = Held::kOther;
      reading.shift = elsewhere;
    }
  }
  return reading;
}

// Prints what the capture holds over reference frames [start, end), runs
// of alike 10 ms blocks on a line each.
void Describe(const Pcm& captured,
              const Pcm& reference,
              const Pcm& other,
              long start,
              long end,
              long shift,
              int tolerance) {
  const long block = reference.rate / 100;
  const long cap_frames =
      static_cast<long>(captured.samples.size()) / captured.channels;
  const auto ms = [&](long frame) { return frame * 1000 / reference.rate; };
  long first = start;
  while (first + shift < 0)
    first += block;
  Reading run;
  long run_from = first;
  int lines = 0;
  const auto print = [&](long to) {
    ++lines;
    printf("  capture %ld-%ld ms (source %ld-%ld ms): %s", ms(run_from + shift),
           ms(to + shift), ms(run_from), ms(to),
           kHeldNames[static_cast<int>(run.held)]);
    if (run.held == Held::kMoved)
      printf(", %+ld frames from the aligned place", run.shift - shift);
    printf(", largest difference %d\n", run.worst);
  };
  // A few lines say where it parts; the rest would only cost time.
  for (long f = first;
       f + block <= end && f + shift + block <= cap_frames && lines < 30;
       f += block) {
    const Reading reading = Read(captured, reference, other, f + shift, block,
                                 shift, run, tolerance);
    if (f == run_from) {
      run = reading;
    } else if (!(reading == run)) {
      print(f);
      run = reading;
      run_from = f;
    } else {
      run.worst = std::max(run.worst, reading.worst);
    }
    if (f + 2 * block > end || f + shift + 2 * block > cap_frames)
      print(f + block);
  }
}

// The shift within |reach| of |around| under which |window| reference frames
// from |aligned_at| differ least from the capture; |error| is that
// difference (negative when no shift fits in the capture).
long BestShift(const Pcm& captured,
               const Pcm& reference,
               long aligned_at,
               long window,
               long around,
               long reach,
               double* error) {
  const int channels = reference.channels;
  const long cap_frames = static_cast<long>(captured.samples.size()) / channels;
  long best_shift = 0;
  *error = -1;
  for (long shift = around - reach; shift <= around + reach; ++shift) {
    if (aligned_at + shift < 0 || aligned_at + window + shift > cap_frames)
      continue;
    double sum = 0;
    for (long f = aligned_at; f < aligned_at + window; f += 7) {
      for (int c = 0; c < channels; ++c) {
        sum += abs(captured.samples[(f + shift) * channels + c] -
                   reference.samples[f * channels + c]);
      }
    }
    if (*error < 0 || sum < *error) {
      *error = sum;
      best_shift = shift;
    }
  }
  return best_shift;
}

// The first reference frame after the capture leaves |other| (the track
// switched away from) under |shift|: the capture holds |other| or silence
// from its start, then a block that may hold both.
long FirstFrameAfterSwitch(const Pcm& captured,
                           const Pcm& other,
                           long shift,
                           long block) {
  const long cap_frames =
      static_cast<long>(captured.samples.size()) / captured.channels;
  long other_shift = 0;
  long c = 0;
  for (; c + block <= cap_frames; c += block) {
    if (!Silent(captured, c, block) &&
        !FindShift(captured, other, c, block, other_shift, kNear,
                   &other_shift)) {
      break;
    }
  }
  return c + block - shift;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: pcm_compare CAPTURED.wav SOURCE [SKIP_MS] [TAIL_MS] "
            "[TOLERANCE] [OFFSET_MS] [OTHER]\n");
    return 2;
  }
  const std::string source = argv[2];
  const int skip_ms = argc > 3 ? atoi(argv[3]) : 1000;
  const int tail_ms = argc > 4 ? atoi(argv[4]) : 300;
  const int tolerance = argc > 5 ? atoi(argv[5]) : 2;
  const int offset_ms = argc > 6 ? atoi(argv[6]) : 0;
  Pcm captured, reference, other;
  if (!ReadWave(argv[1], &captured)) {
    fprintf(stderr, "pcm_compare: cannot read %s\n", argv[1]);
    return 2;
  }
  const bool mp3 = source.size() > 4 &&
                   strcasecmp(source.c_str() + source.size() - 4, ".mp3") == 0;
  if (!(mp3 ? DecodeMp3(source, &reference) : ReadWave(source, &reference))) {
    fprintf(stderr, "pcm_compare: cannot decode %s\n", source.c_str());
    return 2;
  }
  if (argc > 7 && !ReadWave(argv[7], &other)) {
    fprintf(stderr, "pcm_compare: cannot read %s\n", argv[7]);
    return 2;
  }
  if (captured.rate != reference.rate ||
      captured.channels != reference.channels) {
    fprintf(stderr, "pcm_compare: format %d Hz x %d, expected %d Hz x %d\n",
            captured.rate, captured.channels, reference.rate,
            reference.channels);
    return 1;
  }
  const int channels = reference.channels;
  // The capture begins OFFSET_MS into the source.
  const size_t skipped =
      std::min(reference.samples.size(), static_cast<size_t>(reference.rate) *
                                             offset_ms / 1000 * channels);
  reference.samples.erase(reference.samples.begin(),
                          reference.samples.begin() + skipped);
  const long ref_frames =
      static_cast<long>(reference.samples.size()) / channels;
  const long cap_frames = static_cast<long>(captured.samples.size()) / channels;
  const long skip_start = static_cast<long>(reference.rate) * skip_ms / 1000;
  const long end =
      ref_frames - static_cast<long>(reference.rate) * tail_ms / 1000;
  if (end - skip_start < reference.rate / 10) {
    fprintf(stderr, "pcm_compare: the source is too short\n");
    return 2;
  }
  // The captured frame c matches reference frame c - shift.
  const long window = reference.rate / 4;
  const long reach = offset_ms > 0 ? reference.rate : 8192;
  const long aligned_at = std::max(skip_start, end - window);
  double best_error = -1;
  long best_shift =
      BestShift(captured, reference, aligned_at, window, 0, reach, &best_error);
  if (!other.samples.empty()) {
    // A track switch continues from the player's position, which leads what
    // was heard after a starved output (its clock runs on, and holds later
    // to give the time back): the capture may then hold the new track from
    // further on than its own length suggests, beyond an alignment around
    // no shift, where a periodic tone offers near matches that are not
    // exact. Both end where the source ends.
    double error = -1;
    const long shift = BestShift(captured, reference, aligned_at, window,
                                 cap_frames - ref_frames, reach, &error);
    if (error >= 0 && (best_error < 0 || error < best_error))
      best_shift = shift;
  }
  // A switch compared from SKIP_MS may come later on a loaded machine: the
  // comparison then begins once the capture has left OTHER.
  const long block = reference.rate / 100;
  long start = skip_start;
  if (!other.samples.empty()) {
    start = std::max(start,
                     FirstFrameAfterSwitch(captured, other, best_shift, block));
  }
  if (end - start < reference.rate / 2) {
    fprintf(stderr,
            "pcm_compare: the capture leaves the other source only at %ld "
            "ms\n",
            (start + best_shift) * 1000 / reference.rate);
    Describe(captured, reference, other, skip_start, end, best_shift,
             tolerance);
    return 1;
  }
  // The largest difference from the end of the fade on, and where that is:
  // the first frame after the last one off by more than the tolerance.
  int worst = 0;
  long compared = 0;
  long exact_from = start;
  bool turned_down = true;
  for (long f = start; f < end; ++f) {
    if (f + best_shift < 0 || f + best_shift >= cap_frames)
      break;
    for (int c = 0; c < channels; ++c) {
      const int got = captured.samples[(f + best_shift) * channels + c];
      const int want = reference.samples[f * channels + c];
      const int diff = abs(got - want);
      if (diff <= tolerance)
        continue;
      turned_down = turned_down && abs(got) <= abs(want) + tolerance &&
                    (abs(got) <= tolerance || (got > 0) == (want > 0));
      exact_from = f + 1;
      worst = std::max(worst, diff);
    }
    ++compared;
  }
  // What lies before the exact part passes if it is a fade, and leaves the
  // last half second exact.
  const bool faded = exact_from > start && turned_down &&
                     exact_from <= start + compared - reference.rate / 2;
  printf(
      "pcm_compare: shift %ld frames, %ld frames compared, largest "
      "difference %d",
      best_shift, compared, worst);
  if (faded) {
    printf(", turned down until frame %ld", exact_from);
    worst = 0;
  }
  if (offset_ms > 0) {
    const long first = FirstMatchingFrame(captured, reference, best_shift);
    printf(", landing %ld frames, stray %ld frames", first - best_shift,
           first - std::min(first, FirstAudibleFrame(captured)));
  }
  printf("\n");
  const bool whole = compared >= (end - start) * 9 / 10;
  if (!whole)
    fprintf(stderr, "pcm_compare: the capture ends early\n");
  if (!whole || worst > tolerance) {
    Describe(captured, reference, other, start, end, best_shift, tolerance);
    return 1;
  }
  return 0;
}
