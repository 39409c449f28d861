#include "documents/helper_process.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <thread>

#include "core/child_process.h"

namespace quarn::helper_process {

Outcome run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            std::chrono::milliseconds time_limit) {
    Outcome outcome;
    const pid_t pid = child_process::start_quiet(
        program, arguments,
        child_process::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"}),
        /*own_group=*/true);
    if (pid < 0) return outcome;
    outcome.started = true;

    // Watch for the end without reaping it: while the leader is a zombie, its group id
    // cannot be given to another process, so killing the group afterwards is safe.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    auto pause = std::chrono::milliseconds(2);
    siginfo_t info{};
    bool ended = false;
    while (true) {
        info.si_pid = 0;
        int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) {
            ended = true;
            break;
        }
        if (r != 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
    ::kill(-pid, SIGKILL);
    const int status = child_process::wait_for(pid);
    if (ended && WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
    return outcome;
}

}  // namespace quarn::helper_process
