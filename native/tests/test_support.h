#pragma once
// A temporary HOME (with the XDG folders inside it) for one test.
#include <filesystem>
#include <functional>
#include <string>

namespace quarn::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path library() const { return root_ / "Quarn"; }

private:
    std::filesystem::path root_;
    std::string saved_[6];
    bool had_[6] = {};
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// What `work` answered in a forked child of its own, and how far the child's peak resident
// size grew while it ran (its peak is reset first, so nothing this process did before
// counts). `exited` is false when the child crashed or was killed.
struct MeasuredRun {
    bool exited = false;
    std::string answer;
    long peak_growth_kib = -1;
};
MeasuredRun run_measuring_memory(const std::function<std::string()>& work);

// A listening TCP socket on 127.0.0.1 with a port chosen by the system; -1 on failure.
int listen_on_loopback(int* port);

}  // namespace quarn::test
