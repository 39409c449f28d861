/*
 * Receives the browser's request at the end of a sign-in and answers it over a plain socket.
 * Listening files a socket and a cancel flag under the chosen port, so it has to come before a
 * wait or a cancel for that port. A wait moves the socket out of the map, which makes it the owner
 * that closes it, and loops until a request line, a cancel, an error or the time limit ends it.
 * The two maps are the shared state, and a cancel on another thread reaches a running wait through
 * the flag they both hold.
 */
#include "services/oauth_redirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quarn::oauth_redirect {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNotReady = "Couldn't get ready for the sign-in.";
constexpr const char* kFinished = "This sign-in has already finished.";
constexpr const char* kTooLong = "The sign-in took too long. Try again.";
constexpr const char* kAcceptFailed = "The sign-in couldn't finish. Try again.";
constexpr const char* kReadFailed = "The sign-in couldn't finish.";
constexpr const char* kUnknownForm = "The sign-in came back in a form Quarn doesn't know.";
constexpr std::size_t kMaxPendingClients = 16;

// Changes O_NONBLOCK alone and writes the other status flags back as they were read.
bool set_blocking(int fd, bool blocking) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

// An accepted connection still sending its request line: `line` holds the bytes consumed so far,
// and `deadline` is fixed at accept, so slow trickling doesn't extend it.
struct Client {
    int fd;
    Clock::time_point deadline;
    std::string line;
};

// Needs a blocking socket, since the 5-second send timeout has no effect on a non-blocking one. A
// send may take part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns a browser
// that has gone away into an error return instead of a SIGPIPE that could end the process.
void write_all(int fd, std::string_view bytes) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // write errors are ignored
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Splits the request line on white space and answers its second part.
Result<std::string> request_target(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            // Runs of white space add no empty parts: "GET /?code=abc HTTP/1.1" gives three, and
            // the second is "/?code=abc". The clear() is needed because a moved-from string has no
            // guaranteed content.
            if (!part.empty()) parts.push_back(std::move(part)), part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    if (parts.size() < 2) return error(kUnknownForm);
    return parts[1];
}

}  // namespace

// Closes the listeners that no wait or cancel has taken out. No lock is held, so no other thread
// may still be using the object.
OAuthRedirects::~OAuthRedirects() {
    for (auto& [port, fd] : listeners) ::close(fd);
}

// Names and values are compared as sent, without percent-decoding. "/?code=abc&state=x" gives
// true; "/?code=" and "/?code=abc&error=denied" give false. An "error" without "=" counts too, as
// its key is then the whole pair.
bool target_carries_code(std::string_view target) {
    auto q = target.find('?');
    if (q == std::string_view::npos) return false;
    auto query = target.substr(q + 1);
    if (auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    bool code = false, err = false;
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        auto eq = pair.find('=');
        auto key = pair.substr(0, eq);
        auto value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        if (key == "code" && !value.empty()) code = true;
        if (key == "error") err = true;
    }
    return code && !err;
}

std::string redirect_reply(std::string_view target) {
    std::string_view page = target_carries_code(target) ? kConnectedPage : kNeutralPage;
    std::string reply =
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(page.size()) +
        "\r\n"
        "Connection: close\r\n"
        "\r\n";
    reply += page;
    return reply;
}

Result<std::uint16_t> listen_for_oauth_redirect(OAuthRedirects& redirects) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return error(kNotReady);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads the choice back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || !set_blocking(fd, false)) {
        ::close(fd);
        return error(kNotReady);
    }
    const std::uint16_t port = ntohs(address.sin_port);
    {
        std::lock_guard lock(redirects.listeners_mutex);
        // The map owns one descriptor per port, so an older one is closed before it is replaced.
        auto [it, inserted] = redirects.listeners.try_emplace(port, fd);
        if (!inserted) {
            ::close(it->second);
            it->second = fd;
        }
    }
    {
        std::lock_guard lock(redirects.flags_mutex);
        redirects.cancel_flags[port] = std::make_shared<std::atomic<bool>>(false);
    }
    return port;
}

// The listener must be non-blocking, or the inner accept loop would hang once the queue is empty.
// It is still open on return, and closing it is the caller's job.
Result<std::string> accept_redirect(int listener, const std::atomic<bool>& cancelled, const AcceptLimits& limits) {
    const auto start = Clock::now();
    std::vector<Client> clients;
    auto drop = [&clients](std::size_t i) {
        ::close(clients[i].fd);
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
    };
    // Closes the connections still pending on every return. It is declared after `clients`, so it
    // runs while the vector still exists.
    struct CloseAll {
        std::vector<Client>& clients;
        ~CloseAll() {
            for (auto& c : clients) ::close(c.fd);
        }
    } close_all{clients};

    for (;;) {
        if (cancelled.load()) return error("cancelled");

        // Take every connection that is waiting.
        for (;;) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                // Connections are kept in order of arrival, so a 17th pushes out the oldest and
                // silent ones can't block a newer browser request.
                if (clients.size() >= kMaxPendingClients) drop(0);
                clients.push_back({fd, Clock::now() + limits.request_line, {}});
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) break;
            return error(kAcceptFailed);
        }

        // Read what the connections have sent, up to the first line feed.
        for (std::size_t i = 0; i < clients.size();) {
            Client& c = clients[i];
            char buffer[kRequestLineBuffer];
            // Stays above zero, because a connection whose line fills the buffer without a line
            // feed is dropped below. With 5000 bytes held, 3192 may still be read. A read of zero
            // bytes would look like a closed connection.
            const std::size_t room = kRequestLineBuffer - c.line.size();
            ssize_t n = ::recv(c.fd, buffer, room, MSG_PEEK);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (Clock::now() >= c.deadline) {
                    drop(i);
                    continue;
                }
                ++i;
                continue;
            }
            if (n < 0) return error(kReadFailed);
            std::string_view seen(buffer, static_cast<std::size_t>(n));
            auto lf = seen.find('\n');
            // Consume only up to the line feed; the rest stays unread.
            const std::size_t take = lf == std::string_view::npos ? seen.size() : lf + 1;
            n = ::recv(c.fd, buffer, take, 0);
            if (n < 0) return error(kReadFailed);
            c.line.append(buffer, static_cast<std::size_t>(n));
            const bool ended = n == 0;
            if (lf == std::string_view::npos && !ended) {
                if (c.line.size() >= kRequestLineBuffer || Clock::now() >= c.deadline) {
                    drop(i);  // a line longer than the buffer, or one that never ends
                    continue;
                }
                ++i;
                continue;
            }
            if (ended && c.line.empty()) {
                drop(i);  // connected and closed without a word
                continue;
            }
            // A whole line (or what came before the client closed).
            int fd = c.fd;
            // The line and descriptor are taken out before the erase, which invalidates `c`. From
            // here CloseAll no longer covers this descriptor, so each path below closes it.
            std::string line = std::move(c.line);
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            if (!set_blocking(fd, true)) {
                ::close(fd);
                return error(kReadFailed);
            }
            auto target = request_target(line);
            if (!target) {
                ::close(fd);
                return target;
            }
            write_all(fd, redirect_reply(*target));
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            return target;
        }

        // Checked after the connections are served, so a request line that has already arrived
        // still wins over the time limit.
        if (Clock::now() - start > limits.total) return error(kTooLong);

        // Sleeps until a socket has something or `limits.poll` passes. That timeout bounds how
        // late a cancel or a deadline is noticed, 200 ms by default. The result isn't needed,
        // since the next round tries every socket anyway.
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(limits.poll.count()));
    }
}

Result<std::string> wait_for_oauth_redirect(OAuthRedirects& redirects, std::uint16_t port,
                                            const AcceptLimits& limits) {
    int listener = -1;
    {
        std::lock_guard lock(redirects.listeners_mutex);
        auto it = redirects.listeners.find(port);
        if (it != redirects.listeners.end()) {
            listener = it->second;
            redirects.listeners.erase(it);
        }
    }
    std::shared_ptr<std::atomic<bool>> flag;
    {
        std::lock_guard lock(redirects.flags_mutex);
        auto it = redirects.cancel_flags.find(port);
        if (listener < 0) {
            // A listener closed by a cancel before any wait leaves its set flag behind.
            if (it == redirects.cancel_flags.end() || !it->second->load()) return error(kFinished);
            // The flag is used up here, so one cancel answers one later wait; the next wait on
            // this port gets kFinished.
            redirects.cancel_flags.erase(it);
            return error("cancelled");
        }
        flag = it != redirects.cancel_flags.end() ? it->second : std::make_shared<std::atomic<bool>>(false);
    }
    auto result = accept_redirect(listener, *flag, limits);
    ::close(listener);
    {
        std::lock_guard lock(redirects.flags_mutex);
        auto it = redirects.cancel_flags.find(port);
        // Once the listener is closed, the system may give the same port to a new sign-in.
        // Comparing the pointers keeps that newer flag in place.
        if (it != redirects.cancel_flags.end() && it->second == flag) redirects.cancel_flags.erase(it);
    }
    return result;
}

void cancel_oauth_redirect(OAuthRedirects& redirects, std::uint16_t port) {
    {
        std::lock_guard lock(redirects.flags_mutex);
        auto it = redirects.cancel_flags.find(port);
        if (it == redirects.cancel_flags.end()) return;
        // Set before the listener is taken out: in the other order, a wait starting in between
        // could find neither a listener nor a set flag and report the sign-in as finished.
        it->second->store(true);
    }
    // A listener no wait has taken yet is closed here; a running wait sees the flag and
    // closes its own.
    int listener = -1;
    {
        std::lock_guard lock(redirects.listeners_mutex);
        auto it = redirects.listeners.find(port);
        if (it == redirects.listeners.end()) return;
        listener = it->second;
        redirects.listeners.erase(it);
    }
    ::close(listener);
}

}  // namespace quarn::oauth_redirect
