#include "browser_bridge/native_messaging_host.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <unistd.h>
#include <vector>

#include "browser_bridge/library_inbox.h"
#include "core/descriptor_io.h"
#include "core/json_reader.h"
#include "library/library_files.h"

namespace quarn::native_messaging_host {

namespace {

constexpr const char* kReadFailed = "Couldn't read the message from the browser extension.";
constexpr const char* kTooLarge = "That's too large for Quarn to save from the browser (over 64 MB).";
constexpr const char* kCutShort = "The message from the browser extension was cut short.";
constexpr const char* kNotARequest = "Quarn couldn't read the message from the browser extension.";
constexpr const char* kNothingToSave = "The save is missing what to save.";
constexpr const char* kCouldNotAnswer = "Couldn't answer the browser extension.";

enum class ReadOutcome { complete, ended, failed };

// Reads exactly `size` bytes; `ended` when the input ends first.
ReadOutcome read_exactly(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadOutcome::failed;
        }
        if (n == 0) return ReadOutcome::ended;
        done += static_cast<std::size_t>(n);
    }
    return ReadOutcome::complete;
}

// Sends a failure reply whose own failure is of no consequence, then ends the host.
Status fail_with(int out, const char* message) {
    (void)write_native_message(out, failure_reply(message));
    return error(message);
}

void write_heartbeat() {
    auto library = library_files::library_folder();
    if (!library) return;
    nlohmann::json heartbeat = {{"lastSeenAt", library_inbox::unix_milliseconds_now()}};
    // write_whole_file goes through a temporary name of this process's own, so hosts
    // running side by side never write into one another's temporary file.
    (void)library_files::write_whole_file(*library / ".local" / "browser-extension.json", heartbeat.dump());
}

nlohmann::json answer(const std::vector<std::uint8_t>& body) {
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    // Counted before anything is built: a frame of millions of small values would take many
    // times its own size once built.
    if (auto problem = library_inbox::save_limit_problem(text)) return failure_reply(*problem);
    // Nesting is limited while parsing: serialising the entry recurses once per level.
    auto parsed = parse_limited_json<nlohmann::json>(text);
    if (!parsed || !parsed->value.is_object()) return failure_reply(kNotARequest);
    const nlohmann::json& request = parsed->value;
    auto type = request.find("type");
    if (type == request.end() || !type->is_string()) return failure_reply(kNotARequest);
    const std::string& kind = type->get_ref<const std::string&>();
    if (parsed->too_deep && kind != "save") return failure_reply(kNotARequest);
    if (kind == "ping") return success_reply();
    if (kind == "save") {
        if (parsed->too_deep) return failure_reply(library_inbox::kCouldNotPrepare);
        auto entry = request.find("entry");
        if (entry == request.end() || entry->is_null()) return failure_reply(kNothingToSave);
        Status saved = library_inbox::write_inbox_entry(*entry);
        return saved ? success_reply() : failure_reply(saved.error());
    }
    return failure_reply("Quarn doesn't understand the request \"" + kind + "\".");
}

}  // namespace

nlohmann::json success_reply() { return nlohmann::json{{"ok", true}}; }

nlohmann::json failure_reply(const std::string& message) {
    // Object keys come out in byte order: "error" before "ok".
    return nlohmann::json{{"error", message}, {"ok", false}};
}

Status write_native_message(int fd, const nlohmann::json& reply) {
    std::string body;
    try {
        body = reply.dump();
    } catch (const nlohmann::json::exception&) {
        return error("The reply couldn't be written as JSON.");
    }
    if (body.size() > std::numeric_limits<std::uint32_t>::max()) return error("The reply is too large.");
    auto length = static_cast<std::uint32_t>(body.size());
    std::vector<std::uint8_t> frame(4 + body.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    // One write per frame on an unbuffered descriptor: nothing is left to flush.
    if (!write_all(fd, frame.data(), frame.size())) return error("Couldn't write the reply.");
    return {};
}

Status run_native_messaging_host(int in, int out) {
    for (;;) {
        std::uint8_t prefix[4];
        switch (read_exactly(in, prefix, sizeof prefix)) {
            case ReadOutcome::ended: return {};
            case ReadOutcome::failed: return fail_with(out, kReadFailed);
            case ReadOutcome::complete: break;
        }
        std::uint32_t length = static_cast<std::uint32_t>(prefix[0]) | static_cast<std::uint32_t>(prefix[1]) << 8 |
                               static_cast<std::uint32_t>(prefix[2]) << 16 | static_cast<std::uint32_t>(prefix[3]) << 24;
        if (length > kMaxMessageBytes) return fail_with(out, kTooLarge);

        std::vector<std::uint8_t> body(length);
        if (read_exactly(in, body.data(), body.size()) != ReadOutcome::complete) return fail_with(out, kCutShort);

        write_heartbeat();
        if (!write_native_message(out, answer(body))) return error(kCouldNotAnswer);
    }
}

Status run_native_messaging_host() { return run_native_messaging_host(STDIN_FILENO, STDOUT_FILENO); }

int run() {
    // A browser that closed its end must give a write error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    Status result = run_native_messaging_host();
    if (result) return 0;
    std::fputs((result.error() + "\n").c_str(), stderr);
    std::fflush(stderr);
    return 1;
}

}  // namespace quarn::native_messaging_host
