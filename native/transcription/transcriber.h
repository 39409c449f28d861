#pragma once
// The on-device transcriber: an audio file decoded with FFmpeg, mixed down to one
// channel, resampled to 16 kHz with soxr and run through whisper.cpp; one run at a time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/worker_pool.h"

namespace quarn::transcription {

struct TranscriptSegment {
    double start = 0;
    double end = 0;
    std::string text;
};

struct Transcript {
    std::string text;
    std::vector<TranscriptSegment> segments;
    std::optional<std::string> language;
    std::string engine = "whisper";
    std::string model = "base";
};
void to_json(json& j, const TranscriptSegment& s);
void to_json(json& j, const Transcript& t);

inline constexpr const char* kBaseModelResource = "whisper/ggml-base-q5_1.bin";
inline constexpr std::uint32_t kWhisperRate = 16000;
// The longest recording taken, counted in decoded samples (container durations can lie).
inline constexpr double kMaxAudioSeconds = 2 * 60 * 60;

struct MonoAudio {
    std::vector<float> samples;
    std::uint32_t rate = kWhisperRate;
};

// Every frame's channels averaged into one sample, resampled to 16,000 Hz block by block
// as the decoder gives them (so memory holds the 16 kHz result only, whatever the file's
// rate). More than 2 hours, announced by the container or decoded, is refused before
// anything is kept for it.
Result<MonoAudio> decode_to_mono(const std::filesystem::path& file);
// Samples at 16,000 Hz: unchanged when already at that rate.
Result<std::vector<float>> resample_to_whisper_rate(MonoAudio audio);

// The requested code cut at its first "_" or "-" and lower-cased; none for null, "" and "auto".
std::optional<std::string> normalise_language(const std::optional<std::string>& requested);

// One segment as whisper.cpp gives it: its text bytes (none when absent), t0 and t1 in 10 ms.
struct RawSegment {
    std::optional<std::string> text;
    std::int64_t t0 = 0;
    std::int64_t t1 = 0;
};
// Nothing for empty texts, annotations in () or [], and texts of only spaces and music notes.
std::optional<TranscriptSegment> keep_segment(const RawSegment& raw);

struct WhisperRun {
    std::vector<RawSegment> segments;
    std::optional<std::string> language;  // the code whisper.cpp reports
};
// Loads the model, runs whisper.cpp over the 16 kHz samples with `language` (a code or
// "auto") and frees everything again.
using WhisperEngine = std::function<Result<WhisperRun>(const std::filesystem::path& model,
                                                       const std::vector<float>& samples,
                                                       const std::string& language)>;
Result<WhisperRun> run_whisper(const std::filesystem::path& model, const std::vector<float>& samples,
                               const std::string& language);

// ggml's CPU backend is a set of libraries beside the executable, one per instruction-set
// level (libggml-cpu-<variant>.so); the best one this processor runs is loaded.
struct CpuBackend {
    std::filesystem::path library;      // the variant loaded
    std::vector<std::string> features;  // the instruction sets it was built with
};
// Loads ggml's backends from `folder` unless a CPU device is registered already (once a
// variant is loaded it stays for the process), and names the CPU variant in use.
Result<CpuBackend> load_cpu_backend(const std::filesystem::path& folder);
inline constexpr const char* kProcessorCannotTranscribe = "This computer's processor can't run Quarn's transcription.";
inline constexpr const char* kTranscriptionLibrariesMissing =
    "Quarn's transcription libraries are missing. Reinstall Quarn.";

// Managed state: the lock serialises the whisper.cpp runs. Every run executes on one thread
// of the transcriber's own, started with the first run: ggml's OpenMP keeps a team of
// worker threads per calling thread, and runs arriving from different pool threads would
// each start another team, after which libgomp counts more threads than processors and
// its workers stop spinning between graph steps (every step then waits for a wake-up).
class WhisperTranscriber {
public:
    explicit WhisperTranscriber(WhisperEngine engine = run_whisper) : engine_(std::move(engine)) {}
    Result<Transcript> transcribe(const std::filesystem::path& audio, const std::filesystem::path& model,
                                  const std::optional<std::string>& language);

private:
    std::mutex lock_;
    WhisperEngine engine_;
    std::unique_ptr<WorkerPool> runner_;  // guarded by lock_
};

// Discards whisper.cpp's and ggml's log messages; called once at start-up.
void silence_whisper_logs();

// ggml's threads meet at a barrier after every step of the model; OpenMP's default is to spin
// there for a long while, which on a machine whose cores are all busy turns each barrier into
// time slices lost to spinning. Sets a short spin before a waiting thread sleeps, unless the
// environment already chooses. Called at the top of main, before any thread starts and before
// the CPU backend (and with it libgomp, which reads the setting once as it loads) is loaded.
void set_thread_waiting_policy();

// The threads whisper.cpp computes with: the processors this process may run on, at most 8.
int whisper_thread_count();

// The folder of the running executable.
Result<std::filesystem::path> executable_folder();

// The application's resource folder: QUARN_RESOURCE_DIR when set, else "resources" beside
// the executable.
Result<std::filesystem::path> resource_folder();

// The command: resolve the library file, choose the model, transcribe.
Result<Transcript> transcribe_audio_file(WhisperTranscriber& transcriber, const std::string& path,
                                         const std::optional<std::string>& language,
                                         const std::optional<std::string>& model);

}  // namespace quarn::transcription
