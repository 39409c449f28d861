// The library files under odd paths, odd file kinds and interrupted writes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <limits>
#include <set>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/library_files.h"
#include "shell/asset_protocol.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/child_process.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr const char* kOutside = "That path is outside the library.";

struct HostileFilesTest : ::testing::Test {
    test::TempHome home;
    ManagedState state;
    Dispatcher d{nullptr, &state};

    fs::path lib() const { return home.library(); }
    Answer on(const std::string& name, const std::string& path) {
        Call c;
        c.name = name;
        c.arguments = {{"root", "library"}, {"path", path}};
        return d.call(std::move(c));
    }
};

// Every ".partial" name in a folder.
std::set<std::string> partial_files(const fs::path& folder) {
    std::set<std::string> names;
    // With an error code, a folder that doesn't exist gives an empty set instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().ends_with(".partial")) names.insert(e.path().filename().string());
    return names;
}

// Moves a file's modification time back by the stale age and a minute more.
void age(const fs::path& file) {
    timespec times[2];
    // The extra minute keeps the file clearly past the limit, however the comparison treats
    // equality or fractions of a second.
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - std::chrono::seconds(library_files::kStaleTemporaryAge).count() - 60;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Runs `work` in a child process whose files may grow to `limit` bytes: a write beyond
// that kills it with SIGXFSZ, half-way, as a crash or a kill would. True when it was killed.
template <class Work>
bool killed_while_writing(rlim_t limit, Work work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // The core limit of zero keeps the killed child from leaving a dump. SIGXFSZ must have its
        // default action, because if it were ignored the write would merely fail with an error and
        // the child would live on.
        rlimit size{limit, limit}, core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        // Work that ends within the limit reaches _exit(0) and counts as not killed. _exit also
        // skips the exit handlers copied from the test process.
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by another signal doesn't count, so a crash in the work isn't taken for a cut-off
    // write.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace

// The files are written anew for each spelling because the one before removed them.
// collections.json sits beside the folder to show that no spelling reaches up to the root.
TEST_F(HostileFilesTest, EverySpellingOfOneFolderRemovesItTheSameWay) {
    for (const char* spelling : {"items", "items/", "items/.", "items//", "items/./", "items/./.", "items///."}) {
        SCOPED_TRACE(spelling);
        test::write_file(lib() / "items/a/item.json", "{}");
        test::write_file(lib() / "items/b/files/original.png", "png");
        test::write_file(lib() / "collections.json", "[]");
        Answer a = on("remove_library_path", spelling);
        ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
        EXPECT_EQ(a.value, nullptr);
        EXPECT_FALSE(fs::exists(lib() / "items"));
        EXPECT_TRUE(fs::exists(lib() / "collections.json"));
    }
}

// With a trailing slash the system resolves a link to the folder behind it, so "linked/" must be
// reduced to "linked" before anything is removed.
TEST_F(HostileFilesTest, EverySpellingOfALinkedFolderRemovesTheLinkAlone) {
    const fs::path elsewhere = home.path() / "elsewhere";
    for (const char* spelling : {"linked", "linked/", "linked/.", "linked//"}) {
        SCOPED_TRACE(spelling);
        test::write_file(elsewhere / "keep.txt", "keep");
        fs::create_directories(lib());
        // Throws if the link of the last round is still there, so each round starts with a fresh
        // one.
        fs::create_directory_symlink(elsewhere, lib() / "linked");
        Answer a = on("remove_library_path", spelling);
        ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
        EXPECT_FALSE(fs::exists(fs::symlink_status(lib() / "linked")));
        EXPECT_EQ(test::read_file(elsewhere / "keep.txt"), "keep");
    }
}

// "items/.." comes back to the root and "a/../.." climbs above it; both get the same sentence as
// the empty path.
TEST_F(HostileFilesTest, NoSpellingEverRemovesTheLibraryRoot) {
    test::write_file(lib() / "items/a/item.json", "{}");
    for (const char* spelling : {"", "/", "//", ".", "./", "./.", "items/..", "items/../", "a/../.."}) {
        SCOPED_TRACE(spelling);
        Answer a = on("remove_library_path", spelling);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_EQ(a.rejection, kOutside);
        EXPECT_TRUE(fs::exists(lib() / "items/a/item.json"));
    }
}

// Each kind goes wrong in its own way if opened like a file: a FIFO waits for a writer, /dev/zero
// never ends, and /dev/null would pass for an empty file.
TEST_F(HostileFilesTest, ReadsOfFifosAndDevicesAnswerAtOnceWithTheReadSentence) {
    fs::create_directories(lib() / "items/a/files");
    ASSERT_EQ(::mkfifo((lib() / "items/a/files/pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", lib() / "items/a/files/zero");
    fs::create_symlink("/dev/null", lib() / "items/a/files/null");
    for (const char* path : {"items/a/files/pipe", "items/a/files/zero", "items/a/files/null"}) {
        for (const char* command : {"read_library_text", "read_library_bytes"}) {
            SCOPED_TRACE(std::string(command) + " " + path);
            // The read runs on its own thread so that the test can give up on it. A future from
            // std::async waits for its task when destroyed, so a read that hangs has to be
            // released before the test returns.
            auto pending = std::async(std::launch::async, [&] { return on(command, path); });
            if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                // Let the blocked open go before failing, so the test can end.
                int writer = ::open((lib() / "items/a/files/pipe").c_str(), O_WRONLY | O_NONBLOCK);
                // A non-blocking open for writing fails when no reader has the FIFO open, so there
                // may be nothing to close.
                if (writer >= 0) ::close(writer);
                FAIL() << "the read waited";
            }
            Answer a = pending.get();
            ASSERT_EQ(a.form, Answer::Form::Rejection);
            EXPECT_EQ(a.rejection, "Couldn't read " + std::string(path) + ".");
        }
    }
}

TEST_F(HostileFilesTest, TheAssetSchemeServesNoFifoEvenOneSwappedInAfterPlanning) {
    const fs::path file = lib() / "items/a/files/original.wav";
    test::write_file(file, std::string(100, 'x'));
    std::string uri = "/";
    // Escapes every byte, slashes included, so "/" becomes "%2F". The unsigned type keeps bytes
    // above 0x7F at two digits, which with the percent sign and the final zero fill the four-byte
    // buffer.
    for (unsigned char c : file.string()) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        uri += buf;
    }
    auto plan = asset_protocol::plan(uri, std::nullopt);
    ASSERT_EQ(plan.status, 200);
    auto body = asset_protocol::read_planned(plan, 1 << 20);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, std::string(100, 'x'));

    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(asset_protocol::plan(uri, std::nullopt).status, 404);
    // The plan was made while the path was still a regular file, so the check at planning can't
    // help here. read_planned has to look at what it opens, return without waiting and give no
    // body.
    auto swapped = std::async(std::launch::async, [&] { return asset_protocol::read_planned(plan, 1 << 20); });
    ASSERT_EQ(swapped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(swapped.get());
}

// Each write of 2 MiB is cut off at 256 KiB. Twenty leftovers from twenty kills show that every
// attempt uses a temporary name of its own.
TEST_F(HostileFilesTest, KilledWritesLeaveNoTemporaryFileAfterTheNextSuccessfulWrite) {
    const fs::path target = lib() / "items/a/files/original.bin";
    const std::string big(2 << 20, 'n');
    int killed = 0;
    for (int i = 0; i < 20; ++i)
        killed += killed_while_writing(256 << 10, [&] { (void)library_files::write_whole_file(target, big); });
    ASSERT_EQ(killed, 20);
    auto left = partial_files(target.parent_path());
    ASSERT_EQ(left.size(), 20u);
    for (const auto& name : left) {
        // The system writes up to the limit and sends the signal on the next byte, so each
        // leftover is exactly 256 KiB.
        EXPECT_EQ(fs::file_size(target.parent_path() / name), 256u << 10);
        age(target.parent_path() / name);
    }
    // A write of the same target still under way elsewhere, and an old one of another target.
    const fs::path fresh = target.parent_path() / "original.bin.1f-2-0badf00d.partial";
    const fs::path other = target.parent_path() / "thumbnail.jpg.1f-3-0badf00d.partial";
    test::write_file(fresh, "still writing");
    test::write_file(other, "another target");
    age(other);

    // A successful write sweeps only temporary files that are both stale and of its own target.
    // The fresh one fails the first test and the thumbnail's the second, so both stay.
    ASSERT_TRUE(library_files::write_whole_file(target, std::string("whole")));
    EXPECT_EQ(test::read_file(target), "whole");
    EXPECT_EQ(partial_files(target.parent_path()),
              (std::set<std::string>{fresh.filename().string(), other.filename().string()}));
}

TEST_F(HostileFilesTest, OpeningTheLibrarySweepsKilledWritesEverywhereAndSizesNeverCountThem) {
    const std::vector<fs::path> targets = {lib() / "items/a/files/original.bin", lib() / "items/b/item.json",
                                           lib() / "collections.json", lib() / ".local/device.json"};
    for (const auto& target : targets)
        ASSERT_TRUE(killed_while_writing(256 << 10, [&] {
            (void)library_files::write_whole_file(target, std::string(1 << 20, 'k'));
        }));
    // Puts a finished file of five bytes beside the leftovers; it is all that the size check below
    // may count.
    test::write_file(lib() / "items/a/files/original.bin", "whole");
    std::set<fs::path> stale;
    for (const auto& entry : fs::recursive_directory_iterator(lib()))
        if (entry.path().filename().string().ends_with(".partial")) {
            age(entry.path());
            stale.insert(entry.path());
        }
    ASSERT_EQ(stale.size(), targets.size());
    // A temporary file of a write that may still be under way, and one of the older single name.
    const fs::path fresh = lib() / "items/b/item.json.1f-2-0badf00d.partial";
    const fs::path single = lib() / "items/b/files/thumbnail.jpg.partial";
    test::write_file(fresh, "still writing");
    test::write_file(single, "left by a crash");
    age(single);
    stale.insert(single);
    // Sizes leave temporary files out, stale or not.
    EXPECT_EQ(library_files::folder_size(lib()), 5u);

    // Asking for the folder path is what starts the sweep of the whole library. The answer may
    // come before the sweep is done, so the test polls until the stale files are gone or a minute
    // has passed.
    Call c;
    c.name = "library_folder_path";
    ASSERT_EQ(d.call(std::move(c)).form, Answer::Form::Json);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto any_left = [&] {
        for (const auto& p : stale)
            if (fs::exists(p)) return true;
        return false;
    };
    while (any_left() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_FALSE(any_left());
    // Age decides, not the name: the fresh temporary file must outlive the sweep.
    EXPECT_EQ(test::read_file(fresh), "still writing");
    EXPECT_EQ(test::read_file(lib() / "items/a/files/original.bin"), "whole");
}

// The name is 245 bytes long, and a suffix like ".1f-2-0badf00d.partial" adds 22, which makes 267
// and passes the usual limit of 255. Such targets get a temporary name of another form, starting
// with a dot, and the sweep must still match it to its target.
TEST_F(HostileFilesTest, AVeryLongNameSweepsItsOwnHiddenTemporaryFiles) {
    const fs::path target = lib() / "items/a" / (std::string(240, 'l') + ".json");
    int killed = 0;
    for (int i = 0; i < 3; ++i)
        killed += killed_while_writing(64 << 10, [&] { (void)library_files::write_whole_file(target, std::string(1 << 20, 'l')); });
    ASSERT_EQ(killed, 3);
    auto left = partial_files(target.parent_path());
    ASSERT_EQ(left.size(), 3u);
    for (const auto& name : left) {
        EXPECT_TRUE(name.starts_with(".")) << name;
        age(target.parent_path() / name);
    }
    ASSERT_TRUE(library_files::write_whole_file(target, std::string("{}")));
    EXPECT_TRUE(partial_files(target.parent_path()).empty());
}

TEST_F(HostileFilesTest, KilledInboxSavesAreSweptByTheNextSave) {
    const std::string kQuarn = QUARN_BUILD_DIR "/quarn";
    // One MiB of text in a single entry, far beyond the 64 KiB the child may write, so the save is
    // cut off midway.
    const std::string save = test::frame(R"({"type":"save","entry":{"kind":"note","text":")" +
                                         std::string(1 << 20, 's') + R"("}})");
    std::vector<std::string> words = {kQuarn, "chrome-extension://gmnbpbdedbfhkngchcppefojfffjogmg/"};
    // The real host reads the frame from a file on its standard input.
    const fs::path input = home.path() / "frame";
    test::write_file(input, save);
    int killed = 0;
    for (int i = 0; i < 5; ++i) {
        // The size limit and the default signal action both survive execve, so they hold in the
        // real host. If execve fails, the work returns, the child exits normally and the count
        // below comes out short.
        killed += killed_while_writing(64 << 10, [&] {
            int fd = ::open(input.c_str(), O_RDONLY);
            ::dup2(fd, 0);
            // The host's replies go nowhere, so they don't mix with the test's own output.
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            auto argv = test::argument_list(words);
            auto envp = test::environment_without_session();
            ::execve(kQuarn.c_str(), argv.data(), envp.data());
        });
    }
    ASSERT_EQ(killed, 5);
    const fs::path inbox = lib() / ".local/inbox";
    auto left = partial_files(inbox);
    ASSERT_EQ(left.size(), 5u);
    for (const auto& name : left) age(inbox / name);

    // This save runs without the limit, and it must both succeed and clear away the five aged
    // leftovers.
    auto result = test::run_child(kQuarn, {words[1]}, test::frame(R"({"type":"save","entry":{"kind":"link","url":"https://a.example/"}})"));
    EXPECT_EQ(test::frames_of(result.out), (std::vector<std::string>{R"({"ok":true})"}));
    EXPECT_TRUE(partial_files(inbox).empty());
    // One .json file means that the killed saves never showed a half-written entry under a final
    // name.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(inbox)) entries += e.path().extension() == ".json";
    EXPECT_EQ(entries, 1u);
}

// From this start only 22,413 bytes are left, less than one chunk. Adding a whole chunk to the
// start could wrap past the largest 64-bit value, so the end has to be limited to the last byte,
// total - 1.
TEST(AssetRanges, AnOpenRangeNearTheLargestSizeStaysInsideTheFile) {
    const std::uint64_t total = std::numeric_limits<std::uint64_t>::max();
    auto r = asset_protocol::parse_range("bytes=18446744073709529202-", total);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 18446744073709529202ull);
    EXPECT_EQ(r->last, total - 1);
    // With plenty of file left, an open range gets one chunk rather than the whole rest. Both ends
    // are inclusive, hence the + 1.
    auto chunk = asset_protocol::parse_range("bytes=5-", 1ull << 40);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->last - chunk->first + 1, asset_protocol::kOpenRangeChunk);
}
