/*
 * Answers the HTTP, opener, notification and restart operations that pages ask for by name.
 * Control enters at call, which checks the window's grants, then hands the JSON arguments to the
 * handler for the name's prefix; the handler validates what it reads and gives its result to
 * resolve. HTTP requests live in http_fetch's shared client under a window label and a request id:
 * fetch opens one, and fetch_send and fetch_read_body then use its id. Opening, revealing and
 * notifying run on a small pool and answer from its threads, while page_started ends the requests
 * of a window whose page loads again.
 */
#include "shell/plugin_operations.h"

#include <filesystem>
#include <memory>

#include "config/asset_scope.h"
#include "config/capabilities.h"
#include "core/worker_pool.h"
#include "services/desktop_notifications.h"
#include "services/desktop_opener.h"
#include "services/http_fetch.h"
#include "shell/process_restart.h"

namespace quarn::plugin_operations {

namespace {

namespace fs = std::filesystem;
using dispatcher::Answer;

// Opening and notifying wait on other processes: never on the main loop.
WorkerPool& desktop_pool() {
    // Made on first use and shared by opener and notification; with two threads, one slow desktop
    // call still leaves a thread for the next.
    static WorkerPool pool(2);
    return pool;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Answer missing(const std::string& op, const std::string& what) {
    return Answer::reject("The window shell can't run " + op + " without " + what + ".");
}

// A key that is absent and one whose value is not a string both come back as nullopt, so code that
// needs the difference, as for "headers" and "body", looks in args itself.
std::optional<std::string> text(const json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::uint64_t> request_id(const json& args) {
    auto it = args.find("rid");
    // An id above the signed 64-bit maximum turns negative in this read, so it is refused together
    // with real negative numbers; fractions fail the integer test.
    if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
    return it->get<std::uint64_t>();
}

// Collects six bits a character and puts out a byte whenever eight are there. "TWE=" loses its
// "=", then T, W and E give 18 bits: the bytes "M" and "a", with two bits left over that are
// dropped. More than two "=" or a character outside the alphabet, a line break included, gives
// nullopt; an empty string gives no bytes.
std::optional<http_fetch::Bytes> base64_decode(const std::string& in) {
    auto value = [](unsigned char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    http_fetch::Bytes out;
    out.reserve(in.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    std::size_t end = in.size();
    while (end > 0 && in[end - 1] == '=') --end;
    if (in.size() - end > 2) return std::nullopt;
    for (std::size_t i = 0; i < end; ++i) {
        int v = value(static_cast<unsigned char>(in[i]));
        if (v < 0) return std::nullopt;
        // Older bits run off the top of the unsigned buffer, which loses nothing: at most 12 bits
        // are still wanted at a time.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

json header_list(const http_fetch::HeaderList& headers) {
    json out = json::array();
    for (const auto& [name, value] : headers) out.push_back(json::array({name, value}));
    return out;
}

// call has matched the prefix already, so cutting it off leaves the bare name. fetch only opens
// the request and answers its id; sending, reading and cancelling come as calls of their own with
// that id.
void http(const std::string& op, const std::string& label, const std::vector<const capabilities::Grant*>& grants,
          const json& args, Resolve resolve) {
    auto& client = http_fetch::Client::shared();
    const std::string name = op.substr(std::string("shell:http.").size());
    if (name == "fetch") {
        http_fetch::Request request;
        auto url = text(args, "url");
        if (!url) return resolve(missing(op, "an address"));
        request.url = *url;
        if (auto method = text(args, "method")) request.method = *method;
        if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
            // Headers come as pairs, where a name may appear twice, or as an object; one bad entry
            // refuses the request before anything is opened.
            if (it->is_array()) {
                for (const auto& pair : *it) {
                    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                        return resolve(missing(op, "headers as name and value pairs"));
                    request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
                }
            } else if (it->is_object()) {
                for (const auto& [k, v] : it->items()) {
                    if (!v.is_string()) return resolve(missing(op, "headers as name and value pairs"));
                    request.headers.emplace_back(k, v.get<std::string>());
                }
            } else {
                return resolve(missing(op, "headers as name and value pairs"));
            }
        }
        if (auto it = args.find("body"); it != args.end() && !it->is_null()) {
            auto bytes = it->is_string() ? base64_decode(it->get<std::string>()) : std::nullopt;
            if (!bytes) return resolve(missing(op, "a body in base64"));
            request.body = std::move(*bytes);
        }
        // An absent value leaves the request's default in place, and so does "follow".
        if (auto redirect = text(args, "redirect")) {
            if (*redirect == "manual") request.redirect = http_fetch::Redirect::Manual;
            else if (*redirect == "error") request.redirect = http_fetch::Redirect::Error;
            else if (*redirect != "follow") return resolve(missing(op, "\"follow\", \"manual\" or \"error\""));
        }
        if (auto it = args.find("publicOnly"); it != args.end() && !it->is_null()) {
            if (!it->is_boolean()) return resolve(missing(op, "publicOnly as true or false"));
            request.public_only = it->get<bool>();
        }
        // The client gets the scope check as a function, to use on the addresses it is given. It
        // holds its own copy of the grant list, so it can still run after this call has returned.
        auto scope = [grants](const std::string& u) { return capabilities::scope_allows(grants, "shell:http.fetch", u); };
        auto id = client.open(label, std::move(request), scope);
        return resolve(id ? Answer::of(*id) : Answer::reject(id.error()));
    }
    // Everything below works on a request that fetch opened, so a missing or bad id is refused
    // before the name is looked at: even an unknown operation is answered this way when it has no
    // id.
    auto rid = request_id(args);
    if (!rid) return resolve(missing(op, "a request id"));
    if (name == "fetch_send") {
        return client.send(label, *rid, [resolve](Result<http_fetch::ResponseHead> head) {
            if (!head) return resolve(Answer::reject(head.error()));
            resolve(Answer::of(json{{"status", head->status},
                                    {"statusText", head->status_text},
                                    {"headers", header_list(head->headers)},
                                    {"url", head->url},
                                    {"redirected", head->redirected}}));
        });
    }
    if (name == "fetch_read_body") {
        return client.read_body(label, *rid, [resolve](Result<http_fetch::Bytes> chunk) {
            resolve(chunk ? Answer::of_bytes(std::move(*chunk)) : Answer::reject(chunk.error()));
        });
    }
    if (name == "fetch_cancel" || name == "fetch_cancel_body") {
        client.cancel(label, *rid);
        return resolve(Answer::of(nullptr));
    }
    resolve(dispatcher::not_available(op));
}

Answer status_answer(const Status& s) { return s.ok() ? Answer::of(nullptr) : Answer::reject(s.error()); }

void opener(const std::string& op, const std::vector<const capabilities::Grant*>& grants, const json& args,
            Resolve resolve) {
    // The application that opens something is always the desktop's default one.
    if (auto it = args.find("with"); it != args.end() && !it->is_null())
        return resolve(Answer::reject("Quarn opens files only with their default application."));
    if (op == "shell:opener.open_url") {
        auto url = text(args, "url");
        if (!url || url->empty()) return resolve(missing(op, "an address"));
        // The explicit length 5 keeps the NUL in the set; without it the list would end before the
        // NUL, and an address holding one would pass this test.
        if (url->find_first_of(std::string("\r\n\t \0", 5)) != std::string::npos ||
            !capabilities::scope_allows(grants, op, *url))
            return resolve(Answer::reject("This window may not open that address."));
        return desktop_pool().post([u = *url, resolve] { resolve(status_answer(desktop_opener::open_url(u))); });
    }
    if (op == "shell:opener.can_open_url") {
        auto url = text(args, "url");
        if (!url || url->empty()) return resolve(missing(op, "an address"));
        // An address outside the scope gets the answer false rather than a refusal, since the page
        // only asks whether it could be opened.
        if (!capabilities::scope_allows(grants, op, *url)) return resolve(Answer::of(false));
        return resolve(Answer::of(desktop_opener::can_open_url(*url)));
    }
    if (op == "shell:opener.open_path") {
        auto path = text(args, "path");
        if (!path || path->empty()) return resolve(missing(op, "a path"));
        if (!fs::path(*path).is_absolute() || !capabilities::scope_allows(grants, op, *path))
            return resolve(Answer::reject("This window may not open " + *path + "."));
        // What gets opened is the path that asset_scope gives back, not the text from the page.
        auto admitted = asset_scope::admit(*path);
        if (!admitted) return resolve(Answer::reject("This window may not open " + *path + "."));
        return desktop_pool().post([p = *admitted, resolve] { resolve(status_answer(desktop_opener::open_path(p))); });
    }
    if (op == "shell:opener.reveal_item_in_dir") {
        // "path" and "paths" may both be given and are joined. The whole list has to be admitted
        // before the work is posted, so one refused path means that nothing is shown.
        std::vector<std::string> given;
        if (auto one = text(args, "path")) given.push_back(*one);
        if (auto it = args.find("paths"); it != args.end() && it->is_array()) {
            for (const auto& p : *it) {
                if (!p.is_string()) return resolve(missing(op, "a list of paths"));
                given.push_back(p.get<std::string>());
            }
        }
        if (given.empty()) return resolve(missing(op, "a path"));
        std::vector<fs::path> paths;
        for (const auto& p : given) {
            // The library folder itself is shown too: the sidebar's Show in Files shows it.
            auto admitted = asset_scope::admit_folder_or_inside(p);
            if (!admitted) return resolve(Answer::reject("This window may not show " + p + "."));
            paths.push_back(*admitted);
        }
        return desktop_pool().post([paths, resolve] { resolve(status_answer(desktop_opener::reveal(paths))); });
    }
    resolve(dispatcher::not_available(op));
}

void notification(const std::string& op, const json& args, Resolve resolve) {
    const std::string name = op.substr(std::string("shell:notification.").size());
    if (name == "is_permission_granted") return resolve(Answer::of(true));
    if (name == "request_permission" || name == "permission_state") return resolve(Answer::of("granted"));
    if (name == "notify" || name == "show") {
        auto title = text(args, "title");
        if (!title) return resolve(missing(op, "a title"));
        std::string body = text(args, "body").value_or("");
        return desktop_pool().post([t = *title, body, resolve] {
            auto id = desktop_notifications::notify(t, body);
            resolve(id ? Answer::of(*id) : Answer::reject(id.error()));
        });
    }
    if (name == "cancel") {
        auto it = args.find("id");
        // Ids are 32 bits wide: without the upper bound, 4294967296 would wrap to 0 and name
        // another notification.
        if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
            it->get<std::int64_t>() > 0xFFFFFFFF)
            return resolve(missing(op, "a notification id"));
        auto id = it->get<std::uint32_t>();
        return desktop_pool().post([id, resolve] { resolve(status_answer(desktop_notifications::close(id))); });
    }
    resolve(dispatcher::not_available(op));
}

}  // namespace

bool is_plugin_operation(std::string_view name) {
    return starts_with(name, "shell:http.") || starts_with(name, "shell:opener.") ||
           starts_with(name, "shell:notification.") || starts_with(name, "shell:process.");
}

void call(ShellServices* shell, const dispatcher::Call& call, Resolve resolve) {
    const std::string& op = call.name;
    auto grants = capabilities::check(op, call.window_label);
    if (grants.empty()) return resolve(Answer::reject(capabilities::refusal(op)));
    if (call.raw) return resolve(Answer::reject("The window shell's operations take JSON arguments."));
    // This is a temporary copy that lives until the function returns, so the handlers copy what
    // their posted work needs. Arguments that are not an object count as none, and the handlers
    // then report what they miss.
    const json& args = call.arguments.is_object() ? call.arguments : json::object();
    if (starts_with(op, "shell:http.")) return http(op, call.window_label, grants, args, std::move(resolve));
    if (starts_with(op, "shell:opener.")) return opener(op, grants, args, std::move(resolve));
    if (starts_with(op, "shell:notification.")) return notification(op, args, std::move(resolve));
    if (op == "shell:process.restart") {
        if (!shell) return resolve(Answer::reject("Quarn can't restart from here."));
        // The page is answered before quit, since no answer can reach it once the event loop has
        // ended. The restart itself waits for exec_if_requested.
        process_restart::request();
        resolve(Answer::of(nullptr));
        shell->quit(0);
        return;
    }
    resolve(dispatcher::not_available(op));
}

void page_started(const std::string& label) { http_fetch::Client::shared().forget_owner(label); }

}  // namespace quarn::plugin_operations
