/*
 * Routes a named command call to its handler and brings back one answer. `dispatch` looks the name
 * up in an index over `command_table()`, checks the arguments against the command's `ArgSpec`
 * list, and only then runs the handler, either on the caller's thread or on one of two worker
 * pools. The handler sees the call through an `Invocation`, whose getters lean on those checks, so
 * the checks have to come first. Refusals and handler exceptions both become rejection answers
 * that reach the same resolver.
 */
#include "shell/dispatcher.h"

#include <cmath>
#include <future>
#include <limits>
#include <unordered_map>

#include "core/json_reader.h"

namespace quarn::dispatcher {

Answer Answer::of(json value) {
    Answer a;
    a.form = Form::Json;
    a.value = std::move(value);
    return a;
}

// `value` stays null here. Whoever sends the answer looks at `json_text` first and falls back to
// `value` when the text is empty, so empty text goes out as JSON null.
Answer Answer::of_json_text(std::string text) {
    Answer a;
    a.form = Form::Json;
    a.json_text = std::move(text);
    return a;
}

Answer Answer::of_bytes(Bytes bytes) {
    Answer a;
    a.form = Form::Bytes;
    a.bytes = std::move(bytes);
    return a;
}

Answer Answer::reject(std::string sentence) {
    Answer a;
    a.form = Form::Rejection;
    a.rejection = std::move(sentence);
    return a;
}

// An ordinary rejection: `not_found` stays false, which keeps a known command without a module
// apart from a name missing in the table.
Answer not_available(const std::string& command) {
    return Answer::reject("The command " + command + " isn't available in this version of Quarn yet.");
}

// On false the call is left as it was. True doesn't mean the body is usable: a body past the
// nesting limit also gives true with `too_deep` set, so callers must ask `refuse_nesting` before
// they trust `arguments`.
bool read_json_body(Call& call, std::string_view body) {
    auto parsed = parse_limited_json<json>(body);
    if (!parsed) return false;
    call.arguments = std::move(parsed->value);
    call.too_deep = parsed->too_deep;
    call.too_deep_key = std::move(parsed->too_deep_key);
    return true;
}

std::optional<std::string> refuse_nesting(const Call& call) {
    if (!call.too_deep) return std::nullopt;
    const std::string limit = std::to_string(kMaxJsonNesting);
    // Without a key there is no argument to blame, so the sentence speaks of the whole body.
    if (call.too_deep_key.empty()) return "The request body is nested more than " + limit + " levels deep.";
    return "Invalid argument `" + call.too_deep_key + "` for command `" + call.name +
           "`: expected a value nested at most " + limit + " levels deep.";
}

namespace arg {

namespace {
bool is_unsigned_integer(const json& v, std::uint64_t max) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= max;
    // The JSON library counts unsigned values as integers too, but those were settled above, so
    // only signed storage gets here. A parsed -1 fails on the sign before the cast could turn it
    // into a huge number.
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        return i >= 0 && static_cast<std::uint64_t>(i) <= max;
    }
    if (v.is_number_float()) {
        // A float with no fraction that fits is accepted as the integer it names.
        double d = v.get<double>();
        // For a port, 8080.0 passes, 80.5 fails because its floor is 80, and 70000.0 fails the
        // upper bound.
        return std::isfinite(d) && d >= 0 && std::floor(d) == d && d <= static_cast<double>(max);
    }
    return false;
}
}  // namespace

// The braces fill `ArgSpec` by position: key, expected, optional, accepts. With `optional` false
// an absent key is refused as missing, and a null value is refused as invalid.
ArgSpec string(std::string key) {
    return {std::move(key), "a string", false, [](const json& v) { return v.is_string(); }};
}
// Absent and explicit null are both let through, and `Invocation::string_or_null` gives nullopt
// for either.
ArgSpec string_or_null(std::string key) {
    return {std::move(key), "a string or null", true,
            [](const json& v) { return v.is_string() || v.is_null(); }};
}
ArgSpec number(std::string key) {
    return {std::move(key), "a number", false, [](const json& v) { return v.is_number(); }};
}
ArgSpec unsigned_size(std::string key) {
    return {std::move(key), "a whole number that isn't negative", false, [](const json& v) {
                return is_unsigned_integer(v, std::numeric_limits<std::size_t>::max());
            }};
}
ArgSpec port(std::string key) {
    return {std::move(key), "a port number from 0 to 65535", false,
            [](const json& v) { return is_unsigned_integer(v, 65535); }};
}
// An empty list passes, since no element fails the test.
ArgSpec string_array(std::string key) {
    return {std::move(key), "a list of strings", false, [](const json& v) {
                if (!v.is_array()) return false;
                for (const auto& e : v)
                    if (!e.is_string()) return false;
                return true;
            }};
}
ArgSpec number_array(std::string key) {
    return {std::move(key), "a list of numbers", false, [](const json& v) {
                if (!v.is_array()) return false;
                for (const auto& e : v)
                    if (!e.is_number()) return false;
                return true;
            }};
}
// Only the outer shape is tested; what the object holds is left to the handler.
ArgSpec object(std::string key, std::string expected) {
    return {std::move(key), std::move(expected), false, [](const json& v) { return v.is_object(); }};
}
ArgSpec array(std::string key, std::string expected) {
    return {std::move(key), std::move(expected), false, [](const json& v) { return v.is_array(); }};
}
// The match is exact and case-sensitive. The spec keeps its own copy of the allowed values,
// because the test runs long after this function returns.
ArgSpec one_of(std::string key, std::string expected, std::vector<std::string> values) {
    return {std::move(key), std::move(expected), false, [values = std::move(values)](const json& v) {
                if (!v.is_string()) return false;
                for (const auto& s : values)
                    if (v.get_ref<const std::string&>() == s) return true;
                return false;
            }};
}
// `accepts` must hold a callable that doesn't throw: it runs before `run_guarded`, so an exception
// from it wouldn't become an answer.
ArgSpec named(std::string key, std::string expected, std::function<bool(const json&)> accepts) {
    return {std::move(key), std::move(expected), false, std::move(accepts)};
}

}  // namespace arg

namespace {

// Lives at namespace scope so that `Invocation::operator[]` can return a reference to it for an
// absent key.
const json kNull = nullptr;

// The index is built on the first call and points into the vector of `command_table()`, so that
// vector must not grow or move afterwards. If two commands share a name, `emplace` keeps the
// first.
const Command* find(const std::string& name) {
    static const std::unordered_map<std::string, const Command*> index = [] {
        std::unordered_map<std::string, const Command*> m;
        for (const auto& c : command_table()) m.emplace(c.name, &c);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// Step 2 of dispatching: every argument is checked before any work runs.
std::optional<std::string> refuse_arguments(const Command& command, const Call& call) {
    // Raw-body commands skip the argument specs altogether; the body only has to be raw.
    if (command.raw_body_sentence) {
        if (!call.raw) return *command.raw_body_sentence;
        return std::nullopt;
    }
    // Comes before the empty-list shortcut, so a command without arguments still refuses a body
    // that is nested too deep.
    if (auto refusal = refuse_nesting(call)) return refusal;
    if (command.args.empty()) return std::nullopt;
    if (call.raw)
        return "Command `" + command.name + "` takes JSON arguments, not a raw body.";
    for (const auto& spec : command.args) {
        // Stays null when the body isn't an object, for instance a list, so the first required
        // argument is then reported as missing.
        const json* value = nullptr;
        if (call.arguments.is_object()) {
            auto it = call.arguments.find(spec.key);
            if (it != call.arguments.end()) value = &*it;
        }
        if (!value) {
            if (spec.optional) continue;
            return "Missing argument `" + spec.key + "` for command `" + command.name + "`.";
        }
        if (!spec.accepts(*value))
            return "Invalid argument `" + spec.key + "` for command `" + command.name + "`: expected " +
                   spec.expected + ".";
    }
    return std::nullopt;
}

// Catches everything, so a throwing handler still yields an answer for the resolver instead of
// letting the exception escape into a worker thread.
Answer run_guarded(const Command& command, const Invocation& inv) {
    try {
        return command.handler(inv);
    } catch (...) {
        return command.interrupted_answer ? *command.interrupted_answer : Answer::reject(kInterrupted);
    }
}

}  // namespace

const json& Invocation::operator[](const std::string& key) const {
    // `find` is used because the library's const `operator[]` must not be called with a missing
    // key.
    if (!call.arguments.is_object()) return kNull;
    auto it = call.arguments.find(key);
    return it == call.arguments.end() ? kNull : *it;
}

std::string Invocation::string(const std::string& key) const {
    const json& v = (*this)[key];
    return v.is_string() ? v.get<std::string>() : std::string();
}

std::optional<std::string> Invocation::string_or_null(const std::string& key) const {
    const json& v = (*this)[key];
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

// `shell` and `state` are borrowed, not owned, and must outlive the jobs that use them. The second
// pool has two threads of its own, so `AsyncNoPool` commands don't queue behind work in the main
// pool.
Dispatcher::Dispatcher(ShellServices* shell, ManagedState* state, std::size_t pool_threads)
    : shell_(shell),
      state_(state),
      pool_(std::make_unique<WorkerPool>(pool_threads)),
      runtime_(std::make_unique<WorkerPool>(2)) {}

Dispatcher::~Dispatcher() = default;

// Each path resolves exactly once. Refusals are resolved on the caller's thread before this
// returns, even for async commands, so a resolver must cope with being called from inside
// `dispatch`.
void Dispatcher::dispatch(Call call, Resolver resolve) {
    const Command* command = find(call.name);
    if (!command) {
        Answer a = Answer::reject("Command " + call.name + " not found.");
        a.not_found = true;
        resolve(std::move(a));
        return;
    }
    if (auto refusal = refuse_arguments(*command, call)) {
        resolve(Answer::reject(*refusal));
        return;
    }
    if (command->kind == Kind::Sync) {
        Invocation inv{call, shell_, state_};
        resolve(run_guarded(*command, inv));
        return;
    }
    // The job owns the call, and the `Invocation` is built inside it because it only holds a
    // reference to that call.
    auto job = [command, call = std::move(call), resolve = std::move(resolve), shell = shell_,
                state = state_]() mutable {
        Invocation inv{call, shell, state};
        resolve(run_guarded(*command, inv));
    };
    (command->kind == Kind::AsyncNoPool ? runtime_ : pool_)->post(std::move(job));
}

Answer Dispatcher::call(Call call) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    // The promise can be captured by reference because `get` below keeps this frame waiting for
    // the answer, blocking the calling thread meanwhile.
    dispatch(std::move(call), [&promise](Answer a) { promise.set_value(std::move(a)); });
    Answer a = future.get();
    if (a.form == Answer::Form::Json && !a.json_text.empty()) a.value = json::parse(a.json_text);
    return a;
}

}  // namespace quarn::dispatcher
