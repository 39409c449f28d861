#pragma once
// One application per user: the first process listens on a local socket; a later launch
// hands its arguments to it over that socket and ends. The socket lives in
// $XDG_RUNTIME_DIR, else in a folder of our own under /tmp (mode 0700).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn::single_instance {

// The socket's path; creates the /tmp fallback folder when needed. Nothing when no safe
// place exists.
std::optional<std::filesystem::path> socket_path();

// Hands the arguments to the running instance: taken, no instance listening, or one that
// listens and did not answer.
enum class HandOver { taken, nobody, no_answer };
HandOver hand_over(const std::filesystem::path& socket, const std::vector<std::string>& args);

class Listener {
public:
    using Callback = std::function<void(std::vector<std::string> args)>;
    ~Listener();
    // Called on the listener's own thread, once per later launch.
    static std::unique_ptr<Listener> start(const std::filesystem::path& socket, Callback callback);

private:
    Listener() = default;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::filesystem::path path_;
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

// Claims the single instance: hands the arguments over and gives nothing when another
// instance runs, else gives the listener for later launches. A missing socket place
// gives a listener-less run (`claimed` true).
struct Claim {
    bool claimed = false;                  // false: another instance took the arguments
    std::unique_ptr<Listener> listener;
};
Claim claim(const std::vector<std::string>& args, Listener::Callback callback);

}  // namespace quarn::single_instance
