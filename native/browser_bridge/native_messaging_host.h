#pragma once
// The browser's native-messaging host: frames on standard input and output.
namespace quarn::native_messaging_host {

// Runs the host until standard input ends; answers the process exit code.
int run();

}  // namespace quarn::native_messaging_host
