// The UI thread's message loop, through which other threads post work to
// the main thread. Set once at start-up, before the managers that use it
// start, and cleared before the loop goes away.

#ifndef COMMON_MAIN_MESSAGE_LOOP_H_
#define COMMON_MAIN_MESSAGE_LOOP_H_

class MessageLoop;

namespace qirvo {

void SetMainMessageLoop(MessageLoop* loop);
// Null before start-up set it and after shutdown.
MessageLoop* GetMainMessageLoop();

}  // namespace qirvo

#endif  // COMMON_MAIN_MESSAGE_LOOP_H_
