/*
 * Finds the libav and soxr libraries at run time and hands out tables of their function pointers,
 * so the program can start without them installed. `libav()` and `soxr()` each load on first use
 * and keep the answer. A table is given out only when every library and function in it was found;
 * otherwise the result is null, which callers must check.
 */
#include "transcription/libav_library.h"

#include <dlfcn.h>
#include <string>

namespace quarn::transcription {

namespace {

// For example, "soxr" and 0 give "libsoxr.so.0".
std::string soname(const char* name, int major) { return std::string("lib") + name + ".so." + std::to_string(major); }

// Loaded for the life of the process: never closed.
void* open_library(const std::string& file) { return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); }

// The pointer type comes from the field passed as `out`. dlsym knows nothing of signatures, so the
// field's type has to match the real function.
template <typename F>
bool find(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    return out != nullptr;
}

const LibavFunctions* load() {
    // The major versions come from the headers used to build, because struct layouts and functions
    // may differ in another major. No other version is tried.
    void* util = open_library(soname("avutil", LIBAVUTIL_VERSION_MAJOR));
    void* codec = open_library(soname("avcodec", LIBAVCODEC_VERSION_MAJOR));
    void* format = open_library(soname("avformat", LIBAVFORMAT_VERSION_MAJOR));
    if (!util || !codec || !format) return nullptr;
    // Static, so the returned pointer stays valid after the function ends.
    static LibavFunctions f{};
    // The chain stops at the first missing name and leaves the later fields null, so the table
    // must not be used unless `ok` is true.
    bool ok = find(util, "av_malloc", f.av_malloc) && find(util, "av_free", f.av_free) &&
              find(util, "av_freep", f.av_freep) && find(util, "av_sample_fmt_is_planar", f.av_sample_fmt_is_planar) &&
              find(util, "av_get_packed_sample_fmt", f.av_get_packed_sample_fmt) &&
              find(util, "av_frame_alloc", f.av_frame_alloc) && find(util, "av_frame_unref", f.av_frame_unref) &&
              find(util, "av_frame_free", f.av_frame_free) && find(format, "avio_alloc_context", f.avio_alloc_context) &&
              find(format, "avio_context_free", f.avio_context_free) &&
              find(format, "avformat_alloc_context", f.avformat_alloc_context) &&
              find(format, "avformat_open_input", f.avformat_open_input) &&
              find(format, "avformat_find_stream_info", f.avformat_find_stream_info) &&
              find(format, "avformat_close_input", f.avformat_close_input) && find(format, "av_read_frame", f.av_read_frame) &&
              find(codec, "avcodec_find_decoder", f.avcodec_find_decoder) &&
              find(codec, "avcodec_alloc_context3", f.avcodec_alloc_context3) &&
              find(codec, "avcodec_parameters_to_context", f.avcodec_parameters_to_context) &&
              find(codec, "avcodec_open2", f.avcodec_open2) && find(codec, "avcodec_free_context", f.avcodec_free_context) &&
              find(codec, "avcodec_send_packet", f.avcodec_send_packet) &&
              find(codec, "avcodec_receive_frame", f.avcodec_receive_frame) &&
              find(codec, "av_packet_alloc", f.av_packet_alloc) && find(codec, "av_packet_unref", f.av_packet_unref) &&
              find(codec, "av_packet_free", f.av_packet_free);
    return ok ? &f : nullptr;
}

// Loaded apart from libav, so a missing soxr leaves `libav()` working.
const SoxrFunctions* load_soxr() {
    void* library = open_library(soname("soxr", 0));
    if (!library) return nullptr;
    static SoxrFunctions f{};
    bool ok = find(library, "soxr_quality_spec", f.soxr_quality_spec) && find(library, "soxr_oneshot", f.soxr_oneshot) &&
              find(library, "soxr_create", f.soxr_create) && find(library, "soxr_process", f.soxr_process) &&
              find(library, "soxr_delete", f.soxr_delete);
    return ok ? &f : nullptr;
}

}  // namespace

const LibavFunctions* libav() {
    // Runs once, even when several threads call at the same time. A null result is kept too, so a
    // library installed later is not noticed until the process restarts.
    static const LibavFunctions* loaded = load();
    return loaded;
}

const SoxrFunctions* soxr() {
    static const SoxrFunctions* loaded = load_soxr();
    return loaded;
}

}  // namespace quarn::transcription
