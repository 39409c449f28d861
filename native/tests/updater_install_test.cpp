// Updates from a loopback https server (its own test CA) into a temporary install folder:
// check, download with its signature checked, install by swapping folders, restart into
// the new version; a failing install and an escaping archive leave the old folder in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/test_support.h"
#include "tests/update_signing.h"
#include "updater/app_folder_install.h"
#include "updater/updater.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using Type = ArchiveEntry::Type;

// A stand-alone shell script that prints its version, so running the installed app tells which
// release is in place.
std::string launcher(const std::string& version) { return "#!/bin/sh\necho " + version + "\n"; }

// Returns what the program writes to standard output, line break included: the 1.0.8 launcher
// gives "1.0.8\n". A program that can't be started gives an empty text, which fails the comparison
// in the tests.
std::string run(const fs::path& exe) {
    std::string out;
    if (FILE* p = ::popen(("'" + exe.string() + "'").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

std::string as_text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Sets up an installed version 1.0.8, a server and settings that join the two. Tests call
// publish(), then check, download and install on the same updater, passing the id that check
// returned to the later steps.
class UpdaterInstall : public ::testing::Test {
protected:
    void SetUp() override {
        app = home.path() / "opt" / "Quarn";
        fs::create_directories(app / "resources");
        test::write_file(app / "quarn", launcher("1.0.8"));
        // The launcher needs the execute bit, or run() couldn't start it.
        fs::permissions(app / "quarn", fs::perms::owner_all);
        // This file is in no release made by release(), so it shows whether the folder was
        // replaced as a whole or merely written over.
        test::write_file(app / "resources" / "old.txt", "old");
        certs = test::make_test_certificates(home.path() / "certs");
        server = std::make_unique<test::LoopbackHttpsServer>(certs);
        // The server has to be running by now, because its url contains the port it was given.
        settings.endpoint = server->url("/latest.json");
        // The setting takes the whole two-line key file wrapped once more in base64, not just its
        // key line.
        settings.public_key = test::base64(key.public_key_file());
        settings.running_version = "1.0.8";
        settings.app_folder = app;
        settings.executable = "quarn";
        settings.download_folder = home.path() / "downloads";
        // The server's certificate is signed by the test's own CA, so the updater has to be told
        // to accept that CA.
        settings.ca_file = certs.ca.string();
    }

    // Publishes a release: its archive and a manifest naming it, signed for `signed_version`.
    void publish(const std::string& version, const std::vector<ArchiveEntry>& entries,
                 const std::string& signed_version, bool tamper = false) {
        auto archive = test::tar_gz(entries);
        // The fields of the trusted comment are separated by tabs. An empty signed_version leaves
        // the version field out, and one that differs from version gives a signature made for
        // another release.
        std::string comment = "timestamp:1765870000\tfile:quarn.tar.gz";
        if (!signed_version.empty()) comment += "\tversion:" + signed_version;
        std::string signature = test::base64(key.sign(archive, comment));
        // Flips one bit in the middle of the archive after signing, so the signature itself stays
        // well formed but no longer fits the bytes served.
        if (tamper) archive[archive.size() / 2] ^= 1;
        server->serve("/quarn.tar.gz", as_text(archive));
        server->serve("/latest.json", json{{"version", version},
                                           {"notes", "Fixes"},
                                           {"pub_date", "2026-12-16T08:00:00Z"},
                                           {"platforms",
                                            {{"linux-x86_64", {{"url", server->url("/quarn.tar.gz")},
                                                               {"signature", signature}}}}}}
                                          .dump());
    }

    // A complete release: the launcher, a folder, a file that the old version lacks, and a link
    // that stays inside the folder.
    std::vector<ArchiveEntry> release(const std::string& version) {
        return {{Type::file, "./quarn", launcher(version), 0755},
                {Type::folder, "./resources", "", 0755},
                {Type::file, "./resources/new.txt", "new", 0644},
                {Type::symlink, "./resources/current", "new.txt", 0777}};
    }

    // Members are destroyed in reverse order, so the server stops before the temporary home that
    // holds its certificates goes away.
    test::TempHome home;
    fs::path app;
    test::TestCertificates certs;
    // Held by pointer because the server needs the certificates, which don't exist until SetUp has
    // made them.
    std::unique_ptr<test::LoopbackHttpsServer> server;
    test::SigningKey key;
    updater::Settings settings;
    updater::Updater updater;
};

TEST_F(UpdaterInstall, ANewerSignedReleaseInstallsAndTheRememberedPathStartsTheNewVersion) {
    publish("1.0.9", release("1.0.9"), "1.0.9");
    // Stands for a shortcut that keeps the full path of the executable: the new version must start
    // from that same path.
    const fs::path remembered = app / "quarn";
    auto found = updater.check(settings);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->version, "1.0.9");
    EXPECT_EQ((*found)->current_version, "1.0.8");
    auto downloaded = updater.download(settings, (*found)->id);
    ASSERT_TRUE(downloaded.ok()) << downloaded.error();
    auto installed = updater.install(settings, (*found)->id);
    ASSERT_TRUE(installed.ok()) << installed.error();

    EXPECT_EQ(run(remembered), "1.0.9\n");
    // Reads through the link current to new.txt, so this proves that both the link and its target
    // were unpacked.
    EXPECT_EQ(test::read_file(app / "resources" / "current"), "new");
    // The old file is gone, so the new folder took the place of the old one and wasn't merged into
    // it.
    EXPECT_FALSE(fs::exists(app / "resources" / "old.txt"));
    // The previous version is kept whole beside the app and still runs.
    EXPECT_EQ(run(app_folder_install::backup_of(app) / "quarn"), "1.0.8\n");
    // Nothing else may remain next to the app, such as a half-unpacked folder.
    for (const auto& e : fs::directory_iterator(app.parent_path()))
        EXPECT_TRUE(e.path() == app || e.path() == app_folder_install::backup_of(app)) << e.path();
    // The downloaded archive is gone after the install, while the download folder itself stays.
    EXPECT_TRUE(fs::is_empty(settings.download_folder));
}

TEST_F(UpdaterInstall, AManifestNestedTooDeepIsRefusedAndTheCheckLivesOn) {
    // The manifest carries 300000 opening and as many closing brackets. They balance, so the
    // refusal must come from the depth; a parser that recursed once per level could run out of
    // stack here.
    constexpr std::size_t kLevels = 300000;
    // Version 99.0.0 is far newer than 1.0.8, so the check would have something to announce if it
    // read this manifest.
    server->serve("/latest.json", R"({"version":"99.0.0","x":)" + std::string(kLevels, '[') +
                                      std::string(kLevels, ']') + R"(,"url":")" + server->url("/quarn.tar.gz") +
                                      R"(","signature":"c2lnbmF0dXJl"})");
    auto found = updater.check(settings);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), "The update server's manifest isn't JSON.");
    // The same updater then gets an ordinary manifest, which shows that the refusal left nothing
    // behind that blocks the next check.
    publish("1.0.9", release("1.0.9"), "1.0.9");
    auto next = updater.check(settings);
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_TRUE(next->has_value());
}

TEST_F(UpdaterInstall, TheSameOrAnOlderVersionAnnouncesNothing) {
    // Both releases are properly signed, so the version alone decides. The check succeeds with an
    // empty value, which is different from failing.
    for (const char* version : {"1.0.8", "1.0.7"}) {
        publish(version, release(version), version);
        auto found = updater.check(settings);
        ASSERT_TRUE(found.ok()) << found.error();
        EXPECT_FALSE(found->has_value()) << version;
    }
}

// One way for a download to be refused. An empty signed_version means a signature without a
// version field, and sentence is the exact error expected.
struct RefusedDownload {
    const char* name;
    const char* signed_version;
    bool tamper;
    const char* sentence;
};

// Takes the server, the settings and publish() from the fixture and adds the table row as a
// parameter.
class UpdaterDownloadRefused : public UpdaterInstall, public ::testing::WithParamInterface<RefusedDownload> {};

TEST_P(UpdaterDownloadRefused, NothingIsKeptAndNothingInstalls) {
    publish("1.0.9", release("1.0.9"), GetParam().signed_version, GetParam().tamper);
    // The check still announces the release in each of these cases: the archive and its signature
    // are judged in the download step.
    auto found = updater.check(settings);
    ASSERT_TRUE(found.ok() && found->has_value());
    auto downloaded = updater.download(settings, (*found)->id);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error(), GetParam().sentence);
    // A refused download must leave nothing that install would accept under the same id.
    EXPECT_FALSE(updater.install(settings, (*found)->id).ok());
    EXPECT_EQ(run(app / "quarn"), "1.0.8\n");
}

// Each row breaks one thing. The tampered archive is signed for the right version, and the two
// rows with a wrong or absent version have an intact archive. The lambda names each test after its
// row.
INSTANTIATE_TEST_SUITE_P(
    Updater, UpdaterDownloadRefused,
    ::testing::Values(
        RefusedDownload{"tampered_archive", "1.0.9", true, "The update's signature doesn't match its archive."},
        RefusedDownload{"signed_without_a_version", "", false, "The update's signature names no version."},
        RefusedDownload{"signed_for_another_version", "1.0.7", false,
                        "The update's signature is for version 1.0.7, not 1.0.9."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterInstall, AnInstallThatFailsPutsTheOldFolderBackAndDropsTheRelease) {
    // A release without the app: the swapped-in folder fails its check.
    publish("1.0.9", {{Type::file, "README", "no app here", 0644}}, "1.0.9");
    auto found = updater.check(settings);
    ASSERT_TRUE(found.ok() && found->has_value());
    // The download succeeds because the signature is right for these bytes; the absence of the app
    // comes to light during the install.
    ASSERT_TRUE(updater.download(settings, (*found)->id).ok());
    auto installed = updater.install(settings, (*found)->id);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "The update's archive holds no Quarn app.");
    // The old launcher and the old resource file are both back under the original path.
    EXPECT_EQ(run(app / "quarn"), "1.0.8\n");
    EXPECT_EQ(test::read_file(app / "resources" / "old.txt"), "old");
    // The backup was moved back into place, not copied, so none is left.
    EXPECT_FALSE(fs::exists(app_folder_install::backup_of(app)));
    // The failed release must be downloaded anew before another try. The empty text stands in when
    // install succeeds, so an unexpected success fails the comparison.
    auto again = updater.install(settings, (*found)->id);
    EXPECT_EQ(again.ok() ? "" : again.error(), "That update hasn't been downloaded.");
}

// The check runs as a user who may read the folder but not write it (a child process that
// gives up root when the tests run as root).
TEST_F(UpdaterInstall, AReadOnlyAppFolderDownloadsNothing) {
    publish("1.0.9", release("1.0.9"), "1.0.9");
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    // Walks from the app folder up to and including the temporary home, so that another user can
    // pass through each level and read the app.
    for (fs::path p = app; p != home.path().parent_path(); p = p.parent_path()) fs::permissions(p, readable);
    // Write permission is taken from the folder that contains the app, not from the app folder.
    // Swapping folders means renaming entries in that parent, so this is enough to rule out an
    // update.
    fs::permissions(app.parent_path(), readable & ~fs::perms::owner_write);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // A process can't easily take root back after giving it up, so the check runs in a child and
    // the test's own rights stay as they are. The server thread isn't copied by fork; the parent's
    // server answers the child.
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        // Root would ignore the permission bits set above. If the change of user fails, the child
        // leaves without writing an answer, and the comparison below fails on the empty text.
        // Using _exit skips the destructors, so the child doesn't clean up what the parent still
        // uses.
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
        auto found = updater.check(settings);
        std::string answer = found.ok() ? "announced" : found.error();
        (void)!::write(pipe_ends[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string answer;
    char buffer[256];
    // The parent has closed its own write end, so read returns 0 once the child exits and the loop
    // ends. With that end open it would wait forever.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Write permission comes back before the test ends, because entries of a folder without it
    // can't be removed by an ordinary user.
    fs::permissions(app.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(answer, "Quarn can't update itself here: its app folder can't be written.");
    // The refusal comes at the check, before even the download folder is made.
    EXPECT_FALSE(fs::exists(settings.download_folder));
}

// Entries added to an otherwise good archive; each set would lead out of the app folder or, in the
// case of the loop, nowhere.
struct EscapingEntry {
    const char* name;
    std::vector<ArchiveEntry> entries;
};

// Calls the install step directly with an archive on disk, so it needs no server, signature or
// settings.
class UpdaterEscapingArchive : public ::testing::TestWithParam<EscapingEntry> {};

TEST_P(UpdaterEscapingArchive, IsRefusedAndTheOldFolderStays) {
    test::TempHome home;
    const fs::path app = home.path() / "opt" / "Quarn";
    fs::create_directories(app);
    test::write_file(app / "quarn", launcher("1.0.8"));
    fs::permissions(app / "quarn", fs::perms::owner_all);
    // A working launcher comes first, so the archive can't be refused for holding no app.
    std::vector<ArchiveEntry> entries = {{Type::file, "quarn", launcher("1.0.9"), 0755}};
    entries.insert(entries.end(), GetParam().entries.begin(), GetParam().entries.end());
    const fs::path archive = home.path() / "release.tar.gz";
    test::write_file(archive, as_text(test::tar_gz(entries)));
    auto installed = app_folder_install::install(app, archive, "quarn");
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "The update's archive holds a file that would land outside Quarn's folder.");
    EXPECT_EQ(run(app / "quarn"), "1.0.8\n");
    // Unpacked in a folder under opt, "../escaped" would land at opt/escaped. The second check
    // looks one level further up.
    EXPECT_FALSE(fs::exists(home.path() / "opt" / "escaped"));
    EXPECT_FALSE(fs::exists(home.path() / "escaped"));
    // Neither an unpacking folder nor a backup may remain beside the app.
    for (const auto& e : fs::directory_iterator(app.parent_path())) EXPECT_EQ(e.path(), app);
}

// The rows cover names and links. Shortening a link's text isn't enough to judge it: "self/.."
// reads like the folder itself, but self leads to ".", so the ".." after it goes to the folder's
// parent. In the same way resources/top leads to the top folder, and "top/.." leaves it. Links
// therefore have to be followed through each other, whatever their order in the archive.
INSTANTIATE_TEST_SUITE_P(
    Updater, UpdaterEscapingArchive,
    ::testing::Values(
        EscapingEntry{"parent_folder", {{Type::file, "../escaped", "x", 0644}}},
        EscapingEntry{"nested_parent_folder", {{Type::file, "resources/../../escaped", "x", 0644}}},
        EscapingEntry{"absolute_path", {{Type::file, "/tmp/quarn-escaped-absolute", "x", 0644}}},
        EscapingEntry{"link_out_by_parents", {{Type::symlink, "resources/out", "../../escaped", 0777}}},
        EscapingEntry{"absolute_link", {{Type::symlink, "out", "/etc", 0777}}},
        EscapingEntry{"hard_link_out", {{Type::hardlink, "copy", "../escaped", 0644}}},
        // Each link alone stays inside; read through the first, the second leads out.
        EscapingEntry{"link_through_a_link_to_itself",
                      {{Type::symlink, "self", ".", 0777}, {Type::symlink, "up", "self/..", 0777}}},
        EscapingEntry{"link_through_a_link_in_a_folder",
                      {{Type::folder, "resources", "", 0755},
                       {Type::symlink, "resources/top", "..", 0777},
                       {Type::symlink, "resources/up", "top/..", 0777}}},
        // The earlier link leads out only once the later one is there.
        EscapingEntry{"link_made_to_lead_out_by_a_later_link",
                      {{Type::symlink, "up", "later/..", 0777}, {Type::symlink, "later", ".", 0777}}},
        EscapingEntry{"links_in_a_loop", {{Type::symlink, "a", "b", 0777}, {Type::symlink, "b", "a", 0777}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart to the refusals above: links that pass through other links are accepted as long
// as they end inside. Here resources/current leads to ../res/new.txt, res leads to self/resources,
// and self is the folder itself, so the end is resources/new.txt.
TEST(UpdaterLinks, LinksThatLeadThroughOtherLinksButStayInsideInstall) {
    test::TempHome home;
    const fs::path app = home.path() / "opt" / "Quarn";
    fs::create_directories(app);
    test::write_file(app / "quarn", launcher("1.0.8"));
    fs::permissions(app / "quarn", fs::perms::owner_all);
    const std::vector<ArchiveEntry> entries = {{Type::file, "quarn", launcher("1.0.9"), 0755},
                                               {Type::folder, "resources", "", 0755},
                                               {Type::file, "resources/new.txt", "new", 0644},
                                               {Type::symlink, "self", ".", 0777},
                                               {Type::symlink, "res", "self/resources", 0777},
                                               {Type::symlink, "resources/current", "../res/new.txt", 0777}};
    const fs::path archive = home.path() / "release.tar.gz";
    test::write_file(archive, as_text(test::tar_gz(entries)));
    auto installed = app_folder_install::install(app, archive, "quarn");
    ASSERT_TRUE(installed.ok()) << installed.error();
    // Reading through the whole chain gives the file's text, so the links still work after the
    // folder was moved into place.
    EXPECT_EQ(test::read_file(app / "resources" / "current"), "new");
}

}  // namespace
}  // namespace quarn
