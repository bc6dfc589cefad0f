// Which texts from outside may be handed to the desktop to open.

#ifndef COMMON_WEB_ADDRESS_H_
#define COMMON_WEB_ADDRESS_H_

#include <string>

// True for an absolute http or https address with a host: the only kind the
// program opens, in the user's browser, for a page or a server. Paths, other
// schemes and texts with spaces or control characters are false, since the
// desktop's open command would start programs or open files for them.
bool IsWebAddress(const std::wstring& text);

#endif  // COMMON_WEB_ADDRESS_H_
