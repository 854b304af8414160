#pragma once
// Windows only: the user this program runs as, by the SID its access lists name (the login
// folders' owner, and what their tests compare with).

#include <windows.h>

#include <vector>

namespace SchoolConfig {

// The SID of the user this program runs as; empty when it cannot be read.
std::vector<BYTE> CurrentUserSid();

} // namespace SchoolConfig
