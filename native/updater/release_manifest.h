#pragma once
// The update server's release manifest ("latest.json"): "version", "notes", "pub_date" and
// "platforms" mapping a platform name to its "url" and "signature" (or "url" and
// "signature" at the top level for a one-platform manifest), and version order.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quarn::release_manifest {

// This build's platform name in "platforms".
inline constexpr const char* kPlatform = "linux-x86_64";

struct Release {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;        // the signed archive
    std::string signature;  // its minisign signature file, in Base64
};

Result<Release> parse(std::string_view text, std::string_view platform = kPlatform);

// Semantic versions ("1.2.3", an optional leading "v", "-pre" parts ordered below the release,
// "+build" ignored); nothing for text that is not one.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// Whether `announced` is newer than `running`; false for an unreadable version.
bool is_newer(std::string_view announced, std::string_view running);

}  // namespace quarn::release_manifest
