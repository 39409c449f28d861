#pragma once
// Writes the browser host manifests so installed browsers can start Quarn's host.
namespace quarn::native_messaging_registration {

// Starts a detached thread that writes the manifests; failures go to standard error only.
void write_browser_manifests_detached();

}  // namespace quarn::native_messaging_registration
