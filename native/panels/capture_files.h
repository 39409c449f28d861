#pragma once
// Files handed from a panel to the main window: the bytes wait in memory under an id until
// they are taken once.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

namespace quarn {

struct StagedCaptureFiles {
    std::mutex mutex;
    std::map<std::string, std::vector<std::uint8_t>> files;  // guarded by mutex
    bool broken = false;  // an operation failed while holding the lock; guarded by mutex
    std::atomic<std::uint64_t> counter{0};
};

namespace capture_files {

inline constexpr const char* kUnavailable = "Staged capture files are unavailable.";
inline constexpr const char* kNotWaiting = "This file is no longer waiting to be saved.";

// Keeps a copy of the bytes under "capture-file-<n>" and gives the id.
Result<std::string> stage_capture_file(StagedCaptureFiles& store, const std::vector<std::uint8_t>& bytes);
// Removes the bytes staged under the id and gives them.
Result<std::vector<std::uint8_t>> take_capture_file(StagedCaptureFiles& store, const std::string& id);

}  // namespace capture_files
}  // namespace quarn
