// Debian's Chromium starts the real quarn host through the manifest written for it, as
// it would for the published extension: a test-only extension sends a save with
// chrome.runtime.sendNativeMessage and the inbox entry appears.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "browser_bridge/native_messaging_registration.h"
#include "tests/child_process.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kChromium = "/usr/bin/chromium";

// Starts the browser in its own process group, its output going to a log file.
pid_t start_browser(const std::vector<std::string>& arguments, const fs::path& log) {
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), kChromium);
    std::vector<char*> argv = quarn::test::argument_list(args);
    std::vector<char*> envp = quarn::test::environment_without_session();
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execve(kChromium, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fd);
    return pid;
}

void stop_browser(pid_t pid) {
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::vector<std::string> inbox_contents(const fs::path& inbox) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(inbox, ec))
        if (e.path().extension() == ".json") names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> contents;
    for (const auto& name : names) contents.push_back(quarn::test::read_file(inbox / name));
    return contents;
}

TEST(NativeMessagingBrowser, chromium_saves_through_the_host_into_the_inbox) {
    if (::access(kChromium, X_OK) != 0) GTEST_SKIP() << "Chromium is not installed (" << kChromium << ")";
    quarn::test::TempHome home;
    fs::path config = home.path() / ".config";
    fs::path profile = config / "chromium";  // its presence is what "installed" means
    fs::create_directories(profile);
    ASSERT_TRUE(quarn::native_messaging_registration::register_native_messaging_host(QUARN_BUILD_DIR "/quarn", config));
    ASSERT_TRUE(fs::exists(profile / "NativeMessagingHosts/app.quarn.desktop.json"));

    // The extension's manifest carries a fixed key, so its id is the build's extension id.
    fs::path extension = home.path() / "extension";
    fs::copy(QUARN_SOURCE_DIR "/native/tests/fixtures/extension", extension, fs::copy_options::recursive);

    fs::path log = home.path() / "chromium.log";
    pid_t browser = start_browser({"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + profile.string(), "--load-extension=" + extension.string(),
                                   "--disable-extensions-except=" + extension.string(), "about:blank"},
                                  log);
    ASSERT_GT(browser, 0);

    // The extension saves a link, then saves the host's reply to it as a note.
    fs::path inbox = home.library() / ".local/inbox";
    std::vector<std::string> contents;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (contents.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        contents = inbox_contents(inbox);
    }
    stop_browser(browser);
    std::sort(contents.begin(), contents.end());  // two saves may share a millisecond

    std::vector<std::string> expected = {
        R"({"kind":"link","url":"https://example.com/from-chromium"})",
        R"({"kind":"note","text":"reply:{\"ok\":true}"})",
    };
    EXPECT_EQ(contents, expected) << "Chromium's output:\n" << quarn::test::read_file(log).substr(0, 4000);
    EXPECT_TRUE(std::regex_match(quarn::test::read_file(home.library() / ".local/browser-extension.json"),
                                 std::regex(R"(\{"lastSeenAt":\d+\})")));
}

}  // namespace
