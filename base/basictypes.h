// Fixed-width integer names and the small macros the runtime base uses
// everywhere.

#ifndef BASE_BASICTYPES_H_
#define BASE_BASICTYPES_H_

#include <stddef.h>
#include <stdint.h>

#include "base/base_variant.h"

// The whole header sits in the variant namespace, so these names go through the same
// BASE_VARIANT_BEGIN and BASE_VARIANT_END pair as the rest of the base.
BASE_VARIANT_BEGIN

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

const int32 kint32max = INT32_MAX;
const int32 kint32min = INT32_MIN;
const int64 kint64max = INT64_MAX;
const int64 kint64min = INT64_MIN;
const uint32 kuint32max = UINT32_MAX;
const uint64 kuint64max = UINT64_MAX;

#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  TypeName(const TypeName&) = delete;      \
  void operator=(const TypeName&) = delete

#define DISALLOW_IMPLICIT_CONSTRUCTORS(TypeName) \
  TypeName() = delete;                           \
  DISALLOW_COPY_AND_ASSIGN(TypeName)

// A declaration is enough, because sizeof does not evaluate its operand. For int a[3] the result
// type is char (&)[3], whose size is 3. A pointer does not bind to T (&)[N], so passing one fails
// to compile.
template <typename T, size_t N>
char (&ArraySizeHelper(T (&array)[N]))[N];
#define arraysize(array) (sizeof(ArraySizeHelper(array)))

// Marks a result or argument as deliberately unused.
template <typename T>
inline void ignore_result(const T&) {}

BASE_VARIANT_END

#endif  // BASE_BASICTYPES_H_
