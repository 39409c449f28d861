/*
 * Checks the store that holds a captured file between two calls: staging hands out an id, and
 * taking the id gives the bytes back once. The first two tests go through the dispatcher, as named
 * calls with raw or JSON bodies; the last two use the store directly to reach its locking and its
 * broken state. Ids are counted from 0 in each store, so the expected names follow from the order
 * of calls.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "panels/capture_files.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"

using namespace quarn;

namespace {

// Sends the bytes as a raw body, the only form the first two tests see accepted for staging.
dispatcher::Answer stage(dispatcher::Dispatcher& d, Bytes bytes) {
    dispatcher::Call c;
    c.name = "stage_capture_file";
    c.raw = true;
    c.bytes = std::move(bytes);
    return d.call(c);
}

dispatcher::Answer take(dispatcher::Dispatcher& d, const std::string& id) {
    dispatcher::Call c;
    c.name = "take_capture_file";
    c.arguments = {{"id", id}};
    return d.call(c);
}

}  // namespace

TEST(CaptureFiles, AStagedFileIsTakenOnce) {
    // Declared before the dispatcher, which is given its address, so it is destroyed after it.
    ManagedState state;
    dispatcher::Dispatcher d(nullptr, &state, 1);
    auto first = stage(d, {1, 2, 3});
    ASSERT_EQ(first.form, dispatcher::Answer::Form::Json);
    EXPECT_EQ(first.value, "capture-file-0");
    auto empty = stage(d, {});
    // An empty file is staged like any other and gets a number.
    EXPECT_EQ(empty.value, "capture-file-1");

    auto back = take(d, "capture-file-0");
    ASSERT_EQ(back.form, dispatcher::Answer::Form::Bytes);
    EXPECT_EQ(back.bytes, (Bytes{1, 2, 3}));
    auto again = take(d, "capture-file-0");
    ASSERT_EQ(again.form, dispatcher::Answer::Form::Rejection);
    EXPECT_EQ(again.rejection, "This file is no longer waiting to be saved.");
    // An id that was never handed out gets the same answer as one already taken.
    EXPECT_EQ(take(d, "capture-file-7").rejection, "This file is no longer waiting to be saved.");

    auto none = take(d, "capture-file-1");
    // Empty bytes come back as bytes, not as a rejection, so the two can be told apart.
    ASSERT_EQ(none.form, dispatcher::Answer::Form::Bytes);
    EXPECT_TRUE(none.bytes.empty());
}

TEST(CaptureFiles, AJsonBodyStagesNothing) {
    ManagedState state;
    dispatcher::Dispatcher d(nullptr, &state, 1);
    dispatcher::Call c;
    c.name = "stage_capture_file";
    c.arguments = {{"bytes", "abc"}};
    EXPECT_EQ(d.call(c).rejection, "Staging a capture file expects its raw bytes.");
    // Still number 0: the refused JSON call didn't use one up.
    EXPECT_EQ(stage(d, {9}).value, "capture-file-0");
}

TEST(CaptureFiles, ConcurrentStagingsGetDifferentIds) {
    StagedCaptureFiles store;
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> ids(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread appends only to its own list, and the outer vector was sized beforehand,
            // so the lists need no lock; only the store is shared.
            for (int i = 0; i < 100; ++i) ids[t].push_back(*capture_files::stage_capture_file(store, {std::uint8_t(t)}));
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (const auto& list : ids) all.insert(list.begin(), list.end());
    // 8 threads with 100 files each. With 800 different ids and 799 among them, none was given out
    // twice.
    EXPECT_EQ(all.size(), 800u);
    EXPECT_TRUE(all.count("capture-file-799"));
    EXPECT_EQ(store.files.size(), 800u);
}

TEST(CaptureFiles, ABrokenStoreRefusesEverything) {
    StagedCaptureFiles store;
    // Takes number 0, so the refused staging below accounts for 1 and the last one gets 2.
    auto id = *capture_files::stage_capture_file(store, {1});
    store.broken = true;
    EXPECT_EQ(capture_files::stage_capture_file(store, {2}).error(), "Staged capture files are unavailable.");
    EXPECT_EQ(capture_files::take_capture_file(store, id).error(), "Staged capture files are unavailable.");
    // The failed staging still used up its number.
    store.broken = false;
    EXPECT_EQ(*capture_files::stage_capture_file(store, {3}), "capture-file-2");
}
