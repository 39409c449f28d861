#pragma once
// Speech models that can be downloaded besides the shipped base model: the fixed table,
// which of them are on this computer, one download at a time with progress, stopping a
// download, and removing a model.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace quarn::transcription::whisper_models {

struct DownloadableWhisperModel {
    std::string name;
    std::string file;
    std::uint64_t bytes = 0;
};

// The built-in table, in its order.
const std::vector<DownloadableWhisperModel>& model_table();

struct WhisperModelStatus {
    std::string name;
    std::uint64_t bytes = 0;
    bool downloaded = false;
};
void to_json(json& j, const WhisperModelStatus& s);

inline constexpr const char* kProgressEvent = "whisper-model://progress";

struct WhisperDownloadProgress {
    std::string name;
    std::uint64_t receivedBytes = 0;
    std::uint64_t totalBytes = 0;
    bool finished = false;
};
void to_json(json& j, const WhisperDownloadProgress& p);

// Managed state: the lock is held for the whole of one download and taken without waiting.
struct WhisperModelDownload {
    std::mutex lock;
    std::atomic<bool> cancel{false};
};

// Where models come from and go to. The installed catalogue uses the built-in table, the
// data folder, and the repository address of the setting QUARN_WHISPER_MODELS_URL (the
// environment variable when set, else the public whisper.cpp model host).
struct ModelCatalog {
    std::vector<DownloadableWhisperModel> table;
    std::string base_url;
    std::function<Result<std::filesystem::path>()> folder;
    // A transfer that gets no byte for this long has stalled and is ended.
    std::chrono::seconds stall_after{30};
};
ModelCatalog installed_catalog();

inline constexpr const char* kDefaultRepository = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main";

// $XDG_DATA_HOME/<application id>/models/whisper; not created here.
Result<std::filesystem::path> models_folder();

const DownloadableWhisperModel* find_model(const ModelCatalog& catalog, const std::string& name);
std::string unknown_model_message(const std::string& name);

struct DownloadedModel {
    DownloadableWhisperModel model;
    std::filesystem::path path;
};
// The row and file of a model whose file has exactly the table's size; never fails.
std::optional<DownloadedModel> downloaded_whisper_model(const ModelCatalog& catalog, const std::string& name);

std::vector<WhisperModelStatus> whisper_models(const ModelCatalog& catalog);

using ProgressReporter = std::function<void(const WhisperDownloadProgress&)>;

// Streams the model's file into `part`, checking the cancel flag before the body and
// after every chunk of at most 1 MiB.
Status fetch_model(const ModelCatalog& catalog, const DownloadableWhisperModel& model,
                   const std::filesystem::path& part, const std::atomic<bool>& cancel,
                   const ProgressReporter& report);

// The whole download: lock, .part file, header check, rename, final event.
Status download_whisper_model(const ModelCatalog& catalog, WhisperModelDownload& download, const std::string& name,
                              const ProgressReporter& report);

void cancel_whisper_download(WhisperModelDownload& download);

Status remove_whisper_model(const ModelCatalog& catalog, const std::string& name);

// True when the file starts like a whisper.cpp ggml model: the magic and eleven
// hyper-parameters in their possible ranges.
bool looks_like_ggml_model(const std::filesystem::path& path);

}  // namespace quarn::transcription::whisper_models
