// WM_COPYDATA's payload description. What lpData points to is a byte border
// (platform/DESIGN.md): the sender encodes it field by field and the layer
// passes the bytes on as they are.

#ifndef PLATFORM_COPYDATA_H_
#define PLATFORM_COPYDATA_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_COPYDATA_H_
