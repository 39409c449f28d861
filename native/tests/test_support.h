#pragma once
// A temporary HOME (with the XDG folders inside it) for one test.
#include <filesystem>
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

// A listening TCP socket on 127.0.0.1 with a port chosen by the system; -1 on failure.
int listen_on_loopback(int* port);

}  // namespace quarn::test
