#pragma once
// The secret store: named secrets kept as text in the system password store (the
// Secret Service), one item per name with service = the application identifier and
// account = the name's wire value.
//
// Every call answers within a few seconds: a password store that does not answer in
// time (no session bus, a daemon that hangs, an unlock prompt nobody can see) counts
// as unavailable. Secret values are never logged.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quarn::secrets {

enum class SecretName { AiKey, GoogleDrive };

// "ai-key" or "google-drive"; nothing for any other text.
std::optional<SecretName> read_secret_name(std::string_view wire);
const char* wire_name(SecretName name);

inline constexpr const char* kUnavailable = "Your system's password store is unavailable.";
inline constexpr const char* kCouldNotRead = "Couldn't unlock Quarn's saved details. Try again.";
inline constexpr const char* kCouldNotSave = "Couldn't save this in your system's password store.";
inline constexpr const char* kCouldNotRemove = "Couldn't remove this from your system's password store.";

// The stored text, or nothing when the store holds no entry for the name.
Result<std::optional<std::string>> read_secret(SecretName name);

// Stores the text, replacing an earlier value.
Status write_secret(SecretName name, const std::string& text);

// Removes the entry; a name without an entry counts as removed.
Status delete_secret(SecretName name);

}  // namespace quarn::secrets
