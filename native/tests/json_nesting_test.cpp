// Bodies nested far deeper than any page or the browser extension sends: refused while
// parsing by the IPC scheme, the test host and the browser host, never a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "browser_bridge/library_inbox.h"
#include "config/app_config.h"
#include "core/json_reader.h"
#include "shell/dispatcher.h"
#include "shell/ipc_protocol.h"
#include "shell/managed_state.h"
#include "shell/startup.h"
#include "tests/child_process.h"
#include "tests/test_host_process.h"
#include "tests/test_support.h"
#include "updater/release_manifest.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

// Puts the inner text inside the given number of arrays: 3 levels give [[[1]]].
std::string nested_arrays(std::size_t levels, const std::string& inside = "1") {
    return std::string(levels, '[') + inside + std::string(levels, ']');
}

// Every level is an object with the key "a", so 2 levels give {"a":{"a":1}}.
std::string nested_objects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    text += std::string(levels, '}');
    return text;
}

const std::string kDeepStatement = "Invalid argument `statement` for command `query_library_database`: expected a value "
                                   "nested at most 1000 levels deep.";

// Bodies of query_library_database and execute_library_transaction with a deep part, by
// where it sits, and the key that the refusal names.
struct DeepBody {
    const char* where;
    std::string command;
    std::string body;
    std::string refusal;
};

// The levels count just the deep part; what surrounds it adds to the depth. A statement's params
// sit two objects down, so 998 levels there already make 1,000.
std::vector<DeepBody> deep_bodies(std::size_t levels) {
    const std::string deep = nested_arrays(levels);
    return {
        {"statement.params", "query_library_database",
         R"({"statement":{"sql":"SELECT ?","params":)" + deep + "}}", kDeepStatement},
        {"statements[0].params", "execute_library_transaction",
         R"({"statements":[{"sql":"SELECT 1 WHERE 0","params":)" + deep + "}]}",
         "Invalid argument `statements` for command `execute_library_transaction`: expected a value nested at most "
         "1000 levels deep."},
        {"an unused key", "query_library_database",
         R"({"unused":)" + deep + R"(,"statement":{"sql":"SELECT 1","params":[]}})",
         "Invalid argument `unused` for command `query_library_database`: expected a value nested at most 1000 levels "
         "deep."},
        {"a body that is no object", "library_folder_path", deep,
         "The request body is nested more than 1000 levels deep."},
    };
}

}  // namespace

// Too much depth is not a parse failure: the parser still returns a value, with a flag and the
// top-level key under which the limit was passed. An array at the top has no such key, so its key
// is empty.
TEST(LimitedJson, NestingUpToTheLimitIsReadAndBeyondItIsNotedWithItsTopLevelKey) {
    struct Case {
        std::string text;
        bool too_deep;
        std::string key;
    };
    // The enclosing object or array counts as a level: 999 arrays under "fine" make 1,000 and
    // pass, while 1,000 under "deep" make 1,001. In the last case the text goes on after the deep
    // part, so parsing must get through it to the end.
    const std::vector<Case> cases = {
        {nested_arrays(1000), false, ""},
        {nested_arrays(1001), true, ""},
        {nested_objects(1000), false, ""},
        {nested_objects(1001), true, "a"},
        {R"({"ok":1,"deep":)" + nested_arrays(1000) + "}", true, "deep"},
        {R"({"ok":1,"fine":)" + nested_arrays(999) + "}", false, ""},
        {"[" + nested_arrays(100000) + ",2]", true, ""},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters, as the longest text has over 200,000.
        SCOPED_TRACE(c.text.substr(0, 40));
        auto parsed = parse_limited_json<json>(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->too_deep, c.too_deep);
        EXPECT_EQ(parsed->too_deep_key, c.key);
        // Holds for the refused cases too: what is returned has been cut to the limit, so later
        // code can walk it recursively.
        EXPECT_FALSE(nested_deeper_than(parsed->value, kMaxJsonNesting));
        // A cut value differs from its text by design, so the comparison with the plain parser is
        // made just for the others.
        if (!c.too_deep) {
            EXPECT_EQ(parsed->value, json::parse(c.text));
        }
    }
}

TEST(LimitedJson, WhatIsNotJsonIsNothingAndWhatIsLeftKeepsItsOrder) {
    // Covers empty text, unclosed brackets, a trailing comma, text after the value, a byte that
    // isn't UTF-8 and a lone closing bracket. "[[[[" is far from the limit and still nothing, so
    // shallow nesting doesn't excuse broken JSON.
    for (const char* text : {"", "{", "[1,]", "{\"a\":1} x", "\"\xff\"", "[[[[", "]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_limited_json<json>(text));
    }
    auto parsed = parse_limited_json<json>(R"({"z":1,"deep":)" + nested_arrays(2000) + R"(,"a":[2.5,"x",null,true]})");
    ASSERT_TRUE(parsed);
    // The part beyond the limit is left out; what surrounds it keeps its order and types.
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed->value.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "deep", "a"}));
    EXPECT_EQ(parsed->value["a"].dump(), R"([2.5,"x",null,true])");
    // The number keeps the type that nlohmann's own parser gives a non-negative integer.
    EXPECT_EQ(parsed->value["z"].type(), json::value_t::number_unsigned);
    EXPECT_EQ(parsed->value["deep"].flatten().size(), 1u);  // one empty innermost array
}

TEST(JsonNesting, AManifestAndADeepLinkPayloadNestedTooDeepAreRefused) {
    const std::string deep = nested_arrays(300000);
    auto manifest = release_manifest::parse(R"({"version":"99.0.0","x":)" + deep +
                                            R"(,"url":"https://updates.example/q.tar.gz","signature":"c2ln"})");
    ASSERT_FALSE(manifest.ok());
    // A manifest that is too deep gets the same sentence as one that isn't JSON, even though its
    // other fields are well formed.
    EXPECT_EQ(manifest.error(), "The update server's manifest isn't JSON.");
    // At the limit a manifest is still read.
    auto shallow = release_manifest::parse(R"({"version":"99.0.0","x":)" + nested_arrays(kMaxJsonNesting - 1) +
                                           R"(,"url":"https://updates.example/q.tar.gz","signature":"c2ln"})");
    ASSERT_TRUE(shallow.ok()) << shallow.error();
    EXPECT_EQ(shallow->version, "99.0.0");
    // A valid link before the deep part doesn't save the payload; it is refused as a whole.
    EXPECT_FALSE(startup::parse_deep_link_payload("[\"quarn://a\"," + deep + "]"));
    EXPECT_EQ(startup::parse_deep_link_payload(R"(["quarn://a"])"), (std::vector<std::string>{"quarn://a"}));
}

TEST(JsonNesting, TheDispatcherRefusesADeepBodyBeforeAnyWork) {
    test::TempHome home;
    ManagedState state;
    dispatcher::Dispatcher d{nullptr, &state};
    // With 1,001 levels the bare array is just one over the limit; 100,000 is deep enough to
    // strain code that recurses once per level.
    for (std::size_t levels : {1001u, 100000u}) {
        for (const auto& b : deep_bodies(levels)) {
            SCOPED_TRACE(std::string(b.where) + " at " + std::to_string(levels));
            dispatcher::Call call;
            call.name = b.command;
            // Reading the body succeeds even though it is too deep. The refusal comes from the
            // dispatcher's call, which can name the command and the key.
            ASSERT_TRUE(dispatcher::read_json_body(call, b.body));
            auto answer = d.call(std::move(call));
            ASSERT_EQ(answer.form, dispatcher::Answer::Form::Rejection);
            EXPECT_EQ(answer.rejection, b.refusal);
        }
    }
    // The refusal must come before the library database is opened, as opening it would create this
    // file.
    EXPECT_FALSE(fs::exists(home.library() / ".local" / "index.sqlite"));
}

TEST(JsonNesting, AtTheLimitTheCommandsOwnRefusalComesBack) {
    test::TempHome home;
    ManagedState state;
    dispatcher::Dispatcher d{nullptr, &state};
    dispatcher::Call call;
    call.name = "query_library_database";
    // The body and the statement add two levels to 998, exactly 1,000. The depth check lets it
    // pass, and the command itself then refuses an array as an SQL parameter.
    ASSERT_TRUE(dispatcher::read_json_body(call, R"({"statement":{"sql":"SELECT ?","params":)" + nested_arrays(998) + "}}"));
    auto answer = d.call(std::move(call));
    ASSERT_EQ(answer.form, dispatcher::Answer::Form::Rejection);
    EXPECT_EQ(answer.rejection, "SQL parameters must be single values.");
}

TEST(JsonNesting, TheIpcSchemeRefusesADeepBodyWithAnErrorStatus) {
    for (const auto& b : deep_bodies(100000)) {
        SCOPED_TRACE(b.where);
        ipc_protocol::Request r;
        r.method = "POST";
        r.path = "/" + b.command;
        r.headers.emplace("Origin", app_config::kAppOrigin);
        r.headers.emplace("Content-Type", "application/json");
        r.body = b.body;
        r.window_label = "main";
        auto read = ipc_protocol::read(std::move(r));
        // read() gives either a request to carry out or a finished response. Getting a response
        // here means that the deep body goes no further.
        ASSERT_TRUE(std::holds_alternative<ipc_protocol::Response>(read));
        const auto& response = std::get<ipc_protocol::Response>(read);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(json::parse(response.body), b.refusal);
    }
}

TEST(JsonNesting, TheTestHostRefusesDeepBodiesAndKeepsServing) {
    test::TempHome home;
    test::TestHost host;
    ASSERT_GT(host.port(), 0);
    // The same client and host serve the whole loop, so a crash on one body would also fail the
    // requests after it.
    httplib::Client client("127.0.0.1", host.port());
    client.set_read_timeout(30, 0);
    for (const auto& b : deep_bodies(100000)) {
        SCOPED_TRACE(b.where);
        auto res = client.Post("/" + b.command, b.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(json::parse(res->body), b.refusal);
    }
    // An ordinary query after the refusals shows that the host still works, not merely that its
    // process is alive.
    auto res = client.Post("/query_library_database", R"({"statement":{"sql":"SELECT 7","params":[]}})",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body), json::parse("[[7]]"));
    EXPECT_TRUE(host.alive());
}

TEST(JsonNesting, TheBrowserHostAnswersADeepSaveAndReadsOn) {
    test::TempHome home;
    // The deep part sits inside the entry, under a key that a save has no use for, beside fields
    // that are fine on their own.
    const std::string deep_entry = R"({"kind":"note","text":"hi","more":)" + nested_arrays(65000) + "}";
    // Five messages in one input: two deep saves with "type" before and after the entry, a ping
    // that is deep outside any entry, a save at the limit (998 arrays in two objects make 1,000),
    // and a plain ping. One answer is expected for each, in the same order.
    const std::string input = test::frame(R"({"type":"save","entry":)" + deep_entry + "}") +
                              test::frame(R"({"entry":)" + deep_entry + R"(,"type":"save"})") +
                              test::frame(R"({"type":"ping","unused":)" + nested_objects(70000) + "}") +
                              test::frame(R"({"type":"save","entry":{"kind":"note","text":"fine","more":)" +
                                          nested_arrays(998) + "}}") +
                              test::frame(R"({"type":"ping"})");
    // A browser starts a native messaging host with the calling extension's origin as its
    // argument, which is imitated here.
    auto result = test::run_child(QUARN_BUILD_DIR "/quarn", {"chrome-extension://gmnbpbdedbfhkngchcppefojfffjogmg/"},
                                  input);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string prepare = R"({"error":"Couldn't prepare the save for Quarn.","ok":false})";
    const std::string unreadable = R"({"error":"Quarn couldn't read the message from the browser extension.","ok":false})";
    // A deep entry is answered as a save that failed, whichever key came first. Depth elsewhere
    // makes the whole message unreadable, and the host goes on to the next one in both cases.
    EXPECT_EQ(test::frames_of(result.out),
              (std::vector<std::string>{prepare, prepare, unreadable, R"({"ok":true})", R"({"ok":true})"}));
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(home.library() / ".local" / "inbox")) {
        ++entries;
        // A leftover temporary file with another extension would fail here.
        EXPECT_EQ(e.path().extension(), ".json");
    }
    // Of the three saves, just the one at the limit may leave a file.
    EXPECT_EQ(entries, 1u);
}

TEST(JsonNesting, TheInboxWriterRefusesAnEntryTooDeepToSerialise) {
    test::TempHome home;
    // Built in memory rather than parsed, so the parser's limit plays no part and the writer has
    // to check the depth itself.
    nlohmann::json entry = {{"kind", "note"}};
    nlohmann::json* inner = &entry["more"];
    // Each step turns the current null into an array holding one null and moves into it. With the
    // entry's own object, 1,000 steps make 1,001 levels, one over the limit.
    for (int i = 0; i < 1000; ++i) {
        *inner = nlohmann::json::array({nullptr});
        inner = &(*inner)[0];
    }
    auto status = library_inbox::write_inbox_entry(entry);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Couldn't prepare the save for Quarn.");
    // The depth is checked before the folder is made, so a refused entry leaves no trace.
    EXPECT_FALSE(fs::exists(home.library() / ".local" / "inbox"));
}
