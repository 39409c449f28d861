#include "shell/media_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "library/library_files.h"
#include "shell/asset_protocol.h"

namespace quarn::media_server {

namespace {

constexpr const char* kNotStarted = "Quarn couldn't get ready to play media.";
constexpr std::size_t kChunk = 256 * 1024;
// Every media element that is loading holds a connection, and a paused one holds it until the
// write times out: enough threads that a window full of players never waits for one.
constexpr std::size_t kThreads = 64;

std::string random_token() {
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Streams the planned file: every call reads at most one chunk at the asked offset.
void answer_file(const asset_protocol::Plan& plan, httplib::Response& res) {
    int fd = library_files::open_regular_file(plan.file);
    if (fd < 0) {
        res.status = 404;
        res.set_content("The file isn't there.", "text/plain; charset=utf-8");
        return;
    }
    auto held = std::make_shared<int>(fd);
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "no-store");
    res.set_content_provider(
        static_cast<std::size_t>(plan.total), plan.content_type,
        [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::string buffer(std::min(length, kChunk), '\0');
            ssize_t n;
            do n = ::pread(*held, buffer.data(), buffer.size(), static_cast<off_t>(offset));
            while (n < 0 && errno == EINTR);
            if (n <= 0) return false;  // unreadable, or the file shrank since it was planned
            return sink.write(buffer.data(), static_cast<std::size_t>(n));
        },
        [held](bool) { ::close(*held); });
}

}  // namespace

struct Server::State {
    std::mutex mutex;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    std::string base;
};

Server::Server() : state_(std::make_unique<State>()) {}

Server::~Server() {
    if (state_->http) state_->http->stop();
    if (state_->thread.joinable()) state_->thread.join();
}

Result<std::string> Server::base() {
    std::lock_guard lock(state_->mutex);
    if (!state_->base.empty()) return state_->base;
    std::string token = random_token();
    if (token.empty()) return error(kNotStarted);
    auto http = std::make_unique<httplib::Server>();
    http->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    http->set_keep_alive_max_count(100);
    http->set_read_timeout(30, 0);
    http->set_write_timeout(30, 0);
    http->set_payload_max_length(0);
    const std::string prefix = "/" + token + "/";
    http->Get("/.*", [prefix](const httplib::Request& req, httplib::Response& res) {
        // The target as it was sent: the asset protocol decodes the file's path itself.
        std::string_view target = req.target;
        target = target.substr(0, target.find_first_of("?#"));
        if (target.size() < prefix.size() || !same(target.substr(0, prefix.size()), prefix)) {
            res.status = 404;
            res.set_content("Not found.", "text/plain; charset=utf-8");
            return;
        }
        auto plan = asset_protocol::plan(target.substr(prefix.size() - 1), std::nullopt);
        if (plan.status != 200) {
            res.status = plan.status;
            res.set_content(plan.message, "text/plain; charset=utf-8");
            return;
        }
        answer_file(plan, res);
    });
    int port = http->bind_to_any_port("127.0.0.1");
    if (port <= 0) return error(kNotStarted);
    auto* running = http.get();
    state_->thread = std::thread([running] { running->listen_after_bind(); });
    state_->http = std::move(http);
    state_->base = "http://127.0.0.1:" + std::to_string(port) + "/" + token;
    return state_->base;
}

Server& shared() {
    static Server* server = new Server();  // threads may still answer while the process ends
    return *server;
}

}  // namespace quarn::media_server
