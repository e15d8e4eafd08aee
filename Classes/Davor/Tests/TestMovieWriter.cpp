#include "Classes/Davor/Tests/TestMovieWriter.h"

#include <cstdlib>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace
{
struct Writer
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Writer()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool Drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;)
        {
            const int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            // Without a duration some containers drop the last picture.
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }

    AVCodecContext* Open(AVCodecID id, AVStream** stream)
    {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (codec == nullptr)
            return nullptr;
        *stream = avformat_new_stream(format, nullptr);
        return *stream != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    }

    bool Start(AVCodecContext* codec, AVStream* stream)
    {
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, codec->codec, nullptr) < 0)
            return false;
        stream->time_base = codec->time_base;
        return avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    }
};
} // namespace

bool WriteTestMovie(const std::string& path, const TestMovie& movie)
{
    Writer writer;
    if (avformat_alloc_output_context2(&writer.format, nullptr, movie.container, path.c_str()) < 0)
        return false;
    writer.packet = av_packet_alloc();
    writer.frame = av_frame_alloc();

    if (!movie.colors.empty())
    {
        writer.video = writer.Open(AV_CODEC_ID_MPEG4, &writer.videoStream);
        if (writer.video == nullptr)
            return false;
        writer.video->width = movie.width;
        writer.video->height = movie.height;
        writer.video->pix_fmt = AV_PIX_FMT_YUV420P;
        writer.video->time_base = AVRational{1, movie.framesPerSecond};
        writer.video->framerate = AVRational{movie.framesPerSecond, 1};
        writer.video->gop_size = 1;
        writer.video->flags |= AV_CODEC_FLAG_QSCALE;
        writer.video->global_quality = FF_QP2LAMBDA * 2;
        if (!writer.Start(writer.video, writer.videoStream))
            return false;
    }
    if (movie.audioSeconds > 0.0)
    {
        writer.audio = writer.Open(AV_CODEC_ID_PCM_S16LE, &writer.audioStream);
        if (writer.audio == nullptr)
            return false;
        writer.audio->sample_rate = 8000;
        writer.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&writer.audio->ch_layout, 1);
        writer.audio->time_base = AVRational{1, 8000};
        if (!writer.Start(writer.audio, writer.audioStream))
            return false;
    }
    if (avio_open(&writer.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(writer.format, nullptr) < 0)
        return false;

    for (size_t i = 0; i < movie.colors.size(); ++i)
    {
        AVFrame* frame = writer.frame;
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = movie.width;
        frame->height = movie.height;
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        const int r = static_cast<int>(movie.colors[i] >> 16 & 0xFF);
        const int g = static_cast<int>(movie.colors[i] >> 8 & 0xFF);
        const int b = static_cast<int>(movie.colors[i] & 0xFF);
        const int y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
        const int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        const int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
        for (int row = 0; row < movie.height; ++row)
            memset(frame->data[0] + row * frame->linesize[0], y, static_cast<size_t>(movie.width));
        for (int row = 0; row < (movie.height + 1) / 2; ++row)
        {
            memset(frame->data[1] + row * frame->linesize[1], u, static_cast<size_t>((movie.width + 1) / 2));
            memset(frame->data[2] + row * frame->linesize[2], v, static_cast<size_t>((movie.width + 1) / 2));
        }
        frame->pts = static_cast<int64_t>(i);
        if (avcodec_send_frame(writer.video, frame) < 0 || !writer.Drain(writer.video, writer.videoStream))
            return false;
    }
    if (writer.video != nullptr &&
        (avcodec_send_frame(writer.video, nullptr) < 0 || !writer.Drain(writer.video, writer.videoStream)))
        return false;

    if (writer.audio != nullptr)
    {
        const int total = static_cast<int>(movie.audioSeconds * 8000);
        for (int start = 0; start < total; start += 800)
        {
            AVFrame* frame = writer.frame;
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = total - start < 800 ? total - start : 800;
            frame->sample_rate = 8000;
            av_channel_layout_default(&frame->ch_layout, 1);
            if (av_frame_get_buffer(frame, 0) < 0)
                return false;
            memset(frame->data[0], 0, static_cast<size_t>(frame->nb_samples) * 2);
            frame->pts = start;
            if (avcodec_send_frame(writer.audio, frame) < 0 || !writer.Drain(writer.audio, writer.audioStream))
                return false;
        }
        if (avcodec_send_frame(writer.audio, nullptr) < 0 || !writer.Drain(writer.audio, writer.audioStream))
            return false;
    }
    return av_write_trailer(writer.format) >= 0;
}

std::string MakeTestFolder()
{
    char folder[] = "/tmp/davor-video-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return std::string();
    return folder;
}

void RemoveTestFolder(const std::string& folder)
{
    if (!folder.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
}
