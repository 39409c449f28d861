#pragma once
// FFmpeg's decoding functions, loaded from its shared libraries on the first use rather than
// linked: FFmpeg and the libraries it depends on are many, and loading them at start-up
// delays every launch, while only a transcription decodes audio.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}
#include <soxr.h>

namespace quarn::transcription {

struct LibavFunctions {
    decltype(&::av_malloc) av_malloc;
    decltype(&::av_free) av_free;
    decltype(&::av_freep) av_freep;
    decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar;
    decltype(&::av_get_packed_sample_fmt) av_get_packed_sample_fmt;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_unref) av_frame_unref;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::avio_alloc_context) avio_alloc_context;
    decltype(&::avio_context_free) avio_context_free;
    decltype(&::avformat_alloc_context) avformat_alloc_context;
    decltype(&::avformat_open_input) avformat_open_input;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info;
    decltype(&::avformat_close_input) avformat_close_input;
    decltype(&::av_read_frame) av_read_frame;
    decltype(&::avcodec_find_decoder) avcodec_find_decoder;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_send_packet) avcodec_send_packet;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_unref) av_packet_unref;
    decltype(&::av_packet_free) av_packet_free;
};

// The functions of the FFmpeg whose headers this was built with (the same major versions),
// loaded once; null when a library or one of the functions is missing.
const LibavFunctions* libav();

// soxr's resampling, loaded the same way: it brings libgomp, which reads its settings from the
// environment as it loads (set_thread_waiting_policy in transcriber.h).
struct SoxrFunctions {
    decltype(&::soxr_quality_spec) soxr_quality_spec;
    decltype(&::soxr_oneshot) soxr_oneshot;
    decltype(&::soxr_create) soxr_create;
    decltype(&::soxr_process) soxr_process;
    decltype(&::soxr_delete) soxr_delete;
};

// Null when libsoxr or one of the functions is missing.
const SoxrFunctions* soxr();

}  // namespace quarn::transcription
