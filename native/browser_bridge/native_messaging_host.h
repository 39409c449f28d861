#pragma once
// The browser's native-messaging host: length-prefixed JSON frames on standard input
// and output. "ping" answers that Quarn is installed; "save" files one capture into
// the library's browser-extension inbox. Every complete frame refreshes the heartbeat
// ".local/browser-extension.json".
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quarn::native_messaging_host {

// The largest request body accepted: 64 MiB.
inline constexpr std::uint32_t kMaxMessageBytes = 67108864;

// {"ok":true}.
nlohmann::json success_reply();

// {"error":<message>,"ok":false}.
nlohmann::json failure_reply(const std::string& message);

// Writes one frame (4-byte little-endian length, then the compact JSON body) to the
// descriptor. A body that does not fit the 32-bit length fails before anything is
// written.
Status write_native_message(int fd, const nlohmann::json& reply);

// Serves requests from `in`, answering on `out`, until the input ends cleanly
// (success) or a fatal error ends the host (its sentence).
Status run_native_messaging_host(int in, int out);

// Standard input and output.
Status run_native_messaging_host();

// Host-mode entry of the process: runs the host; an error goes to standard error as one
// line. Answers the exit status (0 or 1).
int run();

}  // namespace quarn::native_messaging_host
