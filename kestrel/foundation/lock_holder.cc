/*
 * Out-of-line defaulted bodies; the lock member constructs and destroys itself.
 */
#include "kestrel/foundation/lock_holder.h"

LockHolder::LockHolder() = default;

LockHolder::~LockHolder() = default;
