/*
 * Keeps byte buffers in a shared map until they are taken, which removes them, so an id gives its
 * bytes once. Staging and taking change the map under the store's mutex; after an insertion
 * throws, `broken` makes later calls fail.
 */
#include "panels/capture_files.h"

#include <new>

namespace quarn::capture_files {

Result<std::string> stage_capture_file(StagedCaptureFiles& store, const std::vector<std::uint8_t>& bytes) {
    // The number is used up before the lock, also by a staging that then fails.
    const std::string id = "capture-file-" + std::to_string(store.counter.fetch_add(1, std::memory_order_relaxed));
    // Copied before locking, so a large copy holds up no other thread and a lack of memory here
    // doesn't mark the store broken.
    std::vector<std::uint8_t> copy;
    try {
        copy = bytes;
    } catch (const std::bad_alloc&) {
        return error(kUnavailable);
    }
    std::lock_guard lock(store.mutex);
    if (store.broken) return error(kUnavailable);
    try {
        store.files[id] = std::move(copy);
    } catch (...) {
        store.broken = true;
        return error(kUnavailable);
    }
    return id;
}

Result<std::vector<std::uint8_t>> take_capture_file(StagedCaptureFiles& store, const std::string& id) {
    std::lock_guard lock(store.mutex);
    if (store.broken) return error(kUnavailable);
    auto it = store.files.find(id);
    if (it == store.files.end()) return error(kNotWaiting);
    std::vector<std::uint8_t> bytes = std::move(it->second);
    store.files.erase(it);
    return bytes;
}

}  // namespace quarn::capture_files
