#pragma once
// Starts a program as a child with nothing on its standard streams, its signal mask cleared
// and its usual signals at their defaults, with the given environment.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quarn::child_process {

// This process's environment without the variables named.
std::vector<std::string> environment_without(std::initializer_list<std::string_view> names);

// The child's process id, or -1 when it could not be started. `own_group` puts it in a new
// process group of its own, so that the whole group can be ended together; otherwise it
// stays in this process's group.
pid_t start_quiet(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::vector<std::string> environment, bool own_group);

// Waits for the child to end, going on after a signal; gives its wait status, or -1 (which
// reads as neither exited nor signalled) when it cannot be waited for.
int wait_for(pid_t pid);

}  // namespace quarn::child_process
