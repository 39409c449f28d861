#include "browser_bridge/library_inbox.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <random>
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

}  // namespace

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
