/*
 * Carries an update through three steps that must run in order: check reads the manifest and holds
 * a newer release under a fresh id, download fetches and verifies that release's archive, and
 * install hands the stored file to app_folder_install. The id and the map of held releases link
 * the steps. A mutex guards that map and is not held during transfers or the install. Both network
 * steps go through https_get, which caps the body size.
 */
#include "updater/updater.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include <curl/curl.h>

#include "config/app_config.h"
#include "core/app_identity.h"
#include "shell/process_restart.h"
#include "updater/app_folder_install.h"
#include "updater/minisign.h"

namespace quarn::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kManifestLimit = 1 << 20;
constexpr std::size_t kArchiveLimit = std::size_t(1) << 30;

struct Body {
    std::string data;
    std::size_t limit = 0;
    bool too_large = false;
};

// libcurl may call this many times for one body. Returning less than n makes it abort the
// transfer, and too_large lets https_get tell that abort from a network failure. A body of exactly
// the limit still passes.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (body->data.size() + n > body->limit) {
        body->too_large = true;
        return 0;
    }
    body->data.append(data, n);
    return n;
}

bool under_automation() {
    for (const auto& a : process_restart::arguments())
        if (a == "--automation") return true;
    return false;
}

// An unset or empty variable gives the fallback, and the environment isn't read at all unless
// allowed is true.
std::string override_or(const char* variable, std::string fallback, bool allowed) {
    if (!allowed) return fallback;
    const char* v = std::getenv(variable);
    return v && *v ? std::string(v) : fallback;
}

fs::path cache_folder() {
    // Relative values are passed over, so the cache folder doesn't depend on the current
    // directory; the temporary folder is the last resort.
    if (const char* v = std::getenv("XDG_CACHE_HOME"); v && *v == '/') return fs::path(v) / kApplicationIdentifier;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".cache" / kApplicationIdentifier;
    return fs::temp_directory_path() / kApplicationIdentifier;
}

}  // namespace

void to_json(json& j, const Announcement& a) {
    j = json{{"id", a.id},
             {"version", a.version},
             {"currentVersion", a.current_version},
             {"notes", a.notes},
             {"pubDate", a.pub_date}};
}

Settings installed_settings() {
    const auto& config = app_config::configuration();
    const bool tests = under_automation();
    Settings s;
    s.endpoint = override_or("QUARN_UPDATE_ENDPOINT", config.updater.endpoints.empty() ? "" : config.updater.endpoints[0], tests);
    s.public_key = override_or("QUARN_UPDATE_PUBLIC_KEY", config.updater.public_key, tests);
    s.ca_file = override_or("QUARN_UPDATE_CA_FILE", "", tests);
    s.running_version = config.identity.version;
    fs::path exe = process_restart::executable();
    // With no remembered path, the link to the running binary is used; the error_code form yields
    // an empty path on failure instead of throwing.
    if (exe.empty()) {
        std::error_code ec;
        exe = fs::read_symlink("/proc/self/exe", ec);
    }
    s.app_folder = exe.parent_path();
    s.executable = exe.filename();
    s.download_folder = cache_folder() / "updates";
    return s;
}

Result<std::string> https_get(const std::string& url, const std::string& ca_file, std::size_t limit) {
    if (url.rfind("https://", 0) != 0) return error("The update address isn't an https address.");
    static std::once_flag ready;
    // Global setup must happen once before any handle is used, and call_once holds that when
    // several threads start a first download together.
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* client = curl_easy_init();
    if (!client) return error("Quarn couldn't start a download.");
    Body body;
    body.limit = limit;
    curl_easy_setopt(client, CURLOPT_URL, url.c_str());
    curl_easy_setopt(client, CURLOPT_PROTOCOLS_STR, "https");
    // The prefix test above sees only the first address, so redirects need their own limit to
    // https.
    curl_easy_setopt(client, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(client, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(client, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(client, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // There is no total time limit, so a large archive may take long; the transfer ends only when
    // it stays below 1 byte per second for 30 seconds.
    curl_easy_setopt(client, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(client, CURLOPT_LOW_SPEED_TIME, 30L);
    // Keeps libcurl from using signals for timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(client, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(client, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(client, CURLOPT_WRITEDATA, &body);
    if (!ca_file.empty()) curl_easy_setopt(client, CURLOPT_CAINFO, ca_file.c_str());
    CURLcode code = curl_easy_perform(client);
    long status = 0;
    curl_easy_getinfo(client, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(client);
    // Tested before the curl code, because stopping in on_body also makes curl report a write
    // error and would hide the real cause.
    if (body.too_large) return error("The update server sent more than expected.");
    if (code != CURLE_OK) return error(std::string("The update server couldn't be reached: ") + curl_easy_strerror(code));
    if (status != 200) return error("The update server answered " + std::to_string(status) + ".");
    return std::move(body.data);
}

Result<std::optional<Announcement>> Updater::check(const Settings& settings) {
    if (settings.endpoint.empty()) return error(kNoUpdateServer);
    // Tested before any network use, so an update that couldn't be installed is never announced.
    if (auto writable = app_folder_install::check_writable(settings.app_folder); !writable) return Error{writable.error()};
    auto text = https_get(settings.endpoint, settings.ca_file, kManifestLimit);
    if (!text) return Error{text.error()};
    auto release = release_manifest::parse(*text);
    if (!release) return Error{release.error()};
    // An empty optional is a success meaning nothing newer; an unreadable running version ends
    // here too.
    if (!release_manifest::is_newer(release->version, settings.running_version)) return std::optional<Announcement>{};
    std::lock_guard lock(mutex_);
    Announcement a{next_id_++, release->version, settings.running_version, release->notes, release->pub_date};
    // Each offer gets its own entry with no archive yet, so two checks that find the same release
    // hold it under two ids.
    held_[a.id] = Held{*release, {}};
    return std::optional<Announcement>{a};
}

Status Updater::download(const Settings& settings, std::uint64_t id) {
    release_manifest::Release release;
    {
        std::lock_guard lock(mutex_);
        auto it = held_.find(id);
        if (it == held_.end()) return error("That update is no longer offered.");
        // Copied so the lock can be dropped before the download, which would otherwise block every
        // other check or install.
        release = it->second.release;
    }
    // Key and signature are parsed before the transfer, so a malformed one fails without fetching
    // up to 1 GiB.
    auto key = minisign::read_public_key(settings.public_key);
    if (!key) return error(key.error());
    auto signature = minisign::read_signature(release.signature);
    if (!signature) return error(signature.error());
    auto archive = https_get(release.url, settings.ca_file, kArchiveLimit);
    if (!archive) return error(archive.error());
    std::vector<std::uint8_t> bytes(archive->begin(), archive->end());
    auto comment = minisign::verify(*key, *signature, bytes);
    if (!comment) return error(comment.error());
    const std::string version = minisign::signed_version(*comment);
    if (version.empty()) return error("The update's signature names no version.");
    // The announced version comes from the manifest, while this one is covered by the signature.
    // Requiring them to match stops an older, validly signed archive from being passed off as a
    // newer release. The texts must be identical: "v1.2.0" does not match "1.2.0".
    if (version != release.version) return error("The update's signature is for version " + version + ", not " + release.version + ".");

    std::error_code ec;
    // A failure here isn't reported on its own; the file then can't be opened and the check after
    // the write returns the error.
    fs::create_directories(settings.download_folder, ec);
    const fs::path file = settings.download_folder / ("release-" + std::to_string(id) + ".archive");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(archive->data(), static_cast<std::streamsize>(archive->size()));
        if (!out) return error("Quarn couldn't keep the downloaded update.");
    }
    std::lock_guard lock(mutex_);
    // Looked up again because the lock was released during the transfer and install may have
    // erased the entry. The file would then have no owner, so it is removed.
    auto it = held_.find(id);
    if (it == held_.end()) {
        fs::remove(file, ec);
        return error("That update is no longer offered.");
    }
    it->second.archive = file;
    return {};
}

Status Updater::install(const Settings& settings, std::uint64_t id) {
    Held held;
    {
        std::lock_guard lock(mutex_);
        auto it = held_.find(id);
        if (it == held_.end() || it->second.archive.empty()) return error("That update hasn't been downloaded.");
        held = it->second;
        // Taking the entry out under the lock means only one caller can install an id. After a
        // failure, a retry needs a new check and download.
        held_.erase(it);
    }
    auto installed = app_folder_install::install(settings.app_folder, held.archive, settings.executable);
    std::error_code ec;
    // The archive is deleted whether or not the install succeeded, since no entry refers to it any
    // more.
    fs::remove(held.archive, ec);
    if (!installed) std::cerr << "Quarn update: " << installed.error() << "\n";
    return installed;
}

Updater& installed_updater() {
    // One shared instance keeps ids from check valid in later download and install calls.
    static Updater updater;
    return updater;
}

}  // namespace quarn::updater
