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

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace quarn::fuzz {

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
