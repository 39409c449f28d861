/*
 * Fetches speech model files over HTTP into a per-user folder, lists which ones are there and
 * removes them. A model is looked up by name in the catalogue's table, and its presence is read
 * from the disk on each request, so no list of installed files is kept. A download takes the lock,
 * lets curl call back into Transfer to fill a .part file, checks the header and renames the file
 * to its final name. Threads share the lock and cancel flag of WhisperModelDownload: a stop raises
 * the flag, and the curl callbacks poll it.
 */
#include "transcription/whisper_models.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <curl/curl.h>

#include "core/app_identity.h"

namespace quarn::transcription::whisper_models {

namespace fs = std::filesystem;

namespace {

// Bytes are written to the .part file a chunk at a time; the stop flag and the progress clock
// are read for every piece that arrives, and while nothing arrives.
constexpr std::size_t kChunk = 64 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

constexpr const char* kStopped = "Download stopped.";
constexpr const char* kDamaged = "The model arrived damaged. Try again.";
// Also the answer to an HTTP status of 400 or above and to a stalled transfer, not just to a
// failed connection.
constexpr const char* kNoConnection = "The model couldn't be downloaded. Check your connection.";

}  // namespace

void to_json(json& j, const WhisperModelStatus& s) {
    j = json::object();
    j["name"] = s.name;
    j["bytes"] = s.bytes;
    j["downloaded"] = s.downloaded;
}

void to_json(json& j, const WhisperDownloadProgress& p) {
    j = json::object();
    j["name"] = p.name;
    j["receivedBytes"] = p.receivedBytes;
    j["totalBytes"] = p.totalBytes;
    j["finished"] = p.finished;
}

// The sizes are exact: fetch_model refuses a body of any other length, and
// downloaded_whisper_model counts a file of any other length as absent. A row's file and size
// therefore have to change together.
const std::vector<DownloadableWhisperModel>& model_table() {
    static const std::vector<DownloadableWhisperModel> table = {
        {"small", "ggml-small-q5_1.bin", 190085487ull},
        {"large-v3-turbo", "ggml-large-v3-turbo-q5_0.bin", 574041195ull},
        {"large-v3", "ggml-large-v3-q5_0.bin", 1081140203ull},
    };
    return table;
}

Result<fs::path> models_folder() {
    fs::path data;
    // A relative or empty XDG_DATA_HOME is passed over as if unset, so with XDG_DATA_HOME=data and
    // HOME=/home/u the base becomes /home/u/.local/share.
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/') {
        data = v;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        data = fs::path(home) / ".local/share";
    } else {
        return error("Quarn's data folder couldn't be found.");
    }
    return data / kApplicationIdentifier / "models" / "whisper";
}

ModelCatalog installed_catalog() {
    const char* url = std::getenv("QUARN_WHISPER_MODELS_URL");
    // An empty variable counts as unset. The folder is handed over as a function, so the
    // environment is read again at each use and a failure surfaces in the operation that needs the
    // folder.
    return ModelCatalog{model_table(), url && *url ? url : kDefaultRepository, models_folder};
}

// The pointer leads into the catalogue's own table, so it holds only while that catalogue lives
// and its table isn't changed. Null means the name isn't offered.
const DownloadableWhisperModel* find_model(const ModelCatalog& catalog, const std::string& name) {
    for (const auto& m : catalog.table)
        if (m.name == name) return &m;
    return nullptr;
}

std::string unknown_model_message(const std::string& name) {
    return "Quarn doesn't offer a model called " + name + ".";
}

std::optional<DownloadedModel> downloaded_whisper_model(const ModelCatalog& catalog, const std::string& name) {
    const auto* model = find_model(catalog, name);
    if (!model) return std::nullopt;
    auto folder = catalog.folder();
    if (!folder) return std::nullopt;
    auto path = *folder / model->file;
    std::error_code ec;
    auto size = fs::file_size(path, ec);  // follows links
    // Size is the only test here; the header was checked before the file got this name. An
    // unfinished download isn't seen, because it still carries the .part suffix.
    if (ec || size != model->bytes) return std::nullopt;
    return DownloadedModel{*model, path};
}

std::vector<WhisperModelStatus> whisper_models(const ModelCatalog& catalog) {
    std::vector<WhisperModelStatus> out;
    for (const auto& m : catalog.table)
        out.push_back({m.name, m.bytes, downloaded_whisper_model(catalog, m.name).has_value()});
    return out;
}

namespace {

// The body is gathered into a buffer of one chunk, written out whenever it is full.
struct Transfer {
    // These refer to fetch_model's arguments, so a Transfer must not outlive that call.
    const DownloadableWhisperModel& model;
    const fs::path& part;
    const std::atomic<bool>& cancel;
    const ProgressReporter& report;
    CURL* curl = nullptr;
    int fd = -1;
    // Set at the first attempt to open, even a failed one, so the file is created and truncated at
    // most once. `fd` tells whether that attempt worked.
    bool opened = false;
    std::vector<char> buffer;
    // Bytes already written to the file; those still waiting in `buffer` are not included.
    std::uint64_t received = 0;
    std::chrono::steady_clock::time_point last_event;
    // The reason our own code ended the transfer. fetch_model prefers it to curl's result, which
    // would only say that a callback gave up.
    std::optional<std::string> failure;

    // Creates the .part file once the answer is known to be a success.
    bool open_part() {
        if (opened) return fd >= 0;
        opened = true;
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            failure = "Quarn couldn't save the model.";
            return false;
        }
        buffer.reserve(kChunk);
        // The progress clock starts with the body, so time spent connecting doesn't trigger an
        // event at the first byte.
        last_event = std::chrono::steady_clock::now();
        if (cancel.load()) {
            failure = kStopped;
            return false;
        }
        return true;
    }

    bool flush_chunk() {
        std::size_t done = 0;
        // write() may take less than it was given: if it takes 40000 of 65536 bytes, the next
        // round offers the remaining 25536. An interrupted call is repeated, and a call that takes
        // nothing counts as failure.
        while (done < buffer.size()) {
            ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = "Quarn couldn't save the model. Check there's enough space.";
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        received += buffer.size();
        buffer.clear();
        return true;
    }

    // At most one event per interval, counting the bytes that have arrived.
    void progress() {
        auto now = std::chrono::steady_clock::now();
        if (now - last_event < kProgressInterval) return;
        last_event = now;
        // After 100000 bytes have arrived, 65536 are written and 34464 wait in the buffer; the sum
        // keeps the figure from moving only in whole chunks.
        if (report) report({model.name, received + buffer.size(), model.bytes, false});
    }

    bool stopped() {
        if (!cancel.load()) return false;
        failure = kStopped;
        return true;
    }

    static size_t on_data(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        // Returning the full count tells curl the bytes were consumed, so it carries on without a
        // write error and no .part file is made for the page.
        if (status >= 400) return n;  // an error page: dropped, the status decides
        if (!t->open_part() || t->stopped()) return CURL_WRITEFUNC_ERROR;
        std::size_t taken = 0;
        // Curl's pieces don't line up with chunks. With 60000 bytes buffered and 16384 arriving,
        // 5536 complete the chunk, which is written, and 10848 start the next one. The buffer is
        // never left full, so `room` is at least 1.
        while (taken < n) {
            std::size_t room = kChunk - t->buffer.size();
            std::size_t piece = std::min(room, n - taken);
            t->buffer.insert(t->buffer.end(), data + taken, data + taken + piece);
            taken += piece;
            if (t->buffer.size() == kChunk && !t->flush_chunk()) return CURL_WRITEFUNC_ERROR;
        }
        t->progress();
        return t->stopped() ? CURL_WRITEFUNC_ERROR : n;
    }

    // Called by curl while the transfer runs, also when no data comes: a stop ends it there.
    static int on_tick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        if (t->opened && t->stopped()) return 1;
        // Before the body starts there is no file yet, but a stop must still work while curl is
        // resolving, connecting or waiting for an answer. A nonzero return makes curl abort the
        // transfer.
        if (!t->opened && t->cancel.load()) {
            t->failure = kStopped;
            return 1;
        }
        if (t->opened) t->progress();
        return 0;
    }
};

}  // namespace

Status fetch_model(const ModelCatalog& catalog, const DownloadableWhisperModel& model, const fs::path& part,
                   const std::atomic<bool>& cancel, const ProgressReporter& report) {
    CURL* curl = curl_easy_init();
    if (!curl) return error("Quarn couldn't start the download.");
    Transfer t{model, part, cancel, report};
    t.curl = curl;
    const std::string url = catalog.base_url + "/" + model.file;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The first address may be plain http, but a redirect is followed only to https.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // Keeps curl from using signals for its timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Curl calls on_tick only when its progress meter is switched on, and without on_tick a stop
    // would go unnoticed while no data arrives.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::on_tick);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // No overall limit, so large models can come over slow links; a transfer that gets nothing
    // for a while has stalled.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(catalog.stall_after.count()));
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status has to be read before the cleanup, which frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    Status result;
    // The order matters: our own reason comes first, then curl's error or the HTTP status, and
    // only then the file. Curl reports success for a 404 here, so the status needs its own test.
    if (t.failure) {
        result = error(*t.failure);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        result = error(kNoConnection);  // no connection within its limit, or a stalled body
    } else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || status == 0 || status >= 400) {
        if (status == 0 || status >= 400 || !t.opened)
            result = error(kNoConnection);
        else
            result = error("The download was interrupted. Try again.");
    } else if (rc != CURLE_OK) {
        result = error("The download was interrupted. Try again.");
    } else if (!t.open_part()) {  // an empty body still makes the file
        result = error(*t.failure);
    } else if (!t.buffer.empty() && !t.flush_chunk()) {
        result = error(*t.failure);
    } else if (t.received != model.bytes) {
        // Compared after the last partial chunk is flushed, since `received` counts only written
        // bytes. A body that is too short or too long fails alike.
        result = error(kDamaged);
    } else if (::fsync(t.fd) != 0) {
        result = error("Quarn couldn't save the model. Check there's enough space.");
    }
    if (t.fd >= 0) ::close(t.fd);
    return result;
}

// Reads the first 48 bytes, the magic and eleven 32-bit numbers, in the machine's own byte order.
// A file that can't be opened or is shorter gives false.
bool looks_like_ggml_model(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint32_t magic = 0;
    std::int32_t h[11] = {};
    bool read = std::fread(&magic, sizeof magic, 1, f) == 1 && std::fread(h, sizeof h, 1, f) == 1;
    std::fclose(f);
    if (!read || magic != 0x67676d6c) return false;
    const std::int32_t n_vocab = h[0], audio_ctx = h[1], audio_state = h[2], audio_head = h[3],
                       audio_layer = h[4], text_ctx = h[5], text_state = h[6], text_head = h[7],
                       text_layer = h[8], n_mels = h[9], ftype = h[10];
    auto in = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; };
    // Each head count is range-checked before it divides, so a zero in the file ends the test
    // instead of causing a division by zero. For `ftype` the last three digits are tested as well:
    // 2007 passes with 7, while 1065 fails with 65.
    return in(n_vocab, 1, 1 << 20) && in(audio_ctx, 1, 1 << 16) && in(audio_state, 1, 1 << 16) &&
           in(audio_head, 1, 1024) && audio_state % audio_head == 0 && in(audio_layer, 1, 1024) &&
           in(text_ctx, 1, 1 << 16) && in(text_state, 1, 1 << 16) && in(text_head, 1, 1024) &&
           text_state % text_head == 0 && in(text_layer, 1, 1024) && (n_mels == 80 || n_mels == 128) &&
           in(ftype % 1000, 0, 64) && in(ftype, 0, 100000);
}

Status download_whisper_model(const ModelCatalog& catalog, WhisperModelDownload& download, const std::string& name,
                              const ProgressReporter& report) {
    const auto* model = find_model(catalog, name);
    if (!model) return error(unknown_model_message(name));
    // A second download is turned away at once instead of queueing. The lock stays held until this
    // function returns, so it also covers the reporter's calls.
    std::unique_lock held(download.lock, std::try_to_lock);
    if (!held.owns_lock()) return error("A model is already downloading.");
    // Cleared only once the lock is held; otherwise a refused second request would wipe out a stop
    // meant for the running download.
    download.cancel.store(false);
    auto folder = catalog.folder();
    if (!folder) return error(folder.error());
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec || !fs::is_directory(*folder)) return error("Quarn couldn't make room for the model.");

    // Both names lie in one folder, so the rename stays on one filesystem and replaces an older
    // file in a single step. Until then an already installed model remains usable.
    const fs::path part = *folder / (model->file + ".part");
    const fs::path target = *folder / model->file;
    Status result = fetch_model(catalog, *model, part, download.cancel, report);
    // A damaged file of the right size must never reach the model loader.
    if (result.ok() && !looks_like_ggml_model(part)) result = error(kDamaged);
    if (result.ok()) {
        fs::rename(part, target, ec);
        if (ec) result = error("The model couldn't be put in place.");
    }
    if (!result.ok()) fs::remove(part, ec);
    // Sent after success and failure alike, with a count of 0, so it says only that the attempt is
    // over; the outcome is in the returned status. The refusals above return without an event.
    if (report) report({model->name, 0, model->bytes, true});
    return result;
}

// Only raises the flag and doesn't wait. The running transfer sees it at its next callback, and
// the next download clears it.
void cancel_whisper_download(WhisperModelDownload& download) { download.cancel.store(true); }

Status remove_whisper_model(const ModelCatalog& catalog, const std::string& name) {
    const auto* model = find_model(catalog, name);
    if (!model) return error(unknown_model_message(name));
    auto folder = catalog.folder();
    if (!folder) return error(folder.error());
    const fs::path path = *folder / model->file;
    std::error_code ec;
    // A model that isn't there counts as removed, so repeating the request succeeds.
    if (!fs::exists(fs::status(path, ec))) return {};
    // If the path is a symbolic link, the link is removed and the file it points to stays.
    if (!fs::remove(path, ec) || ec) return error("Quarn couldn't remove the model.");
    return {};
}

}  // namespace quarn::transcription::whisper_models
