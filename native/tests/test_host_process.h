#pragma once
// The real quarn-test-host, started with the test's temporary HOME and a pipe as its
// standard input; killed when the object goes.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quarn::test {

class TestHost {
public:
    TestHost() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string path = QUARN_BUILD_DIR "/quarn-test-host";
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        if (pid_ > 0) url_ = read_line(std::chrono::seconds(20));
    }
    ~TestHost() {
        if (stdin_ >= 0) close(stdin_);
        if (stdout_ >= 0) close(stdout_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // The address the host printed, empty when it printed none.
    const std::string& url() const { return url_; }
    // 0 when the host printed no address.
    int port() const {
        if (!url_.starts_with("http://127.0.0.1:")) return 0;
        return std::stoi(url_.substr(url_.rfind(':') + 1));
    }
    pid_t pid() const { return pid_; }

    // True while the process runs.
    bool alive() {
        if (pid_ <= 0 || exited_) return false;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        exited_ = true;
        return false;
    }

    void close_stdin() {
        close(stdin_);
        stdin_ = -1;
    }

    // The exit status, or nothing when the host is still running after the time limit.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    std::string read_line(std::chrono::milliseconds limit) {
        std::string line;
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
    std::string url_;
};

}  // namespace quarn::test
