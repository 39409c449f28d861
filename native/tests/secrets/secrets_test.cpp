// The secret store against a real gnome-keyring (run through run-with-keyring.sh), and
// without any usable secret service (one process per case: the session bus connection
// is shared by the whole process).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/app_identity.h"
#include "services/secrets.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using secrets::SecretName;

namespace {

// SetUp clears exactly these entries before each test. A name added to SecretName belongs here
// too, or its entry would last from one test into the next.
constexpr SecretName kNames[] = {SecretName::AiKey, SecretName::GoogleDrive};

// Finds items by service and account only, as another program would.
const SecretSchema* outside_schema() {
    // Built once and kept for the life of the process, so the returned pointer stays valid.
    static const SecretSchema s = [] {
        // Zeroing matters: libsecret stops reading the attributes at the first one without a name.
        SecretSchema v{};
        v.name = "org.example.Outside";
        // Without this flag libsecret would also match on the schema's name and miss items saved
        // under another one.
        v.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        v.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return v;
    }();
    return &s;
}

// The password stored for an account under the application identifier, read directly.
std::optional<std::string> stored_password(const char* account) {
    // A null result means either no such item or a failed lookup, and only the error tells them
    // apart. A failed lookup is recorded as a test failure before nullopt is returned.
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(outside_schema(), nullptr, &error, "service", kApplicationIdentifier,
                                              "account", account, nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    if (!text) return std::nullopt;
    std::string value(text);
    // The text belongs to the caller and has to be copied before this call, which wipes and frees
    // it.
    secret_password_free(text);
    return value;
}

// Puts in bytes that need not be text, under the same service and account that the store looks
// for, so that its own read comes upon them.
void store_bytes_directly(const char* account, const std::string& bytes) {
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
    GError* error = nullptr;
    secret_password_store_binary_sync(outside_schema(), SECRET_COLLECTION_DEFAULT, "outside", value, nullptr, &error,
                                      "service", kApplicationIdentifier, "account", account, nullptr);
    // The value is released whether or not the save worked.
    secret_value_unref(value);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
}

// A failed read also returns nullopt, which looks like a missing entry, but the expectation has
// already failed the test by then.
std::optional<std::string> read_ok(SecretName name) {
    auto r = secrets::read_secret(name);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : std::nullopt;
}

struct SecretStore : ::testing::Test {
    test::TempHome home;
    void SetUp() override {
        // The skip returns from SetUp before the deletions below. Without it, a run outside the
        // private keyring would remove entries from whatever keyring the session has.
        if (!std::getenv("QUARN_TEST_KEYRING"))
            GTEST_SKIP() << "needs the private keyring of native/tests/secrets/run-with-keyring.sh";
        // Entries live in the keyring and not in the temporary home, so they would otherwise
        // outlast the test that wrote them.
        for (SecretName n : kNames) ASSERT_TRUE(secrets::delete_secret(n).ok());
    }
};

// Sends a command by name as a page would, so the argument checks run as well as the store.
dispatcher::Answer call(dispatcher::Dispatcher& d, const std::string& name, json args) {
    dispatcher::Call c;
    c.name = name;
    c.arguments = std::move(args);
    return d.call(std::move(c));
}

}  // namespace

// The second write has to replace the first. Had it added another item, the single delete might
// leave one behind and the last read would find it.
TEST_F(SecretStore, WritesReadsReplacesAndDeletesEachName) {
    for (SecretName n : kNames) {
        SCOPED_TRACE(secrets::wire_name(n));
        EXPECT_EQ(read_ok(n), std::nullopt);
        ASSERT_TRUE(secrets::write_secret(n, R"({"provider":"openai","apiKey":"first"})").ok());
        EXPECT_EQ(read_ok(n), R"({"provider":"openai","apiKey":"first"})");
        ASSERT_TRUE(secrets::write_secret(n, "second").ok());
        EXPECT_EQ(read_ok(n), "second");
        ASSERT_TRUE(secrets::delete_secret(n).ok());
        EXPECT_EQ(read_ok(n), std::nullopt);
    }
}

// SetUp has already removed the entry, so neither call finds anything, and that still counts as
// success.
TEST_F(SecretStore, DeletingANameNeverWrittenSucceeds) {
    EXPECT_TRUE(secrets::delete_secret(SecretName::GoogleDrive).ok());
    EXPECT_TRUE(secrets::delete_secret(SecretName::GoogleDrive).ok());
}

// The value mixes characters of two and four bytes, and the outside lookup compares them byte for
// byte. It also fixes the account names, on which entries already saved depend.
TEST_F(SecretStore, NamesAreSeparateEntriesUnderTheApplicationIdentifier) {
    const std::string text = "{\"apiKey\":\"k\xC3\xA9y \xF0\x9F\x94\x91\"}";
    ASSERT_TRUE(secrets::write_secret(SecretName::AiKey, text).ok());
    EXPECT_EQ(read_ok(SecretName::GoogleDrive), std::nullopt);
    EXPECT_EQ(stored_password("ai-key"), text);
    EXPECT_EQ(stored_password("google-drive"), std::nullopt);
}

// The length, 10, is two bad bytes and the eight of "not text". The answer is an error and not
// nullopt, so a damaged entry isn't mistaken for one that was never saved.
TEST_F(SecretStore, StoredBytesThatAreNotUtf8CannotBeRead) {
    store_bytes_directly("google-drive", std::string("\xFF\xFEnot text", 10));
    auto r = secrets::read_secret(SecretName::GoogleDrive);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), secrets::kCouldNotRead);
}

// A missing entry is an answer with a null value and not a rejection. Writing and deleting also
// answer null, so the form is what shows success.
TEST_F(SecretStore, CommandsAnswerTheTextOrNull) {
    ManagedState state;
    // These commands work without a window shell, hence the null pointer.
    dispatcher::Dispatcher d{nullptr, &state};
    auto read = call(d, "read_secret", {{"name", "ai-key"}});
    ASSERT_EQ(read.form, dispatcher::Answer::Form::Json) << read.rejection;
    EXPECT_TRUE(read.value.is_null());

    auto write = call(d, "write_secret", {{"name", "ai-key"}, {"value", "{\"a\":1}"}});
    ASSERT_EQ(write.form, dispatcher::Answer::Form::Json) << write.rejection;
    EXPECT_TRUE(write.value.is_null());
    // The value comes back as a string, although its text happens to be JSON: nothing parses it on
    // the way.
    EXPECT_EQ(call(d, "read_secret", {{"name", "ai-key"}}).value, "{\"a\":1}");

    auto removed = call(d, "delete_secret", {{"name", "ai-key"}});
    ASSERT_EQ(removed.form, dispatcher::Answer::Form::Json) << removed.rejection;
    EXPECT_TRUE(removed.value.is_null());
    EXPECT_TRUE(call(d, "read_secret", {{"name", "ai-key"}}).value.is_null());
}

// An unknown name, one in capitals, a number and null all get the sentence that lists the names.
// An argument that is left out gets one that mentions the argument instead.
TEST_F(SecretStore, RefusedArgumentsTouchNoEntry) {
    ManagedState state;
    dispatcher::Dispatcher d{nullptr, &state};
    const std::string name_error = "expected a secret name (\"ai-key\" or \"google-drive\")";
    struct Case {
        const char* command;
        json args;
        std::string sentence_part;
    } cases[] = {
        {"write_secret", {{"name", "other"}, {"value", "x"}}, name_error},
        {"write_secret", {{"name", "AI-KEY"}, {"value", "x"}}, name_error},
        {"write_secret", {{"name", 1}, {"value", "x"}}, name_error},
        {"write_secret", {{"value", "x"}}, "`name`"},
        {"write_secret", {{"name", "ai-key"}}, "`value`"},
        {"write_secret", {{"name", "ai-key"}, {"value", json::object()}}, "`value`"},
        {"read_secret", {{"name", "other"}}, name_error},
        {"read_secret", json::object(), "`name`"},
        {"delete_secret", {{"name", nullptr}}, name_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + c.args.dump()));
        auto a = call(d, c.command, c.args);
        ASSERT_EQ(a.form, dispatcher::Answer::Form::Rejection);
        EXPECT_NE(a.rejection.find(c.sentence_part), std::string::npos) << a.rejection;
    }
    // Looks for what a wrongly accepted call would have left: the refused names themselves, "1"
    // for a number turned into text, and "ai-key" for the calls whose name was good but whose
    // value was not.
    for (const char* account : {"other", "AI-KEY", "1", "ai-key"}) EXPECT_EQ(stored_password(account), std::nullopt);
}

namespace {

// No secret service: the session bus address names something that is no working bus.
struct SecretStoreWithoutService : ::testing::Test {
    test::TempHome home;
    void SetUp() override {
        // The reverse of the condition in SecretStore, so in any one process only one of the two
        // groups runs.
        if (std::getenv("QUARN_TEST_KEYRING")) GTEST_SKIP() << "runs in its own process, with no keyring";
    }
    void use_bus_at(const std::filesystem::path& socket) {
        // Has to come before the first secret call, because the shared connection keeps the
        // address it was opened with.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    }
    // Every command answers the unavailable sentence, each within the limit and a little.
    void expect_every_command_unavailable(int commands) {
        using clock = std::chrono::steady_clock;
        // The index picks the command: 0 reads, 1 writes, 2 deletes. A count of 2 therefore leaves
        // out the delete.
        for (int i = 0; i < commands; ++i) {
            SCOPED_TRACE(i);
            auto start = clock::now();
            std::string sentence;
            if (i == 0) sentence = secrets::read_secret(SecretName::AiKey).error();
            if (i == 1) sentence = secrets::write_secret(SecretName::AiKey, "x").error();
            if (i == 2) sentence = secrets::delete_secret(SecretName::GoogleDrive).error();
            EXPECT_EQ(sentence, secrets::kUnavailable);
            // Each command is timed by itself, so a slow one can't hide behind quick ones.
            EXPECT_LT(clock::now() - start, std::chrono::seconds(8));
        }
    }
};

}  // namespace

// No socket exists at that path, so the connection itself fails.
TEST_F(SecretStoreWithoutService, NothingListensOnTheBus) {
    use_bus_at(home.path() / "no-bus");
    expect_every_command_unavailable(3);
}

// A bus that accepts the connection and never says a word, like a store that hangs.
TEST_F(SecretStoreWithoutService, TheBusNeverAnswers) {
    auto socket_path = home.path() / "silent-bus";
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Cuts a path that is too long for the address and still ends it with a null. The temporary
    // home's path has to fit, or the bus address would name another place than the listener.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nobody calls accept. The kernel completes connections into the backlog on its own, so the
    // client gets connected and then waits for a reply.
    ASSERT_EQ(::listen(listener, 8), 0);
    use_bus_at(socket_path);
    expect_every_command_unavailable(2);
    ::close(listener);
}

namespace {

// The keyring's login collection locked again after a secret was saved: unlocking it
// needs a prompt that nobody can answer here.
struct SecretStoreLocked : SecretStore {
    // Stays null when SetUp skips or stops early, and TearDown runs in those cases too.
    SecretService* service = nullptr;
    void SetUp() override {
        SecretStore::SetUp();
        // The skip in the base SetUp returns only from that function, so it has to be asked for
        // again here.
        if (IsSkipped()) return;
        // The entry must be saved while the collection is still open, since a locked one takes no
        // new items.
        ASSERT_TRUE(secrets::write_secret(SecretName::AiKey, "kept").ok());
        GError* error = nullptr;
        service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        ASSERT_NE(service, nullptr) << error->message;
        const gchar* login[] = {"/org/freedesktop/secrets/collection/login", nullptr};
        gchar** locked = nullptr;
        // The call returns how many collections it locked, so 1 shows that the login collection
        // really is locked.
        ASSERT_EQ(secret_service_lock_dbus_paths_sync(service, login, nullptr, &locked, &error), 1);
        g_strfreev(locked);
    }
    // Only the reference is dropped. The collection is left locked, so a test that needs it open
    // can't follow on the same keyring.
    void TearDown() override {
        if (service) g_object_unref(service);
    }
    // Item paths for the account: {unlocked, locked}.
    std::pair<int, int> items_for(const char* account) {
        // The search neither unlocks nor prompts, so it can count items in a locked collection
        // without changing it.
        GHashTable* attributes = secret_attributes_build(outside_schema(), "service", kApplicationIdentifier,
                                                         "account", account, nullptr);
        gchar** unlocked = nullptr;
        gchar** locked = nullptr;
        EXPECT_TRUE(secret_service_search_for_dbus_paths_sync(service, outside_schema(), attributes, nullptr,
                                                              &unlocked, &locked, nullptr));
        g_hash_table_unref(attributes);
        // g_strv_length must not be given null, hence the checks.
        std::pair<int, int> counts{unlocked ? g_strv_length(unlocked) : 0, locked ? g_strv_length(locked) : 0};
        g_strfreev(unlocked);
        g_strfreev(locked);
        return counts;
    }
};

}  // namespace

TEST_F(SecretStoreLocked, AnEntryThatStaysLockedIsNeitherReadAsMissingNorRemoved) {
    // Makes sure of the starting point: one item, and it is locked. Without this the errors below
    // could have another cause.
    ASSERT_EQ(items_for("ai-key"), std::make_pair(0, 1));
    auto read = secrets::read_secret(SecretName::AiKey);
    ASSERT_FALSE(read.ok()) << (*read ? **read : "null");
    EXPECT_EQ(read.error(), secrets::kCouldNotRead);

    auto removed = secrets::delete_secret(SecretName::AiKey);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), secrets::kCouldNotRemove);

    auto written = secrets::write_secret(SecretName::AiKey, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), secrets::kCouldNotSave);
    // Still exactly one locked item, so the refused delete removed nothing and the refused write
    // added no second entry.
    EXPECT_EQ(items_for("ai-key"), std::make_pair(0, 1));
}
