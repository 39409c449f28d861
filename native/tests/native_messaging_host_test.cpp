// The native-messaging host, driven through pipes by the real quarn executable.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser_bridge/library_inbox.h"
#include "browser_bridge/native_messaging_host.h"
#include "tests/child_process.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using quarn::test::frame;
using quarn::test::frames_of;
using quarn::test::run_child;

namespace {

const std::string kQuarn = QUARN_BUILD_DIR "/quarn";
// Passed as a command-line argument, this origin is what puts the executable into host mode.
const std::string kOrigin = "chrome-extension://gmnbpbdedbfhkngchcppefojfffjogmg/";

// Replies are compared as exact text. The JSON library writes object keys in sorted order, which
// is why "error" stands before "ok".
const std::string kOk = R"({"ok":true})";
const std::string kNotARequest = R"({"error":"Quarn couldn't read the message from the browser extension.","ok":false})";
const std::string kNothingToSave = R"({"error":"The save is missing what to save.","ok":false})";
const std::string kCutShort = R"({"error":"The message from the browser extension was cut short.","ok":false})";
const std::string kTooLarge = R"({"error":"That's too large for Quarn to save from the browser (over 64 MB).","ok":false})";

quarn::test::ChildResult run_host(const std::string& input, quarn::test::ChildOptions options = {}) {
    return run_child(kQuarn, {kOrigin}, input, options);
}

// The error code keeps a missing inbox from throwing: it yields an empty list, which the refusal
// tests count as no files. Directory order is unspecified, hence the sort.
std::vector<std::string> inbox_names(const fs::path& library) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(library / ".local/inbox", ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the length lowest byte first: 67108865 is 0x04000001 and becomes 01 00 00 04. It is
// separate from any body, so a case can announce a length that its bytes don't match.
std::string length_prefix(std::uint32_t n) {
    return {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff), static_cast<char>((n >> 16) & 0xff),
            static_cast<char>((n >> 24) & 0xff)};
}

// One whole session: the bytes fed to the host, then everything expected back. The replies are in
// frame order, and err is the complete error output, so an unexpected extra line fails the case.
struct HostCase {
    const char* name;
    std::string input;
    std::vector<std::string> replies;
    int exit_status;
    std::string err;
};

class HostSession : public testing::TestWithParam<HostCase> {};

// Each case starts its own host process on a fresh home, so no case sees another's inbox or
// heartbeat.
TEST_P(HostSession, answers_every_frame_in_order) {
    quarn::test::TempHome home;
    const HostCase& c = GetParam();
    auto result = run_host(c.input);
    EXPECT_EQ(frames_of(result.out), c.replies);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.err, c.err);
}

// Three outcomes are told apart. Input that ends inside the four-byte prefix is a quiet end with
// status 0. A complete frame with bad content gets an error reply and the session goes on. A body
// cut short, or an announced length over the limit, gets a last reply, the same sentence on the
// error output and status 1; a ping after it stays unanswered. Prefixes holding zero bytes are
// built with explicit lengths, since a plain C string would stop at the first zero. Case names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, HostSession,
    testing::Values(
        HostCase{"empty_input", "", {}, 0, ""},
        HostCase{"one_byte_of_prefix", std::string("\x05", 1), {}, 0, ""},
        HostCase{"two_bytes_of_prefix", std::string("\x05\x00", 2), {}, 0, ""},
        HostCase{"three_bytes_of_prefix", std::string("\x05\x00\x00", 3), {}, 0, ""},
        HostCase{"ping", frame(R"({"type":"ping"})"), {kOk}, 0, ""},
        HostCase{"extra_fields_ignored", frame(R"({"x":[1,2],"type":"ping","entry":5})"), {kOk}, 0, ""},
        HostCase{"type_is_case_sensitive",
                 frame(R"({"type":"Ping"})"),
                 {R"({"error":"Quarn doesn't understand the request \"Ping\".","ok":false})"},
                 0,
                 ""},
        HostCase{"save_without_entry", frame(R"({"type":"save"})"), {kNothingToSave}, 0, ""},
        HostCase{"save_with_null_entry", frame(R"({"type":"save","entry":null})"), {kNothingToSave}, 0, ""},
        HostCase{"save_of_an_array",
                 frame(R"({"type":"save","entry":[1,2]})"),
                 {R"({"error":"Quarn can't save that.","ok":false})"},
                 0,
                 ""},
        HostCase{"zero_length_frame_then_ping", frame("") + frame(R"({"type":"ping"})"), {kNotARequest, kOk}, 0, ""},
        HostCase{"bad_json_then_ping", frame(R"({"type":)") + frame(R"({"type":"ping"})"), {kNotARequest, kOk}, 0, ""},
        HostCase{"text_after_the_value", frame(R"({"type":"ping"} x)"), {kNotARequest}, 0, ""},
        HostCase{"white_space_after_the_value", frame("{\"type\":\"ping\"} \n\t"), {kOk}, 0, ""},
        HostCase{"not_an_object", frame(R"(["ping"])"), {kNotARequest}, 0, ""},
        HostCase{"type_not_a_string", frame(R"({"type":1})"), {kNotARequest}, 0, ""},
        HostCase{"no_type", frame(R"({"entry":{}})"), {kNotARequest}, 0, ""},
        HostCase{"ill_formed_utf8", frame("{\"type\":\"p\xffng\"}"), {kNotARequest}, 0, ""},
        HostCase{"body_cut_short",
                 length_prefix(20) + R"({"type":)",
                 {kCutShort},
                 1,
                 "The message from the browser extension was cut short.\n"},
        HostCase{"announced_length_over_64_mib",
                 length_prefix(67108865) + R"({"type":"ping"})",
                 {kTooLarge},
                 1,
                 "That's too large for Quarn to save from the browser (over 64 MB).\n"},
        HostCase{"fatal_frame_ends_the_session",
                 frame(R"({"type":"ping"})") + length_prefix(67108865) + frame(R"({"type":"ping"})"),
                 {kOk, kTooLarge},
                 1,
                 "That's too large for Quarn to save from the browser (over 64 MB).\n"}),
    [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

// Checks the raw output rather than parsed frames, and that a session without a frame doesn't even
// create the library folder.
TEST(NativeMessagingHost, empty_input_writes_nothing_at_all) {
    quarn::test::TempHome home;
    auto result = run_host("");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(result.err.empty());
    EXPECT_FALSE(fs::exists(home.library()));
}

// The origin need not be the first argument; the host looks past others to find it.
TEST(NativeMessagingHost, origin_after_another_argument_selects_host_mode) {
    quarn::test::TempHome home;
    auto result = run_child(kQuarn, {"--some-option", kOrigin}, frame(R"({"type":"ping"})"));
    EXPECT_EQ(frames_of(result.out), std::vector<std::string>{kOk});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
}

// The limit itself is allowed; the table above refuses one byte more. White space may follow a
// JSON value, so padding the 15-byte ping with spaces fills the frame without changing its
// meaning.
TEST(NativeMessagingHost, a_frame_of_exactly_64_mib_is_read) {
    quarn::test::TempHome home;
    std::string body = R"({"type":"ping"})";
    body.resize(quarn::native_messaging_host::kMaxMessageBytes, ' ');
    auto result = run_host(frame(body));
    EXPECT_EQ(frames_of(result.out), std::vector<std::string>{kOk});
    EXPECT_EQ(result.exit_status, 0);
}

// Builds the expected text with the host's own function, so these cases check which sentence is
// sent. The exact shape of a failure reply is pinned separately by
// failure_reply_puts_error_before_ok.
std::string reply_of(const char* sentence) { return quarn::native_messaging_host::failure_reply(sentence).dump(); }

std::string note_save(const std::string& text) {
    return nlohmann::json{{"type", "save"}, {"entry", {{"kind", "note"}, {"text", text}}}}.dump();
}

// `count` empty objects in the entry's "parts".
std::string save_of_parts(std::size_t count) {
    // A count of 3 gives "{},{},{}". Each object takes at most three characters with its comma, so
    // the reservation covers the whole list.
    std::string parts;
    parts.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) parts += i == 0 ? "{}" : ",{}";
    return R"({"type":"save","entry":{"kind":"note","text":"t","parts":[)" + parts + "]}}";
}

// The bodies are built when their case runs: built with the table, every test process of the
// suite would make them all at its start.
struct LimitCase {
    const char* name;
    std::function<std::string()> body;
    std::string reply;
    // How many inbox files the case must leave: 1 for an accepted save, 0 for a refused one.
    std::size_t files;
};

// The test library calls this to describe a parameter; without it, it would print the raw bytes of
// the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SaveLimits : public testing::TestWithParam<LimitCase> {};

// Each refusal comes before the save is built or written, and the host reads on.
TEST_P(SaveLimits, answer_then_read_on) {
    quarn::test::TempHome home;
    const LimitCase& c = GetParam();
    // The ping behind the save shows that a refusal leaves the host at the start of the next
    // frame, even after a body of many megabytes.
    auto result = run_host(frame(c.body()) + frame(R"({"type":"ping"})"));
    EXPECT_EQ(frames_of(result.out), (std::vector<std::string>{c.reply, kOk}));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(inbox_names(home.library()).size(), c.files);
}

// The limits come from the library itself, so the cases at and just past each limit move with it.
const std::size_t kText = quarn::library_inbox::kMaxSaveTextBytes;
const std::size_t kValues = quarn::library_inbox::kMaxSaveValues;

// The text limit applies to keys as well as values. A page's "html" and an image's "dataUrl" are
// exempt when they are direct fields of the entry, so eight times the limit passes there, but a
// string in a list under "html" is held to it. The 30 MB note fits in a frame, so it is the text
// limit that refuses it. Two million empty objects make a frame of only about 6 MB, which is why
// values are counted separately from bytes: with kValues - 6 parts the total is exactly the limit,
// and with kValues - 5 it is one over.
INSTANTIATE_TEST_SUITE_P(
    Frames, SaveLimits,
    testing::Values(
        LimitCase{"a_note_of_30_mb", [] { return note_save(std::string(30000000, 'a')); },
                  reply_of(quarn::library_inbox::kTextTooLong), 0},
        LimitCase{"a_note_just_past_the_text_limit", [] { return note_save(std::string(kText + 1, 'a')); },
                  reply_of(quarn::library_inbox::kTextTooLong), 0},
        LimitCase{"a_note_at_the_text_limit", [] { return note_save(std::string(kText, 'a')); }, kOk, 1},
        LimitCase{"a_key_past_the_text_limit", [] { return R"({"type":"save","entry":{"kind":"note","text":"t",")" + std::string(kText + 1, 'k') + R"(":1}})"; },
                  reply_of(quarn::library_inbox::kTextTooLong), 0},
        LimitCase{"a_page_whose_html_passes_the_text_limit", [] { return nlohmann::json{{"type", "save"},
                                 {"entry", {{"kind", "page"}, {"url", "https://a.example/"}, {"title", "A"}, {"html", std::string(8 * kText, 'h')}}}}
                      .dump(); },
                  kOk, 1},
        LimitCase{"a_picture_whose_data_passes_the_text_limit", [] { return nlohmann::json{{"type", "save"},
                                 {"entry", {{"kind", "image"}, {"pageUrl", "https://a.example/"}, {"dataUrl", "data:" + std::string(8 * kText, 'd')}}}}
                      .dump(); },
                  kOk, 1},
        LimitCase{"html_inside_a_list_is_an_ordinary_text", [] { return R"({"type":"save","entry":{"kind":"note","text":"t","html":[")" + std::string(kText + 1, 'h') + R"("]}})"; },
                  reply_of(quarn::library_inbox::kTextTooLong), 0},
        // Built whole, small values take many times the frame's size.
        LimitCase{"a_frame_of_two_million_small_objects", [] { return save_of_parts(2000000); },
                  reply_of(quarn::library_inbox::kTooManyValues), 0},
        // The request, its "type", its entry and the entry's two fields and list are six.
        LimitCase{"a_save_at_the_value_limit", [] { return save_of_parts(kValues - 6); }, kOk, 1},
        LimitCase{"a_save_one_value_past_the_limit", [] { return save_of_parts(kValues - 5); },
                  reply_of(quarn::library_inbox::kTooManyValues), 0}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(LibraryInbox, an_entry_holding_a_text_past_the_limit_is_refused) {
    quarn::test::TempHome home;
    // Calls the writer directly, without a host in front, to show that it enforces the text limit
    // itself and looks inside nested values such as "posts".
    auto status = quarn::library_inbox::write_inbox_entry(
        nlohmann::json{{"kind", "x-bookmarks"}, {"posts", {{{"text", std::string(kText + 1, 'p')}}}}});
    // Stops the test here on an unexpected success, before the error is read.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), quarn::library_inbox::kTextTooLong);
    EXPECT_TRUE(inbox_names(home.library()).empty());
    // The same length is accepted as a page's "html", so the exemption holds on this path too.
    EXPECT_TRUE(quarn::library_inbox::write_inbox_entry(
        nlohmann::json{{"kind", "page"}, {"html", std::string(kText + 1, 'h')}}));
}

// Sends four saves through one host and expects four replies and four files, whose contents are
// the entries alone, without the "save" request around them.
TEST(NativeMessagingHost, each_save_becomes_one_inbox_file) {
    quarn::test::TempHome home;
    std::vector<nlohmann::json> entries = {
        {{"kind", "link"}, {"url", "https://example.com/a"}},
        {{"kind", "note"}, {"text", "caf\u00e9 \"quoted\""}, {"pageUrl", "https://example.com/"}},
        {{"kind", "page"}, {"url", "https://example.com/b"}, {"title", "B"}, {"html", "<p>b</p>"}},
    };
    std::string input;
    for (const auto& e : entries) input += frame(nlohmann::json{{"type", "save"}, {"entry", e}}.dump());
    // Keys arrive unsorted and nested; the file holds them sorted.
    input += frame(R"({"entry":{"z":{"b":1,"a":[{"d":0,"c":0}]},"kind":"link","url":"u"},"type":"save"})");
    auto result = run_host(input);
    EXPECT_EQ(frames_of(result.out), std::vector<std::string>(4, kOk));
    EXPECT_EQ(result.exit_status, 0);

    auto names = inbox_names(home.library());
    ASSERT_EQ(names.size(), 4u);
    // A name is the time in decimal, a dash, sixteen lowercase hex digits and ".json".
    std::regex shape(R"(\d+-[0-9a-f]{16}\.json)");
    std::vector<std::string> contents;
    for (const auto& name : names) {
        EXPECT_TRUE(std::regex_match(name, shape)) << name;
        contents.push_back(quarn::test::read_file(home.library() / ".local/inbox" / name));
    }
    // Keys are sorted at every depth, and the order within lists is kept. The accented letter is
    // stored as its two UTF-8 bytes, c3 a9, not as an escape.
    std::vector<std::string> expected = {
        R"({"kind":"link","url":"https://example.com/a"})",
        "{\"kind\":\"note\",\"pageUrl\":\"https://example.com/\",\"text\":\"caf\xc3\xa9 \\\"quoted\\\"\"}",
        R"({"html":"<p>b</p>","kind":"page","title":"B","url":"https://example.com/b"})",
        R"({"kind":"link","url":"u","z":{"a":[{"c":0,"d":0}],"b":1}})",
    };
    // Names within one millisecond order by their random part, so compare as sets.
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

// A zero-length frame is complete although its content is refused, so it must still update the
// time the extension was last seen.
TEST(NativeMessagingHost, every_complete_frame_refreshes_the_heartbeat) {
    quarn::test::TempHome home;
    // Reading the clock on both sides of the run brackets the recorded time, so the check needs no
    // tolerance.
    auto before = quarn::library_inbox::unix_milliseconds_now();
    auto result = run_host(frame(""));
    auto after = quarn::library_inbox::unix_milliseconds_now();
    EXPECT_EQ(frames_of(result.out), std::vector<std::string>{kNotARequest});

    std::string text = quarn::test::read_file(home.library() / ".local/browser-extension.json");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(\{"lastSeenAt":(\d+)\})"))) << text;
    auto seen = std::stoull(m[1]);
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, after);
    // Nothing but the heartbeat is left in .local: no temporary file, no inbox.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home.library() / ".local")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"browser-extension.json"});
}

// Four hosts answer 200 pings each, so 800 frames refresh the same heartbeat file at once. A
// temporary name shared between processes could make one host's write fail or leave a stray file
// behind.
TEST(NativeMessagingHost, hosts_side_by_side_never_share_a_temporary_file) {
    quarn::test::TempHome home;
    std::string input;
    for (int i = 0; i < 200; ++i) input += frame(R"({"type":"ping"})");
    std::vector<quarn::test::ChildResult> results(4);
    std::vector<std::thread> hosts;
    // Each thread writes only its own element, and the vector is never resized, so the references
    // stay valid. The results are read after every thread has been joined.
    for (auto& r : results) hosts.emplace_back([&r, &input] { r = run_host(input); });
    for (auto& t : hosts) t.join();
    for (const auto& r : results) {
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(frames_of(r.out), std::vector<std::string>(200, kOk));
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home.library() / ".local")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"browser-extension.json"});
    // Whichever host wrote last, the file must hold one whole heartbeat, not a mix of two.
    EXPECT_TRUE(std::regex_match(quarn::test::read_file(home.library() / ".local/browser-extension.json"),
                                 std::regex(R"(\{"lastSeenAt":\d+\})")));
}

TEST(NativeMessagingHost, a_library_that_cannot_be_made_fails_the_save_but_not_the_ping) {
    quarn::test::TempHome home;
    // With a plain file at the library's path, neither the inbox nor the heartbeat can be written.
    // The ping still succeeds, so a failed heartbeat must not spoil a reply, and the failed save
    // is an answer to the extension, not a reason to exit with an error.
    quarn::test::write_file(home.library(), "a file where the library folder belongs");
    auto result = run_host(frame(R"({"type":"ping"})") + frame(R"({"type":"save","entry":{"kind":"link","url":"u"}})"));
    EXPECT_EQ(frames_of(result.out),
              (std::vector<std::string>{kOk, R"({"error":"Couldn't create the Quarn folder.","ok":false})"}));
    EXPECT_EQ(result.exit_status, 0);
}

// Nobody is left to read the reply, so the reason has to go to the error output. The sentence and
// status 1 also show that the host outlives the broken pipe instead of being killed by its signal.
TEST(NativeMessagingHost, a_closed_output_ends_the_host_with_its_sentence) {
    quarn::test::TempHome home;
    auto result = run_host(frame(R"({"type":"ping"})"), {.close_output_at_once = true});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Couldn't answer the browser extension.\n");
}

TEST(LibraryInbox, names_carry_the_time_and_sixteen_hex_digits) {
    // 31 is 1f in hex, padded with zeros to sixteen digits; the time is not padded, as the 0 in
    // the next check shows. The largest 64-bit number fills all sixteen digits.
    EXPECT_EQ(quarn::library_inbox::inbox_entry_name(1700000000123, 31), "1700000000123-000000000000001f.json");
    EXPECT_EQ(quarn::library_inbox::inbox_entry_name(0, 0xffffffffffffffffull), "0-ffffffffffffffff.json");
}

// Covers a list, a string, a number and a boolean; each must be refused before anything reaches
// the inbox.
TEST(LibraryInbox, only_objects_are_saved) {
    quarn::test::TempHome home;
    for (const char* text : {"[1]", "\"text\"", "3", "true"}) {
        SCOPED_TRACE(text);
        auto status = quarn::library_inbox::write_inbox_entry(nlohmann::json::parse(text));
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), "Quarn can't save that.");
    }
    EXPECT_TRUE(inbox_names(home.library()).empty());
}

TEST(LibraryInbox, a_save_that_cannot_be_serialised_is_refused) {
    quarn::test::TempHome home;
    // A lone ff byte is not valid UTF-8, and the JSON library throws when asked to write it out.
    // The writer must turn that into a status. A frame with such a byte is already refused when it
    // is read, so only a direct call gets this far.
    auto status = quarn::library_inbox::write_inbox_entry(nlohmann::json{{"text", std::string("\xff")}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Couldn't prepare the save for Quarn.");
    EXPECT_TRUE(inbox_names(home.library()).empty());
}

// The expected replies in this suite are compared byte for byte, so a change in key order or
// spacing would break them all; this names the cause directly.
TEST(NativeMessagingHost, failure_reply_puts_error_before_ok) {
    EXPECT_EQ(quarn::native_messaging_host::failure_reply("No.").dump(), R"({"error":"No.","ok":false})");
    EXPECT_EQ(quarn::native_messaging_host::success_reply().dump(), kOk);
}

}  // namespace
