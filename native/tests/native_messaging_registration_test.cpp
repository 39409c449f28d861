// Browser host manifests written into a temporary HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "browser_bridge/native_messaging_registration.h"
#include "core/app_identity.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
namespace reg = quarn::native_messaging_registration;

namespace {

// Spelled out by hand so that indentation, key order and the missing final newline are all
// checked. The path goes in without JSON escaping, so callers must pass one free of quotes and
// backslashes.
std::string expected_manifest(const std::string& path) {
    return "{\n"
           "  \"allowed_origins\": [\n"
           "    \"chrome-extension://" + std::string(reg::extension_id()) + "/\"\n"
           "  ],\n"
           "  \"description\": \"Quarn\",\n"
           "  \"name\": \"app.quarn.desktop\",\n"
           "  \"path\": \"" + path + "\",\n"
           "  \"type\": \"stdio\"\n"
           "}";
}

fs::path manifest_in(const fs::path& browser_folder) {
    return browser_folder / "NativeMessagingHosts" / "app.quarn.desktop.json";
}

// Every regular file below the folder, relative to it.
std::vector<std::string> files_below(const fs::path& folder) {
    // Folders are left out, so an empty NativeMessagingHosts would not show in the list. The
    // folder itself must exist, or the iterator throws.
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) found.push_back(fs::relative(e.path(), folder));
    std::sort(found.begin(), found.end());
    return found;
}

TEST(BrowserManifests, the_application_identifier_is_the_host_name) {
    // The identifier is both the "name" in the manifest and the manifest's file name, so changing
    // it would break the link with the extension.
    EXPECT_STREQ(quarn::kApplicationIdentifier, "app.quarn.desktop");
    EXPECT_EQ(reg::extension_id().size(), 32u);
}

TEST(BrowserManifests, the_manifest_is_indented_by_two_without_a_final_newline) {
    auto text = reg::manifest_text("/opt/Quarn/quarn");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expected_manifest("/opt/Quarn/quarn"));
}

TEST(BrowserManifests, nothing_is_written_when_no_browser_is_installed) {
    quarn::test::TempHome home;
    fs::path config = home.path() / ".config";
    // Neither entry counts as an installed browser: the first is not a folder the registration
    // knows, and the second has a known name but is a file. Finding no browser is still a success.
    fs::create_directories(config / "google-chrome-canary");
    quarn::test::write_file(config / "vivaldi", "a file, not a browser folder");
    EXPECT_TRUE(reg::register_native_messaging_host("/opt/quarn", config));
    EXPECT_EQ(files_below(config), std::vector<std::string>{"vivaldi"});
}

TEST(BrowserManifests, installed_browsers_get_one_manifest_each_and_equal_text_is_not_rewritten) {
    quarn::test::TempHome home;
    fs::path config = home.path() / ".config";
    fs::create_directories(config / "google-chrome");
    // This browser already has its hosts folder and the other doesn't, so both creating and
    // reusing it are covered.
    fs::create_directories(config / "vivaldi/NativeMessagingHosts");

    ASSERT_TRUE(reg::register_native_messaging_host("/opt/one/quarn", config));
    EXPECT_EQ(files_below(config), (std::vector<std::string>{"google-chrome/NativeMessagingHosts/app.quarn.desktop.json",
                                                             "vivaldi/NativeMessagingHosts/app.quarn.desktop.json"}));
    for (const char* browser : {"google-chrome", "vivaldi"})
        EXPECT_EQ(quarn::test::read_file(manifest_in(config / browser)), expected_manifest("/opt/one/quarn"));

    // A second start from the same place leaves the files alone.
    auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Setting the files a day back makes any rewrite visible, however coarse the file system's
    // timestamps are.
    for (const char* browser : {"google-chrome", "vivaldi"}) fs::last_write_time(manifest_in(config / browser), old_time);
    ASSERT_TRUE(reg::register_native_messaging_host("/opt/one/quarn", config));
    for (const char* browser : {"google-chrome", "vivaldi"})
        EXPECT_EQ(fs::last_write_time(manifest_in(config / browser)), old_time) << browser;

    // A moved application rewrites every manifest.
    ASSERT_TRUE(reg::register_native_messaging_host("/opt/two/quarn", config));
    for (const char* browser : {"google-chrome", "vivaldi"})
        EXPECT_EQ(quarn::test::read_file(manifest_in(config / browser)), expected_manifest("/opt/two/quarn"));
}

TEST(BrowserManifests, every_listed_browser_folder_is_written) {
    quarn::test::TempHome home;
    fs::path config = home.path() / ".config";
    std::vector<std::string> expected;
    for (const auto& browser : reg::browser_folders()) {
        // A browser with no folder on this platform is listed without one, so there is nothing to
        // create or expect.
        if (!browser.folder) continue;
        fs::create_directories(config / *browser.folder);
        expected.push_back(std::string(*browser.folder) + "/NativeMessagingHosts/app.quarn.desktop.json");
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(reg::register_native_messaging_host("/opt/quarn", config));
    EXPECT_EQ(files_below(config), expected);
    // The expected list is built from the same table the code uses, so only this count would
    // notice a browser dropped from it.
    EXPECT_EQ(expected.size(), 6u);  // Arc has no Linux folder
}

TEST(BrowserManifests, a_blocked_browser_reports_the_first_failure_and_the_others_are_still_written) {
    quarn::test::TempHome home;
    fs::path config = home.path() / ".config";
    // Chrome: a file where NativeMessagingHosts belongs. Chromium: a folder where the
    // manifest belongs. Edge: fine.
    quarn::test::write_file(config / "google-chrome/NativeMessagingHosts", "in the way");
    // The hosts folder can be made here, but the manifest can't replace a folder, so this browser
    // fails at a later step and with a different sentence than Chrome.
    fs::create_directories(manifest_in(config / "chromium"));
    fs::create_directories(config / "microsoft-edge");

    auto status = reg::register_native_messaging_host("/opt/quarn", config);
    ASSERT_FALSE(status);
    // Both Chrome and Chromium fail, and Chrome's sentence is the one reported, so it is handled
    // first. Edge's manifest proves that the loop went on.
    EXPECT_EQ(status.error(), "Couldn't create the browser's folder for Quarn.");
    EXPECT_EQ(quarn::test::read_file(manifest_in(config / "microsoft-edge")), expected_manifest("/opt/quarn"));

    // With Chrome unblocked, its manifest is written and Chromium's failure, hidden behind it
    // until now, becomes the first.
    fs::remove(config / "google-chrome/NativeMessagingHosts");
    status = reg::register_native_messaging_host("/opt/quarn", config);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Couldn't connect Quarn to your browser.");
    EXPECT_EQ(quarn::test::read_file(manifest_in(config / "google-chrome")), expected_manifest("/opt/quarn"));
}

TEST(BrowserManifests, the_config_folder_follows_xdg_config_home_when_it_is_absolute) {
    quarn::test::TempHome home;
    setenv("XDG_CONFIG_HOME", (home.path() / "elsewhere").c_str(), 1);
    EXPECT_EQ(reg::user_config_folder(), home.path() / "elsewhere");
    // A relative value is ignored, as if the variable were unset, and the folder falls back to
    // .config in the home.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(reg::user_config_folder(), home.path() / ".config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(reg::user_config_folder(), home.path() / ".config");
}

TEST(BrowserManifests, the_detached_writer_names_the_running_executable) {
    quarn::test::TempHome home;
    fs::path chromium = home.path() / ".config/chromium";
    fs::create_directories(chromium);
    // Returns without waiting for the write, and gives nothing to join, so the result has to be
    // polled for.
    reg::write_browser_manifests_detached();
    fs::path target = manifest_in(chromium);
    // The running executable is this test program, so its path, not that of quarn, belongs in the
    // manifest.
    std::string expected = expected_manifest(fs::read_symlink("/proc/self/exe").string());
    std::string text;
    // Waits up to 400 times 25 ms, ten seconds in all, and stops as soon as the whole text
    // matches. If it never does, the check below shows the last text read, or an empty one if no
    // file appeared.
    for (int i = 0; i < 400 && text != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (fs::exists(target)) text = quarn::test::read_file(target);
    }
    EXPECT_EQ(text, expected);
}

}  // namespace
