/*
 * Translates between web view requests and dispatcher calls. `read` checks origin and method, then
 * decodes the command name and body into a `Call`, or gives a finished refusal. `write` turns the
 * dispatcher's answer back into a response, sending rejections through the same `refusal` that
 * `read` uses.
 */
#include "shell/ipc_protocol.h"

#include "config/app_config.h"

namespace quarn::ipc_protocol {

namespace {

// Invalid UTF-8 is replaced, because the default error handler would throw while an answer is
// being written.
std::string json_string(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

std::string header_of(const Headers& headers, const std::string& name) {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}  // namespace

// A percent sign without two hex digits after it is kept as it stands, and a plus sign isn't
// turned into a space. `%2F` gives 2 * 16 + 15 = 47, a slash.
std::string percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

Headers answer_headers() {
    Headers h;
    h.emplace("Access-Control-Allow-Origin", app_config::kAppOrigin);
    h.emplace("Cache-Control", "no-store");
    return h;
}

Response refusal(int status, const std::string& sentence) {
    Response r;
    r.status = status;
    r.content_type = "application/json";
    r.body = json_string(sentence);
    r.headers = answer_headers();
    return r;
}

std::variant<dispatcher::Call, Response> read(Request request) {
    if (header_of(request.headers, "Origin") != app_config::kAppOrigin) return refusal(403, kForeignOrigin);
    if (request.method != "POST") return refusal(405, "Quarn's commands are called with POST.");

    dispatcher::Call call;
    std::string path = request.path;
    // Removes one leading slash before decoding, so an encoded slash at the start stays part of
    // the name.
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    call.name = percent_decode(path);
    call.window_label = request.window_label;
    // Moves the headers out of the request, so the origin check has to come earlier and the
    // content type is read from `call`.
    call.headers = std::move(request.headers);
    const std::string type = header_of(call.headers, "Content-Type");
    // A prefix test, so parameters after the media type don't matter. Any other type, or none, is
    // read as JSON.
    if (type.rfind("application/octet-stream", 0) == 0) {
        call.raw = true;
        call.bytes.assign(request.body.begin(), request.body.end());
    } else if (request.body.empty()) {
        // Empty text isn't valid JSON, so a call without a body is given an empty object instead
        // of a 400.
        call.arguments = json::object();
    } else {
        if (!dispatcher::read_json_body(call, request.body)) return refusal(400, "The request body isn't valid JSON.");
        // Refused here, so that no shell or plug-in operation meets the body either.
        if (auto deep = dispatcher::refuse_nesting(call)) return refusal(400, *deep);
    }
    return call;
}

Response write(const dispatcher::Answer& a) {
    using Form = dispatcher::Answer::Form;
    Response r;
    r.headers = answer_headers();
    switch (a.form) {
    case Form::Json:
        r.content_type = "application/json";
        r.body = a.json_text.empty() ? a.value.dump(-1, ' ', false, json::error_handler_t::replace) : a.json_text;
        break;
    case Form::Bytes:
        r.content_type = "application/octet-stream";
        r.body.assign(a.bytes.begin(), a.bytes.end());
        break;
    case Form::Rejection:
        // Replaces the response begun above; an unknown command gives 404, any other rejection
        // 400.
        return refusal(a.not_found ? 404 : 400, a.rejection);
    }
    return r;
}

Response write(dispatcher::Answer&& a) {
    // Only prewritten JSON text is worth moving; the cast selects the const overload for
    // everything else.
    if (a.form != dispatcher::Answer::Form::Json || a.json_text.empty()) return write(static_cast<const dispatcher::Answer&>(a));
    Response r;
    r.headers = answer_headers();
    r.content_type = "application/json";
    r.body = std::move(a.json_text);
    return r;
}

}  // namespace quarn::ipc_protocol
