// The update server's manifest and version order. Oracle: a manifest is refused with one of
// the reader's sentences or gives a release with a readable version, an archive address and
// a signature; comparing two versions gives opposite answers in the two orders, and a
// readable version equals itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "updater/release_manifest.h"

using namespace quarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto release = release_manifest::parse(text);
    if (!release) {
        const std::string& e = release.error();
        FUZZ_CHECK(e == "The update server's manifest isn't JSON." ||
                   e == "The update server's manifest names no version." ||
                   e == "The update server offers no release for this platform." ||
                   e == "The update server's release has no archive address or no signature.");
    } else {
        FUZZ_CHECK(release_manifest::compare_versions(release->version, release->version) == 0);
        FUZZ_CHECK(!release->url.empty() && !release->signature.empty());
    }

    // The input's first line and the rest as two versions.
    const auto cut = text.find('\n');
    const std::string_view a = text.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    auto ab = release_manifest::compare_versions(a, b);
    auto ba = release_manifest::compare_versions(b, a);
    FUZZ_CHECK(ab.has_value() == ba.has_value());
    if (ab) FUZZ_CHECK(*ab == -*ba);
    if (ab) FUZZ_CHECK(release_manifest::is_newer(a, b) == (*ab > 0));
    return 0;
}
