/*
 * Picks a ByteSource by asking the peer pin for ISourceStream; a null peer, a failed query or a
 * null stream falls back to the IAsyncReader.
 */
#include "modules/decoder/pin_source.h"

#include "kestrel/source_stream.h"
#include "modules/decoder/async_reader_source.h"
#include "modules/decoder/source_stream_source.h"

namespace codec_module {

std::unique_ptr<ByteSource> SourceOfPin(IPin* peer, IAsyncReader* reader) {
  ISourceStream* stream = nullptr;
  if (peer &&
      SUCCEEDED(peer->QueryInterface(IID_ISourceStream,
                                     reinterpret_cast<void**>(&stream))) &&
      stream) {
    std::unique_ptr<ByteSource> source(new SourceStreamSource(stream));
    // Gives back the query's reference; the source holds its own.
    stream->Release();
    return source;
  }
  return std::unique_ptr<ByteSource>(new AsyncReaderSource(reader));
}

}  // namespace codec_module
