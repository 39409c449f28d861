/*
 * Fills a temporary items folder with one folder that may go and several entries that must stay,
 * runs the removal over it and checks both the returned count and what is left. An entry goes when
 * it is a real folder, holds no item.json and has nothing recent in it. The files are written
 * first and aged afterwards, because writing a file renews its times and those of its folder. A
 * second test runs the removal on a path that doesn't exist and expects a count of zero.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include "library/unrecorded_items.h"
#include "tests/test_support.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

// Sets the modification time of the path itself (not what a link points to) hours ago.
void age(const fs::path& path, int hours) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - hours * 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The iterator yields what lies below the folder but not the folder itself, so that gets its own
// call. Setting a child's times leaves the parent's modification time alone.
void age_all(const fs::path& folder, int hours) {
    for (auto& entry : fs::recursive_directory_iterator(folder)) age(entry.path(), hours);
    age(folder, hours);
}

TEST(UnrecordedItems, OnlyOldFoldersWithoutARecordAreRemoved) {
    test::TempHome home;
    const fs::path items = home.path() / "items";
    test::write_file(items / "abandoned/files/original.png", "half a picture");
    test::write_file(items / "abandoned/files/thumbnail.jpg", "thumb");
    test::write_file(items / "recorded/item.json", "{}");
    test::write_file(items / "recorded/files/original.png", "picture");
    // Has no record either, but it isn't aged below, so its fresh times alone must keep it.
    test::write_file(items / "being-saved/files/original.png", "still arriving");
    test::write_file(items / "touched-lately/files/original.png", "old");
    test::write_file(items / "stray.txt", "not a folder");
    test::write_file(home.path() / "outside/keep.txt", "outside");
    fs::create_directory_symlink(home.path() / "outside", items / "linked");
    for (const char* name : {"abandoned", "recorded", "touched-lately"}) age_all(items / name, 3);
    // The link is made old and has no record, so neither its age nor a record can be what spares
    // it.
    age(items / "linked", 3);
    // One file of this folder changed a moment ago: a save may still be writing it.
    test::write_file(items / "touched-lately/files/thumbnail.jpg", "new");

    // The count covers removed folders: abandoned is the one entry that is old, unrecorded and a
    // real folder.
    EXPECT_EQ(unrecorded_items::remove_unrecorded_item_folders(items), 1u);
    EXPECT_FALSE(fs::exists(items / "abandoned"));
    for (const char* name : {"recorded", "being-saved", "touched-lately", "stray.txt"}) EXPECT_TRUE(fs::exists(items / name)) << name;
    EXPECT_TRUE(fs::is_symlink(items / "linked"));
    EXPECT_TRUE(fs::exists(home.path() / "outside/keep.txt"));
}

TEST(UnrecordedItems, AMissingItemsFolderRemovesNothing) {
    test::TempHome home;
    EXPECT_EQ(unrecorded_items::remove_unrecorded_item_folders(home.path() / "items"), 0u);
}

}  // namespace
