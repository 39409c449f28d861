// The whole command table: one row per command, its kind, how its arguments are
// read and which module function runs.
#include <filesystem>
#include <unistd.h>

#include "core/text.h"
#include "documents/clipboard.h"
#include "documents/clipboard_files.h"
#include "documents/document_previews.h"
#include "documents/image_metadata.h"
#include "documents/picture_downloads.h"
#include "documents/quick_look_sheets.h"
#include "library/item_embedding_index.h"
#include "library/library_index.h"
#include "library/library_files.h"
#include "library/unrecorded_items.h"
#include "panels/capture_files.h"
#include "panels/panel_commands.h"
#include "services/network.h"
#include "services/oauth_redirect.h"
#include "services/secrets.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/settings_window.h"
#include "shell/shell_services.h"
#include "shell/tray.h"
#include "transcription/transcriber.h"
#include "transcription/whisper_models.h"
#include "updater/updater_commands.h"

namespace quarn::dispatcher {

namespace {

namespace whisper_models = transcription::whisper_models;

using enum Kind;

// The check and root_of() use the same reader, so a value admitted here is one that root_of() can
// dereference without looking again.
bool is_library_root(const json& v) { return library_files::read_library_root(v).has_value(); }

ArgSpec root_arg() { return arg::named("root", "a library root (\"library\" or \"icloud\")", is_library_root); }
// These two texts are the wire names that secrets::read_secret_name knows. The secret commands
// dereference its result and rely on this list to keep other names out, so a name added here must
// be known there as well.
ArgSpec secret_name_arg() {
    return arg::one_of("name", "a secret name (\"ai-key\" or \"google-drive\")", {"ai-key", "google-drive"});
}

// Makes the handler for a row that was given none. The closure owns its copy of the name because
// it lives on in the table after build_table() has returned.
Handler unavailable(std::string name) {
    return [name = std::move(name)](const Invocation&) { return not_available(name); };
}

// Derives the path from the running executable: when /proc/self/exe points to /opt/quarn/quarn,
// the answer is /opt/quarn/quarn-mcp. Nothing here looks whether quarn-mcp exists, so a path in
// the answer doesn't mean that the server is installed.
Answer mcp_server_path(const Invocation&) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return Answer::reject("Couldn't find Quarn's own app file.");
    auto folder = exe.parent_path();
    // The parent of "/" is "/" itself, so the comparison catches a path with no folder above it.
    if (folder.empty() || folder == exe) return Answer::reject("Couldn't find Quarn's app folder.");
    // A Linux path is plain bytes and need not be UTF-8, while JSON text must be, so the path is
    // converted before it becomes an answer.
    return Answer::of(utf8_lossy((folder / "quarn-mcp").string()));
}

// Library file commands: the arguments were checked by the table.
library_files::LibraryRoot root_of(const Invocation& inv) { return *library_files::read_library_root(inv["root"]); }

// There are three outcomes: a failure rejects with its sentence, a missing file answers null, and
// an existing file answers its text, which is "" for an empty one. Pages can thus tell missing
// from empty. In **text the first step opens the Result and the second the optional.
Answer read_library_text(const Invocation& inv) {
    auto text = library_files::read_library_text(root_of(inv), inv.string("path"));
    if (!text) return Answer::reject(text.error());
    return Answer::of(*text ? json(**text) : json(nullptr));
}

Answer write_library_text(const Invocation& inv) {
    return answer(library_files::write_library_text(root_of(inv), inv.string("path"), inv.string("text")));
}

Answer read_library_bytes(const Invocation& inv) {
    return answer(library_files::read_library_bytes(root_of(inv), inv.string("path")));
}

// The body is the file itself, so there are no JSON arguments and root_of() has nothing to read.
// The headers go along with the bytes for the library function to interpret.
Answer write_library_bytes(const Invocation& inv) {
    return answer(library_files::write_library_bytes(inv.call.headers, inv.call.bytes));
}

Answer remove_library_path(const Invocation& inv) {
    return answer(library_files::remove_library_path(root_of(inv), inv.string("path")));
}

// The batch forms take the paths in order; a list longer than kMaxPathsAtOnce is refused.
constexpr std::size_t kMaxPathsAtOnce = 1000;
// The sentence spells out the limit, so it has to change together with kMaxPathsAtOnce.
constexpr const char* kTooManyPaths = "Ask for at most 1,000 library files at once.";

// Each path's text ({"text": the text, or null when missing}) or its failure ({"error": ...}).
Answer read_library_texts(const Invocation& inv) {
    const json& paths = inv["paths"];
    // Exactly 1,000 paths pass and 1,001 are refused, before the first file is touched.
    if (paths.size() > kMaxPathsAtOnce) return Answer::reject(kTooManyPaths);
    const auto root = root_of(inv);
    json answers = json::array();
    // One entry is added per path, in the order asked, so answers[i] belongs to paths[i],
    // duplicates included. A failure fills its own slot and the loop goes on: when the second of
    // three can't be read, the page gets a text, an error and a text.
    for (const auto& path : paths) {
        auto text = library_files::read_library_text(root, path.get<std::string>());
        if (!text) answers.push_back({{"error", text.error()}});
        else answers.push_back({{"text", *text ? json(std::move(**text)) : json(nullptr)}});
    }
    return Answer::of(std::move(answers));
}

// Removes the paths in order and stops at the first that could not be removed:
// {"removed": how many went} and, after a failure, {"error": its sentence}.
Answer remove_library_paths(const Invocation& inv) {
    const json& paths = inv["paths"];
    if (paths.size() > kMaxPathsAtOnce) return Answer::reject(kTooManyPaths);
    const auto root = root_of(inv);
    std::size_t removed = 0;
    // Earlier removals aren't undone, which is why a failure is answered and not rejected: a
    // rejection would lose the count. With five paths and the third failing, removed is 2,
    // paths[2] is the one that failed, and the last two weren't tried.
    for (const auto& path : paths) {
        auto done = library_files::remove_library_path(root, path.get<std::string>());
        if (!done) return Answer::of(json{{"removed", removed}, {"error", done.error()}});
        ++removed;
    }
    // An empty list also ends here, with removed 0.
    return Answer::of(json{{"removed", removed}});
}

Answer list_library_folder(const Invocation& inv) {
    return answer(library_files::list_library_folder(root_of(inv), inv.string("path")));
}

// Every page asks for the folder as it opens the library: the first ask of this process
// also sweeps the temporary files that interrupted writes left.
Answer library_folder_path(const Invocation&) {
    // The outcome of the sweep isn't part of the answer. When the folder can't be determined the
    // sweep is skipped, and the call below alone decides what the page hears.
    if (auto folder = library_files::library_folder()) library_files::sweep_library_folder_once(*folder);
    return answer(library_files::library_folder_path());
}

Answer library_folder_size(const Invocation&) { return answer(library_files::library_folder_size()); }

// Having no path is an ordinary result here: the answer is null, not a rejection.
Answer icloud_folder_path(const Invocation&) {
    auto path = library_files::icloud_folder_path();
    return Answer::of(path ? json(*path) : json(nullptr));
}

Answer download_icloud_file(const Invocation& inv) {
    return answer(library_files::download_icloud_file(inv.string("path")));
}

// The order matters: the limit comes from the headers, the body's size is held against it, and
// only then are the bytes parsed. An image over the limit is refused before any parsing is spent
// on it.
Answer extract_image_metadata(const Invocation& inv) {
    auto limit = image_metadata::read_size_limit(inv.call.headers);
    if (!limit) return Answer::reject(limit.error());
    if (auto valid = image_metadata::validate_size(inv.call.bytes.size(), *limit); !valid)
        return Answer::reject(valid.error());
    auto metadata = image_metadata::metadata_from_bytes(inv.call.bytes, *limit);
    if (!metadata) return Answer::reject(metadata.error());
    return Answer::of(image_metadata::to_json(*metadata));
}

// Panels, tray and settings window: the shell's hosts (none in the test host).
PanelHost* panels(const Invocation& inv) { return inv.shell ? inv.shell->panel_host() : nullptr; }
// Whole and fractional JSON numbers both come out as a double, so 320 and 320.5 are read alike.
// The row must list the key as a number, because get<double>() throws on a string or null.
double number(const Invocation& inv, const char* key) { return inv[key].get<double>(); }
// Reads through double so that 8080 and 8080.0 give the same port. The cast to 16 bits checks no
// range itself and relies on arg::port in the command's row.
std::uint16_t port_of(const Invocation& inv) {
    const json& v = inv["port"];
    return static_cast<std::uint16_t>(v.get<double>());
}

// Builds the rows in groups, with one add() or add_raw() call per command. A row's argument list
// is what its handler takes for granted: handlers read inv["path"] and the like without checking,
// so a key used in a handler must also stand in the row, with the same spelling and a matching
// type. What has to outlast a call is kept in inv.state, and commands that belong together are
// handed the same state object.
std::vector<Command> build_table() {
    std::vector<Command> t;
    // Room to begin with, not a limit: the vector can grow past 64 rows.
    t.reserve(64);
    // Returns the new row so that a further field can be set on it. Growing the vector moves the
    // rows, so the pointer holds only until the next row is added and has to be used in the same
    // statement.
    auto add = [&t](std::string name, Kind kind, std::vector<ArgSpec> args, Handler handler = {}) {
        Command c;
        // Copied, not moved, because unavailable() may still need the name below.
        c.name = name;
        c.kind = kind;
        c.args = std::move(args);
        c.handler = handler ? std::move(handler) : unavailable(name);
        t.push_back(std::move(c));
        return &t.back();
    };
    // Adds a row whose body is raw bytes. It lists no arguments, so anything a handler needs
    // beside the bytes must come from the headers or the shared state. The sentence tells the page
    // what to send in place of JSON.
    auto add_raw = [&t](std::string name, Kind kind, std::string json_body_sentence, Handler handler = {}) {
        Command c;
        c.name = name;
        c.kind = kind;
        c.raw_body_sentence = std::move(json_body_sentence);
        c.handler = handler ? std::move(handler) : unavailable(name);
        t.push_back(std::move(c));
    };

    // Library files
    add("read_library_text", Async, {root_arg(), arg::string("path")}, read_library_text);
    add("write_library_text", Async, {root_arg(), arg::string("path"), arg::string("text")}, write_library_text);
    add("read_library_bytes", Async, {root_arg(), arg::string("path")}, read_library_bytes);
    add_raw("write_library_bytes", Async, "Send the file as raw bytes.", write_library_bytes);
    add("remove_library_path", Async, {root_arg(), arg::string("path")}, remove_library_path);
    add("list_library_folder", Async, {root_arg(), arg::string("path")}, list_library_folder);
    // The limit on the number of paths is held by the two batch handlers, not by their rows.
    add("read_library_texts", Async, {root_arg(), arg::string_array("paths")}, read_library_texts);
    add("remove_library_paths", Async, {root_arg(), arg::string_array("paths")}, remove_library_paths);
    add("library_folder_path", Sync, {}, library_folder_path);
    add("library_folder_size", Async, {}, library_folder_size);
    add("sweep_unrecorded_item_folders", Async, {},
        [](const Invocation&) { return answer(unrecorded_items::sweep_unrecorded_item_folders()); });

    // Library index and embedding index
    add("query_library_database", Async,
        {arg::named("statement", "an SQL statement object", library_index::is_sql_statement)},
        [](const Invocation& inv) {
            // The rows come back as finished JSON text and go out through of_json_text. Answer::of
            // would turn that text into one JSON string, which the page would have to parse a
            // second time.
            auto rows = library_index::query_library_database_text(library_index::read_sql_statement(inv["statement"]));
            return rows.ok() ? Answer::of_json_text(std::move(*rows)) : Answer::reject(rows.error());
        });
    add("execute_library_transaction", Async,
        {arg::named("statements", "a list of SQL statement objects", library_index::is_sql_statement_list)},
        [](const Invocation& inv) {
            // The whole list is read into statements before the transaction function is called, so
            // a problem while reading leaves the database untouched.
            return answer(
                library_index::execute_library_transaction(library_index::read_sql_statements(inv["statements"])));
        });
    add("initialize_item_embedding_index", Async, {},
        [](const Invocation&) { return answer(item_embedding_index::initialize_item_embedding_index()); });
    add("read_item_embedding_metadata", Async, {},
        [](const Invocation&) { return answer(item_embedding_index::read_item_embedding_metadata()); });
    add("upsert_item_embedding", Async,
        {arg::named("embedding", "an item embedding object", item_embedding_index::is_stored_item_embedding)},
        [](const Invocation& inv) {
            return answer(
                item_embedding_index::upsert_item_embedding(item_embedding_index::read_stored_item_embedding(inv["embedding"])));
        });
    add("remove_item_embeddings", Async, {arg::string_array("itemIds")}, [](const Invocation& inv) {
        return answer(item_embedding_index::remove_item_embeddings(inv["itemIds"].get<std::vector<std::string>>()));
    });
    add("nearest_item_embeddings", Async,
        {arg::number_array("queryVector"), arg::string("model"), arg::unsigned_size("limit")},
        [](const Invocation& inv) {
            // The index compares floats while JSON numbers are read as doubles, so each component
            // is narrowed. The order is kept, as a component's position is its dimension.
            std::vector<float> query;
            query.reserve(inv["queryVector"].size());
            for (const auto& v : inv["queryVector"]) query.push_back(static_cast<float>(v.get<double>()));
            // A page may send 5 or 5.0, and both give 5. Integers are read directly rather than
            // through double, which can't hold every whole number above 2^53 exactly.
            const json& limit = inv["limit"];
            const auto k = limit.is_number_float() ? static_cast<std::uint64_t>(limit.get<double>())
                                                   : limit.get<std::uint64_t>();
            return answer(item_embedding_index::nearest_item_embeddings(query, inv.string("model"), k));
        });

    // Tray, network, server path
    add("update_tray", Sync, {arg::string_or_null("title"), arg::string("syncLabel")}, [](const Invocation& inv) {
        // The title may be null but the sync label may not. Every update works on the same
        // tray_menu in the shared state.
        return answer(tray::update_tray(inv.shell, inv.state->tray_menu, inv.string_or_null("title"),
                                        inv.string("syncLabel")));
    });
    // The interrupted answer is set through the pointer that add() returns. It is false, so an
    // interrupted check reads as having no connection.
    add("has_internet_connection", AsyncNoPool, {}, [](const Invocation&) {
        return Answer::of(network::has_internet_connection());
    })->interrupted_answer = Answer::of(false);
    add("mcp_server_path", Sync, {}, mcp_server_path);

    // Settings window and panels
    add("open_settings_window", Sync, {arg::string_or_null("section")}, [](const Invocation& inv) {
        return answer(settings_window::open(inv.shell, inv.string_or_null("section")));
    });
    // Show, resize and drag share capture_hud_placement, so a new command that places or moves
    // this panel has to be given the same object. Hide and focus do without it.
    add("show_capture_hud", Sync, {}, [](const Invocation& inv) {
        return answer(capture_hud::show_capture_hud(panels(inv), inv.state->capture_hud_placement));
    });
    add("hide_capture_hud", Sync, {},
        [](const Invocation& inv) { return answer(capture_hud::hide_capture_hud(panels(inv))); });
    add("focus_capture_hud", Sync, {},
        [](const Invocation& inv) { return answer(capture_hud::focus_capture_hud(panels(inv))); });
    add("resize_capture_hud", Sync, {arg::number("height")}, [](const Invocation& inv) {
        return answer(capture_hud::resize_capture_hud(panels(inv), inv.state->capture_hud_placement,
                                                      number(inv, "height")));
    });
    add("drag_capture_hud", Sync, {}, [](const Invocation& inv) {
        return answer(capture_hud::drag_capture_hud(panels(inv), inv.state->capture_hud_placement));
    });
    // Quick capture gets its size with each show and has no resize command, unlike the capture HUD
    // and the voice recorder.
    add("show_quick_capture", Sync, {arg::number("width"), arg::number("height")}, [](const Invocation& inv) {
        return answer(quick_capture::show_quick_capture(panels(inv), inv.state->quick_capture_placement,
                                                        number(inv, "width"), number(inv, "height")));
    });
    add("hide_quick_capture", Sync, {},
        [](const Invocation& inv) { return answer(quick_capture::hide_quick_capture(panels(inv))); });
    // Show takes no size here; the page sets width and height through resize_voice_recorder. Show,
    // resize and drag share one placement object, separate from those of the other panels.
    add("show_voice_recorder", Sync, {}, [](const Invocation& inv) {
        return answer(voice_recorder::show_voice_recorder(panels(inv), inv.state->voice_recorder_placement));
    });
    add("hide_voice_recorder", Sync, {},
        [](const Invocation& inv) { return answer(voice_recorder::hide_voice_recorder(panels(inv))); });
    add("focus_voice_recorder", Sync, {},
        [](const Invocation& inv) { return answer(voice_recorder::focus_voice_recorder(panels(inv))); });
    add("resize_voice_recorder", Sync, {arg::number("width"), arg::number("height")}, [](const Invocation& inv) {
        return answer(voice_recorder::resize_voice_recorder(panels(inv), inv.state->voice_recorder_placement,
                                                            number(inv, "width"), number(inv, "height")));
    });
    add("drag_voice_recorder", Sync, {}, [](const Invocation& inv) {
        return answer(voice_recorder::drag_voice_recorder(panels(inv), inv.state->voice_recorder_placement));
    });
    // Staging and taking are two calls joined by staged_capture_files: the bytes go in here, and
    // take_capture_file asks for them by id. Both must be given the same state object, or an id
    // would lead nowhere.
    add_raw("stage_capture_file", Sync, "Staging a capture file expects its raw bytes.", [](const Invocation& inv) {
        return answer(capture_files::stage_capture_file(inv.state->staged_capture_files, inv.call.bytes));
    });
    add("take_capture_file", Sync, {arg::string("id")}, [](const Invocation& inv) {
        return answer(capture_files::take_capture_file(inv.state->staged_capture_files, inv.string("id")));
    });

    // Speech to text
    add("whisper_models", Sync, {}, [](const Invocation&) {
        return Answer::of(json(whisper_models::whisper_models(whisper_models::installed_catalog())));
    });
    add("download_whisper_model", Async, {arg::string("name")}, [](const Invocation& inv) {
        ShellServices* shell = inv.shell;
        // The event is handed to the main thread, where window work belongs, whichever thread
        // reports the progress. The progress is turned into JSON before the hand-over, because p
        // is a reference that need not outlive this call. Without a shell the progress is dropped
        // and the download goes on.
        auto report = [shell](const whisper_models::WhisperDownloadProgress& p) {
            if (!shell) return;
            shell->run_on_main([shell, payload = json(p)] { shell->emit(whisper_models::kProgressEvent, payload); });
        };
        return answer(whisper_models::download_whisper_model(whisper_models::installed_catalog(),
                                                             inv.state->whisper_model_download, inv.string("name"),
                                                             report));
    });
    add("remove_whisper_model", Sync, {arg::string("name")}, [](const Invocation& inv) {
        return answer(whisper_models::remove_whisper_model(whisper_models::installed_catalog(), inv.string("name")));
    });
    // Reaches the download through whisper_model_download, the same object that
    // download_whisper_model was given. The page gets null whether or not a download was running.
    add("cancel_whisper_download", Sync, {}, [](const Invocation& inv) {
        whisper_models::cancel_whisper_download(inv.state->whisper_model_download);
        return Answer::of(nullptr);
    });
    // A null language or model is passed on as no choice. Calls share the one whisper_transcriber
    // in the state.
    add("transcribe_audio_file", Async,
        {arg::string("path"), arg::string_or_null("language"), arg::string_or_null("model")},
        [](const Invocation& inv) {
            return answer(transcription::transcribe_audio_file(inv.state->whisper_transcriber, inv.string("path"),
                                                               inv.string_or_null("language"),
                                                               inv.string_or_null("model")));
        });

    // Documents and media
    add_raw("copy_picture_to_clipboard", Async, "Send the picture as raw PNG bytes.", [](const Invocation& inv) {
        return answer(clipboard::copy_picture_to_clipboard(clipboard::installed_host(), inv.call.bytes));
    });
    // The two kinds listed here must be ones that clipboard::read_kind knows, since its result is
    // dereferenced in the handler. A null fileName is passed on as no name.
    add("copy_library_file_to_clipboard", Async,
        {arg::string("path"), arg::one_of("kind", "a clipboard file kind (\"image\" or \"file\")", {"image", "file"}),
         arg::string_or_null("fileName")},
        [](const Invocation& inv) {
            // The root is fixed, so this command takes files of the library root only and has no
            // root argument. A path that can't be resolved rejects before the clipboard is
            // touched.
            auto file = library_files::resolve(library_files::LibraryRoot::library, inv.string("path"));
            if (!file) return Answer::reject(file.error());
            return answer(clipboard::copy_file_to_pasteboard(clipboard::installed_host(), *file,
                                                             *clipboard::read_kind(inv.string("kind")),
                                                             inv.string_or_null("fileName")));
        });
    add("read_clipboard_files", Async, {}, [](const Invocation&) {
        return answer(clipboard::read_clipboard_files(clipboard::installed_host()));
    });
    add("read_dropped_files", Async, {}, [](const Invocation&) {
        // read_dropped_files returns a plain list with no failure case; wrapping it in a Result
        // lets answer() treat it like the clipboard list above.
        return answer(Result<clipboard::ClipboardFileList>(clipboard::read_dropped_files()));
    });
    add("read_clipboard_file", Async, {arg::string("id")},
        [](const Invocation& inv) { return answer(clipboard::read_clipboard_file(inv.string("id"))); });
    add_raw("save_picture_to_downloads", Async, "Send the picture as raw bytes.", [](const Invocation& inv) {
        return answer(picture_downloads::save_picture_to_downloads(inv.call.headers, inv.call.bytes));
    });
    add("save_library_file_to_downloads", Async, {arg::string("path"), arg::string("fileName")},
        [](const Invocation& inv) {
            auto saved = picture_downloads::save_library_file_to_downloads(inv.string("path"), inv.string("fileName"));
            if (!saved) return Answer::reject(saved.error());
            // The result is a path object, so it is turned into text here instead of going through
            // answer().
            return Answer::of(saved->string());
        });
    add_raw("extract_image_metadata", Async, "Send the image as raw binary data.", extract_image_metadata);
    // The three document commands ask for the installed tool at each call, so the table holds no
    // tool of its own.
    add("write_document_preview", Async, {arg::string("path")}, [](const Invocation& inv) {
        return answer(document_previews::write_document_preview(document_previews::installed_tool(), inv.string("path")));
    });
    add("preview_document", Async, {arg::string("path")}, [](const Invocation& inv) {
        // The sheets have their own to_json, so the Result is opened here, as it is for image
        // metadata.
        auto sheets = quick_look_sheets::preview_document(document_previews::installed_tool(), inv.string("path"));
        if (!sheets) return Answer::reject(sheets.error());
        return Answer::of(quick_look_sheets::to_json(*sheets));
    });
    add("draw_document_thumbnail", Async, {arg::string("path")}, [](const Invocation& inv) {
        return answer(document_previews::draw_document_thumbnail(document_previews::installed_tool(), inv.string("path")));
    });

    // Secrets
    add("read_secret", Sync, {secret_name_arg()}, [](const Invocation& inv) {
        // Null means that nothing is stored under the name, while a store that can't be read
        // rejects. A page must not take the second for the first, or it would treat saved details
        // as never entered.
        auto text = secrets::read_secret(*secrets::read_secret_name(inv.string("name")));
        if (!text) return Answer::reject(text.error());
        return Answer::of(*text ? json(**text) : json(nullptr));
    });
    add("write_secret", Sync, {secret_name_arg(), arg::string("value")}, [](const Invocation& inv) {
        return answer(secrets::write_secret(*secrets::read_secret_name(inv.string("name")), inv.string("value")));
    });
    add("delete_secret", Sync, {secret_name_arg()}, [](const Invocation& inv) {
        return answer(secrets::delete_secret(*secrets::read_secret_name(inv.string("name"))));
    });

    // Sign-in loopback and iCloud Drive
    add("listen_for_oauth_redirect", Sync, {}, [](const Invocation& inv) {
        // Starts the sign-in sequence: the port answered here is the one the page passes to
        // wait_for_oauth_redirect, or to cancel_oauth_redirect to give up. All three work on the
        // same oauth_redirects, where the port tells one sign-in from another.
        auto port = oauth_redirect::listen_for_oauth_redirect(inv.state->oauth_redirects);
        if (!port) return Answer::reject(port.error());
        return Answer::of(*port);
    });
    add("wait_for_oauth_redirect", Async, {arg::port("port")}, [](const Invocation& inv) {
        return answer(oauth_redirect::wait_for_oauth_redirect(inv.state->oauth_redirects, port_of(inv)));
    });
    add("cancel_oauth_redirect", Sync, {arg::port("port")}, [](const Invocation& inv) {
        // Cancelling reports nothing back, so the answer is null whatever the port.
        oauth_redirect::cancel_oauth_redirect(inv.state->oauth_redirects, port_of(inv));
        return Answer::of(nullptr);
    });
    // The interrupted answer is the same null that the handler gives when there is no folder, so
    // pages have one case to deal with.
    add("icloud_folder_path", Async, {}, icloud_folder_path)->interrupted_answer = Answer::of(nullptr);
    add("download_icloud_file", Async, {arg::string("path")}, download_icloud_file);

    // Updates
    add("check_for_update", Async, {}, updater_commands::check_for_update);
    add("download_update", Async, {arg::unsigned_size("id")}, updater_commands::download_update);
    add("install_update", Async, {arg::unsigned_size("id")}, updater_commands::install_update);

    // Timer notch
    add("show_timer_notch", Sync, {},
        [](const Invocation& inv) { return answer(timer_notch::show_timer_notch(panels(inv))); });
    // The notch commands need only the panel host; no placement from the shared state goes with
    // them.
    add("hide_timer_notch", Sync, {},
        [](const Invocation& inv) { return answer(timer_notch::hide_timer_notch(panels(inv))); });
    add("show_main_window_from_notch", Sync, {}, [](const Invocation& inv) {
        // Goes through the tray module's own function, so the notch and the tray bring up the main
        // window in the same way.
        tray::show_main_window(inv.shell);
        return Answer::of(nullptr);
    });
    return t;
}

}  // namespace

// The table is built on the first call and kept until the process ends. C++ makes the start of a
// local static safe when several threads call at once. The rows no longer move after that, so
// references to them stay valid.
const std::vector<Command>& command_table() {
    static const std::vector<Command> table = build_table();
    return table;
}

}  // namespace quarn::dispatcher
