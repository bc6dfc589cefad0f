// The bytes behind the pin a splitter's input connected to.

#ifndef MODULES_DECODER_PIN_SOURCE_H_
#define MODULES_DECODER_PIN_SOURCE_H_

#include <memory>

#include "modules/decoder/byte_source.h"
#include "platform/dshow/dshow.h"

namespace codec_module {

// The core's source pin hands out its stream, whose reads say how much
// they read (so the end of a stream of unknown size is found); any other
// pull pin is read through its reader.
std::unique_ptr<ByteSource> SourceOfPin(IPin* peer, IAsyncReader* reader);

}  // namespace codec_module

#endif  // MODULES_DECODER_PIN_SOURCE_H_
