// Recording engines that write what they are given, so a test can read back
// the calls from the file: the MP3 engine through the recorder's file
// access, the M4A engine into the path it was given, when finished.
//
// MP3 file: "MP3 ", kbps, data bytes (patched in when the engine goes, after
// seeking back), channels, rate, block align, bytes per second, bits, then
// the data. M4A file: "M4A ", kbps, data bytes, channels, rate, bits, then
// the data. Numbers are 32-bit little-endian.

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "kestrel/encoder_interfaces.h"
#include "platform/com.h"

namespace {

// Lowest byte first on any machine: 320 is written as the bytes 64, 1, 0, 0.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One class plays both engines. The mp3_ flag decides which settings interface is offered and how
// the data leaves: piece by piece through the callback, or in one go from Finish.
class Engine final : public IAudioEncoderEngine,
                     public IMP3EncoderSettings,
                     public IM4AEncoderSettings {
 public:
  explicit Engine(bool mp3) : mp3_(mp3) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // Three bases lead to IUnknown, so one fixed face answers for it: COM compares that pointer to
    // tell whether two interfaces belong to the same object.
    if (IsEqualIID(iid, IID_IUnknown) ||
        IsEqualIID(iid, IID_IAudioEncoderEngine)) {
      *out = static_cast<IAudioEncoderEngine*>(this);
    } else if (mp3_ && IsEqualIID(iid, IID_IMP3EncoderSettings)) {
      *out = static_cast<IMP3EncoderSettings*>(this);
    } else if (!mp3_ && IsEqualIID(iid, IID_IM4AEncoderSettings)) {
      *out = static_cast<IM4AEncoderSettings*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the members are gone after the delete.
    const ULONG left = --refs_;
    if (left == 0)
      delete this;
    return left;
  }

  // Settings (both kinds; the M4A face adds the path).
  STDMETHODIMP SetBitrate(int kbps) override {
    // Stored even when refused, so the header shows the value that was really passed.
    kbps_ = kbps;
    return kbps > 0 ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP SetOutputPath(const wchar_t* path) override {
    path_ = WideToUTF8(path);
    return S_OK;
  }

  STDMETHODIMP Start(IEncoderCallback* callback,
                     const WAVEFORMATEX* format) override {
    // Copied because Finish needs it after the caller's structure may be gone. Only the fixed part
    // is taken, not extra bytes behind it.
    format_ = *format;
    // The M4A kind leaves callback_ null, and that is how Encode and the destructor know there is
    // nothing to write through.
    if (!mp3_)
      return S_OK;
    if (!callback)
      return E_POINTER;
    callback_ = callback;
    // This reference lasts until the destructor, which still writes through the callback.
    callback_->AddRef();
    std::vector<uint8_t> head = {'M', 'P', '3', ' '};
    Put32(&head, kbps_);
    // Holds the place of the data size, at offset 8 behind the tag and the bitrate; the destructor
    // fills it in.
    Put32(&head, 0);
    Put32(&head, format->nChannels);
    Put32(&head, format->nSamplesPerSec);
    Put32(&head, format->nBlockAlign);
    Put32(&head, format->nAvgBytesPerSec);
    Put32(&head, format->wBitsPerSample);
    // The head is 32 bytes, a 4-byte tag and seven numbers. Write answers 0 for success.
    return callback_->Write(head.data(), static_cast<int>(head.size())) == 0
               ? S_OK
               : E_FAIL;
  }
  STDMETHODIMP Encode(const void* data, int bytes) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Both kinds collect the data: M4A writes it out in Finish, MP3 needs its size at the end.
    data_.insert(data_.end(), p, p + bytes);
    if (callback_)
      callback_->Write(data, bytes);
    return S_OK;
  }
  STDMETHODIMP Finish() override {
    // The MP3 file is completed by the destructor, so its size field stays 0 until the last
    // reference is released.
    if (mp3_)
      return S_OK;
    std::vector<uint8_t> out = {'M', '4', 'A', ' '};
    Put32(&out, kbps_);
    // The size is known by now, so nothing is patched later. The head is 24 bytes, and 1000 bytes
    // of data make a file of 1024.
    Put32(&out, static_cast<uint32_t>(data_.size()));
    Put32(&out, format_.nChannels);
    Put32(&out, format_.nSamplesPerSec);
    Put32(&out, format_.wBitsPerSample);
    out.insert(out.end(), data_.begin(), data_.end());
    FILE* file = fopen(path_.c_str(), "wb");
    if (!file)
      return E_FAIL;
    fwrite(out.data(), 1, out.size(), file);
    fclose(file);
    return S_OK;
  }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  // Packs both arguments into the answer so a test can see that they arrived: code 3 with value 7
  // gives 3007.
  STDMETHODIMP_(int) Control(int code, int value) override {
    return code * 1000 + value;
  }

 private:
  // Private, so that only Release can end an engine and none can live on the stack.
  ~Engine() {
    if (!callback_)
      return;
    // Patch the data size in, then carry on at the end.
    int64_t position = -1;
    // The position starts at -1, so a seek that fails without setting it does not pass the check
    // below. Otherwise the four size bytes could land in the middle of the data.
    callback_->Seek(8, 0, 0, &position);
    if (position == 8) {
      std::vector<uint8_t> size;
      Put32(&size, static_cast<uint32_t>(data_.size()));
      callback_->Write(size.data(), 4);
    }
    callback_->Seek(0, 0, 2, &position);
    callback_->Release();
  }

  const bool mp3_;
  // Starts at zero; CreateInstance adds the first reference.
  std::atomic<ULONG> refs_{0};
  int kbps_ = 0;
  std::string path_;
  WAVEFORMATEX format_ = {};
  IEncoderCallback* callback_ = nullptr;
  std::vector<uint8_t> data_;
};

class Factory : public IClassFactory {
 public:
  explicit Factory(bool mp3) : mp3_(mp3) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factories are static and are never deleted, so the counts are constants that only say the
  // object is still alive.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer,
                              REFIID iid,
                              void** out) override {
    if (outer)
      return CLASS_E_NOAGGREGATION;
    Engine* engine = new Engine(mp3_);
    // A temporary reference around the query. If the query succeeds, the caller's reference
    // remains; if it fails, the Release drops the count to 0 and deletes the engine.
    engine->AddRef();
    const HRESULT hr = engine->QueryInterface(iid, out);
    engine->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  const bool mp3_;
};

Factory g_mp3_factory(true);
Factory g_m4a_factory(false);

}  // namespace

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE
DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (IsEqualCLSID(clsid, CLSID_MP3EncoderEngine))
    return g_mp3_factory.QueryInterface(iid, out);
  if (IsEqualCLSID(clsid, CLSID_M4AEncoderEngine))
    return g_m4a_factory.QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // Live engines are not counted, so the module asks to stay loaded at all times.
  return S_FALSE;
}
