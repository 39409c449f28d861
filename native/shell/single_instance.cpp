/*
 * Keeps one process per user listening on a local socket, to which later launches pass their
 * arguments. claim drives this: holding a lock, it tries hand_over first, and only when nobody
 * listens does it remove the old socket file and start a Listener. The launcher sends a JSON array
 * and closes its sending side; the listener's thread reads up to that end, answers one byte and
 * then runs the callback.
 */
#include "shell/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/app_identity.h"
#include "core/json_reader.h"

namespace quarn::single_instance {

namespace fs = std::filesystem;

namespace {

// Fails when the path and its closing zero don't fit: with Linux's 108-byte sun_path, 107
// characters pass and 108 don't. The memset supplies that zero.
bool address_of(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size());
    return true;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Owner-only folder of our own: created 0700, or an existing one that is ours, not a link
// and not open to others.
bool private_folder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    // lstat looks at the entry itself, so a link to a good folder is refused. The mode test allows
    // no group or other bits: 0700 & 077 is 0 and passes, 0755 & 077 is 055 and doesn't.
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::optional<fs::path> socket_path() {
    const std::string name = std::string(kApplicationIdentifier) + ".instance";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat st{};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return fs::path(runtime) / name;
    }
    fs::path folder = "/tmp/quarn-" + std::to_string(::getuid());
    if (!private_folder(folder)) return std::nullopt;
    return folder / name;
}

HandOver hand_over(const fs::path& socket, const std::vector<std::string>& args) {
    sockaddr_un addr;
    if (!address_of(socket, addr)) return HandOver::nobody;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return HandOver::nobody;
    HandOver result = HandOver::nobody;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // Something accepted the connection, so a later failure must not be reported as nobody, on
        // which claim deletes the socket file.
        result = HandOver::no_answer;
        // Arguments may hold bytes that aren't UTF-8, on which dump throws by default; replace
        // writes U+FFFD for them instead.
        std::string message = nlohmann::json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (write_all(fd, message)) {
            ::shutdown(fd, SHUT_WR);
            // The running instance answers one byte once it has the arguments.
            pollfd p{fd, POLLIN, 0};
            char ack = 0;
            if (::poll(&p, 1, 5000) == 1 && ::recv(fd, &ack, 1, 0) == 1) result = HandOver::taken;
        }
    }
    ::close(fd);
    return result;
}

struct Listener::Thread {
    std::thread thread;
};

Listener::~Listener() {
    // The byte ends the thread's unlimited poll. The join comes before the descriptors are closed
    // because the thread still uses them. Never destroy a Listener from inside its callback: the
    // thread would join itself.
    if (wake_[1] >= 0) {
        char c = 0;
        (void)!::write(wake_[1], &c, 1);
    }
    if (thread_ && thread_->thread.joinable()) thread_->thread.join();
    if (fd_ >= 0) {
        ::close(fd_);
        std::error_code ec;
        fs::remove(path_, ec);
    }
    for (int f : wake_)
        if (f >= 0) ::close(f);
}

std::unique_ptr<Listener> Listener::start(const fs::path& socket, Callback callback) {
    sockaddr_un addr;
    if (!address_of(socket, addr)) return nullptr;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // bind applies the umask to the socket file, leaving it to the owner alone. The umask is
    // process-wide, so it is put back at once.
    mode_t old = ::umask(077);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The Listener owns fd from here: if pipe2 fails, its destructor closes fd and removes the
    // socket file.
    std::unique_ptr<Listener> l(new Listener());
    l->fd_ = fd;
    l->path_ = socket;
    if (::pipe2(l->wake_, O_CLOEXEC) != 0) return nullptr;
    l->thread_ = std::make_unique<Thread>();
    l->thread_->thread = std::thread([fd, wake = l->wake_[0], callback = std::move(callback)] {
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            std::string message;
            char buf[4096];
            // Ends when the launcher closes its sending side, stays silent for 2 seconds or has
            // sent more than 1 MiB. Whatever arrived is then parsed; if that yields nothing, the
            // callback still runs, with empty args.
            for (;;) {
                pollfd q{peer, POLLIN, 0};
                if (::poll(&q, 1, 2000) != 1) break;
                ssize_t n = ::recv(peer, buf, sizeof buf, 0);
                if (n <= 0) break;
                message.append(buf, static_cast<std::size_t>(n));
                if (message.size() > (1u << 20)) break;
            }
            std::vector<std::string> args;
            // Another process's words: nesting is limited while parsing.
            if (auto parsed = parse_limited_json<nlohmann::json>(message)) {
                for (const auto& a : parsed->value)
                    if (a.is_string()) args.push_back(a.get<std::string>());
            }
            // Answered before the callback runs, so that the launcher's 5-second wait doesn't
            // cover the callback's work.
            char ack = 1;
            (void)!::send(peer, &ack, 1, MSG_NOSIGNAL);
            ::close(peer);
            callback(std::move(args));
        }
    });
    return l;
}

// Launches that start together take turns: each holds a lock beside the socket while it
// hands over or starts listening, so a later one finds the earlier one's listener, never a
// socket half made or removed as stale.
class ClaimLock {
public:
    explicit ClaimLock(const fs::path& socket) {
        const fs::path lock = socket.string() + ".lock";
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
    }
    ~ClaimLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

private:
    int fd_ = -1;
};

Claim claim(const std::vector<std::string>& args, Listener::Callback callback) {
    Claim c;
    auto path = socket_path();
    if (!path) {
        c.claimed = true;
        return c;
    }
    ClaimLock lock(*path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // continue starts the next round, while break only leaves the switch. The removal and
        // start below are therefore reached just for nobody, and the socket file of a listening
        // instance stays.
        switch (hand_over(*path, args)) {
        case HandOver::taken:
            return c;
        case HandOver::no_answer:
            // An instance listens but did not answer in time: it runs, so this launch ends.
            if (attempt == 2) return c;
            continue;
        case HandOver::nobody:
            break;
        }
        // A socket file that nobody listens on is left from an ended instance.
        std::error_code ec;
        fs::remove(*path, ec);
        // callback is passed as a copy, since a failed start uses up its own and the next round
        // needs one.
        if (auto l = Listener::start(*path, callback)) {
            c.claimed = true;
            c.listener = std::move(l);
            return c;
        }
    }
    c.claimed = true;  // no socket could be made: run without one
    return c;
}

}  // namespace quarn::single_instance
