/*
 * Launches a program through posix_spawn with chosen descriptors, signal state and environment,
 * and collects its wait status. A caller can trim the environment first and pass it to the start;
 * the process id that comes back is what the wait takes.
 */
#include "core/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace quarn::child_process {

namespace {

// The pointers lead into the strings' own storage, so the vector must outlive the result and stay
// unchanged; the closing null marks the end of the list for the spawn.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> list;
    for (auto& w : words) list.push_back(w.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::vector<std::string> environment_without(std::initializer_list<std::string_view> names) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool dropped = false;
        // The "=" must follow the name at once: "PATH" drops "PATH=/bin" but keeps "PATH_X=1".
        for (std::string_view name : names)
            dropped = dropped || (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=');
        if (!dropped) env.emplace_back(entry);
    }
    return env;
}

pid_t start_quiet(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::vector<std::string> environment, bool own_group) {
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    auto argv = pointers(args);
    auto envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Ignored signals and the mask pass through exec, so without this a child of a process that
    // ignores SIGPIPE would ignore it too.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
        // Group 0 makes the child's own process id its group id.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    // posix_spawn returns the error number instead of -1, and takes the path as given without
    // searching PATH.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return spawned == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) != pid) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace quarn::child_process
