/*
 * Reads the update server's manifest into a Release and orders version strings. Both jobs rest on
 * read_version: parse uses it to turn away a manifest whose version can't be compared, and
 * compare_versions uses it on both sides before is_newer reduces the order to yes or no. Nothing
 * is kept between calls, and bad input comes back as an error, an empty optional or false.
 */
#include "updater/release_manifest.h"

#include <charconv>
#include <vector>

#include "core/json.h"
#include "core/json_reader.h"

namespace quarn::release_manifest {

namespace {

struct Version {
    std::vector<unsigned long long> core;
    std::vector<std::string> pre;
};

bool numeric(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> out;
    // Yields at least one piece and keeps empty ones, so "1..2" gives "1", "" and "2" and the
    // caller can reject the gap.
    while (true) {
        auto at = s.find(by);
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos) break;
        s.remove_prefix(at + 1);
    }
    return out;
}

std::optional<Version> read_version(std::string_view s) {
    if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
    // Build text goes first, so a dash inside it isn't taken for a pre-release: "1.2.3+a-b" is
    // read as 1.2.3.
    s = s.substr(0, s.find('+'));
    Version v;
    auto dash = s.find('-');
    if (dash != std::string_view::npos) {
        for (auto part : split(s.substr(dash + 1), '.')) {
            if (part.empty()) return std::nullopt;
            v.pre.emplace_back(part);
        }
        s = s.substr(0, dash);
    }
    auto parts = split(s, '.');
    if (parts.size() != 3) return std::nullopt;
    for (auto p : parts) {
        // Eighteen digits always fit in unsigned long long, so the from_chars result needs no
        // check.
        if (!numeric(p) || p.size() > 18) return std::nullopt;
        unsigned long long n = 0;
        std::from_chars(p.data(), p.data() + p.size(), n);
        v.core.push_back(n);
    }
    return v;
}

std::string text_field(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    auto x = read_version(a), y = read_version(b);
    if (!x || !y) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (x->core[i] != y->core[i]) return x->core[i] < y->core[i] ? -1 : 1;
    // With equal cores, the side without pre-release parts is newer: 1.0.0 is above 1.0.0-rc.1.
    if (x->pre.empty() || y->pre.empty()) {
        if (x->pre.empty() == y->pre.empty()) return 0;
        return x->pre.empty() ? 1 : -1;
    }
    for (std::size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i) {
        const auto &p = x->pre[i], &q = y->pre[i];
        bool pn = numeric(p), qn = numeric(q);
        if (pn && qn) {
            // Digit strings are compared by length and then as text, so "9" is below "10" and no
            // length can overflow.
            if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
            if (p != q) return p < q ? -1 : 1;
        } else if (pn != qn) {
            // A numeric part ranks below a textual one: 1.0.0-1 is below 1.0.0-beta.
            return pn ? -1 : 1;
        } else if (p != q) {
            return p < q ? -1 : 1;
        }
    }
    // All shared parts are equal, so the longer list is newer: rc is below rc.1.
    if (x->pre.size() == y->pre.size()) return 0;
    return x->pre.size() < y->pre.size() ? -1 : 1;
}

bool is_newer(std::string_view announced, std::string_view running) {
    auto order = compare_versions(announced, running);
    return order && *order > 0;
}

Result<Release> parse(std::string_view text, std::string_view platform) {
    // Nesting is limited while parsing, so no copy or dump of the value can run out of stack.
    auto parsed = parse_limited_json<json>(text);
    if (!parsed || parsed->too_deep || !parsed->value.is_object())
        return error("The update server's manifest isn't JSON.");
    const json& doc = parsed->value;
    Release r;
    r.version = text_field(doc, "version");
    if (!read_version(r.version)) return error("The update server's manifest names no version.");
    r.notes = text_field(doc, "notes");
    r.pub_date = text_field(doc, "pub_date");
    const json* entry = nullptr;
    // Once "platforms" is an object, the top-level "url" is not consulted, even if this platform
    // has no entry.
    if (auto p = doc.find("platforms"); p != doc.end() && p->is_object()) {
        if (auto it = p->find(std::string(platform)); it != p->end() && it->is_object()) entry = &*it;
    } else if (doc.contains("url")) {
        entry = &doc;
    }
    if (!entry) return error("The update server offers no release for this platform.");
    r.url = text_field(*entry, "url");
    r.signature = text_field(*entry, "signature");
    if (r.url.empty() || r.signature.empty())
        return error("The update server's release has no archive address or no signature.");
    return r;
}

}  // namespace quarn::release_manifest
