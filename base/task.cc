/*
 * Holds the empty constructors and destructors of the two abstract task classes.
 */
#include "base/task.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

Task::Task() {}

Task::~Task() {}

CancelableTask::CancelableTask() {}

CancelableTask::~CancelableTask() {}

BASE_VARIANT_END
