// Creates objects from outside filter modules ("decoder.dll", "quartz.dll",
// "MPCVideoDec.ax") by file name and class id, without any registry: the
// module's class object makes the object, the module receives the core's
// settings record, and a wrapped filter unloads its module once the last
// reference is gone and the module agrees.

#ifndef KESTREL_ENGINE_MODULES_FILTER_MODULE_LOADER_H_
#define KESTREL_ENGINE_MODULES_FILTER_MODULE_LOADER_H_

#include <string>

#include "platform/com.h"
#include "platform/dshow/dshow.h"

// The optional export through which a module receives the settings record.
extern const char
    kSetPlayerConfigDelegateExport[];  // "QVSetPlayerConfigDelegate"
typedef void(STDAPICALLTYPE* QVSetPlayerConfigDelegateFunction)(void* config);

// The folder of the core library's file, without a trailing separator.
std::wstring GetCoreModuleDirectory();

// Loads |path|, asks its class object for |clsid| (aggregated by |outer|
// when given) and hands the module the settings record. On success the
// caller owns one module reference in |module| and the object in |out|; on
// failure the module is freed again.
HRESULT CreateModuleObject(const wchar_t* path,
                           REFCLSID clsid,
                           IUnknown* outer,
                           HMODULE* module,
                           IUnknown** out);

// CreateModuleObject wrapped so that the module is unloaded (when its
// DllCanUnloadNow agrees) after the filter's last reference is gone.
HRESULT LoadFilterFromModule(const wchar_t* path,
                             REFCLSID clsid,
                             IBaseFilter** out);

#endif  // KESTREL_ENGINE_MODULES_FILTER_MODULE_LOADER_H_
