#pragma once
// Chooses the launch mode from the command line alone, before anything touches the
// display, the session bus or the single-instance lock.
#include <string_view>

namespace quarn::process_entry {

// The origin prefix a browser passes when it starts its native-messaging host.
inline constexpr std::string_view kExtensionOriginPrefix = "chrome-extension://";

// True when an argument after the program path, read as text (ill-formed UTF-8
// replaced by U+FFFD), begins with the exact bytes "chrome-extension://".
bool is_host_mode(int argc, char** argv);

}  // namespace quarn::process_entry
