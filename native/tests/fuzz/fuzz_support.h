#pragma once
// Shared by the fuzz harnesses: a temporary HOME of the process's own, cleared between
// inputs, and a check that fails the run (libFuzzer reports it as a finding; the corpus
// replay as a failed test).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                 \
    do {                                                                      \
        if (!(condition)) quarn::fuzz::failed(#condition, __FILE__, __LINE__); \
    } while (0)

namespace quarn::fuzz {

// The temporary HOME of this process, once made.
inline std::filesystem::path& home_root() {
    static std::filesystem::path root;
    return root;
}

// Reports a failed check and ends the process the way a crash would, leaving no HOME behind.
[[noreturn]] inline void failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::error_code ec;
    if (!home_root().empty()) std::filesystem::remove_all(home_root(), ec);
    std::abort();
}

// HOME and the XDG folders inside a fresh folder under $TMPDIR (or /tmp), with an iCloud
// Drive stand-in, so every input that writes into the library writes there. Removed when
// the process ends normally.
class FuzzHome {
public:
    FuzzHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarn-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = std::filesystem::absolute(pattern);
        home_root() = root_;
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / ".local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / ".cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / ".run").c_str(), 1);
        ::setenv("QUARN_ICLOUD_FOLDER", (root_ / "cloud/Documents").c_str(), 1);
    }
    ~FuzzHome() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    FuzzHome(const FuzzHome&) = delete;
    FuzzHome& operator=(const FuzzHome&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path library() const { return root_ / "Quarn"; }

    // Removes everything inside the home folder; the folder itself stays.
    void clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
            std::error_code each;
            std::filesystem::remove_all(entry.path(), each);
        }
    }

private:
    std::filesystem::path root_;
};

inline FuzzHome& home() {
    static FuzzHome h;
    return h;
}

}  // namespace quarn::fuzz
