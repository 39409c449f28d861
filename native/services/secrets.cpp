#include "services/secrets.h"

#include <cstdio>
#include <string>

// The session path call is in the long-standing "unstable" part of the interface.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "core/app_identity.h"
#include "core/text.h"

namespace quarn::secrets {

namespace {

// How long one command may wait for the password store, from opening to the answer.
constexpr guint kTimeLimitMs = 5000;
// After a cancelled step, how long to wait for its callback before giving it up.
constexpr guint kCancelGraceMs = 1000;

// Items are found by service and account alone, whatever schema stored them.
const SecretSchema* schema() {
    static const std::string name = std::string(kApplicationIdentifier) + ".Secret";
    static const SecretSchema s = [] {
        SecretSchema v{};
        v.name = name.c_str();
        v.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        v.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return v;
    }();
    return &s;
}

void log_failure(const char* what, const GError* error) {
    std::fprintf(stderr, "secrets: %s failed: %s\n", what, error ? error->message : "no detail");
}

// One asynchronous step: the callback keeps its result. A step that was given up
// after its deadline is left allocated, since its callback may still be queued.
struct Step {
    bool done = false;
    GAsyncResult* result = nullptr;

    static void finished(GObject*, GAsyncResult* result, gpointer data) {
        auto* step = static_cast<Step*>(data);
        step->result = G_ASYNC_RESULT(g_object_ref(result));
        step->done = true;
    }
    ~Step() {
        if (result) g_object_unref(result);
    }
};

// One command's conversation with the store: a private main context made the
// thread's default, so the library's callbacks run here, on the calling thread,
// and a deadline for the whole command.
class Session {
public:
    Session() : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
        g_main_context_push_thread_default(context_);
        deadline_ = timeout(kTimeLimitMs, &expired_);
    }
    ~Session() {
        g_source_destroy(deadline_);
        g_source_unref(deadline_);
        g_main_context_pop_thread_default(context_);
        g_object_unref(cancellable_);
        g_main_context_unref(context_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    GCancellable* cancellable() const { return cancellable_; }

    // Runs the context until the step finishes. Nothing when the deadline passed
    // first: the step is then cancelled, and abandoned if it does not end soon.
    GAsyncResult* wait(Step*& step) {
        while (!step->done && !expired_) g_main_context_iteration(context_, TRUE);
        if (step->done) return step->result;
        g_cancellable_cancel(cancellable_);
        bool grace_over = false;
        GSource* grace = timeout(kCancelGraceMs, &grace_over);
        while (!step->done && !grace_over) g_main_context_iteration(context_, TRUE);
        g_source_destroy(grace);
        g_source_unref(grace);
        if (!step->done) step = nullptr;  // its callback may still come: keep it alive
        return nullptr;
    }

private:
    GSource* timeout(guint ms, bool* flag) {
        GSource* source = g_timeout_source_new(ms);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                *static_cast<bool*>(data) = true;
                return G_SOURCE_REMOVE;
            },
            flag, nullptr);
        g_source_attach(source, context_);
        return source;
    }

    GMainContext* context_;
    GCancellable* cancellable_;
    GSource* deadline_ = nullptr;
    bool expired_ = false;
};

// Runs one asynchronous call and hands its result to `finish`; false when the store
// did not answer in time.
template <typename Start, typename Finish>
bool run_step(Session& session, Start start, Finish finish) {
    auto* step = new Step;
    start(step);
    GAsyncResult* result = session.wait(step);
    if (result) finish(result);
    delete step;  // null when abandoned
    return result != nullptr;
}

// The store for one command, with its transfer session opened (the entry's "opening").
class Entry {
public:
    Entry(Session& session, SecretName name) : session_(session), name_(name) {
        GError* error = nullptr;
        bool answered = run_step(
            session,
            [&](Step* step) {
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, session.cancellable(),
                                    Step::finished, step);
            },
            [&](GAsyncResult* result) { service_ = secret_service_open_finish(result, &error); });
        if (!answered) std::fprintf(stderr, "secrets: the password store did not answer in time\n");
        else if (!service_) log_failure("opening the password store", error);
        g_clear_error(&error);
        if (service_) attributes_ = secret_attributes_build(schema(), "service", kApplicationIdentifier, "account",
                                                           wire_name(name), nullptr);
    }
    ~Entry() {
        if (attributes_) g_hash_table_unref(attributes_);
        if (!service_) return;
        // Close the transfer session on the store's side; no answer is awaited.
        if (const gchar* path = secret_service_get_session_dbus_path(service_)) {
            GDBusProxy* proxy = G_DBUS_PROXY(service_);
            g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), path,
                                   "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        }
        g_object_unref(service_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool opened() const { return service_ != nullptr; }
    SecretService* service() const { return service_; }
    GHashTable* attributes() const { return attributes_; }
    Session& session() const { return session_; }
    std::string label() const { return std::string("Quarn ") + wire_name(name_); }

private:
    Session& session_;
    SecretName name_;
    SecretService* service_ = nullptr;
    GHashTable* attributes_ = nullptr;
};

// Item object paths, owned.
struct Paths {
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    ~Paths() {
        g_strfreev(unlocked);
        g_strfreev(locked);
    }
};

enum class Outcome { Done, Failed, NoAnswer };

// The sentence for a step that ended so, `failed` when the service refused; nothing when done.
const char* failure_of(Outcome outcome, const char* failed) {
    switch (outcome) {
    case Outcome::NoAnswer: return kUnavailable;
    case Outcome::Failed: return failed;
    case Outcome::Done: break;
    }
    return nullptr;
}

// The entry's items in every collection, found by service and account.
Outcome find_items(Entry& entry, Paths& paths) {
    GError* failure = nullptr;
    gboolean found = FALSE;
    bool answered = run_step(
        entry.session(),
        [&](Step* step) {
            secret_service_search_for_dbus_paths(entry.service(), schema(), entry.attributes(),
                                                 entry.session().cancellable(), Step::finished, step);
        },
        [&](GAsyncResult* result) {
            found = secret_service_search_for_dbus_paths_finish(entry.service(), result, &paths.unlocked,
                                                                &paths.locked, &failure);
        });
    if (!answered) return Outcome::NoAnswer;
    if (!found || !paths.unlocked || !paths.locked) {
        log_failure("finding a secret", failure);
        g_clear_error(&failure);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Asks the store to unlock the items, which may show its unlock prompt. Done only
// when every one of them was unlocked; a dismissed prompt is a failure.
Outcome unlock_items(Entry& entry, gchar** items) {
    GError* failure = nullptr;
    gchar** unlocked = nullptr;
    bool answered = run_step(
        entry.session(),
        [&](Step* step) {
            secret_service_unlock_dbus_paths(entry.service(), const_cast<const gchar**>(items),
                                             entry.session().cancellable(), Step::finished, step);
        },
        [&](GAsyncResult* result) {
            secret_service_unlock_dbus_paths_finish(entry.service(), result, &unlocked, &failure);
        });
    if (!answered) return Outcome::NoAnswer;
    bool all = !failure && unlocked;
    for (gchar** item = items; all && *item; ++item) all = g_strv_contains(unlocked, *item);
    g_strfreev(unlocked);
    if (!all) {
        if (failure) log_failure("unlocking a secret", failure);
        else std::fprintf(stderr, "secrets: the password store kept a secret locked\n");
        g_clear_error(&failure);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace

std::optional<SecretName> read_secret_name(std::string_view wire) {
    if (wire == "ai-key") return SecretName::AiKey;
    if (wire == "google-drive") return SecretName::GoogleDrive;
    return std::nullopt;
}

const char* wire_name(SecretName name) { return name == SecretName::AiKey ? "ai-key" : "google-drive"; }

Result<std::optional<std::string>> read_secret(SecretName name) {
    Session session;
    Entry entry(session, name);
    if (!entry.opened()) return error(kUnavailable);

    Paths paths;
    if (const char* failure = failure_of(find_items(entry, paths), kCouldNotRead)) return error(failure);
    gchar* path = nullptr;
    if (paths.unlocked[0]) {
        path = paths.unlocked[0];
    } else if (paths.locked[0]) {
        path = paths.locked[0];
        gchar* one[] = {path, nullptr};
        if (const char* failure = failure_of(unlock_items(entry, one), kCouldNotRead)) return error(failure);
    } else {
        return std::optional<std::string>{};
    }

    GError* failure = nullptr;
    SecretValue* value = nullptr;
    bool answered = run_step(
        session,
        [&](Step* step) {
            secret_service_get_secret_for_dbus_path(entry.service(), path, session.cancellable(), Step::finished,
                                                    step);
        },
        [&](GAsyncResult* result) {
            value = secret_service_get_secret_for_dbus_path_finish(entry.service(), result, &failure);
        });
    if (!answered) return error(kUnavailable);
    if (!value) {
        log_failure("reading a secret", failure);
        g_clear_error(&failure);
        return error(kCouldNotRead);
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    if (!is_valid_utf8(text)) {
        std::fprintf(stderr, "secrets: the stored secret is not UTF-8 text\n");
        return error(kCouldNotRead);
    }
    return std::optional<std::string>(std::move(text));
}

Status write_secret(SecretName name, const std::string& text) {
    Session session;
    Entry entry(session, name);
    if (!entry.opened()) return error(kUnavailable);

    GError* failure = nullptr;
    gboolean stored = FALSE;
    SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
    std::string label = entry.label();
    bool answered = run_step(
        session,
        [&](Step* step) {
            secret_service_store(entry.service(), schema(), entry.attributes(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value, session.cancellable(), Step::finished, step);
        },
        [&](GAsyncResult* result) { stored = secret_service_store_finish(entry.service(), result, &failure); });
    secret_value_unref(value);
    if (!answered) return error(kUnavailable);
    if (!stored) {
        log_failure("saving a secret", failure);
        g_clear_error(&failure);
        return error(kCouldNotSave);
    }
    return {};
}

Status delete_secret(SecretName name) {
    Session session;
    Entry entry(session, name);
    if (!entry.opened()) return error(kUnavailable);

    Paths paths;
    if (const char* failure = failure_of(find_items(entry, paths), kCouldNotRemove)) return error(failure);
    // A locked item can't be removed: unlock every one first, or remove nothing.
    if (paths.locked[0]) {
        if (const char* failure = failure_of(unlock_items(entry, paths.locked), kCouldNotRemove))
            return error(failure);
    }
    for (gchar** list : {paths.unlocked, paths.locked}) {
        for (gchar** path = list; *path; ++path) {
            GError* failure = nullptr;
            bool answered = run_step(
                session,
                [&](Step* step) {
                    secret_service_delete_item_dbus_path(entry.service(), *path, session.cancellable(),
                                                         Step::finished, step);
                },
                [&](GAsyncResult* result) {
                    secret_service_delete_item_dbus_path_finish(entry.service(), result, &failure);
                });
            if (!answered) return error(kUnavailable);
            if (failure) {
                log_failure("removing a secret", failure);
                g_error_free(failure);
                return error(kCouldNotRemove);
            }
        }
    }
    return {};
}

}  // namespace quarn::secrets
