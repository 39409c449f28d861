// The command dispatcher over the library file, library index and embedding commands.
// An input is up to eight calls separated by a line "----"; a call is the command name on
// its first line and the body after it: JSON for the JSON commands, and for
// write_library_bytes the x-quarn-root and x-quarn-path header values on two lines, then the
// bytes. A name outside the set picks one of them. Oracle: every call answers JSON, bytes or
// one sentence, never a crash. The temporary HOME is cleared after each input.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quarn;

namespace {

const std::vector<std::string> kCommands = {
    "read_library_text",       "write_library_text",          "read_library_bytes",
    "write_library_bytes",     "remove_library_path",         "list_library_folder",
    "library_folder_path",     "library_folder_size",         "query_library_database",
    "execute_library_transaction", "initialize_item_embedding_index", "read_item_embedding_metadata",
    "upsert_item_embedding",   "remove_item_embeddings",      "nearest_item_embeddings",
    "read_library_texts",      "remove_library_paths",
};

dispatcher::Dispatcher& commands() {
    static ManagedState state;
    static dispatcher::Dispatcher d(nullptr, &state, 2);
    return d;
}

std::string_view take_line(std::string_view& text) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return line;
}

void run_one(std::string_view piece) {
    std::string name(take_line(piece));
    bool known = false;
    for (const auto& c : kCommands) known = known || c == name;
    if (!known) name = kCommands[std::hash<std::string>{}(name) % kCommands.size()];

    dispatcher::Call call;
    call.name = name;
    if (name == "write_library_bytes") {
        call.raw = true;
        call.headers.emplace("x-quarn-root", std::string(take_line(piece)));
        call.headers.emplace("x-quarn-path", std::string(take_line(piece)));
        call.bytes.assign(piece.begin(), piece.end());
    } else if (!piece.empty() && !dispatcher::read_json_body(call, piece)) {
        return;
    }
    dispatcher::Answer answer = commands().call(std::move(call));
    switch (answer.form) {
    case dispatcher::Answer::Form::Json:
        (void)answer.value.dump(-1, ' ', false, json::error_handler_t::replace);
        break;
    case dispatcher::Answer::Form::Bytes:
        break;
    case dispatcher::Answer::Form::Rejection:
        FUZZ_CHECK(!answer.rejection.empty());
        FUZZ_CHECK(!answer.not_found);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::home();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int calls = 0; calls < 8 && !rest.empty(); ++calls) {
        auto separator = rest.find("\n----\n");
        run_one(rest.substr(0, separator));
        rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 6);
    }
    fuzz::home().clear();
    return 0;
}
