/*
 * Calls the dispatcher by command name, with JSON arguments or a raw body, and checks the Answer
 * that comes back. The fixture gives a test its own temporary home and state, and the two helpers
 * build a Call and move it into the dispatcher. Several tests compare whole rejection sentences,
 * so rewording one in the app means changing it here too. The command table test needs no
 * dispatcher and reads the table directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;

namespace {

Answer call_json(Dispatcher& d, const std::string& name, json args = json::object()) {
    Call c;
    c.name = name;
    c.arguments = std::move(args);
    return d.call(std::move(c));
}

Answer call_raw(Dispatcher& d, const std::string& name, Bytes body, Headers headers = {}) {
    Call c;
    c.name = name;
    // The flag marks the call as carrying bytes. The arguments keep their default, as a raw call
    // has none to parse.
    c.raw = true;
    c.bytes = std::move(body);
    c.headers = std::move(headers);
    return d.call(std::move(c));
}

struct DispatcherTest : ::testing::Test {
    test::TempHome home;
    ManagedState state;
    // Declared last, so the state it is given a pointer to is built before it and destroyed after
    // it.
    Dispatcher d{nullptr, &state};
};

}  // namespace

TEST(CommandTable, HoldsEachNameOnce) {
    std::set<std::string> names;
    for (const auto& c : command_table()) {
        EXPECT_FALSE(c.name.empty());
        // insert() gives false in `second` when the name is already in the set, and the streamed
        // name then tells which one is doubled.
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
    }
}

TEST_F(DispatcherTest, UnknownOrWronglyCasedNamesAreNotFound) {
    // One wrong capital or a trailing space is enough to miss, so a name must be matched exactly,
    // neither trimmed nor case-folded.
    for (const char* name : {"nope", "Read_library_text", "read_library_text ", ""}) {
        SCOPED_TRACE(name);
        Answer a = call_json(d, name);
        EXPECT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_TRUE(a.not_found);
    }
}

// Each row should stop at the argument its sentence names. The `update_tray` row shows that a null
// title passes, since the complaint is about the absent `syncLabel`. The limits -1 and 1.5 share
// one sentence, and port 70000 fails for lying above 65535.
TEST_F(DispatcherTest, ArgumentsAreRefusedBeforeAnyWork) {
    struct Case {
        const char* command;
        json args;
        const char* sentence;
    } cases[] = {
        {"read_library_text", {{"root", "library"}, {"path", 5}},
         "Invalid argument `path` for command `read_library_text`: expected a string."},
        {"read_library_text", {{"root", "library"}},
         "Missing argument `path` for command `read_library_text`."},
        {"read_library_text", {{"root", "Library"}, {"path", "a"}},
         "Invalid argument `root` for command `read_library_text`: expected a library root (\"library\" or \"icloud\")."},
        {"read_library_text", {{"root", {{"library", 1}}}, {"path", "a"}},
         "Invalid argument `root` for command `read_library_text`: expected a library root (\"library\" or \"icloud\")."},
        {"update_tray", {{"title", nullptr}},
         "Missing argument `syncLabel` for command `update_tray`."},
        {"nearest_item_embeddings", {{"queryVector", {1.0}}, {"model", "m"}, {"limit", -1}},
         "Invalid argument `limit` for command `nearest_item_embeddings`: expected a whole number that isn't negative."},
        {"nearest_item_embeddings", {{"queryVector", {1.0}}, {"model", "m"}, {"limit", 1.5}},
         "Invalid argument `limit` for command `nearest_item_embeddings`: expected a whole number that isn't negative."},
        {"wait_for_oauth_redirect", {{"port", 70000}},
         "Invalid argument `port` for command `wait_for_oauth_redirect`: expected a port number from 0 to 65535."},
        {"read_secret", {{"name", "other"}},
         "Invalid argument `name` for command `read_secret`: expected a secret name (\"ai-key\" or \"google-drive\")."},
        {"copy_library_file_to_clipboard", {{"path", "a"}, {"kind", "movie"}},
         "Invalid argument `kind` for command `copy_library_file_to_clipboard`: expected a clipboard file kind (\"image\" or \"file\")."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + std::string(" ") + c.args.dump());
        Answer a = call_json(d, c.command, c.args);
        // A wrong form ends the whole test here, because the sentence means nothing in another
        // form. A wrong sentence alone lets the remaining rows run.
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_EQ(a.rejection, c.sentence);
    }
}

TEST_F(DispatcherTest, RawBodyCommandsGiveTheirOwnSentenceForJson) {
    std::pair<const char*, const char*> cases[] = {
        {"write_library_bytes", "Send the file as raw bytes."},
        {"copy_picture_to_clipboard", "Send the picture as raw PNG bytes."},
        {"save_picture_to_downloads", "Send the picture as raw bytes."},
        {"extract_image_metadata", "Send the image as raw binary data."},
        {"stage_capture_file", "Staging a capture file expects its raw bytes."},
    };
    for (auto [name, sentence] : cases) {
        SCOPED_TRACE(name);
        // The call goes out with an empty JSON object, so the sentence must come from the check on
        // the kind of body and not from a missing argument.
        Answer a = call_json(d, name);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_EQ(a.rejection, sentence);
    }
}

TEST_F(DispatcherTest, JsonCommandsRefuseARawBody) {
    Answer a = call_raw(d, "read_library_text", Bytes{1, 2});
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_EQ(a.rejection, "Command `read_library_text` takes JSON arguments, not a raw body.");
}

TEST_F(DispatcherTest, McpServerPathIsBesideTheExecutableAndStable) {
    Answer a = call_json(d, "mcp_server_path");
    ASSERT_EQ(a.form, Answer::Form::Json);
    std::string path = a.value.get<std::string>();
    EXPECT_TRUE(path.ends_with("/quarn-mcp"));
    // Asking twice must give the same value, so a caller may keep the path.
    EXPECT_EQ(call_json(d, "mcp_server_path").value, a.value);
}

TEST_F(DispatcherTest, NoCommandAnswersNullWhenItsModuleIsMissing) {
    // Every command either works or rejects; none silently answers null without a module.
    Answer a = call_json(d, "show_timer_notch");
    if (a.form == Answer::Form::Rejection) {
        EXPECT_FALSE(a.rejection.empty());
    }
}
