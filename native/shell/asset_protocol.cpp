/*
 * Turns the path and Range header of an asset request into a plan, and reads the bytes a plan
 * names. plan() decodes the path, lets asset_scope decide whether the file may be served, and
 * settles status, offset and length; parse_range() does the range arithmetic. A refusal is a plan
 * too, with a status and a sentence but no file. Reading is a separate step that opens the file
 * afresh, so the file may have changed since it was planned.
 */
#include "shell/asset_protocol.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <unistd.h>

#include "config/asset_scope.h"
#include "library/library_files.h"
#include "shell/ipc_protocol.h"

namespace quarn::asset_protocol {

namespace fs = std::filesystem;

namespace {

Plan refused(int status, std::string message) {
    Plan p;
    p.status = status;
    p.message = std::move(message);
    return p;
}

// The whole text must be digits: "12x" and "+5" fail, and so does a value past 64 bits, which
// from_chars reports as an error.
bool number(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

std::optional<ByteRange> parse_range(std::string_view h, std::uint64_t total, std::uint64_t open_chunk) {
    while (!h.empty() && h.front() == ' ') h.remove_prefix(1);
    if (h.substr(0, 6) != "bytes=") return std::nullopt;
    h.remove_prefix(6);
    if (auto comma = h.find(','); comma != std::string_view::npos) h = h.substr(0, comma);  // first range only
    while (!h.empty() && h.back() == ' ') h.remove_suffix(1);
    auto dash = h.find('-');
    if (dash == std::string_view::npos || total == 0) return std::nullopt;
    std::string_view a = h.substr(0, dash), b = h.substr(dash + 1);
    std::uint64_t first = 0, last = 0;
    if (a.empty()) {  // the last n bytes
        std::uint64_t n = 0;
        if (!number(b, n) || n == 0) return std::nullopt;
        // With total 1000, "bytes=-200" gives 800 to 999. An n of 1000 or more gives the whole
        // file, which keeps the subtraction from wrapping.
        first = n >= total ? 0 : total - n;
        last = total - 1;
    } else {
        if (!number(a, first) || first >= total) return std::nullopt;
        // With total 100 and a chunk of 10, first 95 gives min(9, 4) = 4, so last is 99.
        if (b.empty()) {
            // Counted from `first` so that no sum can pass the largest number.
            last = first + std::min(open_chunk - 1, total - 1 - first);
        } else {
            if (!number(b, last) || last < first) return std::nullopt;
            last = std::min(last, total - 1);
        }
    }
    return ByteRange{first, last};
}

Plan plan(std::string_view uri_path, std::optional<std::string_view> range) {
    std::string decoded = ipc_protocol::percent_decode(uri_path);
    // "asset://localhost/%2Fhome%2F..." has the path "/%2Fhome..."; the file's path follows the first "/".
    if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
    if (decoded.empty() || decoded.front() != '/' || decoded.find('\0') != std::string::npos)
        return refused(403, "Quarn serves only files inside the library folder.");
    fs::path requested(decoded);
    std::error_code ec;
    // symlink_status doesn't follow a final link, so a dangling link passes here and is left to
    // admit().
    if (!fs::exists(fs::symlink_status(requested, ec)))
        return refused(404, "The file isn't there.");
    auto admitted = asset_scope::admit(requested);
    if (!admitted) return refused(403, "Quarn serves only files inside the library folder.");
    if (!fs::is_regular_file(*admitted, ec)) return refused(404, "The file isn't there.");
    std::uint64_t total = fs::file_size(*admitted, ec);
    if (ec) return refused(404, "The file isn't there.");

    Plan p;
    p.file = *admitted;
    p.total = total;
    // The first 16 bytes and the file name decide the content type. Reading them also shows that
    // the file opens before a 200 or 206 is promised.
    Plan head = p;
    head.length = std::min<std::uint64_t>(total, 16);
    auto first = read_planned(head, 16);
    if (!first) return refused(404, "The file isn't there.");
    p.content_type = asset_scope::content_type(p.file.filename().string(), *first);
    if (range) {
        auto r = parse_range(*range, total);
        if (!r) {
            Plan bad = refused(416, "The requested range isn't in the file.");
            // A 416 answer can name the file's size, so the total goes along.
            bad.total = total;
            return bad;
        }
        p.status = 206;
        p.offset = r->first;
        // Both ends are inclusive: 800 to 999 is 200 bytes.
        p.length = r->last - r->first + 1;
    } else {
        p.length = total;
    }
    return p;
}

std::optional<std::string> read_planned(const Plan& plan, std::uint64_t limit) {
    int fd = library_files::open_regular_file(plan.file);
    if (fd < 0) return std::nullopt;
    std::string body(static_cast<std::size_t>(std::min(plan.length, limit)), '\0');
    std::size_t done = 0;
    while (done < body.size()) {
        ssize_t n = ::pread(fd, body.data() + done, body.size() - done, static_cast<off_t>(plan.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;  // the file shrank since it was planned
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The body can be shorter than planned, so callers must go by its size.
    body.resize(done);
    return body;
}

}  // namespace quarn::asset_protocol
