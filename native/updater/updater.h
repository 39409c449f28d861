#pragma once
// The updater behind the pages' check, download and install: the manifest read from the
// configured https endpoint, the release archive checked against the configured minisign
// key with the signed version equal to the announced one, and the install in place of the
// application folder. Releases are held here between the steps, by id.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "updater/release_manifest.h"

namespace quarn::updater {

// A build that names no update server answers every check with this sentence.
inline constexpr const char* kNoUpdateServer = "This build of Quarn has no update server.";

struct Settings {
    std::string endpoint;                // https address of the manifest
    std::string public_key;              // minisign public key (file text or its Base64)
    std::string running_version;
    std::filesystem::path app_folder;    // the installed application folder
    std::filesystem::path executable;    // the executable, relative to the folder
    std::filesystem::path download_folder;  // where downloaded archives wait for the install
    std::string ca_file;                 // extra trusted certificates (tests); empty: the system's
};

// From the built-in configuration and the executable remembered at start. Only a run under
// WebDriver automation honours QUARN_UPDATE_ENDPOINT, QUARN_UPDATE_PUBLIC_KEY and
// QUARN_UPDATE_CA_FILE (a test CA for a loopback server).
Settings installed_settings();

struct Announcement {
    std::uint64_t id = 0;
    std::string version;
    std::string current_version;
    std::string notes;
    std::string pub_date;
};
void to_json(json& j, const Announcement& a);

class Updater {
public:
    // A newer release, or nothing when the running version is the newest.
    Result<std::optional<Announcement>> check(const Settings& settings);
    // Downloads the announced release's archive and verifies it.
    Status download(const Settings& settings, std::uint64_t id);
    // Installs a downloaded release; the release is dropped whatever the outcome.
    Status install(const Settings& settings, std::uint64_t id);

private:
    struct Held {
        release_manifest::Release release;
        std::filesystem::path archive;  // set once downloaded and verified
    };
    std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, Held> held_;
};

// The process's updater.
Updater& installed_updater();

// GET over https only; the body, or the failure as a sentence. `limit` caps the body.
Result<std::string> https_get(const std::string& url, const std::string& ca_file, std::size_t limit);

}  // namespace quarn::updater
