// The Vorbis decoder library, loaded when a Vorbis stream is first decoded,
// so that a process playing other formats never maps it (nor the Ogg
// library it brings). Its header gives the types only; every function is
// called through this table.

#ifndef KESTREL_MEDIA_VORBIS_LIBRARY_H_
#define KESTREL_MEDIA_VORBIS_LIBRARY_H_

#include <vorbis/codec.h>

#define KESTREL_VORBIS_FUNCTIONS(X) \
  X(vorbis_block_clear)             \
  X(vorbis_block_init)              \
  X(vorbis_comment_clear)           \
  X(vorbis_comment_init)            \
  X(vorbis_dsp_clear)               \
  X(vorbis_info_clear)              \
  X(vorbis_info_init)               \
  X(vorbis_synthesis)               \
  X(vorbis_synthesis_blockin)       \
  X(vorbis_synthesis_headerin)      \
  X(vorbis_synthesis_init)          \
  X(vorbis_synthesis_pcmout)        \
  X(vorbis_synthesis_read)          \
  X(vorbis_synthesis_restart)

#define KESTREL_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;

struct VorbisLibrary {
  // Loaded on the first call and kept for the life of the process; null
  // when the library or one of its functions is missing.
  static const VorbisLibrary* Get();

  KESTREL_VORBIS_FUNCTIONS(KESTREL_LIBRARY_FUNCTION)
};

#endif  // KESTREL_MEDIA_VORBIS_LIBRARY_H_
