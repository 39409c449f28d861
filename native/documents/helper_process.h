#pragma once
// Runs a helper executable as a child in a process group of its own, with nothing on its
// standard streams and no display in its environment, and waits for it at most a time
// limit. Whatever the outcome, the whole group is killed before the call returns, so the
// helper's own children (a converter and its workers) never outlive it.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::helper_process {

struct Outcome {
    bool started = false;
    bool timed_out = false;
    int exit_status = -1;  // -1 unless the helper exited by itself
    bool succeeded() const { return started && !timed_out && exit_status == 0; }
};

Outcome run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            std::chrono::milliseconds time_limit);

}  // namespace quarn::helper_process
