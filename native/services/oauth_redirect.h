#pragma once
// The loopback redirect of the Google Drive sign-in: a listener on 127.0.0.1 with a
// port the system picks, one wait per listener that answers the browser with a fixed
// page and hands the request target (path and query) to the page, and a cancel flag
// per port that the wait polls.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quarn::oauth_redirect {

// Listeners and cancel flags by port, each map behind its own mutex. The two
// mutexes are never held together.
struct OAuthRedirects {
    OAuthRedirects() = default;
    OAuthRedirects(const OAuthRedirects&) = delete;
    OAuthRedirects& operator=(const OAuthRedirects&) = delete;
    ~OAuthRedirects();

    std::mutex listeners_mutex;
    std::map<std::uint16_t, int> listeners;  // port -> non-blocking listening socket
    std::mutex flags_mutex;
    std::map<std::uint16_t, std::shared_ptr<std::atomic<bool>>> cancel_flags;
};

struct AcceptLimits {
    std::chrono::milliseconds total{std::chrono::seconds(600)};
    std::chrono::milliseconds poll{200};
    // How long an accepted connection may take to send its request line.
    std::chrono::milliseconds request_line{std::chrono::seconds(10)};
};

inline constexpr std::size_t kRequestLineBuffer = 8192;

// The page for a redirect that carries an authorisation code, and the one for
// every other request (a refusal, an error, a stray request).
inline constexpr std::string_view kConnectedPage =
    "<!doctype html><meta charset=utf-8><title>Quarn</title>"
    "<body style=\"font:15px -apple-system,system-ui,sans-serif;background:#0b0b0c;color:#e8e8e8;"
    "display:grid;place-items:center;height:100vh;margin:0\">"
    "<p>You're connected. You can close this tab and go back to Quarn.</p></body>";
inline constexpr std::string_view kNeutralPage =
    "<!doctype html><meta charset=utf-8><title>Quarn</title>"
    "<body style=\"font:15px -apple-system,system-ui,sans-serif;background:#0b0b0c;color:#e8e8e8;"
    "display:grid;place-items:center;height:100vh;margin:0\">"
    "<p>The sign-in is over. You can close this tab and go back to Quarn.</p></body>";

// True when the target's query has a non-empty `code` and no `error`.
bool target_carries_code(std::string_view target);

// The whole HTTP reply for a request target: status line, headers and page.
std::string redirect_reply(std::string_view target);

Result<std::uint16_t> listen_for_oauth_redirect(OAuthRedirects& redirects);

// The accept loop: polls the listener and the cancel flag every `limits.poll`,
// serves the first connection whose request line arrives, and drops connections
// that stay silent or overflow the buffer, then goes on accepting.
Result<std::string> accept_redirect(int listener, const std::atomic<bool>& cancelled,
                                    const AcceptLimits& limits = {});

// Takes the port's listener out (so a second wait is refused), runs the accept loop
// and closes the listener. Blocking: the dispatcher runs it on its pool.
Result<std::string> wait_for_oauth_redirect(OAuthRedirects& redirects, std::uint16_t port,
                                            const AcceptLimits& limits = {});

// Sets the port's cancel flag and closes its listener when no wait has taken it yet (a
// later wait then answers "cancelled"); an unknown port is ignored.
void cancel_oauth_redirect(OAuthRedirects& redirects, std::uint16_t port);

}  // namespace quarn::oauth_redirect
