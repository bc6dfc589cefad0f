// The header of a Matroska block (SimpleBlock or Block) and the sizes of
// the frames laced into it, read from the block's bytes alone.

#ifndef KESTREL_MEDIA_MATROSKA_BLOCK_H_
#define KESTREL_MEDIA_MATROSKA_BLOCK_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct MatroskaBlock {
  uint64_t track = 0;
  // Relative to the cluster's time, in the segment's timecode units.
  int16_t time = 0;
  // The flags byte; 0x80 marks a keyframe in a SimpleBlock.
  uint8_t flags = 0;
  // Where the first frame starts; the frames fill the rest of the block.
  size_t frames_at = 0;
  std::vector<uint32_t> frame_sizes;
};

// False when the header or the lace sizes do not fit in |size| bytes: a
// block read true covers exactly its frames.
bool ReadMatroskaBlock(const uint8_t* data, size_t size, MatroskaBlock* out);

#endif  // KESTREL_MEDIA_MATROSKA_BLOCK_H_
