#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/test_support.h"

extern char** environ;

using json = nlohmann::json;

namespace {

// The real quarn-test-host, started with the test's temporary HOME and a pipe as its
// standard input.
class TestHost {
public:
    TestHost() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string path = QUARN_BUILD_DIR "/quarn-test-host";
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        if (pid_ > 0) url_ = read_line(std::chrono::seconds(20));
    }
    ~TestHost() {
        if (stdin_ >= 0) close(stdin_);
        if (stdout_ >= 0) close(stdout_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& url() const { return url_; }
    int port() const { return std::stoi(url_.substr(url_.rfind(':') + 1)); }
    pid_t pid() const { return pid_; }

    void close_stdin() {
        close(stdin_);
        stdin_ = -1;
    }

    // The exit status, or nothing when the host is still running after the time limit.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    std::string read_line(std::chrono::milliseconds limit) {
        std::string line;
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
    std::string url_;
};

struct TestHostTest : ::testing::Test {
    quarn::test::TempHome home;
    TestHost host;
    void SetUp() override { ASSERT_TRUE(host.url().starts_with("http://127.0.0.1:")) << host.url(); }
};

}  // namespace

TEST_F(TestHostTest, AnswersJsonRawBytesRejectionsAndUnknownNamesOverHttp) {
    httplib::Client client("127.0.0.1", host.port());

    auto res = client.Post("/library_folder_path", "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(json::parse(res->body), home.library().string());

    const std::string bytes("\xFF\x00\xC3\x28 raw\n", 9);
    res = client.Post("/write_library_bytes", {{"x-quarn-root", "library"}, {"x-quarn-path", "items%2Fa%2Ffiles%2Fb.bin"}},
                      bytes, "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(json::parse(res->body), nullptr);

    res = client.Post("/read_library_bytes", R"({"root":"library","path":"items/a/files/b.bin"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(res->body, bytes);

    res = client.Post("/read_library_text", R"({"root":"Library","path":"x"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(json::parse(res->body),
              "Invalid argument `root` for command `read_library_text`: expected a library root (\"library\" or \"icloud\").");

    res = client.Post("/read_library_text", R"({"root":"library","path":"../x"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(json::parse(res->body), "That path is outside the library.");

    res = client.Post("/no_such_command", "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

TEST_F(TestHostTest, KeepsOneConnectionForManyCallsAndAnswersPlainToACallerThatAsksForIt) {
    httplib::Client client("127.0.0.1", host.port());
    client.set_keep_alive(true);
    for (int call = 0; call < 20; ++call) {
        auto res = client.Post("/library_folder_path", {{"Accept-Encoding", "identity"}}, "{}", "application/json");
        ASSERT_TRUE(res) << "call " << call;
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->get_header_value("Connection"), "close") << "call " << call;
        EXPECT_FALSE(res->has_header("Content-Encoding")) << "call " << call;
        EXPECT_EQ(json::parse(res->body), home.library().string());
    }
}

TEST_F(TestHostTest, ExitsWhenItsStandardInputCloses) {
    host.close_stdin();
    auto status = host.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the host kept running";
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST_F(TestHostTest, ExitsOnSigterm) {
    kill(host.pid(), SIGTERM);
    auto status = host.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the host kept running";
    EXPECT_TRUE(WIFEXITED(*status));
}
