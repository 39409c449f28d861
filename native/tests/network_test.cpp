/*
 * Checks the online probe against a small loopback server that sends chosen raw bytes and records
 * what it was asked. Tests point QUARN_PROBE_URL at an address and then ask
 * has_internet_connection, directly or through the dispatcher. That variable belongs to the whole
 * process, so the fixture clears it after each test. RawServer works on its own thread: the
 * request list is shared with the test under a mutex, and the sockets are closed once that thread
 * has ended.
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
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/network.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using Clock = std::chrono::steady_clock;

namespace {

// A server on 127.0.0.1 that answers each connection with fixed bytes and then keeps
// it open, so that a client waiting for more waits until its own limit. With
// `gather` > 1 it answers nobody until that many connections are open at once.
class RawServer {
public:
    // Replies are used in the order of answering, and the last one repeats when the list runs out.
    // The list needs at least one entry, because the index is clamped to size() - 1.
    explicit RawServer(std::vector<std::string> replies, std::size_t gather = 1)
        : replies_(std::move(replies)), gather_(gather) {
        listener_ = test::listen_on_loopback(&port_);
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        // Started in the body, when every member is already built: serve also uses members
        // declared after thread_.
        thread_ = std::thread([this] { serve(); });
    }
    // Wakes the poll in serve through the eventfd and joins before closing anything, so no
    // descriptor is closed while the thread may still use it. An eventfd write takes eight bytes,
    // hence the uint64_t. The join has to wait if read_head is still busy with a quiet client.
    ~RawServer() {
        std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        for (int fd : connections_) ::close(fd);
        ::close(listener_);
        ::close(stop_);
    }
    std::string url(const std::string& path = "/probe") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        std::vector<int> waiting;
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
            // The stop signal is looked at before the listener, so a connection that is also
            // pending doesn't delay the end.
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            connections_.push_back(fd);
            std::string request = read_head(fd);
            {
                std::lock_guard lock(mutex_);
                // Recorded before any reply goes out, so a test whose probe was answered finds the
                // request in the list.
                requests_.push_back(request);
            }
            waiting.push_back(fd);
            // With gather_ at 2, the first connection makes the size 1 and the loop goes back to
            // poll; the second makes it 2, and both are answered in order of arrival.
            if (waiting.size() < gather_) continue;
            for (int w : waiting) {
                // With two replies, answered_ 0 picks entry 0, 1 picks entry 1, and 2 is held at
                // entry 1.
                const std::string& reply = replies_[std::min(answered_++, replies_.size() - 1)];
                // An empty reply sends nothing and leaves the client waiting. MSG_NOSIGNAL turns a
                // send to a client that hung up into an error instead of a SIGPIPE that would end
                // the test process.
                if (!reply.empty()) (void)!::send(w, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            waiting.clear();
        }
    }
    // Reads up to the blank line that ends an HTTP head. If the client closes, fails or stays
    // quiet for 2000 ms, whatever has arrived so far is returned, so a silent client can't hold
    // the server thread for good.
    static std::string read_head(int fd) {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return head;
    }

    std::vector<std::string> replies_;
    std::size_t gather_;
    std::size_t answered_ = 0;
    int listener_ = -1, stop_ = -1, port_ = 0;
    std::thread thread_;
    std::vector<int> connections_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

struct NetworkProbe : ::testing::Test {
    test::TempHome home;
    void SetUp() override {
        // A proxy inherited from the shell could take the loopback probe elsewhere, and RawServer
        // would never see it.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    }
    void TearDown() override { unsetenv("QUARN_PROBE_URL"); }
    void probe_at(const std::string& url) { setenv("QUARN_PROBE_URL", url.c_str(), 1); }
};

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

TEST_F(NetworkProbe, TheAddressIsASettingWithTheDesktopCheckPageAsDefault) {
    unsetenv("QUARN_PROBE_URL");
    EXPECT_EQ(network::probe_url(), network::kDefaultProbeUrl);
    probe_at("");
    EXPECT_EQ(network::probe_url(), network::kDefaultProbeUrl);
    probe_at("http://127.0.0.1:9/x");
    EXPECT_EQ(network::probe_url(), "http://127.0.0.1:9/x");
}

// Replies of 1xx are interim and the status after them decides: 100 then 204 is online, 199 then
// 404 is offline. A redirect counts as the final answer and is offline.
TEST_F(NetworkProbe, OnlyA2xxStatusCountsAsOnline) {
    struct Case {
        const char* reply;
        bool online;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", true},
        {"HTTP/1.1 204 No Content\r\n\r\n", true},
        {"HTTP/1.1 299 Whatever\r\nContent-Length: 0\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\n\r\n", true},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", true},
        {"HTTP/1.1 199 Odd\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n", false},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false},
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", false},
        {"HTTP/1.1 304 Not Modified\r\n\r\n", false},
        {"HTTP/1.1 302 Found\r\nLocation: /portal\r\nContent-Length: 0\r\n\r\n", false},
        {"HTTP/1.1 307 Temporary Redirect\r\nLocation: /portal\r\nContent-Length: 0\r\n\r\n", false},
        {"hello there\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Any further request (a followed redirect) would be answered 204.
        RawServer server({c.reply, "HTTP/1.1 204 No Content\r\n\r\n"});
        probe_at(server.url());
        EXPECT_EQ(network::has_internet_connection(), c.online);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST_F(NetworkProbe, SendsOnePlainGetOfTheConfiguredPath) {
    RawServer server({"HTTP/1.1 204 No Content\r\n\r\n"});
    probe_at(server.url("/check_network_status.txt"));
    EXPECT_TRUE(network::has_internet_connection());
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /check_network_status.txt HTTP/1.1\r\n")) << requests[0];
    EXPECT_TRUE(requests[0].ends_with("\r\n\r\n"));
    EXPECT_EQ(requests[0].find("Content-Length"), std::string::npos);
}

TEST_F(NetworkProbe, A2xxWhoseBodyStallsIsOnlineWithoutWaitingForTheBody) {
    RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nthe first few bytes"});
    probe_at(server.url());
    auto start = Clock::now();
    EXPECT_TRUE(network::has_internet_connection());
    // The promised body never completes. A probe that waited for it would run into its limit,
    // which the silence test below puts at 2900 ms or later.
    EXPECT_LT(since(start), std::chrono::milliseconds(2500));
}

TEST_F(NetworkProbe, SilenceOrAnUnfinishedHeadIsOfflineAfterTheLimit) {
    // The second reply has a 200 status line but lacks the blank line that ends the head, so the
    // status alone must not count as online.
    for (const char* reply : {"", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"}) {
        SCOPED_TRACE(reply);
        RawServer server({reply});
        probe_at(server.url());
        auto start = Clock::now();
        EXPECT_FALSE(network::has_internet_connection());
        // The lower bound shows that the probe really waited and didn't fail early; the upper one
        // leaves room for a slow machine.
        EXPECT_GE(since(start), std::chrono::milliseconds(2900));
        EXPECT_LT(since(start), std::chrono::milliseconds(5000));
    }
}

TEST_F(NetworkProbe, AnAddressNobodyServesIsOffline) {
    // Listening first and then closing yields a port number that was free a moment ago, instead of
    // a guessed one.
    int port = 0;
    int fd = test::listen_on_loopback(&port);
    ASSERT_GE(fd, 0);
    ::close(fd);  // the port now refuses connections
    for (std::string url : {"http://127.0.0.1:" + std::to_string(port) + "/probe", std::string("http://[::1]:0/"),
                            std::string("not an address"), std::string("https://127.0.0.1:1/"),
                            std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        probe_at(url);
        EXPECT_FALSE(network::has_internet_connection());
    }
}

// If the second call had to wait for the first to finish, the server would hold back its answer
// and the first call would run into its limit.
TEST_F(NetworkProbe, TwoCommandsAtOnceEachGetTheirOwnAnswer) {
    // Neither connection is answered until both are open at the same time.
    RawServer server({"HTTP/1.1 204 No Content\r\n\r\n", "HTTP/1.1 500 Internal Server Error\r\n\r\n"}, 2);
    probe_at(server.url());
    ManagedState state;
    dispatcher::Dispatcher d{nullptr, &state, 1};
    std::promise<dispatcher::Answer> first, second;
    dispatcher::Call call;
    call.name = "has_internet_connection";
    d.dispatch(call, [&](dispatcher::Answer a) { first.set_value(std::move(a)); });
    d.dispatch(call, [&](dispatcher::Answer a) { second.set_value(std::move(a)); });
    auto a = first.get_future().get();
    auto b = second.get_future().get();
    ASSERT_EQ(a.form, dispatcher::Answer::Form::Json);
    ASSERT_EQ(b.form, dispatcher::Answer::Form::Json);
    ASSERT_TRUE(a.value.is_boolean());
    ASSERT_TRUE(b.value.is_boolean());
    // Which call connects first isn't fixed, so the test asks only that one is true and the other
    // false.
    EXPECT_NE(a.value, b.value);
    EXPECT_EQ(server.requests().size(), 2u);
}
