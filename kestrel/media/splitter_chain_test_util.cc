/*
 * Assembles a small playback graph and collects what comes out at its end. The constructor only
 * makes the filters; Connect must succeed before PlayToEnd can yield data. The chain owns its
 * references until the destructor stops the graph and releases them.
 */
#include "kestrel/media/splitter_chain_test_util.h"

#include <stdlib.h>

#include "kestrel/media/media_source.h"

using dshow_test::FindPin;
using dshow_test::RecordingRenderer;

SplitterChain::SplitterChain(const std::wstring& path,
                             Factory make_splitter,
                             DecoderMaker decoder)
    : make_decoder_(std::move(decoder)) {
  // A constructor cannot return a failure, so the result is kept for Connect to report; source_
  // may then be null.
  create_result_ = CreateMediaSourceForPath(path.c_str(), &source_);
  HRESULT hr = S_OK;
  IUnknown* object = make_splitter(nullptr, &hr);
  object->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&splitter_));
  recorder_ = RecordingRenderer::CreateForAnyAudio();
}

SplitterChain::~SplitterChain() {
  graph_.Stop();
  if (seeking_)
    seeking_->Release();
  if (source_)
    source_->Release();
  splitter_->Release();
  for (IBaseFilter* decoder : decoders_)
    decoder->Release();
  recorder_->Release();
}

HRESULT SplitterChain::Connect(int pin) {
  if (FAILED(create_result_))
    return create_result_;
  graph_.Add(source_, L"Source Filter");
  graph_.Add(splitter_, L"Media Splitter");
  graph_.Add(recorder_, L"Renderer");
  HRESULT hr = graph_.Connect(FindPin(source_, PINDIR_OUTPUT),
                              FindPin(splitter_, PINDIR_INPUT));
  if (FAILED(hr))
    return hr;
  std::vector<IPin*> outputs = OutputPins(splitter_);
  if (pin >= static_cast<int>(outputs.size()))
    return E_FAIL;
  IPin* upstream = outputs[pin];
  if (make_decoder_) {
    IBaseFilter* decoder = make_decoder_();
    if (!decoder)
      return E_FAIL;
    // Stored before connecting, so the destructor releases the decoder even if a connection fails.
    decoders_.push_back(decoder);
    graph_.Add(decoder, L"Decoder");
    hr = graph_.Connect(upstream, FindPin(decoder, PINDIR_INPUT));
    if (FAILED(hr))
      return hr;
    upstream = FindPin(decoder, PINDIR_OUTPUT);
  }
  return graph_.Connect(upstream, recorder_->InputPin());
}

std::vector<uint8_t> SplitterChain::PlayToEnd() {
  if (FAILED(graph_.Run()) || !graph_.WaitForCompletion())
    return {};
  return recorder_->Bytes();
}

IMediaSeeking* SplitterChain::Seeking() {
  // Queried once and cached, with the reference released by the destructor. Without the interface
  // the result is null.
  if (!seeking_) {
    splitter_->QueryInterface(IID_IMediaSeeking,
                              reinterpret_cast<void**>(&seeking_));
  }
  return seeking_;
}

bool RunQuietly(const std::string& command) {
  return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<IPin*> OutputPins(IBaseFilter* filter) {
  std::vector<IPin*> pins;
  IEnumPins* pin_enum = nullptr;
  if (FAILED(filter->EnumPins(&pin_enum)))
    return pins;
  IPin* pin = nullptr;
  while (pin_enum->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) &&
        direction == PINDIR_OUTPUT) {
      // The pointer outlives the Release below because the filter owns its pins; it is valid only
      // as long as the filter is.
      pins.push_back(pin);
    }
    pin->Release();
  }
  pin_enum->Release();
  return pins;
}
