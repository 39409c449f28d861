#pragma once
// The IPC scheme's requests and answers, apart from the web view: a command call is
// POST ipc://localhost/<command> from the app origin with a JSON or raw body; an answer is
// 200 with JSON or bytes, or an error status with the sentence as a JSON string.
#include <optional>
#include <string>
#include <variant>

#include "core/headers.h"
#include "shell/dispatcher.h"

namespace quarn::ipc_protocol {

struct Request {
    std::string method;
    std::string path;           // "/<command>", percent-encoded as sent
    Headers headers;
    std::string body;
    std::string window_label;   // of the web view that sent it
};

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    Headers headers;            // besides Content-Type
};

inline constexpr const char* kForeignOrigin = "This page may not call Quarn.";

// The headers every IPC answer carries.
Headers answer_headers();

// Checks the sender first (the Origin header must be the app origin), then reads the call.
// Gives the call, or the answer when the request is refused before any work.
std::variant<dispatcher::Call, Response> read(Request request);

Response write(const dispatcher::Answer& answer);
// The same, taking over JSON already written as text.
Response write(dispatcher::Answer&& answer);

// A JSON string answer with an error status.
Response refusal(int status, const std::string& sentence);

std::string percent_decode(std::string_view text);

}  // namespace quarn::ipc_protocol
