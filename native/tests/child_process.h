#pragma once
// Runs a real executable with bytes on its standard input and collects what it writes,
// with no display and no session bus in its environment.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quarn::test {

struct ChildResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct ChildOptions {
    // Closes the reading end of the child's standard output before any input is sent.
    bool close_output_at_once = false;
};

// execve's argument list of these words; the pointers point into `words`.
inline std::vector<char*> argument_list(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// execve's environment: this process's, less its display and session bus.
inline std::vector<char*> environment_without_session() {
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
            entry.starts_with("DBUS_SESSION_BUS_ADDRESS="))
            continue;
        envp.push_back(*e);
    }
    envp.push_back(nullptr);
    return envp;
}

inline ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input, ChildOptions options = {}) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), program);
    std::vector<char*> argv = argument_list(args);
    std::vector<char*> envp = environment_without_session();

    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (options.close_output_at_once) {
        ::close(out[0]);
        out[0] = -1;
    }

    std::thread feeder([fd = in[1], &input] {
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });

    ChildResult result;
    std::vector<pollfd> fds;
    if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    std::size_t open = fds.size();
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (auto& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                (p.fd == err[0] ? result.err : result.out).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(p.fd);
                p.fd = -1;
                --open;
            }
        }
    }
    feeder.join();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

// One native-messaging frame: 4-byte little-endian length, then the body.
inline std::string frame(const std::string& body) {
    auto n = static_cast<std::uint32_t>(body.size());
    std::string bytes{static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                      static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
    return bytes + body;
}

// Splits a child's output into frame bodies; a trailing piece that is no whole frame is
// returned as one more element prefixed with "<partial>".
inline std::vector<std::string> frames_of(const std::string& output) {
    std::vector<std::string> bodies;
    std::size_t at = 0;
    while (at < output.size()) {
        if (output.size() - at < 4) {
            bodies.push_back("<partial>" + output.substr(at));
            break;
        }
        auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(output[at + k])); };
        std::uint32_t n = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        if (output.size() - at - 4 < n) {
            bodies.push_back("<partial>" + output.substr(at));
            break;
        }
        bodies.push_back(output.substr(at + 4, n));
        at += 4 + n;
    }
    return bodies;
}

}  // namespace quarn::test
