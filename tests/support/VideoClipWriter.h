#pragma once
// Makes small MP4 videos for the player's tests and benchmark: H.264 through libx264, or MPEG-4 part 2
// where no H.264 encoder is built in. Each frame is painted by a callback as RGBA rows from the bottom
// (the order textures keep), so a test knows exactly which picture each frame holds.

#include <engine/render/Texture.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ClipRecipe {
    int width = 64, height = 48;
    int fps = 10;
    int frames = 8;
    const char* x264Preset = "ultrafast";  // a slower one makes a clip closer to a delivered video
    // Paints frame `index` into rgba (width × height pixels, bottom row first).
    std::function<void(int index, std::vector<engine::Color32>& rgba)> paint;
};

struct ClipResult {
    std::string error;  // empty when the file was written
    std::string codec;  // the encoder used: "libx264" or "mpeg4"
};

namespace detail {

// Frees whatever the writer opened, whichever step it stopped at.
struct ClipWriterState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* yuv = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    ~ClipWriterState() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&yuv);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Sends frame (null: the end) and writes every packet the encoder gives back.
inline int EncodeAndWrite(ClipWriterState& s, AVStream* stream, AVFrame* frame) {
    int result = avcodec_send_frame(s.codec, frame);
    while (result >= 0) {
        result = avcodec_receive_packet(s.codec, s.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        if (s.packet->duration <= 0) s.packet->duration = 1;  // else the muxer cuts the last frame off
        av_packet_rescale_ts(s.packet, s.codec->time_base, stream->time_base);
        s.packet->stream_index = stream->index;
        result = av_interleaved_write_frame(s.format, s.packet);
    }
    return result;
}

}  // namespace detail

inline ClipResult WriteClip(const std::string& path, const ClipRecipe& recipe) {
    av_log_set_level(AV_LOG_ERROR);
    ClipResult out;
    detail::ClipWriterState s;
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) return {"no H.264 or MPEG-4 encoder", ""};
    out.codec = encoder->name;
    if (avformat_alloc_output_context2(&s.format, nullptr, "mp4", path.c_str()) < 0)
        return {"no MP4 muxer", out.codec};
    AVStream* stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    s.codec->width = recipe.width;
    s.codec->height = recipe.height;
    s.codec->time_base = {1, recipe.fps};
    s.codec->framerate = {recipe.fps, 1};
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->gop_size = recipe.fps;
    if (out.codec == "libx264") {
        av_opt_set(s.codec->priv_data, "preset", recipe.x264Preset, 0);
    } else {
        s.codec->bit_rate = 800000;
    }
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, encoder, nullptr) < 0) return {"the encoder does not open", out.codec};
    avcodec_parameters_from_context(stream->codecpar, s.codec);
    stream->time_base = s.codec->time_base;
    if (avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return {"cannot write " + path, out.codec};
    if (avformat_write_header(s.format, nullptr) < 0) return {"cannot write the header", out.codec};

    s.yuv = av_frame_alloc();
    s.yuv->format = AV_PIX_FMT_YUV420P;
    s.yuv->width = recipe.width;
    s.yuv->height = recipe.height;
    av_frame_get_buffer(s.yuv, 0);
    s.packet = av_packet_alloc();
    s.scaler = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGBA, recipe.width, recipe.height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<engine::Color32> rgba(static_cast<size_t>(recipe.width) * recipe.height);
    const int stride = recipe.width * 4;
    for (int i = 0; i < recipe.frames; ++i) {
        recipe.paint(i, rgba);
        av_frame_make_writable(s.yuv);
        // Rows from the bottom are read upwards, so the picture is stored the right way up.
        const uint8_t* top =
            reinterpret_cast<const uint8_t*>(rgba.data()) + static_cast<size_t>(recipe.height - 1) * stride;
        const uint8_t* planes[4] = {top, nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        sws_scale(s.scaler, planes, strides, 0, recipe.height, s.yuv->data, s.yuv->linesize);
        s.yuv->pts = i;
        if (detail::EncodeAndWrite(s, stream, s.yuv) < 0) return {"encoding failed", out.codec};
    }
    if (detail::EncodeAndWrite(s, stream, nullptr) < 0) return {"encoding failed at the end", out.codec};
    if (av_write_trailer(s.format) < 0) return {"cannot finish the file", out.codec};
    return out;
}

// A clip of solid colours, framesPerColour frames each, in order.
inline ClipResult WriteSolidClip(const std::string& path, const std::vector<engine::Color32>& colours,
                                 int framesPerColour, int fps = 10, int width = 64, int height = 48) {
    ClipRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.fps = fps;
    recipe.frames = static_cast<int>(colours.size()) * framesPerColour;
    recipe.paint = [&](int index, std::vector<engine::Color32>& rgba) {
        std::fill(rgba.begin(), rgba.end(), colours[static_cast<size_t>(index / framesPerColour)]);
    };
    return WriteClip(path, recipe);
}

}  // namespace testsupport
