#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

#include "shell/single_instance.h"
#include "test_support.h"

using namespace quarn;
namespace fs = std::filesystem;

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsToTheFirst) {
    test::TempHome home;
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);

    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<std::string>> received;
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

    auto second = single_instance::claim({"quarn://open", "ü"}, [](std::vector<std::string>) {});
    EXPECT_FALSE(second.claimed);
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return !received.empty(); });
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], (std::vector<std::string>{"quarn://open", "ü"}));
    }

    // Once the first has ended, a stale socket file does not stop the next start.
    first.listener.reset();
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
    EXPECT_EQ(path->parent_path(), fs::path("/tmp/quarn-" + std::to_string(getuid())));
    struct stat st{};
    ASSERT_EQ(lstat(path->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
