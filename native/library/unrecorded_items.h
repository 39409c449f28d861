#pragma once
// Item folders without their record: a save writes an item's files first and its item.json
// last, so one cut short (the app killed mid-save) leaves files the library never lists. The
// opening of the library removes them once nothing in them has changed for a while, so that no
// save still under way loses its files.
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace quarn::unrecorded_items {

// Longer than any save takes between its first file and its record.
inline constexpr std::chrono::hours kUnrecordedItemAge{1};

// Removes the folders under `items` that hold no item.json and whose newest entry is older
// than `age`. Links are neither followed nor removed through. Answers how many went.
std::uint64_t remove_unrecorded_item_folders(const std::filesystem::path& items,
                                             std::chrono::seconds age = kUnrecordedItemAge);

// The same in the library folder's "items".
Result<std::uint64_t> sweep_unrecorded_item_folders();

}  // namespace quarn::unrecorded_items
