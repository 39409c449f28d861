#pragma once
// Chooses the launch mode before anything touches the display or the session bus.
namespace quarn::process_entry {

// True when the process was started by a browser as its native-messaging host.
bool is_host_mode(int argc, char** argv);

}  // namespace quarn::process_entry
