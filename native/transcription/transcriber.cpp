/*
 * Turns an audio file from the library into timed text. transcribe_audio_file picks the file and
 * the model, then WhisperTranscriber::transcribe drives the stages: decode_to_mono pulls packets
 * through FFmpeg and pushes mono blocks into a WhisperRateSink, the engine runs over the finished
 * 16 kHz samples, and keep_segment filters what comes back. Decoding happens outside the
 * transcriber's lock, so only the engine runs wait for each other. The libraries must be loaded
 * before their functions are called: av() relies on the check at the top of decode_to_mono, and
 * run_whisper calls load_cpu_backend before it opens a model. Failures travel back as Result
 * errors with a message for the user.
 */
#include "transcription/transcriber.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <future>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <ggml-backend.h>
#include <whisper.h>

#include "core/text.h"
#include "library/library_files.h"
#include "transcription/libav_library.h"
#include "transcription/whisper_models.h"

namespace quarn::transcription {

namespace fs = std::filesystem;

// Spins of a thread waiting at ggml's barrier before it sleeps (libgomp's default is 300,000,
// tens of milliseconds): enough to catch the other threads of an idle machine, short enough that
// a thread waiting for one the scheduler put aside gives its core back.
constexpr const char* kWhisperSpinCount = "10000";

void to_json(json& j, const TranscriptSegment& s) {
    j = json::object();
    j["start"] = s.start;
    j["end"] = s.end;
    j["text"] = s.text;
}

void to_json(json& j, const Transcript& t) {
    j = json::object();
    j["text"] = t.text;
    j["segments"] = t.segments;
    // The key is written even without a language, as null, so a reader finds it in every
    // transcript.
    j["language"] = t.language ? json(*t.language) : json(nullptr);
    j["engine"] = t.engine;
    j["model"] = t.model;
}

namespace {

// Used both to allocate the read buffer and to tell FFmpeg its size, so the two cannot disagree.
constexpr int kReadAhead = 64 * 1024;

// FFmpeg's functions: decode_to_mono has loaded them before anything here runs.
const quarn::transcription::LibavFunctions& av() { return *quarn::transcription::libav(); }

// Closes the demuxer but not its AVIOContext, because decode_to_mono sets AVFMT_FLAG_CUSTOM_IO;
// IoCloser frees that one.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { av().avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { av().avcodec_free_context(&c); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const {
        // avio_context_free leaves the buffer alone, so it is freed first. It is taken from the
        // context and not from the pointer first allocated, since FFmpeg may have replaced the
        // buffer while probing.
        av().av_freep(&io->buffer);
        av().avio_context_free(&io);
    }
};

int read_fd(void* opaque, uint8_t* buf, int size) {
    int fd = *static_cast<int*>(opaque);
    ssize_t n;
    // A signal can interrupt a read before any byte arrives; that is retried and not reported as a
    // broken file.
    do n = ::read(fd, buf, static_cast<size_t>(size));
    while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(EIO);
    // FFmpeg wants the end of the file as AVERROR_EOF, whereas read() says it with 0.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int64_t seek_fd(void* opaque, int64_t offset, int whence) {
    int fd = *static_cast<int*>(opaque);
    // AVSEEK_SIZE is a question, not a move: FFmpeg wants the file's size and the position must
    // stay where it is.
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    // AVSEEK_FORCE is FFmpeg's own flag; it is masked out so that lseek sees only SEEK_SET,
    // SEEK_CUR or SEEK_END.
    return ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
}

// Appends a decoded frame's samples as floats, each frame of channels mixed to their mean
// (added in channel order); the format is looked at once per buffer, not per sample.
template <typename T, typename Convert>
void append_mean(const AVFrame* f, int channels, bool planar, Convert convert, std::vector<float>& out) {
    for (int i = 0; i < f->nb_samples; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            // Planar audio has one array per channel, packed audio a single interleaved one. For
            // stereo, sample 3 of channel 1 is extended_data[1][3] when planar and
            // extended_data[0][7] when packed (3 * 2 + 1). extended_data is used rather than data
            // because it also reaches channels beyond the eighth.
            const T* from = reinterpret_cast<const T*>(planar ? f->extended_data[c] : f->extended_data[0]);
            sum += convert(from[planar ? i : i * channels + c]);
        }
        out.push_back(sum / static_cast<float>(channels));
    }
}

void append_mono(const AVFrame* f, int channels, std::vector<float>& out) {
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    const bool planar = av().av_sample_fmt_is_planar(fmt);
    // Planar and packed variants share one case here, since `planar` already carries the
    // difference. Integers are divided by the size of their negative range, so the results lie
    // from -1 up to just under 1: a 16-bit -32768 becomes -1.0 and 16384 becomes 0.5. Unsigned
    // 8-bit audio has its silence at 128, which is subtracted first.
    switch (av().av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8:
        return append_mean<uint8_t>(f, channels, planar, [](uint8_t v) { return (v - 128) / 128.0f; }, out);
    case AV_SAMPLE_FMT_S16:
        return append_mean<int16_t>(f, channels, planar, [](int16_t v) { return v / 32768.0f; }, out);
    case AV_SAMPLE_FMT_S32:
        return append_mean<int32_t>(f, channels, planar,
                                    [](int32_t v) { return static_cast<float>(v / 2147483648.0); }, out);
    case AV_SAMPLE_FMT_S64:
        return append_mean<int64_t>(
            f, channels, planar,
            [](int64_t v) { return static_cast<float>(static_cast<double>(v) / 9223372036854775808.0); }, out);
    case AV_SAMPLE_FMT_FLT: return append_mean<float>(f, channels, planar, [](float v) { return v; }, out);
    case AV_SAMPLE_FMT_DBL:
        return append_mean<double>(f, channels, planar, [](double v) { return static_cast<float>(v); }, out);
    // A format with no case becomes silence of the same length, which keeps the timestamps of
    // everything after it in place.
    default: out.resize(out.size() + static_cast<std::size_t>(f->nb_samples), 0.0f);
    }
}

}  // namespace

namespace {

constexpr const char* kTooLongRecording = "This recording is longer than 2 hours, the most Quarn can transcribe.";
// 7,200 seconds at 16,000 Hz: 115,200,000 samples, about 461 MB as floats.
constexpr std::size_t kMaxOutputSamples = static_cast<std::size_t>(kMaxAudioSeconds) * kWhisperRate;
// The most samples one soxr_process call can hand back; longer output takes more turns of the
// loops in add and flush.
constexpr std::size_t kResampleChunk = 16384;

// soxr is loaded on first use (libav_library.cpp); a resampler exists only once it is.
struct SoxrDeleter {
    void operator()(struct soxr* s) const { soxr()->soxr_delete(s); }
};

// Mono blocks in, 16 kHz samples out: each block is resampled as it arrives, so nothing
// at the file's own rate is kept, and the result never grows past the longest recording
// taken (a block that would take it there ends the work instead).
class WhisperRateSink {
public:
    explicit WhisperRateSink(std::size_t expected) {
        // The estimate may come from a container's announced duration, so it is capped before
        // memory is reserved for it.
        if (expected) out_.reserve(std::min(expected, kMaxOutputSamples));
    }

    // False with `failure` set when the block cannot be taken.
    bool add(const float* block, std::size_t n, std::uint32_t rate) {
        if (n == 0) return true;
        // A file may change its sample rate midway. The old resampler's tail is written out before
        // the new rate is taken, otherwise the end of the earlier part would be lost or land after
        // the later one. With no resampler yet, as for a first block at 44,100 Hz, flush does
        // nothing and start creates one below.
        if (rate != rate_) {
            if (!flush()) return false;
            rate_ = rate;
        }
        // Blocks already at 16 kHz are copied straight through, so a file at that rate needs no
        // soxr at all.
        if (rate_ == kWhisperRate) return keep(block, n);
        if (!resampler_ && !start()) return false;
        std::size_t consumed = 0;
        // soxr may take only part of the block when chunk_ fills up, so the rest is offered again
        // from `consumed`.
        while (consumed < n) {
            std::size_t taken = 0, made = 0;
            if (soxr()->soxr_process(resampler_.get(), block + consumed, n - consumed, &taken, chunk_.data(), chunk_.size(),
                             &made)) {
                failure = "The audio couldn't be prepared for Whisper.";
                return false;
            }
            consumed += taken;
            if (!keep(chunk_.data(), made)) return false;
            // Without this, a call that neither takes nor makes anything would repeat forever.
            if (taken == 0 && made == 0) break;
        }
        return true;
    }

    // The resampler's tail; the result at 16 kHz.
    Result<std::vector<float>> finish() {
        // flush sets `failure` whenever it returns false, so it can be dereferenced here. The
        // samples are moved out, which makes this the last call on a sink.
        if (!flush()) return error(*failure);
        return std::move(out_);
    }

    std::optional<std::string> failure;

private:
    bool start() {
        // Also turns away a rate of 0, before it reaches soxr as a ratio.
        if (rate_ < 1000 || rate_ > 1000000) {
            failure = "The audio's sample rate isn't supported.";
            return false;
        }
        const SoxrFunctions* functions = soxr();
        if (!functions) {
            failure = kTranscriptionLibrariesMissing;
            return false;
        }
        soxr_error_t err = nullptr;
        soxr_quality_spec_t quality = functions->soxr_quality_spec(SOXR_HQ, 0);
        // One channel, because blocks arrive already mixed down. The null I/O spec means soxr's
        // default of 32-bit float in and out, which matches the float buffers passed to
        // soxr_process.
        resampler_.reset(functions->soxr_create(rate_, kWhisperRate, 1, &err, nullptr, &quality, nullptr));
        if (err || !resampler_) {
            resampler_.reset();
            failure = "The audio's sample rate isn't supported.";
            return false;
        }
        chunk_.resize(kResampleChunk);
        return true;
    }

    // Ends the current resampler's stream. A resampler holds back samples until it has seen what
    // follows them; null input tells soxr nothing more is coming, and it is then called until it
    // yields nothing. A resampler ended this way takes no further input, so it is dropped and the
    // next block that needs one starts afresh.
    bool flush() {
        if (!resampler_) return true;
        for (;;) {
            std::size_t made = 0;
            if (soxr()->soxr_process(resampler_.get(), nullptr, 0, nullptr, chunk_.data(), chunk_.size(), &made)) {
                failure = "The audio couldn't be prepared for Whisper.";
                return false;
            }
            if (made == 0) break;
            if (!keep(chunk_.data(), made)) return false;
        }
        resampler_.reset();
        return true;
    }

    bool keep(const float* samples, std::size_t n) {
        // Every sample enters out_ through here, so its size stays at or below the cap and the
        // subtraction cannot wrap below zero. Exactly two hours still fits; one sample more is
        // refused.
        if (n > kMaxOutputSamples - out_.size()) {
            failure = kTooLongRecording;
            return false;
        }
        // Doubles the capacity so that many small blocks don't each cause a copy, but stops at the
        // cap: from 80,000,000 samples it grows to 115,200,000, not 160,000,000.
        if (out_.size() + n > out_.capacity())
            out_.reserve(std::min(kMaxOutputSamples, std::max(out_.size() + n, out_.capacity() * 2)));
        out_.insert(out_.end(), samples, samples + n);
        return true;
    }

    // The rate of the latest block. It is also the rate resampler_ was created for, whenever there
    // is one.
    std::uint32_t rate_ = kWhisperRate;
    std::unique_ptr<struct soxr, SoxrDeleter> resampler_;
    std::vector<float> chunk_;
    std::vector<float> out_;
};

}  // namespace

Result<MonoAudio> decode_to_mono(const fs::path& file) {
    // Must come first: av() dereferences the loaded table without a check.
    if (!libav()) return error(kTranscriptionLibrariesMissing);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error("The audio file couldn't be opened.");
    // Declared before the FFmpeg objects so that it is destroyed after them: the demuxer goes
    // first, then its I/O context, then the descriptor they read from.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    constexpr const char* kUnsupported = "This audio format isn't supported.";
    auto* buffer = static_cast<unsigned char*>(av().av_malloc(kReadAhead));
    if (!buffer) return error(kUnsupported);
    // Opened for reading only (the 0), with no write callback. The callbacks receive the address
    // of the local `fd`, so the context must not outlive this function.
    std::unique_ptr<AVIOContext, IoCloser> io(av().avio_alloc_context(buffer, kReadAhead, 0, &fd, read_fd, nullptr, seek_fd));
    if (!io) {
        // No context exists to own the buffer yet, so IoCloser won't free it.
        av().av_free(buffer);
        return error(kUnsupported);
    }
    AVFormatContext* raw = av().avformat_alloc_context();
    if (!raw) return error(kUnsupported);
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The file name is the probe's extension hint.
    const std::string hint = is_valid_utf8(file.filename().string()) ? file.filename().string() : "";
    // On failure avformat_open_input frees the context itself, so `format` takes ownership only
    // after it succeeds; owning it sooner would free it twice.
    if (av().avformat_open_input(&raw, hint.c_str(), nullptr, nullptr) < 0) return error(kUnsupported);
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (av().avformat_find_stream_info(format.get(), nullptr) < 0) return error(kUnsupported);

    AVStream* stream = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* s = format->streams[i];
        // The first audio stream with a known codec wins; cover art and other streams are passed
        // over.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->codecpar->codec_id != AV_CODEC_ID_NONE) {
            stream = s;
            break;
        }
    }
    if (!stream) return error("This file has no audio track.");
    const AVCodec* codec = av().avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(codec ? av().avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || av().avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return error("This audio codec isn't supported.");
    decoder->pkt_timebase = stream->time_base;
    if (av().avcodec_open2(decoder.get(), codec, nullptr) < 0) return error("This audio codec isn't supported.");

    // Garbage in a damaged packet can also read as a feature FFmpeg does not implement (AAC
    // frames cut at the wrong place do): it is skipped like any other malformed packet.
    auto is_damaged_data = [](int rc) { return rc == AVERROR_INVALIDDATA || rc == AVERROR_PATCHWELCOME; };

    // What the container announces only sizes the result ahead (durations can lie); the cap
    // holds by the samples made.
    double announced = 0;
    // The container's duration counts in units of AV_TIME_BASE, a stream's in its own time base:
    // 180,000,000 and 7,938,000 at 1/44,100 both mean 180 seconds. With neither known, `announced`
    // stays 0.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        announced = static_cast<double>(format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.den > 0)
        announced = static_cast<double>(stream->duration) * stream->time_base.num / stream->time_base.den;

    std::uint32_t rate =
        stream->codecpar->sample_rate > 0 ? static_cast<std::uint32_t>(stream->codecpar->sample_rate) : kWhisperRate;
    // One second is added as slack: 180 announced seconds reserve 2,896,000 samples. An unknown
    // duration reserves 16,000 and the sink grows from there.
    WhisperRateSink sink(static_cast<std::size_t>(announced * kWhisperRate) + kWhisperRate);
    std::vector<float> block;
    AVFrame* frame = av().av_frame_alloc();
    AVPacket* packet = av().av_packet_alloc();
    std::optional<std::string> failure;

    // Takes every frame the decoder has ready.
    auto drain = [&]() -> bool {
        while (true) {
            int rc = av().avcodec_receive_frame(decoder.get(), frame);
            // EAGAIN means the decoder wants another packet and EOF that it is fully drained; both
            // end this round normally.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (is_damaged_data(rc)) continue;
            if (rc < 0) {
                failure = "The audio couldn't be decoded.";
                return false;
            }
            // The decoded frame's own rate overrides the container's, which can differ from what
            // the decoder really puts out. The sink handles a change between frames.
            if (frame->sample_rate > 0) rate = static_cast<std::uint32_t>(frame->sample_rate);
            // At least 1, because append_mean divides by it.
            const int channels = std::max(1, frame->ch_layout.nb_channels);
            block.clear();
            append_mono(frame, channels, block);
            av().av_frame_unref(frame);
            if (!sink.add(block.data(), block.size(), rate)) {
                failure = sink.failure;
                return false;
            }
        }
    };

    // drain's return value is not looked at here: it records its error in `failure`, which this
    // condition tests before the next packet.
    while (!failure) {
        int rc = av().av_read_frame(format.get(), packet);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            failure = "The audio file couldn't be read to the end.";
            break;
        }
        if (packet->stream_index != stream->index) {
            av().av_packet_unref(packet);
            continue;
        }
        rc = av().avcodec_send_packet(decoder.get(), packet);
        // The decoder keeps its own reference to the data it needs, so the packet is released at
        // once, before any of the checks can leave the loop body.
        av().av_packet_unref(packet);
        if (is_damaged_data(rc)) continue;  // a malformed packet is skipped
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            failure = "The audio couldn't be decoded.";
            break;
        }
        // Emptying the decoder after each accepted packet leaves it ready to take the next one.
        drain();
    }
    if (!failure) {
        av().avcodec_send_packet(decoder.get(), nullptr);  // the decoder's tail
        drain();
    }
    // Frame and packet are raw pointers, so every error after their allocation goes through
    // `failure` and reaches these two lines before returning.
    av().av_packet_free(&packet);
    av().av_frame_free(&frame);
    if (failure) return error(*failure);
    auto samples = sink.finish();
    if (!samples) return error(samples.error());
    // `rate` keeps its default of 16,000, which is what the sink produced;
    // resample_to_whisper_rate then passes the samples through untouched.
    MonoAudio audio;
    audio.samples = std::move(*samples);
    return audio;
}

Result<std::vector<float>> resample_to_whisper_rate(MonoAudio audio) {
    if (audio.rate == kWhisperRate) return std::move(audio.samples);
    // Estimates the output size: 441,000 samples at 44,100 Hz give 160,000, plus 16 for rounding.
    // The max avoids a division by zero; samples with a rate of 0 are then refused by the sink.
    WhisperRateSink sink(static_cast<std::size_t>(static_cast<double>(audio.samples.size()) * kWhisperRate /
                                                  std::max<std::uint32_t>(audio.rate, 1)) + 16);
    if (!sink.add(audio.samples.data(), audio.samples.size(), audio.rate)) return error(*sink.failure);
    return sink.finish();
}

std::optional<std::string> normalise_language(const std::optional<std::string>& requested) {
    if (!requested || requested->empty() || *requested == "auto") return std::nullopt;
    std::string code = requested->substr(0, requested->find_first_of("_-"));
    std::string lower;
    // "pt-BR" gives "pt" and "EN_us" gives "en". The root locale keeps the result independent of
    // the user's language: under Turkish rules "I" would not become a plain "i".
    icu::UnicodeString::fromUTF8(code).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

namespace {

// Unicode White_Space at the front of `s` from byte `at`: its length, or 0.
std::size_t space_at(std::string_view s, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(s[at]);
    if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
    // Decodes a character of `n` bytes: the lead byte's payload, then six bits from each following
    // byte. E3 80 80 gives 0x3000, the ideographic space. A sequence cut off by the end of the
    // string gives 0, which is not a space.
    auto cp = [&](std::size_t n) -> std::uint32_t {
        if (at + n > s.size()) return 0;
        std::uint32_t v = c & (n == 2 ? 0x1f : 0x0f);
        for (std::size_t i = 1; i < n; ++i) v = (v << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3f);
        return v;
    };
    std::uint32_t v = 0;
    std::size_t n = 0;
    // Only two- and three-byte characters are decoded, as Unicode has no white space above U+FFFF.
    // Four-byte leads and stray continuation bytes count as text.
    if ((c & 0xe0) == 0xc0) n = 2;
    else if ((c & 0xf0) == 0xe0) n = 3;
    else return 0;
    v = cp(n);
    bool space = v == 0x85 || v == 0xa0 || v == 0x1680 || (v >= 0x2000 && v <= 0x200a) || v == 0x2028 ||
                 v == 0x2029 || v == 0x202f || v == 0x205f || v == 0x3000;
    return space ? n : 0;
}

std::string trim_unicode(std::string s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t n = space_at(s, start);
        if (!n) break;
        start += n;
    }
    s.erase(0, start);
    // From the back: step to each character's first byte.
    while (!s.empty()) {
        std::size_t at = s.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xc0) == 0x80) --at;
        std::size_t n = space_at(s, at);
        // The space must reach exactly to the end of the string. If stray continuation bytes
        // follow it, trimming stops instead of erasing them.
        if (!n || at + n != s.size()) break;
        s.erase(at);
    }
    return s;
}

// Compares bytes, each note being three of them. It would also accept an empty string, but
// keep_segment has returned by then.
bool only_spaces_and_notes(const std::string& s) {
    static const std::string kNotes[] = {"\xe2\x99\xaa", "\xe2\x99\xab"};  // U+266A, U+266B
    std::size_t at = 0;
    while (at < s.size()) {
        if (s[at] == ' ') {
            ++at;
            continue;
        }
        bool note = false;
        for (const auto& n : kNotes)
            if (s.compare(at, n.size(), n) == 0) {
                at += n.size();
                note = true;
                break;
            }
        if (!note) return false;
    }
    return true;
}

}  // namespace

std::optional<TranscriptSegment> keep_segment(const RawSegment& raw) {
    if (!raw.text) return std::nullopt;
    std::string text = trim_unicode(utf8_lossy(*raw.text));
    if (text.empty()) return std::nullopt;
    // Looks only at the two ends: "[Music]" is dropped, while "(laughs) yes" is kept.
    if ((text.front() == '(' && text.back() == ')') || (text.front() == '[' && text.back() == ']'))
        return std::nullopt;
    if (only_spaces_and_notes(text)) return std::nullopt;
    // From units of 10 ms to seconds: a t0 of 250 becomes 2.5.
    return TranscriptSegment{static_cast<double>(raw.t0) / 100.0, static_cast<double>(raw.t1) / 100.0, text};
}

Result<CpuBackend> load_cpu_backend(const fs::path& folder) {
    static std::mutex loading;
    // Held over both the check and the loading, so two first callers cannot load the backends
    // twice.
    std::lock_guard held(loading);
    ggml_backend_dev_t cpu = ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    if (!cpu) {
        ggml_backend_load_all_from_path(folder.c_str());
        cpu = ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    }
    if (!cpu) {
        // No CPU device appeared, so find out which message fits. A variant that opens and has a
        // scoring function means the files are there but none suits this processor; anything else,
        // including a folder that can't be listed, is reported as missing libraries.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("libggml-cpu-") || !name.ends_with(".so")) continue;
            // A variant that loads but was not chosen scored zero: this processor lacks what it needs.
            if (void* lib = dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL)) {
                const bool scored = dlsym(lib, "ggml_backend_score") != nullptr;
                dlclose(lib);
                if (scored) return error(kProcessorCannotTranscribe);
            }
        }
        return error(kTranscriptionLibrariesMissing);
    }
    CpuBackend backend;
    ggml_backend_reg_t reg = ggml_backend_dev_backend_reg(cpu);
    // The function lives in a library loaded at run time, so it is looked up by name through the
    // registry. Without it the backend is still returned, with its fields empty.
    if (auto features = reinterpret_cast<ggml_backend_get_features_t>(
            ggml_backend_reg_get_proc_address(reg, "ggml_backend_get_features"))) {
        for (const ggml_backend_feature* f = features(reg); f && f->name; ++f) backend.features.emplace_back(f->name);
        // The address of a function inside the variant tells which file it was loaded from.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(features), &info) && info.dli_fname) backend.library = info.dli_fname;
    }
    return backend;
}

Result<WhisperRun> run_whisper(const fs::path& model, const std::vector<float>& samples, const std::string& language) {
    // ggml's CPU backend is loaded from the executable's folder before the first context.
    auto folder = executable_folder();
    if (!folder) return error(kTranscriptionLibrariesMissing);
    if (auto cpu = load_cpu_backend(*folder); !cpu) return error(cpu.error());
    if (!is_valid_utf8(model.string())) return error("The Whisper model's location can't be read.");
    whisper_context_params cparams = whisper_context_default_params();
    cparams.use_gpu = true;
    cparams.flash_attn = false;
    cparams.gpu_device = 0;
    cparams.dtw_token_timestamps = false;
    cparams.dtw_mem_size = 128 * 1024 * 1024;
    // The loader aborts on some damaged files: only a file that starts like a model reaches it.
    if (!whisper_models::looks_like_ggml_model(model))
        return error("Quarn's transcription model couldn't be loaded. Reinstall Quarn.");
    // Created without a state, which is made separately below; from here on each exit has to free
    // whichever of the two exist.
    whisper_context* ctx = whisper_init_from_file_with_params_no_state(model.c_str(), cparams);
    if (!ctx) return error("Quarn's transcription model couldn't be loaded. Reinstall Quarn.");
    whisper_state* state = whisper_init_state(ctx);
    if (!state) {
        whisper_free(ctx);
        return error("Whisper couldn't start.");
    }
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.greedy.best_of = 1;
    p.n_threads = whisper_thread_count();
    p.print_special = false;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    // whisper.cpp applies max_len only when token timestamps are on. Together these three cut
    // segments at about 42 characters, between words and not inside them.
    p.token_timestamps = true;
    p.max_len = 42;
    p.split_on_word = true;
    // Given to the model as if it were text that came before the audio: it sways the style of the
    // output but is not part of the segments.
    p.initial_prompt = "Ooh, oh, oh, yeah.";
    p.suppress_nst = true;
    // A code whisper.cpp doesn't know would pick a wrong prompt token: detect instead.
    const std::string lang = language != "auto" && whisper_lang_id(language.c_str()) < 0 ? "auto" : language;
    // Only the pointer is stored, so `lang` must stay alive until the run has finished.
    p.language = lang.c_str();

    Result<WhisperRun> result = WhisperRun{};
    if (whisper_full_with_state(ctx, state, p, samples.data(), static_cast<int>(samples.size())) != 0) {
        result = error("Whisper couldn't transcribe this audio.");
    } else {
        const int n = whisper_full_n_segments_from_state(state);
        for (int i = 0; i < n; ++i) {
            const char* text = whisper_full_get_segment_text_from_state(state, i);
            // The text belongs to the state, which is freed below, so it is copied. An absent text
            // stays absent, and keep_segment drops it.
            result->segments.push_back({text ? std::optional<std::string>(text) : std::nullopt,
                                        whisper_full_get_segment_t0_from_state(state, i),
                                        whisper_full_get_segment_t1_from_state(state, i)});
        }
        int id = whisper_full_lang_id_from_state(state);
        if (const char* code = id >= 0 ? whisper_lang_str(id) : nullptr) result->language = code;
    }
    whisper_free_state(state);
    whisper_free(ctx);
    return result;
}

Result<Transcript> WhisperTranscriber::transcribe(const fs::path& audio, const fs::path& model,
                                                  const std::optional<std::string>& language) {
    auto mono = decode_to_mono(audio);
    if (!mono) return error(mono.error());
    if (mono->samples.empty()) return error("This audio file has no sound to transcribe.");
    auto samples = resample_to_whisper_rate(std::move(*mono));
    if (!samples) return error(samples.error());
    const auto code = normalise_language(language);

    // A placeholder, replaced by the engine's result below.
    Result<WhisperRun> run = error("Whisper is unavailable.");
    {
        std::lock_guard held(lock_);
        if (!runner_) runner_ = std::make_unique<WorkerPool>(1);
        // The task refers to locals of this call, which is sound because done.get() waits for it
        // to finish before they go away. A packaged_task can't be copied; sharing it through a
        // pointer makes the posted lambda copyable.
        auto task = std::make_shared<std::packaged_task<Result<WhisperRun>()>>(
            [&] { return engine_(model, *samples, code.value_or("auto")); });
        auto done = task->get_future();
        runner_->post([task] { (*task)(); });
        run = done.get();  // an exception of the engine is rethrown here, with the lock released
    }
    if (!run) return error(run.error());
    Transcript t;
    for (const auto& raw : run->segments)
        if (auto kept = keep_segment(raw)) t.segments.push_back(std::move(*kept));
    if (t.segments.empty()) return error("Quarn found no speech in this audio.");
    // Segments are already trimmed, so one space between them is enough.
    for (const auto& s : t.segments) t.text += (t.text.empty() ? "" : " ") + s.text;
    // The language whisper.cpp reports comes before the requested one, which only fills in when
    // there was no report.
    t.language = run->language ? run->language : code;
    return t;
}

void silence_whisper_logs() {
    // A function that does nothing rather than null, which would bring back the default output to
    // stderr. whisper.cpp and ggml each hold a callback of their own, so both are set.
    auto discard = [](enum ggml_log_level, const char*, void*) {};
    whisper_log_set(discard, nullptr);
    ggml_log_set(discard, nullptr);
}

void set_thread_waiting_policy() {
    // Either variable counts as a choice already made. GOMP_SPINCOUNT takes precedence over
    // OMP_WAIT_POLICY in libgomp, so setting it would override a policy from the environment.
    if (std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT")) return;
    setenv("GOMP_SPINCOUNT", kWhisperSpinCount, 0);
}

int whisper_thread_count() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The affinity mask respects limits such as taskset, which the machine's processor count does
    // not show. If the call fails, the count falls back to hardware_concurrency, which may itself
    // be 0; the clamp then gives 1. Sixteen allowed processors give 8.
    int n = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 1, 8);
}

Result<fs::path> executable_folder() {
    std::error_code ec;
    // The kernel's link names the running binary whatever the working directory or the name it was
    // started under.
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || !exe.has_parent_path()) return error("The executable's folder couldn't be found.");
    return exe.parent_path();
}

Result<fs::path> resource_folder() {
    // A relative path is ignored as if the variable were not set, so the result doesn't hinge on
    // the working directory.
    if (const char* v = std::getenv("QUARN_RESOURCE_DIR"); v && *v == '/') return fs::path(v);
    auto exe = executable_folder();
    if (!exe) return error("Quarn's transcription model is missing. Reinstall Quarn.");
    return *exe / "resources";
}

Result<Transcript> transcribe_audio_file(WhisperTranscriber& transcriber, const std::string& path,
                                         const std::optional<std::string>& language,
                                         const std::optional<std::string>& model) {
    auto file = library_files::resolve(library_files::LibraryRoot::library, path);
    if (!file) return error(file.error());
    std::error_code ec;
    // The error_code overload answers false for a missing or unreadable path instead of throwing.
    if (!fs::is_regular_file(*file, ec)) return error("This audio isn't in the library on this device.");

    fs::path model_file;
    std::string model_name = "base";
    // A model that was not asked for, or was asked for but is not downloaded, leads to the base
    // model in the resource folder; `model_name` reports which one really ran.
    auto downloaded = model ? whisper_models::downloaded_whisper_model(whisper_models::installed_catalog(), *model)
                            : std::nullopt;
    if (downloaded) {
        model_file = downloaded->path;
        model_name = downloaded->model.name;
    } else {
        auto resources = resource_folder();
        if (!resources) return error(resources.error());
        model_file = *resources / kBaseModelResource;
    }
    auto t = transcriber.transcribe(*file, model_file, language);
    if (!t) return error(t.error());
    // transcribe does not know the model's name and leaves the default "base", so it is filled in
    // here.
    t->model = model_name;
    return t;
}

}  // namespace quarn::transcription
