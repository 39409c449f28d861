/*
 * Helpers shared by the tests: a temporary home folder, whole-file reading and writing, a memory
 * measurement and a loopback listener. TempHome changes the environment of the whole process and
 * puts it back when it goes, so its lifetime must enclose the code that reads those variables. The
 * memory measurement runs the work in a forked child, which sends one number and the answer back
 * through a pipe.
 */
#include "tests/test_support.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarn::test {

namespace {
// The loops and the saved_ and had_ arrays in the header all count six entries, so a new name has
// to change each of them.
const char* const kVariables[6] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_CONFIG_HOME", "XDG_DOWNLOAD_DIR", "QUARN_ICLOUD_FOLDER"};
}

TempHome::TempHome() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarn-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // The old values must be read before the calls below overwrite them. had_ tells a variable
    // that was unset from one that was empty.
    for (int i = 0; i < 6; ++i) {
        if (const char* v = std::getenv(kVariables[i])) {
            had_[i] = true;
            saved_[i] = v;
        }
    }
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / ".cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (root_ / "Downloads").c_str(), 1);
    unsetenv("QUARN_ICLOUD_FOLDER");
}

TempHome::~TempHome() {
    for (int i = 0; i < 6; ++i) {
        if (had_[i]) setenv(kVariables[i], saved_[i].c_str(), 1);
        else unsetenv(kVariables[i]);
    }
    std::error_code ec;
    // A test may have taken the owner's rights away from the folder, and without them its contents
    // could not be removed. Errors go into ec because a destructor must not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {

// The peak resident size (VmHWM) of this process, in KiB; -1 when unreadable.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

MeasuredRun run_measuring_memory(const std::function<std::string()>& work) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        ::close(ends[0]);
        {
            // "5" sets the peak back to the present size.
            std::ofstream reset("/proc/self/clear_refs");
            // The surrounding block closes the stream, so the write reaches the kernel before the
            // first peak is read.
            reset << "5";
        }
        const long before = peak_resident_kib();
        std::string answer = work();
        const long after = peak_resident_kib();
        // A growth of 1200 KiB and the answer ok travel as 1200, a newline and ok. The number is
        // -1 when either peak was unreadable.
        std::string report = std::to_string(before < 0 || after < 0 ? -1 : after - before) + "\n" + answer;
        for (std::size_t at = 0; at < report.size();) {
            ssize_t n = ::write(ends[1], report.data() + at, report.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string report;
    char buffer[4096];
    // The pipe is drained before waitpid: a child with an answer larger than the pipe's buffer
    // would block in write while the parent waited for it to end.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    MeasuredRun run;
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Only the first newline separates the two parts, so the answer may contain newlines of its
    // own.
    const auto cut = report.find('\n');
    if (!run.exited || cut == std::string::npos) return run;
    run.peak_growth_kib = std::strtol(report.c_str(), nullptr, 10);
    run.answer = report.substr(cut + 1);
    return run;
}

int listen_on_loopback(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, which lets the system choose a free one. getsockname
    // then reads the choice back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace quarn::test
