#pragma once
// The network probe: one small plain-HTTP request that tells whether the computer
// can reach the internet.
//
// The probe address is a setting: the environment variable QUARN_PROBE_URL when it is
// set and not empty, else kDefaultProbeUrl. It is read on every call.
#include <string>

namespace quarn::network {

// The desktop's connectivity check page.
inline constexpr const char* kDefaultProbeUrl = "http://nmcheck.gnome.org/check_network_status.txt";

std::string probe_url();

// One GET of the probe address with a 3-second limit until the status line and
// headers have arrived; the body is never read and redirects are not followed.
// True for a status from 200 to 299, false for any other status and every failure.
// Keeps nothing between calls and never writes to standard error.
bool has_internet_connection();

}  // namespace quarn::network
