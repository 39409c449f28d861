/*
 * Drives the loopback listener that receives a sign-in's browser redirect, with plain sockets
 * playing the browser. Listening opens a port and records it in an OAuthRedirects; waiting takes
 * the listener out, serves connections and answers with the request target or an error sentence;
 * cancelling ends a wait from another thread or ahead of time. Tests that act during a wait run it
 * in std::async. Others count open descriptors to show that no socket is left behind, and the last
 * one sends the same calls through the dispatcher.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "services/oauth_redirect.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"

using namespace quarn;
using namespace quarn::oauth_redirect;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the descriptor even when connecting failed; the failure is recorded and the test goes
// on. The caller closes it.
int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// ASSERT_EQ returns from the function it stands in, which is why this is a void helper. A failure
// here ends the helper but not the calling test.
void send_text(int fd, const std::string& text) {
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Blocks until the other side closes or the connection fails, so its return also shows that the
// server has let go of the connection.
std::string read_to_end(int fd) {
    std::string all;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

// One browser request against a fresh listener: answers the wait and the bytes sent back.
std::pair<Result<std::string>, std::string> one_request(const std::string& request) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    EXPECT_TRUE(port.ok());
    // The wait needs its own thread because this one plays the browser. The port is already
    // listening, so a connection made before the wait begins is queued by the system and not lost.
    auto wait = std::async(std::launch::async, [&] { return wait_for_oauth_redirect(redirects, *port); });
    int fd = connect_to(*port);
    send_text(fd, request);
    auto reply = read_to_end(fd);
    ::close(fd);
    return {wait.get(), reply};
}

// A copy of the page that the server must send, byte for byte. Its length, 277, is also written
// out in the expected headers below, so a change of wording has to be carried through to each of
// those places.
const std::string kConnectedBody =
    "<!doctype html><meta charset=utf-8><title>Quarn</title><body style=\"font:15px -apple-system,system-ui,"
    "sans-serif;background:#0b0b0c;color:#e8e8e8;display:grid;place-items:center;height:100vh;margin:0\">"
    "<p>You're connected. You can close this tab and go back to Quarn.</p></body>";

}  // namespace

TEST(OAuthRedirect, ListensOnAnEphemeralLoopbackPort) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    EXPECT_NE(*port, 0);
    int fd = connect_to(*port);
    ::close(fd);
}

TEST(OAuthRedirect, ARedirectWithACodeGetsTheConnectedPageWithItsExactBytes) {
    auto [target, reply] = one_request("GET /?state=abc&code=4%2F0Ab HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(target.ok()) << target.error();
    // The target comes back undecoded: %2F is still %2F, and decoding is left to whoever reads the
    // code.
    EXPECT_EQ(*target, "/?state=abc&code=4%2F0Ab");
    EXPECT_EQ(kConnectedBody.size(), 277u);
    EXPECT_EQ(reply,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 277\r\n"
              "Connection: close\r\n\r\n" +
                  kConnectedBody);
}

TEST(OAuthRedirect, ARefusedOrCodelessRedirectGetsTheNeutralPageAndStillAnswersItsTarget) {
    // The connected page needs a code with a value and no error. In the last row the error wins
    // although a code is there too. The wait still succeeds in each case, since judging the target
    // isn't its task.
    for (const std::string target : {"/?error=access_denied&state=abc", "/", "/?code=&state=x",
                                     "/?code=abc&error=server_error"}) {
        SCOPED_TRACE(target);
        auto [answer, reply] = one_request("GET " + target + " HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(*answer, target);
        const std::string page(kNeutralPage);
        EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
        EXPECT_EQ(reply.find("connected"), std::string::npos);
    }
}

TEST(OAuthRedirect, AOneWordRequestLineComesBackInAnUnknownForm) {
    // The line ends after its first word, so there is no target to hand back and the wait fails
    // instead of trying the next connection.
    auto [answer, reply] = one_request("GET\r\n");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The sign-in came back in a form Quarn doesn't know.");
    EXPECT_EQ(reply, "");
}

TEST(OAuthRedirect, CancelEndsTheWaitWithin200Milliseconds) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    auto wait = std::async(std::launch::async, [&] { return wait_for_oauth_redirect(redirects, *port); });
    // Gives the other thread time to be inside its wait, so that this measures interrupting a wait
    // and not a cancel that came before it.
    std::this_thread::sleep_for(300ms);
    const auto cancelled_at = Clock::now();
    cancel_oauth_redirect(redirects, *port);
    auto answer = wait.get();
    // The 200 ms of the test's name plus 60 ms for scheduling.
    EXPECT_LT(Clock::now() - cancelled_at, 260ms);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "cancelled");
}

// The cancel has to be remembered until the wait asks for it; otherwise the wait would sit there
// until its time limit.
TEST(OAuthRedirect, ACancelBeforeTheWaitAnswersCancelledAtOnce) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    cancel_oauth_redirect(redirects, *port);
    cancel_oauth_redirect(redirects, static_cast<std::uint16_t>(*port + 1));  // unknown: ignored
    const auto start = Clock::now();
    auto answer = wait_for_oauth_redirect(redirects, *port);
    EXPECT_LT(Clock::now() - start, 50ms);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "cancelled");
}

// The iterator holds a descriptor of its own on the folder and counts it too. That adds the same
// amount to each call, so comparing two counts still works.
std::size_t open_descriptors() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

TEST(OAuthRedirect, ACancelledListenerThatIsNeverWaitedOnKeepsNoSocket) {
    OAuthRedirects redirects;
    const std::size_t before = open_descriptors();
    std::uint16_t last = 0;
    // Many rounds make even one leaked socket per listener stand out in the count.
    for (int i = 0; i < 200; ++i) {
        auto port = listen_for_oauth_redirect(redirects);
        ASSERT_TRUE(port.ok());
        cancel_oauth_redirect(redirects, *port);
        last = *port;
    }
    EXPECT_EQ(open_descriptors(), before);
    // Nothing listens on the port any more.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(last);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
}

TEST(OAuthRedirect, EveryStageOfAWaitLeavesNoSocketOpen) {
    OAuthRedirects redirects;
    const std::size_t before = open_descriptors();
    for (int i = 0; i < 20; ++i) {
        // Cancelled while waiting.
        auto port = listen_for_oauth_redirect(redirects);
        ASSERT_TRUE(port.ok());
        auto wait = std::async(std::launch::async, [&] { return wait_for_oauth_redirect(redirects, *port); });
        // Once the wait has taken the listener out.
        for (;; std::this_thread::yield()) {
            // The listeners map is shared with the waiting thread, so it is read under its mutex.
            // The lock ends with the loop body, before the yield, which lets the wait get in and
            // take its listener out.
            std::lock_guard lock(redirects.listeners_mutex);
            if (!redirects.listeners.count(*port)) break;
        }
        cancel_oauth_redirect(redirects, *port);
        EXPECT_EQ(wait.get().error(), "cancelled");
        // Cancelled after the wait answered.
        auto served = one_request("GET /?code=a HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(served.first.ok());
        // one_request keeps an OAuthRedirects of its own, so this port is the one cancelled above,
        // whose wait is over. Cancelling it again must not leave anything open.
        cancel_oauth_redirect(redirects, *port);
    }
    EXPECT_EQ(open_descriptors(), before);
}

// The first wait uses up the remembered cancel, so the second finds nothing under that port. Port
// 1, which was never listened on here, gets the same sentence.
TEST(OAuthRedirect, ASecondWaitForThePortHasAlreadyFinished) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    cancel_oauth_redirect(redirects, *port);
    EXPECT_EQ(wait_for_oauth_redirect(redirects, *port).error(), "cancelled");
    EXPECT_EQ(wait_for_oauth_redirect(redirects, *port).error(), "This sign-in has already finished.");
    EXPECT_EQ(wait_for_oauth_redirect(redirects, 1).error(), "This sign-in has already finished.");
}

TEST(OAuthRedirect, NoBrowserReturnWithinTheLimitTakesTooLong) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    AcceptLimits limits;
    // Only the overall limit is shortened; the other limits keep their defaults.
    limits.total = 300ms;
    auto answer = wait_for_oauth_redirect(redirects, *port, limits);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The sign-in took too long. Try again.");
}

TEST(OAuthRedirect, AnIdleClientIsDroppedAndTheBrowserBehindItIsServed) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    AcceptLimits limits;
    // Bounds how long one client may take over its request line, apart from the limit on the whole
    // wait.
    limits.request_line = 300ms;
    auto wait = std::async(std::launch::async, [&] { return wait_for_oauth_redirect(redirects, *port, limits); });
    int idle = connect_to(*port);
    int partial = connect_to(*port);
    send_text(partial, "GET /?code=half");  // never ends its line
    int flood = connect_to(*port);
    // A line longer than the buffer, with no line end, must not finish the wait either.
    send_text(flood, std::string(kRequestLineBuffer + 100, 'a'));
    // 500 ms is past the 300 ms allowed for a request line, so the quiet clients have run out of
    // time.
    std::this_thread::sleep_for(500ms);
    // The silent ones were closed by now.
    EXPECT_EQ(read_to_end(idle), "");
    EXPECT_EQ(read_to_end(partial), "");
    // A timeout here means that the wait is still running: the bad clients were dropped without
    // ending the sign-in.
    EXPECT_EQ(wait.wait_for(0ms), std::future_status::timeout);
    int browser = connect_to(*port);
    send_text(browser, "GET /?code=c&state=s HTTP/1.1\r\n\r\n");
    // 277 is the length of the connected page, so the real browser got the success answer.
    EXPECT_NE(read_to_end(browser).find("Content-Length: 277"), std::string::npos);
    auto answer = wait.get();
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, "/?code=c&state=s");
    for (int fd : {idle, partial, flood, browser}) ::close(fd);
}

TEST(OAuthRedirect, CancelStillWorksWhileAClientSitsIdle) {
    OAuthRedirects redirects;
    auto port = listen_for_oauth_redirect(redirects);
    ASSERT_TRUE(port.ok());
    auto wait = std::async(std::launch::async, [&] { return wait_for_oauth_redirect(redirects, *port); });
    int idle = connect_to(*port);
    // Long enough for the idle client to be taken in, so the cancel has to get through while its
    // request line is awaited.
    std::this_thread::sleep_for(250ms);
    const auto cancelled_at = Clock::now();
    cancel_oauth_redirect(redirects, *port);
    EXPECT_EQ(wait.get().error(), "cancelled");
    EXPECT_LT(Clock::now() - cancelled_at, 260ms);
    ::close(idle);
}

TEST(OAuthRedirect, TheCommandsRunThroughTheDispatcher) {
    ManagedState state;
    dispatcher::Dispatcher commands(nullptr, &state, 2);
    auto call = [&](const char* name, json arguments) {
        dispatcher::Call c;
        c.name = name;
        c.arguments = std::move(arguments);
        return commands.call(std::move(c));
    };
    auto listened = call("listen_for_oauth_redirect", json::object());
    ASSERT_EQ(listened.form, dispatcher::Answer::Form::Json) << listened.rejection;
    const auto port = listened.value.get<std::uint16_t>();
    // Cancelling first lets the wait below answer at once; the helper blocks this thread, so
    // nobody could cancel during it. The port is known to the later commands through the shared
    // ManagedState.
    EXPECT_EQ(call("cancel_oauth_redirect", json{{"port", port}}).value, json(nullptr));
    auto waited = call("wait_for_oauth_redirect", json{{"port", port}});
    EXPECT_EQ(waited.form, dispatcher::Answer::Form::Rejection);
    EXPECT_EQ(waited.rejection, "cancelled");
    EXPECT_EQ(call("wait_for_oauth_redirect", json{{"port", port}}).rejection, "This sign-in has already finished.");
}
