/*
 * Drives the real host process over HTTP on the loopback address and checks its answers and how it
 * ends. A fixture starts one host per test inside a temporary HOME, and requests go to the port
 * taken from the address the host printed. Command arguments travel as JSON, except for the raw
 * byte upload, which carries them in headers. The last two tests send no request: they close the
 * host's standard input or signal it, then wait for its exit status.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/test_host_process.h"
#include "tests/test_support.h"

using json = nlohmann::json;

namespace {

using quarn::test::TestHost;

// The order of the members matters: home sets the environment before host spawns a process that
// inherits it, and host is killed before home deletes the folder.
struct TestHostTest : ::testing::Test {
    quarn::test::TempHome home;
    TestHost host;
    // The TestHost constructor cannot report a failure, so a missing address is caught here, and
    // the test body is then skipped.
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

    // The length is given because the text holds a zero byte, which would otherwise end it after
    // one byte. The bytes are also not valid UTF-8, so passing them through as text would change
    // them.
    const std::string bytes("\xFF\x00\xC3\x28 raw\n", 9);
    // The body is the file itself, so the path goes in a header, percent-encoded: %2F stands for a
    // slash, and the read below finds the file at items/a/files/b.bin.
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

    // Root names are case-sensitive, so the capital L is enough for a rejection.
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
        // An absent header reads as an empty string, which passes too.
        EXPECT_NE(res->get_header_value("Connection"), "close") << "call " << call;
        EXPECT_FALSE(res->has_header("Content-Encoding")) << "call " << call;
        EXPECT_EQ(json::parse(res->body), home.library().string());
    }
}

TEST_F(TestHostTest, ExitsWhenItsStandardInputCloses) {
    // This closes the only write end of the pipe, so the host reads end of file.
    host.close_stdin();
    auto status = host.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the host kept running";
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST_F(TestHostTest, ExitsOnSigterm) {
    kill(host.pid(), SIGTERM);
    auto status = host.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the host kept running";
    // A process ended by the signal's default action would fail this check: the host has to catch
    // SIGTERM and exit by itself.
    EXPECT_TRUE(WIFEXITED(*status));
}
