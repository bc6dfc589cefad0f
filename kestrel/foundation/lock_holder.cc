#include "kestrel/engine/lock_holder.h"

LockHolder::LockHolder() = default;

LockHolder::~LockHolder() = default;
