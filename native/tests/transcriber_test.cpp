// The on-device transcriber: audio made at test time, decoded, mixed down, resampled and
// run through whisper.cpp with a small model of random weights written by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <future>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <ggml-alloc.h>
#include <ggml-backend.h>
#include <ggml.h>

#include "test_support.h"
#include "transcription/transcriber.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace tr = quarn::transcription;

namespace {

// The command goes through the shell with its output thrown away. A tool that is not installed
// gives false, just like one that fails.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A 16-bit PCM WAV with the given interleaved samples.
void write_wav(const fs::path& path, std::uint32_t rate, std::uint16_t channels, const std::vector<std::int16_t>& pcm) {
    std::ofstream out(path, std::ios::binary);
    // The numbers are written in the machine's own byte order, which matches the little-endian WAV
    // format only on a little-endian processor.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t data = static_cast<std::uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file, so the 44-byte header counts as 36.
    // For 16000 mono samples, data is 32000 and this field is 32036.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second: 16000 frames of 2 channels with 2 bytes each give 64000. The field after
    // it is the size of one frame, here 4.
    u32(rate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(pcm.data()), data);
}

// A whisper.cpp model with random weights: it loads and runs, its text is nonsense.
// Convolution kernels are F16 (ftype 1), the vocabulary holds a lone " " token, and there
// are 3 text layers (2 would read as a distilled model). A short text context keeps the
// nonsense decoding quick.
void write_random_model(const fs::path& path) {
    // A state of 64 split over 2 heads gives 32 values per head. The decoder's cross-attention
    // reads the encoder's output, and both sides use the same state size.
    constexpr int n_vocab = 51865, audio_ctx = 1500, state = 64, heads = 2, audio_layers = 1, text_ctx = 64,
                  text_layers = 3, mels = 80, ftype = 1;
    std::ofstream out(path, std::ios::binary);
    auto i32 = [&](std::int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    i32(0x67676d6c);
    // The header has no field names, so the order of this list is the format. The state and head
    // counts appear twice, once for the audio side and once for the text side.
    for (int v : {n_vocab, audio_ctx, state, heads, audio_layers, text_ctx, state, heads, text_layers, mels, ftype})
        i32(v);
    // Mel filters.
    i32(mels);
    i32(201);
    // One row of 201 weights for each of the 80 mel bands, 16080 in all. They are all equal, so
    // the bands do not differ from each other.
    std::vector<float> filters(static_cast<std::size_t>(mels) * 201, 0.01f);
    out.write(reinterpret_cast<const char*>(filters.data()), static_cast<std::streamsize>(filters.size() * 4));
    // Vocabulary: the text tokens up to the end-of-text token.
    i32(50257);
    for (int i = 0; i < 50257; ++i) {
        // Token 220 is the lone space, the first 26 are the letters a to z, and the rest are made
        // distinct by their number, as in w300. Each text is written after its length, without a
        // terminator.
        std::string word = i == 220 ? " " : (i < 26 ? std::string(1, static_cast<char>('a' + i)) : "w" + std::to_string(i));
        i32(static_cast<std::int32_t>(word.size()));
        out.write(word.data(), static_cast<std::streamsize>(word.size()));
    }
    // The fixed seed gives the same weights on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> weight(-0.08f, 0.08f);
    // Writes one tensor record: the number of dimensions, the name length, the type, the
    // dimensions, the name and then the values. The first dimension is the one that varies
    // fastest, as ggml counts them. Shape {3, 80, 64} holds 15360 values, which take 30720 bytes
    // as F16. A wrong count here would shift every record after it.
    auto tensor = [&](const std::string& name, std::vector<int> ne, bool half) {
        i32(static_cast<std::int32_t>(ne.size()));
        i32(static_cast<std::int32_t>(name.size()));
        i32(half ? 1 : 0);
        std::size_t count = 1;
        for (int n : ne) {
            i32(n);
            count *= static_cast<std::size_t>(n);
        }
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        for (std::size_t i = 0; i < count; ++i) {
            float v = weight(rng);
            if (half) {
                ggml_fp16_t h = ggml_fp32_to_fp16(v);
                out.write(reinterpret_cast<const char*>(&h), 2);
            } else {
                out.write(reinterpret_cast<const char*>(&v), 4);
            }
        }
    };
    // Writes the tensors of one layer. A decoder layer has the same set as an encoder layer plus a
    // second attention that looks at the encoder's output. The key projection has no bias, as in
    // the Whisper architecture.
    auto block = [&](const std::string& p, bool cross) {
        tensor(p + "mlp_ln.weight", {state}, false);
        tensor(p + "mlp_ln.bias", {state}, false);
        tensor(p + "mlp.0.weight", {state, 4 * state}, true);
        tensor(p + "mlp.0.bias", {4 * state}, false);
        tensor(p + "mlp.2.weight", {4 * state, state}, true);
        tensor(p + "mlp.2.bias", {state}, false);
        for (std::string a : cross ? std::vector<std::string>{"attn", "cross_attn"} : std::vector<std::string>{"attn"}) {
            tensor(p + a + "_ln.weight", {state}, false);
            tensor(p + a + "_ln.bias", {state}, false);
            tensor(p + a + ".query.weight", {state, state}, true);
            tensor(p + a + ".query.bias", {state}, false);
            tensor(p + a + ".key.weight", {state, state}, true);
            tensor(p + a + ".value.weight", {state, state}, true);
            tensor(p + a + ".value.bias", {state}, false);
            tensor(p + a + ".out.weight", {state, state}, true);
            tensor(p + a + ".out.bias", {state}, false);
        }
    };
    tensor("encoder.positional_embedding", {state, audio_ctx}, false);
    // Convolution shapes are kernel width, input channels and output channels, so the first one
    // turns 80 mel bands into 64 values.
    tensor("encoder.conv1.weight", {3, mels, state}, true);
    // The bias has a leading dimension of 1, so that one value per channel can be spread over all
    // time steps.
    tensor("encoder.conv1.bias", {1, state}, false);
    tensor("encoder.conv2.weight", {3, state, state}, true);
    tensor("encoder.conv2.bias", {1, state}, false);
    tensor("encoder.ln_post.weight", {state}, false);
    tensor("encoder.ln_post.bias", {state}, false);
    for (int i = 0; i < audio_layers; ++i) block("encoder.blocks." + std::to_string(i) + ".", false);
    tensor("decoder.positional_embedding", {state, text_ctx}, false);
    // One row per token of the full vocabulary, 51865 in all, although the file lists only 50257
    // texts.
    tensor("decoder.token_embedding.weight", {state, n_vocab}, true);
    tensor("decoder.ln.weight", {state}, false);
    tensor("decoder.ln.bias", {state}, false);
    for (int i = 0; i < text_layers; ++i) block("decoder.blocks." + std::to_string(i) + ".", true);
}

class Transcriber : public ::testing::Test {
protected:
    fs::path audio(const std::string& name) { return home.path() / name; }
    quarn::test::TempHome home;
};

TEST_F(Transcriber, SixteenKilohertzMonoReachesWhisperUnchanged) {
    std::vector<std::int16_t> pcm;
    // A sawtooth from -10000 to 9999, which fits 16 bits: sample 0 is -10000 and sample 1 is
    // -9963. Neighbouring samples differ, so a shift by one would be noticed.
    for (int i = 0; i < 16000; ++i) pcm.push_back(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
    write_wav(audio("mono.wav"), 16000, 1, pcm);
    auto mono = tr::decode_to_mono(audio("mono.wav"));
    ASSERT_TRUE(mono.ok()) << mono.error();
    EXPECT_EQ(mono->rate, 16000u);
    auto samples = tr::resample_to_whisper_rate(*mono);
    ASSERT_EQ(samples->size(), pcm.size());
    // Exact equality is right here: a 16-bit value divided by 32768 has an exact float form, and
    // any filtering or change of gain would alter it.
    for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ((*samples)[i], pcm[i] / 32768.0f) << i;
}

TEST_F(Transcriber, StereoFramesBecomeTheMeanOfTheirChannels) {
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < 8000; ++i) {
        pcm.push_back(16384);
        // The left channel stays at 0.5 and the right one alternates between 0.125 and -0.25, so
        // the means are 0.3125 and 0.125. Mixing samples from neighbouring frames would give other
        // values.
        pcm.push_back(static_cast<std::int16_t>(i % 2 ? -8192 : 4096));
    }
    write_wav(audio("stereo.wav"), 16000, 2, pcm);
    auto mono = tr::decode_to_mono(audio("stereo.wav"));
    ASSERT_TRUE(mono.ok()) << mono.error();
    ASSERT_EQ(mono->samples.size(), 8000u);
    EXPECT_FLOAT_EQ(mono->samples[0], (0.5f + 0.125f) / 2);
    EXPECT_FLOAT_EQ(mono->samples[1], (0.5f - 0.25f) / 2);
}

// Counts rising zero crossings (with a little hysteresis against codec noise): a tone's
// frequency times its length.
int rising_crossings(const std::vector<float>& s) {
    int n = 0;
    // A crossing counts only once the signal has been below -0.02, so noise inside the band of
    // 0.02 around zero adds nothing. The values 0, 0.5, -0.5, 0.5 count as 1, because the first
    // rise had no low before it.
    bool low = false;
    for (float v : s) {
        if (v < -0.02f) low = true;
        if (low && v > 0.02f) {
            ++n;
            low = false;
        }
    }
    return n;
}

TEST_F(Transcriber, A44kToneIsResampledTo16kAndKeepsItsPitch) {
    ASSERT_TRUE(run("sox -n -r 44100 -c 1 -b 16 '" + audio("tone.wav").string() + "' synth 2 sine 440 vol 0.5"));
    auto mono = tr::decode_to_mono(audio("tone.wav"));
    ASSERT_TRUE(mono.ok()) << mono.error();
    // The decoder already reports 16 kHz for a 44.1 kHz file, so the rate was changed during
    // decoding and not in the call below.
    EXPECT_EQ(mono->rate, 16000u);
    auto samples = tr::resample_to_whisper_rate(*mono);
    ASSERT_TRUE(samples.ok());
    // Two seconds at 16 kHz are 32000 samples; the 64 allowed either way are 4 ms.
    EXPECT_NEAR(static_cast<double>(samples->size()), 32000.0, 64.0);
    // 440 cycles a second over 2 seconds make 880 crossings. A tone whose rate was mislabelled
    // would miss this by far.
    EXPECT_NEAR(rising_crossings(*samples), 880, 4);
}

// ffmpeg picks the container from the file's extension, and codec holds the arguments that pick
// the encoder.
struct Encoded {
    const char* file;
    const char* codec;
};
class TranscriberFormats : public ::testing::TestWithParam<Encoded> {
protected:
    quarn::test::TempHome home;
};

TEST_P(TranscriberFormats, DecodesToTheWholeTone) {
    const auto path = home.path() / GetParam().file;
    // The mono tone is spread over two channels at 48 kHz, so each format goes through the mixdown
    // and the resampling as well as its own decoder.
    ASSERT_TRUE(run(std::string("ffmpeg -nostdin -f lavfi -i sine=frequency=440:duration=2:sample_rate=48000 -ac 2 ") +
                    GetParam().codec + " '" + path.string() + "'"));
    auto mono = tr::decode_to_mono(path);
    ASSERT_TRUE(mono.ok()) << mono.error();
    auto samples = tr::resample_to_whisper_rate(*mono);
    ASSERT_TRUE(samples.ok());
    // The decoder's tail is drained: the whole two seconds arrive.
    EXPECT_NEAR(static_cast<double>(samples->size()) / 16000.0, 2.0, 0.05);
    // A little wider than for the WAV tone, which leaves room for what lossy codecs do at the
    // edges.
    EXPECT_NEAR(rising_crossings(*samples), 880, 6);
}

INSTANTIATE_TEST_SUITE_P(Containers, TranscriberFormats,
                         ::testing::Values(Encoded{"note.webm", "-c:a libopus"}, Encoded{"note.opus", "-c:a libopus"},
                                           Encoded{"note.mp3", "-c:a libmp3lame"},
                                           Encoded{"note.m4a", "-c:a aac"}, Encoded{"note.flac", "-c:a flac"},
                                           Encoded{"note.ogg", "-c:a libvorbis"},
                                           Encoded{"note.aiff", "-c:a pcm_s16be"},
                                           Encoded{"adpcm.wav", "-c:a adpcm_ms"}),
                         [](const auto& info) {
                             // A parameter name may hold only letters, digits and underscores, and
                             // must be unique: note.webm becomes note_webm.
                             std::string n = info.param.file;
                             for (auto& c : n) if (c == '.') c = '_';
                             return n;
                         });

TEST_F(Transcriber, FilesThatCannotBeDecodedSaySo) {
    // The file exists and opens, but holds nothing to recognise a format by. That gives another
    // sentence than a file that is missing.
    quarn::test::write_file(audio("empty.wav"), "");
    EXPECT_EQ(tr::decode_to_mono(audio("empty.wav")).error(), "This audio format isn't supported.");
    EXPECT_EQ(tr::decode_to_mono(audio("missing.wav")).error(), "The audio file couldn't be opened.");
    write_wav(audio("silent.wav"), 16000, 1, {});
    // The fake engine never opens the model path, so model.bin need not exist. The expected
    // sentence is about missing sound and differs from the one for audio in which no speech was
    // found.
    tr::WhisperTranscriber transcriber([](auto&&...) -> quarn::Result<tr::WhisperRun> { return tr::WhisperRun{}; });
    EXPECT_EQ(transcriber.transcribe(audio("silent.wav"), "model.bin", std::nullopt).error(),
              "This audio file has no sound to transcribe.");
    // The -an option leaves the sound out, so the container and its video are valid and only the
    // audio track is missing.
    ASSERT_TRUE(run("ffmpeg -nostdin -f lavfi -i testsrc=duration=1:size=64x64 -an '" + audio("video.mkv").string() + "'"));
    EXPECT_EQ(tr::decode_to_mono(audio("video.mkv")).error(), "This file has no audio track.");
}

// A high-rate file is resampled as it is decoded: memory holds the 16 kHz result, not the
// file's own samples (120 s at 384 kHz are 46 million of them, 184 MB as floats).
TEST_F(Transcriber, A384kFileIsDecodedWithoutHoldingItsOwnRate) {
    const auto path = audio("silence-384k.flac");
    ASSERT_TRUE(run("ffmpeg -nostdin -f lavfi -i anullsrc=r=384000:cl=mono -t 120 -c:a flac '" + path.string() + "'"));
    // The decoding runs in a child, so the growth measured is its own and not that of earlier
    // tests.
    auto measured = quarn::test::run_measuring_memory([&] {
        auto mono = tr::decode_to_mono(path);
        // The error text becomes the answer, so a failed decode shows its reason in the comparison
        // below.
        if (!mono) return mono.error();
        return std::to_string(mono->rate) + " " + std::to_string(mono->samples.size());
    });
    ASSERT_TRUE(measured.exited);
    EXPECT_EQ(measured.answer, "16000 1920000");
    // An unreadable peak is reported as -1, which would pass the upper limit below without
    // anything having been measured.
    EXPECT_GE(measured.peak_growth_kib, 0);
    // The 16 kHz result is 7.7 MB.
    EXPECT_LT(measured.peak_growth_kib, 48 * 1024) << "KiB of peak growth";
}

// Past 2 hours of 16 kHz output the decoding stops with the sentence; whatever the file's
// rate, no more than that is ever kept.
TEST_F(Transcriber, ARecordingLongerThanTwoHoursIsRefused) {
    // 7230 seconds are 30 more than the limit. At 4 kHz they are only 28.9 million samples, fewer
    // than the 115.2 million that 2 hours make at 16 kHz, so a limit on the file's own sample
    // count would let this through.
    const auto path = audio("long-4k.flac");
    ASSERT_TRUE(run("ffmpeg -nostdin -f lavfi -i anullsrc=r=4000:cl=mono -t 7230 -c:a flac '" + path.string() + "'"));
    // The memory limit below is 503 MB against a full result of 461 MB. A buffer that grew near
    // the end by copying itself into a larger one would hold both copies for a moment and go past
    // it.
    auto measured = quarn::test::run_measuring_memory([&] {
        auto mono = tr::decode_to_mono(path);
        return mono ? std::string("decoded") : mono.error();
    });
    ASSERT_TRUE(measured.exited);
    EXPECT_EQ(measured.answer, "This recording is longer than 2 hours, the most Quarn can transcribe.");
    // 2 hours at 16 kHz are 460.8 MB of floats.
    EXPECT_LT(measured.peak_growth_kib, 480 * 1024) << "KiB of peak growth";
}

struct Kept {
    const char* text;
    const char* kept;  // null when dropped
};
class SegmentFilter : public ::testing::TestWithParam<Kept> {};

TEST_P(SegmentFilter, KeepsOnlySpeech) {
    // The two times are in hundredths of a second, so 150 and 420 come back as 1.5 and 4.2
    // seconds.
    auto kept = tr::keep_segment({std::string(GetParam().text), 150, 420});
    if (!GetParam().kept) {
        EXPECT_FALSE(kept) << GetParam().text;
        return;
    }
    ASSERT_TRUE(kept) << GetParam().text;
    EXPECT_EQ(kept->text, GetParam().kept);
    EXPECT_DOUBLE_EQ(kept->start, 1.5);
    EXPECT_DOUBLE_EQ(kept->end, 4.2);
}

// Text wholly inside brackets is dropped, while an opening bracket without its partner is kept.
// The sign written as three escaped bytes is dropped when it stands alone, or when only a space
// separates it from another sign, but words or a tab between two signs keep the whole text. Blanks
// are cut from both ends, including the multi-byte ones around Hi, and those inside the text stay.
INSTANTIATE_TEST_SUITE_P(Texts, SegmentFilter,
                         ::testing::Values(Kept{"(music)", nullptr}, Kept{"[BLANK_AUDIO]", nullptr},
                                           Kept{"\xe2\x99\xaa", nullptr}, Kept{"\xe2\x99\xaa \xe2\x99\xab", nullptr},
                                           Kept{"   ", nullptr}, Kept{"", nullptr},
                                           Kept{" \xe2\x80\x83(laughs) ", nullptr},
                                           Kept{"\xe2\x99\xaa la la \xe2\x99\xaa", "\xe2\x99\xaa la la \xe2\x99\xaa"},
                                           Kept{"(word", "(word"}, Kept{" Hello. ", "Hello."},
                                           Kept{"\xe2\x80\x83Hi\xc2\xa0", "Hi"}, Kept{"\t\xe2\x99\xaa\t", nullptr}, Kept{"\xe2\x99\xaa\t\xe2\x99\xaa", "\xe2\x99\xaa\t\xe2\x99\xaa"},
                                           Kept{"a\tb", "a\tb"}));

TEST(SegmentFilterText, InvalidBytesBecomeReplacementCharacters) {
    // The byte 0xff cannot occur in UTF-8. The segment is kept and only that byte is replaced, by
    // three bytes.
    auto kept = tr::keep_segment({std::string("ok\xff"), 0, 1});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, "ok\xef\xbf\xbd");
    // A segment without any text is dropped rather than treated as an error.
    EXPECT_FALSE(tr::keep_segment({std::nullopt, 0, 1}));
}

// An empty optional on the left means that no language was given, and on the right that none is to
// be forced.
struct Language {
    std::optional<std::string> given;
    std::optional<std::string> normalised;
};
class LanguageRule : public ::testing::TestWithParam<Language> {};

TEST_P(LanguageRule, CutsAndLowerCases) { EXPECT_EQ(tr::normalise_language(GetParam().given), GetParam().normalised); }

// The code is cut at the first hyphen or underscore and then lower-cased, and letters outside
// ASCII are lowered too. The word auto counts as no language only when it is already in lower
// case: AUTO comes out as the text auto.
INSTANTIATE_TEST_SUITE_P(Codes, LanguageRule,
                         ::testing::Values(Language{std::nullopt, std::nullopt}, Language{"", std::nullopt},
                                           Language{"auto", std::nullopt}, Language{"AUTO", "auto"},
                                           Language{"pt-BR", "pt"}, Language{"zh_Hant", "zh"},
                                           Language{"EN", "en"}, Language{"\xc3\x89S", "\xc3\xa9s"}));

// The CPU backend variants are built beside the test binary; the one chosen for this
// processor is printed with the instruction sets it was built for.
TEST(CpuBackend, TheVariantForThisProcessorIsLoadedFromTheExecutablesFolder) {
    auto folder = tr::executable_folder();
    ASSERT_TRUE(folder) << folder.error();
    auto cpu = tr::load_cpu_backend(*folder);
    ASSERT_TRUE(cpu) << cpu.error();
    // Loading registers the device with ggml for the whole process, which is why other tests here
    // ask for it and skip when it is present.
    ASSERT_NE(ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU), nullptr);
    EXPECT_GE(ggml_backend_reg_count(), 1u);
    EXPECT_EQ(cpu->library.parent_path(), *folder);
    EXPECT_TRUE(cpu->library.filename().string().starts_with("libggml-cpu-")) << cpu->library;
    std::string features;
    for (const auto& f : cpu->features) features += (features.empty() ? "" : " ") + f;
    std::cout << "CPU variant: " << cpu->library.filename().string() << " (" << features << ")" << std::endl;
    RecordProperty("cpu_variant", cpu->library.filename().string());

    // Once loaded, the variant stays: another folder changes nothing.
    quarn::test::TempHome empty;
    auto again = tr::load_cpu_backend(empty.path());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->library, cpu->library);
}

TEST(CpuBackend, AFolderWithoutUsableVariantsAsksForAReinstall) {
    // A loaded backend is answered from any folder, so this test means something only in a process
    // that has not loaded one.
    if (ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU))
        GTEST_SKIP() << "a CPU backend is loaded in this process already";
    quarn::test::TempHome home;
    const fs::path folder = home.path() / "empty";
    fs::create_directory(folder);
    // A failed load leaves nothing behind, so the second attempt below searches the folder again.
    auto none = tr::load_cpu_backend(folder);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), tr::kTranscriptionLibrariesMissing);
    // A damaged variant file is not the processor's fault either.
    quarn::test::write_file(folder / "libggml-cpu-x64.so", "not a library");
    auto damaged = tr::load_cpu_backend(folder);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), tr::kTranscriptionLibrariesMissing);
}

namespace {
// The kernel lists each library mapped into the process in this file, so finding the name means
// that the library is loaded.
bool gomp_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("libgomp") != std::string::npos;
}

// Sets or clears an environment variable for one test.
struct EnvSetting {
    std::string name;
    std::optional<std::string> saved;
    EnvSetting(std::string n, const char* value) : name(std::move(n)) {
        // The old value is copied, because the pointer from getenv may no longer be valid after
        // the setenv below.
        if (const char* old = std::getenv(name.c_str())) saved = old;
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    ~EnvSetting() {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
};
}  // namespace

// OpenMP reads its waiting policy once, as libgomp loads: that must be after main set it.
TEST(CpuBackend, OpenMpComesWithTheBackendAfterTheWaitingPolicyIsSet) {
    if (ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU))
        GTEST_SKIP() << "an earlier test of this process loaded the backend";
    // Both are cleared, so that a value from the shell does not count as the user's own choice and
    // hold the policy back.
    EnvSetting policy("OMP_WAIT_POLICY", nullptr), spins("GOMP_SPINCOUNT", nullptr);
    // If the library were mapped already, it would have read its settings before the next line
    // could change them.
    EXPECT_FALSE(gomp_mapped());
    tr::set_thread_waiting_policy();
    ASSERT_NE(std::getenv("GOMP_SPINCOUNT"), nullptr);
    EXPECT_STREQ(std::getenv("GOMP_SPINCOUNT"), "10000");
    auto folder = tr::executable_folder();
    ASSERT_TRUE(folder) << folder.error();
    ASSERT_TRUE(tr::load_cpu_backend(*folder));
    EXPECT_TRUE(gomp_mapped());
}

TEST(CpuBackend, AWaitingPolicyChosenInTheEnvironmentIsKept) {
    // With a policy present in the environment, the spin count must stay unset.
    EnvSetting policy("OMP_WAIT_POLICY", "active"), spins("GOMP_SPINCOUNT", nullptr);
    tr::set_thread_waiting_policy();
    EXPECT_EQ(std::getenv("GOMP_SPINCOUNT"), nullptr);
}

TEST(CpuBackend, WhisperUsesTheProcessorsItMayRunOn) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    // Takes the first two processors the process may use, or the only one where there is just one.
    // That is why the expected count is a minimum and not plainly 2.
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &two), ++n;
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int threads = tr::whisper_thread_count();
    // The old mask comes back before the checks, so the tests after this one run on all their
    // processors again.
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(threads, std::min(CPU_COUNT(&saved), 2));
    // The count follows the mask at each call and stops at 8: with 16 allowed processors it is 2
    // above and 8 here.
    EXPECT_EQ(tr::whisper_thread_count(), std::min(CPU_COUNT(&saved), 8));
}

// A fake engine: records what it was asked and answers fixed segments.
TEST_F(Transcriber, TheTranscriptJoinsKeptSegmentsAndNamesTheLanguage) {
    // 1600 samples at 16 kHz are a tenth of a second, just enough for the audio not to count as
    // empty.
    write_wav(audio("a.wav"), 16000, 1, std::vector<std::int16_t>(1600, 100));
    std::string asked;
    tr::WhisperTranscriber transcriber([&](const fs::path&, const std::vector<float>& s, const std::string& lang)
                                           -> quarn::Result<tr::WhisperRun> {
        asked = lang;
        // The engine names no language, so the one in the result can only come from the request.
        return tr::WhisperRun{{{" One sentence. ", 0, 150}, {"[silence]", 150, 200}, {"Two. ", 200, 420}}, std::nullopt};
    });
    auto t = transcriber.transcribe(audio("a.wav"), "m.bin", "pt-BR");
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(asked, "pt");
    // The text joins the trimmed segments with one space and skips the dropped one, and the times
    // of the kept ones do not move. Comparing the dumped string also fixes the order of the keys.
    // The model is called base although the path given was m.bin.
    EXPECT_EQ(quarn::json(*t).dump(),
              R"({"text":"One sentence. Two.","segments":[{"start":0.0,"end":1.5,"text":"One sentence."},)"
              R"({"start":2.0,"end":4.2,"text":"Two."}],"language":"pt","engine":"whisper","model":"base"})");
    t = transcriber.transcribe(audio("a.wav"), "m.bin", "");
    // Without a language the engine is asked to detect it. As it names none, the result has none
    // either, and the word auto does not leak into it.
    EXPECT_EQ(asked, "auto");
    EXPECT_FALSE(t->language.has_value());
}

TEST_F(Transcriber, OnlyDroppedSegmentsIsNoSpeech) {
    write_wav(audio("a.wav"), 16000, 1, std::vector<std::int16_t>(1600, 100));
    tr::WhisperTranscriber transcriber([](auto&&...) -> quarn::Result<tr::WhisperRun> {
        // The engine succeeds and even names a language, so the error can only come from nothing
        // being left after filtering.
        return tr::WhisperRun{{{"[BLANK_AUDIO]", 0, 100}}, "en"};
    });
    EXPECT_EQ(transcriber.transcribe(audio("a.wav"), "m.bin", std::nullopt).error(),
              "Quarn found no speech in this audio.");
}

TEST_F(Transcriber, ASecondRunStartsOnlyAfterTheFirstHasFinished) {
    write_wav(audio("a.wav"), 16000, 1, std::vector<std::int16_t>(1600, 100));
    // most keeps the highest number of runs seen at the same time, and anything above 1 means that
    // two overlapped.
    std::atomic<int> running{0}, most{0};
    tr::WhisperTranscriber transcriber([&](auto&&...) -> quarn::Result<tr::WhisperRun> {
        int now = ++running;
        most = std::max(most.load(), now);
        // The pause keeps the first run going long enough for the second caller to arrive, so an
        // overlap would have time to show.
        std::this_thread::sleep_for(100ms);
        --running;
        return tr::WhisperRun{{{"Hi.", 0, 10}}, "en"};
    });
    auto a = std::async(std::launch::async, [&] { return transcriber.transcribe(audio("a.wav"), "m", std::nullopt); });
    auto b = std::async(std::launch::async, [&] { return transcriber.transcribe(audio("a.wav"), "m", std::nullopt); });
    EXPECT_TRUE(a.get().ok());
    EXPECT_TRUE(b.get().ok());
    EXPECT_EQ(most.load(), 1);
}

TEST_F(Transcriber, EveryRunExecutesOnTheTranscribersOwnThread) {
    write_wav(audio("a.wav"), 16000, 1, std::vector<std::int16_t>(1600, 100));
    std::vector<std::thread::id> ran;
    tr::WhisperTranscriber transcriber([&](auto&&...) -> quarn::Result<tr::WhisperRun> {
        ran.push_back(std::this_thread::get_id());
        return tr::WhisperRun{{{"Hi.", 0, 10}}, "en"};
    });
    std::vector<std::thread::id> callers;
    // Each caller is joined before the next one starts, so the two lists need no lock.
    for (int i = 0; i < 3; ++i)
        std::thread([&] {
            callers.push_back(std::this_thread::get_id());
            EXPECT_TRUE(transcriber.transcribe(audio("a.wav"), "m", std::nullopt).ok());
        }).join();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[1], ran[0]);
    EXPECT_EQ(ran[2], ran[0]);
    // A finished thread's id may be used again, so the callers are compared with the engine's
    // thread and not with each other.
    for (const auto& caller : callers) EXPECT_NE(ran[0], caller);
}

TEST_F(Transcriber, AnEngineFailureReachesTheCallerAndLeavesTheTranscriberUsable) {
    write_wav(audio("a.wav"), 16000, 1, std::vector<std::int16_t>(1600, 100));
    int calls = 0;
    tr::WhisperTranscriber transcriber([&](auto&&...) -> quarn::Result<tr::WhisperRun> {
        // The exception is thrown on the transcriber's own thread. It has to be carried to the
        // waiting caller, and the thread must survive it to serve the next call.
        if (++calls == 1) throw std::runtime_error("engine broke");
        return tr::WhisperRun{{{"Hi.", 0, 10}}, "en"};
    });
    EXPECT_THROW(transcriber.transcribe(audio("a.wav"), "m", std::nullopt), std::runtime_error);
    EXPECT_TRUE(transcriber.transcribe(audio("a.wav"), "m", std::nullopt).ok());
}

int thread_count() {
    int n = 0;
    // The kernel keeps one folder here for each live thread of the process, including those
    // started by libraries.
    for ([[maybe_unused]] const auto& t : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// One small matrix product on ggml's CPU backend with 4 threads, as whisper.cpp computes.
void compute_on_cpu() {
    auto folder = tr::executable_folder();
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(tr::load_cpu_backend(*folder).ok());
    ggml_backend_dev_t dev = ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    ggml_backend_t backend = ggml_backend_dev_init(dev, nullptr);
    // The backend is a library loaded at run time, so this function is looked up through its
    // registry and not linked.
    auto set_threads = reinterpret_cast<ggml_backend_set_n_threads_t>(
        ggml_backend_reg_get_proc_address(ggml_backend_dev_backend_reg(dev), "ggml_backend_set_n_threads"));
    ASSERT_NE(set_threads, nullptr);
    set_threads(backend, 4);
    // The last argument keeps tensor data out of the context: it holds only descriptions, with
    // room for four tensors and one graph. Three are used, the two inputs and their product.
    ggml_init_params params{ggml_tensor_overhead() * 4 + ggml_graph_overhead(), nullptr, true};
    ggml_context* ctx = ggml_init(params);
    ggml_tensor* a = ggml_new_tensor_2d(ctx, GGML_TYPE_F32, 256, 256);
    ggml_tensor* b = ggml_new_tensor_2d(ctx, GGML_TYPE_F32, 256, 256);
    ggml_cgraph* graph = ggml_new_graph(ctx);
    ggml_build_forward_expand(graph, ggml_mul_mat(ctx, a, b));
    // Memory is given to the tensors the context holds at this moment, so the product must have
    // been created first.
    ggml_backend_buffer_t buffer = ggml_backend_alloc_ctx_tensors(ctx, backend);
    // The new buffer has no defined contents, and zeros give the product valid inputs.
    ggml_backend_buffer_clear(buffer, 0);
    EXPECT_EQ(ggml_backend_graph_compute(backend, graph), GGML_STATUS_SUCCESS);
    // The buffer came from the backend, so it is freed before it.
    ggml_backend_buffer_free(buffer);
    ggml_free(ctx);
    ggml_backend_free(backend);
}

// The dispatcher's pool threads outlive their jobs: runs asked for from two of them share
// the one set of ggml worker threads instead of starting a set per caller.
TEST_F(Transcriber, RunsFromDifferentLongLivedCallersShareOneSetOfWorkerThreads) {
    write_wav(audio("a.wav"), 16000, 1, std::vector<std::int16_t>(1600, 100));
    tr::WhisperTranscriber transcriber([](auto&&...) -> quarn::Result<tr::WhisperRun> {
        compute_on_cpu();
        return tr::WhisperRun{{{"Hi.", 0, 10}}, "en"};
    });
    // The first two promises tell the test that a run is over, and the third keeps both callers
    // alive until the threads have been counted.
    std::promise<void> first_done, second_done, release;
    std::shared_future<void> released = release.get_future().share();
    auto caller = [&](std::promise<void>& done) {
        // Each thread gets its own copy of the shared future, as waiting from several threads
        // requires.
        return std::thread([&, released] {
            EXPECT_TRUE(transcriber.transcribe(audio("a.wav"), "m", std::nullopt).ok());
            done.set_value();
            // A caller that ended here would take itself, and perhaps worker threads tied to it,
            // out of the count.
            released.wait();
        });
    };
    std::thread a = caller(first_done);
    first_done.get_future().wait();
    // The first caller is still waiting, so this count includes it as well as the worker threads
    // that its run started.
    const int after_first = thread_count();
    std::thread b = caller(second_done);
    second_done.get_future().wait();
    const int after_second = thread_count();
    release.set_value();
    a.join();
    b.join();
    // With 4 threads per computation, a separate set for the second caller would add helper
    // threads on top of the caller itself.
    EXPECT_EQ(after_second, after_first + 1);  // only the second caller itself
}

// The command with the real whisper.cpp over speech made by espeak-ng.
class TranscribeCommand : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.library() / "items/abc");
        resources = home.path() / "resources";
        fs::create_directories(resources / "whisper");
        // TempHome does not look after this variable, so TearDown clears it.
        setenv("QUARN_RESOURCE_DIR", resources.c_str(), 1);
    }
    void TearDown() override { unsetenv("QUARN_RESOURCE_DIR"); }
    quarn::test::TempHome home;
    fs::path resources;
    // Built without an engine of its own, so these tests reach the real whisper.cpp unless they
    // make a fake one.
    tr::WhisperTranscriber transcriber;
};

TEST_F(TranscribeCommand, SpeechRunsThroughTheRandomModelAsTheBaseModel) {
    write_random_model(resources / tr::kBaseModelResource);
    ASSERT_TRUE(run("espeak-ng -w '" + (home.library() / "items/abc/note.wav").string() +
                    "' 'Remember to water the plants on Friday.'"));
    // The small model was not downloaded, so the request falls back to the base model, and the
    // result must say so.
    auto t = tr::transcribe_audio_file(transcriber, "items/abc/note.wav", "en", "small");
    if (!t.ok()) {
        // Random weights may produce nothing but annotations.
        EXPECT_EQ(t.error(), "Quarn found no speech in this audio.");
        return;
    }
    EXPECT_EQ(t->model, "base");
    EXPECT_EQ(t->engine, "whisper");
    EXPECT_EQ(t->language, "en");
    auto j = quarn::json(*t);
    std::vector<std::string> keys;
    // The keys are gathered in the order in which they are stored, so the comparison checks their
    // order as well as their names.
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "segments", "language", "engine", "model"}));
    for (const auto& s : t->segments) {
        EXPECT_LE(s.start, s.end);
        EXPECT_FALSE(s.text.empty());
    }
}

TEST_F(TranscribeCommand, AMissingOrDamagedBaseModelAsksForAReinstall) {
    write_wav(home.library() / "items/abc/a.wav", 16000, 1, std::vector<std::int16_t>(1600, 100));
    EXPECT_EQ(tr::transcribe_audio_file(transcriber, "items/abc/a.wav", std::nullopt, std::nullopt).error(),
              "Quarn's transcription model couldn't be loaded. Reinstall Quarn.");
    // The file is there this time, but its bytes are no model, and the user gets the same advice
    // as when it is missing.
    quarn::test::write_file(resources / tr::kBaseModelResource, std::string(4096, 'x'));
    EXPECT_EQ(tr::transcribe_audio_file(transcriber, "items/abc/a.wav", std::nullopt, std::nullopt).error(),
              "Quarn's transcription model couldn't be loaded. Reinstall Quarn.");
}

TEST_F(TranscribeCommand, PathsOutsideTheLibraryOrMissingFilesAreRefused) {
    // With the dots resolved this path lies beside the library folder, in the temporary home. No
    // file exists there either, so the sentence shows that leaving the library is reported ahead
    // of a missing file.
    EXPECT_EQ(tr::transcribe_audio_file(transcriber, "items/../../etc/passwd", std::nullopt, std::nullopt).error(),
              "That path is outside the library.");
    EXPECT_EQ(tr::transcribe_audio_file(transcriber, "items/abc/none.wav", std::nullopt, std::nullopt).error(),
              "This audio isn't in the library on this device.");
}

TEST_F(TranscribeCommand, ADownloadedModelIsUsedByItsName) {
    write_wav(home.library() / "items/abc/a.wav", 16000, 1, std::vector<std::int16_t>(1600, 100));
    fs::path used;
    // The fake engine notes which model path it was handed and never opens it.
    tr::WhisperTranscriber fake([&](const fs::path& model, auto&&...) -> quarn::Result<tr::WhisperRun> {
        used = model;
        return tr::WhisperRun{{{"Hi.", 0, 10}}, "en"};
    });
    // This lies under the XDG_DATA_HOME that TempHome has set.
    auto folder = home.path() / ".local/share/app.quarn.desktop/models/whisper";
    fs::create_directories(folder);
    quarn::test::write_file(folder / "ggml-large-v3-q5_0.bin", "");
    // Gives the empty file a length of 1081140203 bytes without writing that much to the disk.
    ASSERT_EQ(::truncate((folder / "ggml-large-v3-q5_0.bin").c_str(), 1081140203), 0);  // sparse
    auto t = tr::transcribe_audio_file(fake, "items/abc/a.wav", std::nullopt, "large-v3");
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t->model, "large-v3");
    EXPECT_EQ(used, folder / "ggml-large-v3-q5_0.bin");
    t = tr::transcribe_audio_file(fake, "items/abc/a.wav", std::nullopt, "small");  // not downloaded
    EXPECT_EQ(t->model, "base");
    // No base model file was written in this test, so its path is handed to the engine without a
    // check that it exists.
    EXPECT_EQ(used, resources / tr::kBaseModelResource);
}

}  // namespace
