/*
 * Decides whether a path lies in one of the configured asset folders, and picks a content type for
 * a file. Both admission checks resolve the path, then compare it with roots that are expanded
 * from the configured patterns and resolved again on each call. No folder is remembered between
 * calls, so a folder created or relinked while the program runs counts from the next check. A path
 * that can't be resolved gives an empty result, which means it is refused.
 */
#include "config/asset_scope.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "config/app_config.h"

namespace quarn::asset_scope {

namespace fs = std::filesystem;

namespace {

// An empty HOME counts as unset; otherwise "$HOME/Quarn" would expand to "/Quarn" at the file
// system root.
std::optional<fs::path> home() {
    const char* h = std::getenv("HOME");
    if (!h || !*h) return std::nullopt;
    return fs::path(h);
}

std::optional<fs::path> resolved(const fs::path& p) {
    std::error_code ec;
    // canonical follows links and fails for an entry that doesn't exist, so a file not yet created
    // has no resolved form.
    fs::path c = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    return c;
}

}  // namespace

std::optional<fs::path> documents_folder() {
    auto h = home();
    if (!h) return std::nullopt;
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored, since its meaning would change with the working
    // directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') config = x;
    else config = *h / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    // A missing file ends the loop at once, and a value that is neither absolute nor under $HOME
    // is passed over; both end at the default below.
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) return fs::path(h->string() + v.substr(5));
        if (!v.empty() && v.front() == '/') return fs::path(v);
    }
    return *h / "Documents";
}

std::optional<fs::path> expand_variable(std::string_view folder) {
    auto take = [&](std::string_view var, const std::optional<fs::path>& base) -> std::optional<fs::path> {
        if (!base) return std::nullopt;
        std::string rest(folder.substr(var.size()));
        // The strings are joined directly because the rest starts with "/", and the path operator
        // "/" would drop the base before an absolute right side. With HOME=/home/u, "$HOME/Quarn"
        // gives "/home/u" + "/Quarn".
        return fs::path(base->string() + rest);
    };
    if (folder.rfind("$HOME/", 0) == 0) return take("$HOME", home());
    if (folder.rfind("$DOCUMENT/", 0) == 0) return take("$DOCUMENT", documents_folder());
    return std::nullopt;
}

bool inside(const fs::path& folder, const fs::path& path) {
    auto root = resolved(folder);
    auto target = resolved(path);
    if (!root || !target) return false;
    auto r = root->begin(), t = target->begin();
    // Whole components are compared, so /home/u/Quarn2/a is not inside /home/u/Quarn: "Quarn"
    // differs from "Quarn2".
    for (; r != root->end(); ++r, ++t)
        if (t == target->end() || *r != *t) return false;
    // Something must remain after the root's components, so the folder itself is not inside
    // itself.
    return t != target->end();
}

std::vector<fs::path> resolved_roots() {
    std::vector<fs::path> roots;
    for (const auto& pattern : app_config::configuration().security.asset_scope) {
        std::string p = pattern;
        if (p.size() > 3 && p.substr(p.size() - 3) == "/**") p.resize(p.size() - 3);
        if (auto folder = expand_variable(p))
            if (auto c = resolved(*folder)) roots.push_back(*c);
    }
    return roots;
}

std::optional<fs::path> admit(const fs::path& path) {
    // A relative path would be resolved against the working directory, so it is refused first.
    if (!path.is_absolute()) return std::nullopt;
    auto target = resolved(path);
    if (!target) return std::nullopt;
    for (const auto& root : resolved_roots())
        if (inside(root, *target)) return target;
    return std::nullopt;
}

std::optional<fs::path> admit_folder_or_inside(const fs::path& path) {
    if (auto inside_scope = admit(path)) return inside_scope;
    if (!path.is_absolute()) return std::nullopt;
    auto target = resolved(path);
    if (!target) return std::nullopt;
    for (const auto& root : resolved_roots())
        if (root == *target) return target;
    return std::nullopt;
}

std::string content_type(std::string_view name, std::string_view first) {
    static const std::map<std::string, std::string> by_extension = {
        {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"}, {"json", "application/json"}, {"map", "application/json"},
        {"txt", "text/plain; charset=utf-8"}, {"md", "text/markdown; charset=utf-8"},
        {"xml", "application/xml"}, {"svg", "image/svg+xml"},
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"webp", "image/webp"}, {"avif", "image/avif"}, {"ico", "image/x-icon"}, {"bmp", "image/bmp"},
        {"heic", "image/heic"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
        {"wasm", "application/wasm"},
        {"woff2", "font/woff2"}, {"woff", "font/woff"}, {"ttf", "font/ttf"}, {"otf", "font/otf"},
        {"pfb", "application/x-font-type1"},
        {"bcmap", "application/octet-stream"},
        {"wav", "audio/wav"}, {"mp3", "audio/mpeg"}, {"m4a", "audio/mp4"}, {"aac", "audio/aac"},
        {"ogg", "audio/ogg"}, {"oga", "audio/ogg"}, {"opus", "audio/ogg"}, {"flac", "audio/flac"},
        {"weba", "audio/webm"},
        {"mp4", "video/mp4"}, {"m4v", "video/mp4"}, {"mov", "video/quicktime"}, {"webm", "video/webm"},
        {"mkv", "video/x-matroska"},
        {"pdf", "application/pdf"},
    };
    std::string n(name);
    auto slash = n.find_last_of('/');
    auto dot = n.find_last_of('.');
    // The dot must come after the last slash: "/v1.2/readme" has no extension, and its first bytes
    // decide.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = n.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (auto it = by_extension.find(ext); it != by_extension.end()) return it->second;
    }
    auto starts = [&](std::string_view magic) { return first.substr(0, magic.size()) == magic; };
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // the string at once.
    if (starts(std::string_view("\0asm", 4))) return "application/wasm";
    if (starts("\x89PNG")) return "image/png";
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("GIF8")) return "image/gif";
    if (starts("RIFF") && first.substr(8, 4) == "WEBP") return "image/webp";
    if (starts("RIFF") && first.substr(8, 4) == "WAVE") return "audio/wav";
    if (starts("%PDF")) return "application/pdf";
    if (starts("<!doctype html") || starts("<!DOCTYPE html") || starts("<html")) return "text/html; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace quarn::asset_scope
