/*
 * Exercises the HTTP client and the shell's fetch commands against servers on loopback, so each
 * test decides which bytes come back and can see whether a connection was made. A request is
 * opened under an owner's name, sent to get its head, then read piece by piece until an empty
 * piece marks the end; cancelling ends it earlier. One server works on bare sockets, for stalled,
 * silent or oversized replies, and the other runs httplib handlers, for redirects, streaming and
 * echoes. Small helpers turn the client's callbacks into futures with a time limit, so a missing
 * answer fails a test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "services/http_fetch.h"
#include "shell/plugin_operations.h"
#include "tests/plugin_call.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace std::chrono_literals;
using http_fetch::Bytes;
using http_fetch::Client;
using http_fetch::ResponseHead;

using test::plugin_call;

namespace {

// A raw server on 127.0.0.1: counts the connections it accepts; to each it sends `reply`
// once the request head has arrived, then holds the connection until the peer closes it
// or the server stops.
class RawServer {
public:
    // The listener, its port and the stop descriptor must exist before the thread starts, because
    // serve() uses them at once. An empty reply makes a server that accepts and reads but never
    // answers.
    explicit RawServer(std::string reply = "") : reply_(std::move(reply)) {
        listener_ = test::listen_on_loopback(&port_);
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: wake the thread, join it, and only then close the descriptors, so that
    // serve() never polls a descriptor that is already closed.
    ~RawServer() {
        // An eventfd takes writes of exactly eight bytes, hence the 64-bit integer.
        std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(listener_);
        ::close(stop_);
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int accepts() const { return accepts_; }
    // Becomes true once a receive reports end of stream or an error, and stays true. A connection
    // dropped in favour of a newer one, or closed at shutdown, does not set it.
    bool peer_closed() const { return peer_closed_; }

private:
    // Runs on the server's thread and holds at most one connection at a time. Everything happens
    // from one poll without a timeout, so only a new connection, data from the peer or the stop
    // signal wakes it.
    void serve() {
        int peer = -1;
        std::string request;
        for (;;) {
            // The peer's entry comes last so that it can be left out of the count while there is
            // no peer; its revents then keeps the zero given here.
            pollfd fds[3] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}, {peer, POLLIN, 0}};
            // The stop signal is looked at before the other events, so shutdown does not first
            // serve what is still pending.
            if (::poll(fds, peer >= 0 ? 3 : 2, -1) < 0 || (fds[1].revents & POLLIN)) break;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                ++accepts_;
                // A newer connection replaces the older one, and the request text starts afresh so
                // that halves of two different heads are never joined.
                if (peer >= 0) ::close(peer);
                peer = fd;
                request.clear();
            }
            if (peer >= 0 && (fds[2].revents & (POLLIN | POLLHUP))) {
                char buf[4096];
                ssize_t n = ::recv(peer, buf, sizeof buf, 0);
                // Zero means the peer closed its side and a negative count is an error. Both end
                // the connection, after which the loop goes on waiting for the next one.
                if (n <= 0) {
                    peer_closed_ = true;
                    ::close(peer);
                    peer = -1;
                    continue;
                }
                request.append(buf, static_cast<std::size_t>(n));
                // One reply per request head (bodies of requests are not expected here).
                for (auto end = request.find("\r\n\r\n"); end != std::string::npos; end = request.find("\r\n\r\n")) {
                    // Drops the answered head with its blank line, so the next search starts at
                    // what follows. With "A\r\n\r\nB" the match is at 1, five characters go, and
                    // "B" waits for its remainder.
                    request.erase(0, end + 4);
                    // The socket is blocking, so a reply larger than the socket buffers keeps this
                    // thread here until the client reads on. MSG_NOSIGNAL turns a write to a
                    // closed peer into an error return instead of a SIGPIPE that would end the
                    // test program.
                    if (!reply_.empty()) (void)!::send(peer, reply_.data(), reply_.size(), MSG_NOSIGNAL);
                }
            }
        }
        if (peer >= 0) ::close(peer);
    }

    std::string reply_;
    int listener_ = -1, stop_ = -1, port_ = 0;
    // Written by the server's thread and read by the test's, hence atomic.
    std::atomic<int> accepts_{0};
    std::atomic<bool> peer_closed_{false};
    std::thread thread_;
};

// An HTTP server on 127.0.0.1 on its own thread.
class Server {
public:
    // Binding comes first, so the port is known before the thread starts. Waiting for is_running()
    // keeps a test from connecting to, or stopping, a server whose listen loop has not begun.
    Server() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(5ms);
    }
    ~Server() {
        // stop() makes listen_after_bind() return; without it the join would wait for ever.
        server_.stop();
        thread_.join();
    }
    httplib::Server& operator*() { return server_; }
    httplib::Server* operator->() { return &server_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// For tests that are not about scope: it accepts whatever address it is given.
const http_fetch::ScopeCheck kAnyAddress = [](const std::string&) { return true; };

// Throws when the limit passes, which GoogleTest reports as a failure of the running test. get()
// takes the value out of the future, so each future can be waited on successfully once.
template <typename T>
T wait(std::future<T>& f, std::chrono::seconds limit = 10s) {
    if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error("no answer in time");
    return f.get();
}

Result<ResponseHead> send(Client& client, std::uint64_t id, const std::string& owner = "main") {
    // The promise is shared because it cannot be copied itself, while a callback holding a shared
    // pointer can. It also stays alive for a late answer if wait() has already given up and
    // thrown.
    auto p = std::make_shared<std::promise<Result<ResponseHead>>>();
    auto f = p->get_future();
    client.send(owner, id, [p](Result<ResponseHead> r) { p->set_value(std::move(r)); });
    return wait(f);
}

// Returns without waiting, so that a test can do something, such as cancel, while the read is
// still pending.
std::future<Result<Bytes>> read_later(Client& client, std::uint64_t id) {
    auto p = std::make_shared<std::promise<Result<Bytes>>>();
    auto f = p->get_future();
    client.read_body("main", id, [p](Result<Bytes> r) { p->set_value(std::move(r)); });
    return f;
}

Result<Bytes> read(Client& client, std::uint64_t id) {
    auto f = read_later(client, id);
    return wait(f);
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// An empty piece is the end of the body, not a pause: a read with nothing to give yet stays
// pending. An error part way through is thrown, so a shortened body is never returned as a whole
// one.
std::string read_all(Client& client, std::uint64_t id) {
    std::string body;
    for (;;) {
        auto chunk = read(client, id);
        if (!chunk) throw std::runtime_error(chunk.error());
        if (chunk->empty()) return body;
        body += text(*chunk);
    }
}

// Names are compared without regard to case, and the first match wins. An absent header gives an
// empty string, the same as a header with an empty value.
std::string header(const ResponseHead& head, const std::string& name) {
    for (const auto& [n, v] : head.headers)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return {};
}

// Opens under the owner "main", which is also the owner read_later() uses and the default of
// send(). A refused request throws here, so tests that expect a refusal call client.open()
// themselves.
std::uint64_t open(Client& client, http_fetch::Request r, http_fetch::ScopeCheck scope = kAnyAddress) {
    auto id = client.open("main", std::move(r), std::move(scope));
    if (!id) throw std::runtime_error(id.error());
    return *id;
}

}  // namespace

// The first half expects refusals and no connection at all; the second half fetches the same
// address from permitted windows. Without that second half a counter that never counted would pass
// unnoticed.
TEST(HttpFetchScope, PanelsAndOutOfScopeAddressesAreRefusedBeforeAnyConnection) {
    test::TempHome home;
    RawServer counter("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
    const std::string in_scope = counter.url("/x");
    const std::string port = std::to_string(counter.port());
    struct Case {
        const char* label;
        std::string url;
        bool allowed;
    };
    // The first five rows change only the window label and keep a reachable address. The last four
    // use labels that are permitted further down, so there the address itself must be the reason
    // for the refusal.
    const Case cases[] = {
        {"quick-capture", in_scope, false},
        {"capture-hud", in_scope, false},
        {"timer-notch", in_scope, false},
        {"voice-recorder", in_scope, false},
        {"unknown", in_scope, false},
        {"main", "ftp://127.0.0.1:" + port + "/x", false},
        {"main", "file:///etc/passwd", false},
        {"settings", "gopher://127.0.0.1:" + port + "/", false},
        {"main", "not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.url);
        auto answer = plugin_call(c.label, "shell:http.fetch", {{"url", c.url}});
        EXPECT_EQ(answer.form, dispatcher::Answer::Form::Rejection);
    }
    // A request id of one window is nothing to another.
    auto opened = plugin_call("main", "shell:http.fetch", {{"url", in_scope}});
    ASSERT_EQ(opened.form, dispatcher::Answer::Form::Json);
    auto foreign = plugin_call("settings", "shell:http.fetch_send", {{"rid", opened.value}});
    EXPECT_EQ(foreign.form, dispatcher::Answer::Form::Rejection);
    // This request was opened but never sent, so the zero count below also shows that opening
    // alone does not connect.
    plugin_call("main", "shell:http.fetch_cancel", {{"rid", opened.value}});
    // Gives a stray connection time to reach the counter before it is read.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(counter.accepts(), 0);

    for (const char* label : {"main", "settings"}) {
        SCOPED_TRACE(label);
        auto id = plugin_call(label, "shell:http.fetch", {{"url", in_scope}, {"method", "GET"}});
        ASSERT_EQ(id.form, dispatcher::Answer::Form::Json) << id.rejection;
        auto head = plugin_call(label, "shell:http.fetch_send", {{"rid", id.value}});
        ASSERT_EQ(head.form, dispatcher::Answer::Form::Json) << head.rejection;
        EXPECT_EQ(head.value["status"], 204);
        EXPECT_EQ(head.value["url"], in_scope);
        // A 204 answer has no body, so the very first read already returns the empty piece that
        // means the end.
        auto end = plugin_call(label, "shell:http.fetch_read_body", {{"rid", id.value}});
        ASSERT_EQ(end.form, dispatcher::Answer::Form::Bytes);
        EXPECT_TRUE(end.bytes.empty());
    }
    // Only a lower bound, because both fetches may share one kept-alive connection: the server
    // answers each head that arrives on it.
    EXPECT_GE(counter.accepts(), 1);
}

// The scope is applied twice: to the address given at opening, and again to the address a redirect
// leads to.
TEST(HttpFetchScope, ANarrowScopeRefusesOtherHostsAndRedirectsLeavingIt) {
    // Declared before the server whose handler refers to it, so it is destroyed after that server
    // has stopped.
    RawServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    Server allowed;
    allowed->Get("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", elsewhere.url("/taken"));
    });
    const std::string prefix = allowed.url("/");
    auto scope = [prefix](const std::string& url) { return url.rfind(prefix, 0) == 0; };
    Client client;

    auto refused = client.open("main", {.url = elsewhere.url("/direct")}, scope);
    EXPECT_FALSE(refused.ok());

    auto id = open(client, {.url = allowed.url("/away")}, scope);
    // The first address is in scope, so opening succeeds; the refusal can only come once the
    // redirect has been received, and is therefore the answer to the send.
    auto head = send(client, id);
    ASSERT_FALSE(head.ok()) << head->status << " " << head->url << " " << allowed.url("/away");
    EXPECT_NE(head.error().find(http_fetch::kSendFailure), std::string::npos);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(elsewhere.accepts(), 0);
}

// The handler holds back the second piece until the test has read the first. A client that
// collected the whole body before handing any of it out could not deliver "first" by itself.
TEST(HttpFetch, TheBodyStreamsBeforeTheServerFinishes) {
    std::mutex m;
    // Together with the mutex and the flag, this is declared before the server, so all three
    // outlive the handler thread even when a failed assertion leaves the test early.
    std::condition_variable cv;
    bool first_read = false;
    Server server;
    server->Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            sink.write("first", 5);
            std::unique_lock lock(m);
            // The limit lets the handler finish, and so the server stop, even if the test never
            // gets as far as setting the flag.
            cv.wait_for(lock, 10s, [&] { return first_read; });
            sink.write("second", 6);
            sink.done();
            return true;
        });
    });
    Client client;
    // Not compressed: the server's compressor would hold the first piece back.
    auto id = open(client, {.url = server.url("/stream"), .headers = {{"Accept-Encoding", "identity"}}});
    auto head = send(client, id);
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->status_text, "OK");
    EXPECT_EQ(header(*head, "content-type"), "text/plain");

    auto first = read(client, id);  // the server is still waiting for this
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(text(*first), "first");
    {
        // The flag is changed under the mutex, so the handler cannot test it, miss the
        // notification and then go to sleep.
        std::lock_guard lock(m);
        first_read = true;
    }
    cv.notify_all();
    EXPECT_EQ(read_all(client, id), "second");
    // Reading to the end releases the request; no cancel is needed.
    EXPECT_EQ(client.live_requests(), 0u);
}

TEST(HttpFetch, ABodyBufferedMeanwhileIsReadInOnePieceAndPausesAtItsBound) {
    // Far more than the client buffers: it pauses, and the rest waits in the server.
    const std::string body(8u << 20, 'x');
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    Client client;
    auto id = open(client, {.url = server.url("/large")});
    auto head = send(client, id);
    ASSERT_TRUE(head.ok()) << head.error();
    // The client reads ahead while nobody reads its body, up to its bound (1 MiB).
    for (int i = 0; i < 400 && client.buffered_bytes("main", id) < (1u << 20); ++i) std::this_thread::sleep_for(25ms);
    // The wait above lasts at most 400 × 25 ms, which is 10 seconds, and stops as soon as the
    // bound is reached.
    const auto held = client.buffered_bytes("main", id);
    ASSERT_GE(held, 1u << 20);
    // Data arrives in pieces, so the last one may carry the buffer past its bound. The test allows
    // 256 KiB for that: at least 1048576 bytes and fewer than 1310720.
    EXPECT_LT(held, (1u << 20) + (256u << 10));

    auto first = read(client, id);
    ASSERT_TRUE(first.ok()) << first.error();
    // One read empties the whole buffer. The equal size also shows that nothing was added after
    // the size was taken, so the transfer really was paused.
    EXPECT_EQ(first->size(), held);
    // The two parts must add up to 8388608 bytes: pausing and resuming neither loses nor repeats
    // any.
    EXPECT_EQ(first->size() + read_all(client, id).size(), body.size());
    EXPECT_EQ(client.live_requests(), 0u);
}

TEST(HttpFetch, CancellingMidBodyClosesTheConnectionAndAnswersTheWaitingRead) {
    // The head promises 1000 bytes but only 9 follow, so the body stays unfinished for as long as
    // the connection is held.
    RawServer stalled("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nbeginning");
    Client client;
    auto id = open(client, {.url = stalled.url("/slow")});
    auto head = send(client, id);
    ASSERT_TRUE(head.ok()) << head.error();
    auto first = read(client, id);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(text(*first), "beginning");

    auto waiting = read_later(client, id);
    // Makes sure the read is truly pending before the cancel; otherwise the test could pass
    // without a waiting read to answer.
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    client.cancel("main", id);
    auto answer = wait(waiting);
    // The waiting read gets an error, not an empty piece, which a reader would take for the normal
    // end of the body.
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(client.live_requests(), 0u);
    // The server notices the close on its own thread, so the test looks repeatedly, for up to 2.5
    // seconds.
    for (int i = 0; i < 50 && !stalled.peer_closed(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(stalled.peer_closed());
}

TEST(HttpFetch, CancellingWhileWaitingForTheAnswer) {
    RawServer silent;
    Client client;
    auto id = open(client, {.url = silent.url("/never")});
    auto p = std::make_shared<std::promise<Result<ResponseHead>>>();
    auto f = p->get_future();
    // Done by hand because the send() helper would block until the answer, and this server never
    // gives one.
    client.send("main", id, [p](Result<ResponseHead> r) { p->set_value(std::move(r)); });
    // Waits until the connection has been accepted, so that the cancel meets a request in flight
    // and not one still waiting to connect.
    for (int i = 0; i < 50 && silent.accepts() == 0; ++i) std::this_thread::sleep_for(20ms);
    client.cancel("main", id);
    auto head = wait(f);
    EXPECT_FALSE(head.ok());
    for (int i = 0; i < 50 && !silent.peer_closed(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(silent.peer_closed());
}

TEST(HttpFetch, RedirectsAreFollowedToTheFinalAddressOrGivenAsTheyCame) {
    Server server;
    server->Get("/start", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/middle?x=1");
        res.set_content("moved", "text/plain");
    });
    server->Get("/middle", [](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        // A relative address without a slash: resolved against /middle?x=1 it becomes /end, and
        // the query is not carried along.
        res.set_header("Location", "end");
    });
    server->Get("/end", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("arrived " + req.method + " auth=" + req.get_header_value("Authorization"), "text/plain");
    });
    server->Post("/form", [](const httplib::Request&, httplib::Response& res) {
        res.status = 303;
        res.set_header("Location", "/end");
    });
    server->Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        // Leads back to itself without end, so only the client can break the chain.
        res.status = 307;
        res.set_header("Location", "/loop");
    });
    Client client;

    // Goes through /start, /middle?x=1 and /end. The fragment must not turn up in the reported
    // address, which is that of the last hop.
    auto followed = open(client, {.url = server.url("/start#part"), .headers = {{"Authorization", "Bearer t"}}});
    auto head = send(client, followed);
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->url, server.url("/end"));
    EXPECT_EQ(read_all(client, followed), "arrived GET auth=Bearer t");  // same origin keeps it

    // In manual mode the redirect is itself the answer, with its own status, header and body, and
    // the address stays the one asked for.
    auto manual = open(client, {.url = server.url("/start"), .redirect = http_fetch::Redirect::Manual});
    head = send(client, manual);
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ(head->status, 302);
    EXPECT_EQ(header(*head, "location"), "/middle?x=1");
    EXPECT_EQ(head->url, server.url("/start"));
    EXPECT_EQ(read_all(client, manual), "moved");

    // The lower-case method must still reach the POST handler, so the client has to send it in
    // capitals. After the 303 the next request is a GET, as the echoed method shows; "auth=" is
    // empty because no such header was given.
    http_fetch::Request post{.method = "post", .url = server.url("/form"), .body = Bytes{'a', '=', '1'}};
    auto posted = open(client, post);
    head = send(client, posted);
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ(read_all(client, posted), "arrived GET auth=");

    // This mode does not forbid opening the request; it makes the send fail once a redirect
    // arrives.
    auto refused = open(client, {.url = server.url("/start"), .redirect = http_fetch::Redirect::Error});
    head = send(client, refused);
    ASSERT_FALSE(head.ok());
    EXPECT_NE(head.error().find(http_fetch::kSendFailure), std::string::npos);

    auto loop = open(client, {.url = server.url("/loop")});
    head = send(client, loop);
    ASSERT_FALSE(head.ok());
    EXPECT_NE(head.error().find(http_fetch::kSendFailure), std::string::npos);
    // Requests read to their end and requests whose send failed are all released by now.
    EXPECT_EQ(client.live_requests(), 0u);
}

TEST(HttpFetch, RequestsCarryMethodHeadersAndBody) {
    Server server;
    server->Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Set-Cookie", "a=1");
        res.set_header("Set-Cookie", "b=2");
        res.set_content(req.method + " " + req.get_header_value("X-Thing") + " " +
                            req.get_header_value("Content-Type") + " " + req.body,
                        "text/plain");
    });
    Client client;
    auto id = open(client, {.method = "PUT",
                            .url = server.url("/echo"),
                            .headers = {{"X-Thing", "yes"}, {"Content-Type", "application/json"}},
                            .body = Bytes{'{', '}'}});
    auto head = send(client, id);
    ASSERT_TRUE(head.ok()) << head.error();
    int cookies = 0;
    for (const auto& [n, v] : head->headers) cookies += strcasecmp(n.c_str(), "set-cookie") == 0;
    // Repeated headers must stay separate entries: joined into one, they would count as 1 here.
    EXPECT_EQ(cookies, 2);
    EXPECT_EQ(read_all(client, id), "PUT yes application/json {}");

    // A line break inside a value would end the header and start another one in the request, so
    // opening refuses it before anything is sent.
    EXPECT_FALSE(client.open("main", {.url = server.url("/echo"), .headers = {{"X-Bad", "a\r\nInjected: 1"}}},
                             kAnyAddress)
                     .ok());
    // A space in the method would split the request line in the wrong place.
    EXPECT_FALSE(client.open("main", {.method = "GE T", .url = server.url("/echo")}, kAnyAddress).ok());
}

TEST(HttpFetch, NetworkFailuresSayErrorSendingRequest) {
    int port = 0;
    // Listening and closing at once yields a port number that was free a moment ago, so the
    // connection should be refused.
    int fd = test::listen_on_loopback(&port);
    ::close(fd);  // nothing listens there now
    Client client;
    auto id = open(client, {.url = "http://127.0.0.1:" + std::to_string(port) + "/?token=secret"});
    auto head = send(client, id);
    ASSERT_FALSE(head.ok());
    EXPECT_NE(head.error().find("error sending request"), std::string::npos);
    // The error text must not repeat the query of the address, since queries can carry
    // credentials.
    EXPECT_EQ(head.error().find("secret"), std::string::npos);

}

TEST(HttpFetch, AddressesAreNormalised) {
    // Scheme and host become lower case, the scheme's default port 80 disappears, and the fragment
    // is cut off. The next row shows that another port and the query are kept.
    EXPECT_EQ(http_fetch::normalise_url("HTTP://Example.COM:80/a#b"), "http://example.com/a");
    EXPECT_EQ(http_fetch::normalise_url("https://example.com:8443/x?y=1"), "https://example.com:8443/x?y=1");
    // Schemes other than http and https give no address at all.
    EXPECT_EQ(http_fetch::normalise_url("ftp://example.com/"), std::nullopt);
    EXPECT_EQ(http_fetch::normalise_url("mailto:a@example.com"), std::nullopt);
}

TEST(HttpFetchPublicOnly, AddressRangesTable) {
    struct Case {
        const char* ip;
        bool is_public;
    };
    const Case cases[] = {
        {"0.1.2.3", false},        {"10.0.0.1", false},       {"100.64.0.1", false},    {"100.127.255.255", false},
        {"100.128.0.1", true},     {"127.0.0.1", false},      {"169.254.169.254", false}, {"172.16.0.1", false},
        {"172.31.255.255", false}, {"172.32.0.1", true},      {"192.168.1.1", false},   {"192.169.0.1", true},
        {"93.184.216.34", true},   {"::1", false},            {"::", false},            {"fc00::1", false},
        {"fd12:3456::1", false},   {"fe80::1", false},        {"febf::1", false},       {"fec0::1", true},
        {"2001:db8::1", true},     {"::ffff:127.0.0.1", false}, {"::ffff:169.254.169.254", false},
        {"::ffff:10.1.2.3", false}, {"::ffff:8.8.8.8", true}, {"not an address", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(http_fetch::is_public_address(c.ip), c.is_public);
    }
}

TEST(HttpFetchPublicOnly, ALoopbackServerIsRefusedForAPublicOnlyRequestAndItsRedirects) {
    ::unsetenv("QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES");
    Server server;
    int served = 0;
    server->Get("/picture", [&served](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("bytes", "image/png");
    });
    Client client;

    // Opening succeeds; the refusal comes from the send, with the general failure text as well as
    // the specific reason.
    auto refused = open(client, {.url = server.url("/picture"), .public_only = true});
    auto head = send(client, refused);
    ASSERT_FALSE(head.ok());
    EXPECT_NE(head.error().find("error sending request"), std::string::npos);
    EXPECT_NE(head.error().find("not a public one"), std::string::npos);
    EXPECT_EQ(served, 0);

    // The same address without the option, and with the check turned off for tests, is fetched.
    auto plain = open(client, {.url = server.url("/picture")});
    ASSERT_TRUE(send(client, plain).ok());
    ::setenv("QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES", "1", 1);
    // The variable is set before opening and removed only after the send has answered, so it is in
    // force for both steps.
    auto allowed = open(client, {.url = server.url("/picture"), .public_only = true});
    auto allowed_head = send(client, allowed);
    ::unsetenv("QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES");
    ASSERT_TRUE(allowed_head.ok()) << allowed_head.error();
    // Two, from the plain request and the one with the check turned off; the refused request added
    // none.
    EXPECT_EQ(served, 2);
}
