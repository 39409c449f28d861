#pragma once
// The command dispatcher: one table of named commands, independent of any transport.
// A call is {name, JSON or raw body, headers, calling window label}; an answer is
// JSON, raw bytes or one rejection sentence.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

#include "core/headers.h"
#include "core/result.h"
#include "core/worker_pool.h"

namespace quarn {


using Bytes = std::vector<std::uint8_t>;

class ShellServices;  // window, panel, tray and event operations of the running shell
struct ManagedState;  // state objects created once at start-up

namespace dispatcher {

struct Call {
    std::string name;
    bool raw = false;        // true: `bytes` is the body; false: `arguments` is the JSON body
    json arguments = json::object();
    Bytes bytes;
    Headers headers;
    std::string window_label = "main";
    // The JSON body nested deeper than the limit; that part is not in `arguments`.
    bool too_deep = false;
    std::string too_deep_key;  // the top-level key that held it; empty for a body that is no object
};

// Reads a JSON body into `call.arguments`, with the nesting limit checked while parsing.
// False when the body isn't JSON.
bool read_json_body(Call& call, std::string_view body);

// The refusal of a body nested deeper than the limit, naming the key and the command.
std::optional<std::string> refuse_nesting(const Call& call);

struct Answer {
    enum class Form { Json, Bytes, Rejection };
    Form form = Form::Json;
    json value;               // Form::Json
    std::string json_text;    // Form::Json already written as text; when set, sent instead of `value`
    Bytes bytes;              // Form::Bytes
    std::string rejection;    // Form::Rejection
    bool not_found = false;   // the name is not in the table

    static Answer of(json value);
    static Answer of_json_text(std::string text);
    static Answer of_bytes(Bytes bytes);
    static Answer reject(std::string sentence);
};

// Turns a module's result into an answer: its value as JSON, or its sentence.
template <typename T>
Answer answer(Result<T> result) {
    if (!result.ok()) return Answer::reject(result.error());
    return Answer::of(json(std::move(result.value())));
}
inline Answer answer(Status status) {
    return status.ok() ? Answer::of(nullptr) : Answer::reject(status.error());
}
inline Answer answer(Result<Bytes> result) {
    return result.ok() ? Answer::of_bytes(std::move(result.value())) : Answer::reject(result.error());
}

enum class Kind { Sync, Async, AsyncNoPool };

// How one JSON argument is read: a key and a test of the value's JSON shape.
struct ArgSpec {
    std::string key;
    std::string expected;                     // "a string", "a library root", ...
    bool optional = false;                    // absent key reads as null
    std::function<bool(const json&)> accepts;
};

namespace arg {
ArgSpec string(std::string key);
ArgSpec string_or_null(std::string key);
ArgSpec number(std::string key);               // any JSON number, read as a 64-bit float
ArgSpec unsigned_size(std::string key);        // unsigned machine-size integer
ArgSpec port(std::string key);                 // unsigned 16-bit integer
ArgSpec string_array(std::string key);
ArgSpec number_array(std::string key);
ArgSpec object(std::string key, std::string expected);
ArgSpec array(std::string key, std::string expected);
ArgSpec one_of(std::string key, std::string expected, std::vector<std::string> values);
ArgSpec named(std::string key, std::string expected, std::function<bool(const json&)> accepts);
}  // namespace arg

struct Invocation {
    const Call& call;
    ShellServices* shell;    // null when no window shell runs (the test host)
    ManagedState* state;

    // The JSON value of an argument that the table has already checked (null when absent).
    const json& operator[](const std::string& key) const;
    std::string string(const std::string& key) const;
    std::optional<std::string> string_or_null(const std::string& key) const;
};

using Handler = std::function<Answer(const Invocation&)>;

struct Command {
    std::string name;
    Kind kind = Kind::Async;
    std::vector<ArgSpec> args;
    Handler handler;
    // Raw-body commands: the sentence answered when the body is JSON.
    std::optional<std::string> raw_body_sentence;
    // Answer used when a pooled job dies; defaults to the interrupted sentence.
    std::optional<Answer> interrupted_answer;
};

const std::vector<Command>& command_table();

inline constexpr const char* kInterrupted = "Quarn was interrupted before it finished.";

// Answer for commands whose module is not part of this build yet.
Answer not_available(const std::string& command);

class Dispatcher {
public:
    Dispatcher(ShellServices* shell, ManagedState* state, std::size_t pool_threads = 8);
    ~Dispatcher();

    using Resolver = std::function<void(Answer)>;

    // Sync commands answer before this returns; async ones answer later from a worker.
    void dispatch(Call call, Resolver resolve);

    // Convenience for tests and tools: waits for the answer; JSON written as text is read
    // into `value` as well.
    Answer call(Call call);

private:
    ShellServices* shell_;
    ManagedState* state_;
    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<WorkerPool> runtime_;
};

}  // namespace dispatcher
}  // namespace quarn
