/*
 * Checks how processes agree on one running instance: the first claim gets a listener on a Unix
 * socket, and a later claim sends its arguments to that socket and comes back unclaimed. What the
 * listener receives lands in a list guarded by a mutex, and the tests wait on a condition variable
 * before they read it. The socket path follows XDG_RUNTIME_DIR, so each test sets or clears that
 * variable before it asks for the path or claims. One test forks real processes and uses pipes to
 * start them together and to hold the winner in place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/single_instance.h"
#include "test_support.h"

using namespace quarn;
namespace fs = std::filesystem;

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsToTheFirst) {
    test::TempHome home;
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    // TempHome does not save or restore this variable, so the test sets it here and clears it
    // itself at the end.
    setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);

    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<std::string>> received;
    // The callback keeps references to the mutex, the condition variable and the list. They are
    // declared before the claim, so they are destroyed after its listener. The lock is needed
    // because the list is read here while the listener may be delivering.
    auto first = single_instance::claim({"first"}, [&](std::vector<std::string> args) {
        std::lock_guard lock(m);
        received.push_back(std::move(args));
        cv.notify_all();
    });
    ASSERT_TRUE(first.claimed);
    ASSERT_NE(first.listener, nullptr);
    auto path = single_instance::socket_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), home.path() / "run");

    // The non-ASCII argument checks that UTF-8 text survives the trip through the socket.
    auto second = single_instance::claim({"quarn://open", "ü"}, [](std::vector<std::string>) {});
    EXPECT_FALSE(second.claimed);
    {
        std::unique_lock lock(m);
        // The predicate is tested before the first wait, so a message that arrived earlier is not
        // missed. A timeout is not checked here: it shows up as a wrong size on the next line.
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return !received.empty(); });
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], (std::vector<std::string>{"quarn://open", "ü"}));
    }

    // Once the first has ended, a stale socket file does not stop the next start.
    first.listener.reset();
    // This is an ordinary file, not a socket, so connecting to it fails and the claim has to take
    // the path over.
    test::write_file(*path, "");
    auto next = single_instance::claim({}, [](std::vector<std::string>) {});
    EXPECT_TRUE(next.claimed);
    EXPECT_NE(next.listener, nullptr);
    next.listener.reset();
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, WithoutARuntimeFolderAPrivateFolderUnderTmpIsUsed) {
    test::TempHome home;
    unsetenv("XDG_RUNTIME_DIR");
    auto path = single_instance::socket_path();
    ASSERT_TRUE(path);
    // The user id is part of the name, so user 1000 gets /tmp/quarn-1000.
    EXPECT_EQ(path->parent_path(), fs::path("/tmp/quarn-" + std::to_string(getuid())));
    struct stat st{};
    // lstat does not follow a symbolic link, so a link standing at this name would be judged by
    // its own mode and not by that of the folder it points to.
    ASSERT_EQ(lstat(path->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

// Starts `count` processes that claim the single instance at the same moment; each reports
// 'C' when it claimed it and 'H' when it handed over, and a claimer stays until the returned
// pipe end is closed.
struct Launches {
    std::vector<pid_t> pids;
    // One letter per process, in the order the reports arrived.
    std::string reports;
    int stay = -1;
};

// The go pipe works as a gate: nothing is written to it, and the children's reads all end once the
// last write end is closed. Each child then sends one letter through the report pipe. The stay
// pipe is handed to the caller, who must pass the result to end_launches.
Launches launch_together(int count) {
    int go[2], report[2], stay[2];
    EXPECT_EQ(pipe(go), 0);
    EXPECT_EQ(pipe(report), 0);
    EXPECT_EQ(pipe(stay), 0);
    Launches out;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            // A child that kept its own copy of this write end would never see the end of the pipe
            // and would wait forever.
            close(go[1]);
            close(report[0]);
            close(stay[1]);
            char c;
            (void)!read(go[0], &c, 1);  // until the parent lets all go at once
            auto claim = single_instance::claim({"launch"}, [](std::vector<std::string>) {});
            // X stands for a claim without a listener, which the expected string does not contain.
            char mark = claim.claimed && claim.listener ? 'C' : claim.claimed ? 'X' : 'H';
            (void)!write(report[1], &mark, 1);
            // A winner that ended early would free the socket, and a slower launch could then
            // claim it too, giving a second C.
            if (claim.claimed) (void)!read(stay[0], &c, 1);  // keeps listening until told
            // _exit skips the exit handlers and the stdio buffers that the child copied from the
            // test process.
            _exit(0);
        }
        out.pids.push_back(pid);
    }
    close(go[0]);
    close(report[1]);
    close(stay[0]);
    close(go[1]);  // every launch starts now
    char mark;
    while (static_cast<int>(out.reports.size()) < count && read(report[0], &mark, 1) == 1) out.reports += mark;
    close(report[0]);
    out.stay = stay[1];
    return out;
}

void end_launches(Launches& launches) {
    // Closing comes first, because a claimer blocks on this pipe and waitpid would otherwise never
    // return.
    close(launches.stay);
    for (pid_t pid : launches.pids) waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(SingleInstance, LaunchesStartedTogetherLeaveOneInstanceAndTheOthersHandOver) {
    test::TempHome home;
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
    auto path = single_instance::socket_path();
    ASSERT_TRUE(path);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every other round starts over a socket file left by an ended instance.
        if (round % 2) test::write_file(*path, "");
        auto launches = launch_together(6);
        std::string sorted = launches.reports;
        std::sort(sorted.begin(), sorted.end());
        // Sorting removes the arrival order: C sorts before H, so six launches must give one claim
        // and five handovers.
        EXPECT_EQ(sorted, "CHHHHH");
        end_launches(launches);
        std::error_code ec;
        // Even rounds need a path with no file left on it.
        fs::remove(*path, ec);
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// Another process's message nested far deeper than any launch sends: its deep part is left
// out while parsing, the arguments around it arrive, and the listener goes on answering.
TEST(SingleInstance, AMessageNestedTooDeepIsReadWithoutItsDeepPart) {
    test::TempHome home;
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<std::string>> received;
    auto first = single_instance::claim({}, [&](std::vector<std::string> args) {
        std::lock_guard lock(m);
        received.push_back(std::move(args));
        cv.notify_all();
    });
    ASSERT_TRUE(first.claimed);
    auto path = single_instance::socket_path();
    ASSERT_TRUE(path);

    // One stack frame per level would be costly here. The whole message is 800026 bytes: 13 before
    // the brackets, 800000 brackets and 13 after them.
    const std::size_t levels = 400000;
    const std::string message = "[\"quarn://a\"," + std::string(levels, '[') + std::string(levels, ']') + ",\"quarn://b\"]";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path->c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A stream socket may take only part of the data, so the loop goes on from the first unsent
    // byte. MSG_NOSIGNAL turns a closed peer into an error instead of a signal that ends the test
    // process.
    for (std::size_t at = 0; at < message.size();) {
        ssize_t n = ::send(fd, message.data() + at, message.size() - at, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Only the sending half was shut: that marks the end of the message and still lets the
    // one-byte answer come back.
    char ack = 0;
    EXPECT_EQ(::recv(fd, &ack, 1, 0), 1);
    ::close(fd);
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return !received.empty(); });
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], (std::vector<std::string>{"quarn://a", "quarn://b"}));
    }
    // A later launch is still heard.
    EXPECT_FALSE(single_instance::claim({"quarn://c"}, [](std::vector<std::string>) {}).claimed);
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return received.size() == 2; });
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[1], (std::vector<std::string>{"quarn://c"}));
    }
    first.listener.reset();
    unsetenv("XDG_RUNTIME_DIR");
}
