#include "browser_bridge/library_inbox.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>
#include <sys/random.h>

#include "core/json_reader.h"
#include "library/library_files.h"

namespace quarn::library_inbox {

namespace {

std::uint64_t random_64() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        ssize_t n = ::getrandom(bytes + filled, sizeof value - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // No kernel source: the name only has to differ from other writers'.
            std::random_device device;
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
        filled += static_cast<std::size_t>(n);
    }
    return value;
}

// Texts that carry a whole page or a whole picture, bounded by the frame alone.
bool is_bulk_key(std::string_view key) { return key == "html" || key == "dataUrl"; }

// Counts values and measures texts as the parser reports them; stops at the first that
// passes a limit. Nothing is kept but the open containers' kinds.
class LimitCheck final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<std::string> problem;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& text) override {
        bool bulk = !in_array_.empty() && !in_array_.back() && is_bulk_key(key_);
        if (!bulk && text.size() > kMaxSaveTextBytes) return refuse(kTextTooLong);
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (k.size() > kMaxSaveTextBytes) return refuse(kTextTooLong);
        key_ = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool refuse(const char* sentence) {
        problem = sentence;
        return false;
    }
    bool value() { return ++values_ <= kMaxSaveValues || refuse(kTooManyValues); }
    bool open(bool array) {
        if (!value()) return false;
        in_array_.push_back(array);
        return true;
    }
    bool close() {
        in_array_.pop_back();
        return true;
    }

    std::size_t values_ = 0;
    std::vector<bool> in_array_;
    std::string key_;
};

// The first text of the entry past the limit, walked without recursing.
bool holds_too_long_text(const nlohmann::json& entry) {
    std::vector<const nlohmann::json*> pending{&entry};
    while (!pending.empty()) {
        const nlohmann::json* v = pending.back();
        pending.pop_back();
        if (v->is_string() && v->get_ref<const std::string&>().size() > kMaxSaveTextBytes) return true;
        if (v->is_object()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                if (it.key().size() > kMaxSaveTextBytes) return true;
                if (!(it->is_string() && is_bulk_key(it.key()))) pending.push_back(&*it);
            }
        } else if (v->is_array()) {
            for (const auto& child : *v) pending.push_back(&child);
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> save_limit_problem(std::string_view body) {
    LimitCheck check;
    (void)nlohmann::json::sax_parse(body.begin(), body.end(), &check, nlohmann::json::input_format_t::json, true);
    return check.problem;
}

std::string inbox_entry_name(std::uint64_t unix_milliseconds, std::uint64_t random) {
    char name[64];
    std::snprintf(name, sizeof name, "%" PRIu64 "-%016" PRIx64 ".json", unix_milliseconds, random);
    return name;
}

std::uint64_t unix_milliseconds_now() {
    timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

Status write_inbox_entry(const nlohmann::json& entry) {
    auto library = library_files::library_folder();
    if (!library) return error(library.error());
    if (!entry.is_object()) return error("Quarn can't save that.");
    // Serialising recurses once per level.
    if (nested_deeper_than(entry, kMaxJsonNesting)) return error(kCouldNotPrepare);
    if (holds_too_long_text(entry)) return error(kTextTooLong);
    std::string text;
    try {
        // nlohmann keeps object keys sorted by their UTF-8 bytes, which is code-point order.
        text = entry.dump();
    } catch (const nlohmann::json::exception&) {
        return error(kCouldNotPrepare);
    }
    const std::filesystem::path inbox = *library / ".local" / "inbox";
    Status written = library_files::write_whole_file(inbox / inbox_entry_name(unix_milliseconds_now(), random_64()), text);
    // Every entry has a new name, so no later write of the same target would find what an
    // interrupted one left behind.
    if (written) library_files::remove_stale_temporaries(inbox);
    return written;
}

}  // namespace quarn::library_inbox
