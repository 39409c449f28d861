#pragma once
// The HTTP plug-in's client: every network request of the pages runs here, on libcurl.
// A request is opened (its address checked against the caller's scope, no connection
// yet), sent (answers the final response head), and its body is read chunk by chunk.
// Redirects are followed by the client itself, each hop's address checked again.
// Nothing about a request (address, headers, body) is ever logged.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace quarn::http_fetch {

using Bytes = std::vector<std::uint8_t>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class Redirect { Follow, Manual, Error };

struct Request {
    std::string method = "GET";
    std::string url;
    HeaderList headers = {};
    std::optional<Bytes> body = std::nullopt;
    Redirect redirect = Redirect::Follow;
    // Every connection of the request, redirects included, must reach a public address.
    bool public_only = false;
};

struct ResponseHead {
    int status = 0;
    std::string status_text;
    HeaderList headers;   // in arrival order, repeated names kept
    std::string url;      // the address that answered, after redirects
    bool redirected = false;
};

// True when the (normalised) address may be fetched by the caller.
using ScopeCheck = std::function<bool(const std::string& url)>;

// Every failure to reach a server or to get its answer contains these words.
inline constexpr const char* kSendFailure = "error sending request";

// The address in the form it is fetched and matched in: parsed, scheme and host lower
// case, default port dropped, fragment removed. Nothing for anything but http and https.
std::optional<std::string> normalise_url(const std::string& url);

// True for an address outside loopback, private, shared and link-local ranges (IPv4
// 0/8, 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12, 192.168/16; IPv6 ::1, fc00::/7,
// fe80::/10, and the IPv4-mapped forms of the IPv4 ranges). Text that is no address: false.
bool is_public_address(const std::string& ip);

// The check is off when QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES is "1" (tests serve on 127.0.0.1).
bool public_only_checks_enabled();

// Requests by id, each owned by the window label that opened it. Callbacks run on the
// client's own thread or on the caller's, never with a lock held.
class Client {
public:
    static Client& shared();
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Checks the request and its address; makes no connection.
    Result<std::uint64_t> open(const std::string& owner, Request request, ScopeCheck scope);
    // Connects and sends; `done` gets the final head or a sentence with kSendFailure.
    void send(const std::string& owner, std::uint64_t id, std::function<void(Result<ResponseHead>)> done);
    // The body buffered so far (at least one piece, waiting for it when none has come), in one
    // piece; an empty one at the end, after which the id is gone.
    void read_body(const std::string& owner, std::uint64_t id, std::function<void(Result<Bytes>)> done);
    // Stops the request wherever it is and forgets it; waiting calls are answered.
    void cancel(const std::string& owner, std::uint64_t id);
    // Cancels every request of the owner (its page went away).
    void forget_owner(const std::string& owner);
    // Requests not yet forgotten (for tests).
    std::size_t live_requests();
    // Body bytes received and not yet read (for tests).
    std::size_t buffered_bytes(const std::string& owner, std::uint64_t id);

    struct Impl;

private:
    Impl* impl_;
};

}  // namespace quarn::http_fetch
