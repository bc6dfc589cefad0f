#include "base/task.h"

Task::Task() {}

Task::~Task() {}

CancelableTask::CancelableTask() {}

CancelableTask::~CancelableTask() {}
