// The exports the core looks up in the codec module: the class objects of
// its splitters, decoders and recording engines, the unload answer and the
// media-info query.

#include <dlfcn.h>

#include <type_traits>

#include "kestrel/codec_module.h"
#include "modules/decoder/class_table.h"
#include "modules/decoder/media_info_query.h"
#include "modules/decoder/module_lifetime.h"

namespace {

// Libraries FFmpeg brings along that allocate when they load and never give
// it back when unloaded: they stay once loaded, so the module itself can
// still come and go without leaving lost memory behind.
const char* const kResidentLibraries[] = {"libgomp.so.1", "libssh-gcrypt.so.4"};

struct KeepResident {
  KeepResident() {
    for (const char* name : kResidentLibraries) {
      if (void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(library);
    }
  }
};
const KeepResident kKeepResident;

}  // namespace

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE
DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return codec_module::GetClassObject(clsid, iid, out);
}

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return codec_module::CanUnloadModule();
}

extern "C" PLATFORM_EXPORT bool STDAPICALLTYPE
QueryMediaInfo(ISourceStream* source,
               bool detection,
               int64_t* duration,
               INT* bitrate,
               GUID* subtype,
               INT* tracks,
               INT* sample_rate,
               INT* channels,
               INT* bits_per_sample,
               INT* data_offset,
               INT* data_length) {
  return codec_module::QueryMediaInfo(
      source, detection, duration, bitrate, subtype, tracks, sample_rate,
      channels, bits_per_sample, data_offset, data_length);
}

static_assert(
    std::is_same<decltype(&QueryMediaInfo), QueryMediaInfoFunction>::value,
    "the export must be what the core calls");
