#include "Platform/AVFoundation/AVAssetReader.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Platform/CoreVideo/CoreVideo.h"

struct CMSampleBuffer
{
    int32_t refCount;
    CVPixelBuffer* imageBuffer;
    CMTime presentationTime;
};

CMSampleBuffer* CMSampleBufferCreateForImageBuffer(CVPixelBuffer* imageBuffer, const CMTime& presentationTime)
{
    return new CMSampleBuffer{1, imageBuffer, presentationTime};
}

void CMSampleBufferRetain(CMSampleBuffer* buffer)
{
    if (buffer != nullptr)
        ++buffer->refCount;
}

void CMSampleBufferRelease(CMSampleBuffer* buffer)
{
    if (buffer == nullptr || --buffer->refCount > 0)
        return;
    CVPixelBufferRelease(buffer->imageBuffer);
    delete buffer;
}

CVPixelBuffer* CMSampleBufferGetImageBuffer(const CMSampleBuffer* buffer)
{
    return buffer != nullptr ? buffer->imageBuffer : nullptr;
}

CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBuffer* buffer)
{
    return buffer != nullptr ? buffer->presentationTime : kCMTimeInvalid;
}

// ---- track output ----

struct AVAssetReaderTrackOutput::Decoder
{
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    AVRational timeBase = {1, 1};
    bool flushed = false;

    ~Decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

AVAssetReaderTrackOutput::AVAssetReaderTrackOutput(AVAssetTrack* track, uint32_t pixelFormat)
    : m_Track(track), m_PixelFormat(pixelFormat)
{
}

AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput()
{
    delete m_Decoder;
}

namespace
{
CMTime TimeOfFrame(const AVFrame* frame, AVRational timeBase)
{
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        pts = 0;
    // Kept exact in the stream's own time base when it fits a timescale.
    if (timeBase.num == 1 && timeBase.den > 0)
        return CMTimeMake(pts, timeBase.den);
    return CMTimeMake(av_rescale_q(pts, timeBase, AVRational{1, AV_TIME_BASE}), AV_TIME_BASE);
}

// time - start >= duration, exactly: each product of a value and two timescales fits 127 bits.
bool PastRangeEnd(const CMTime& time, const CMTimeRange& range)
{
    const __int128 t = static_cast<__int128>(time.value) * range.start.timescale * range.duration.timescale;
    const __int128 s = static_cast<__int128>(range.start.value) * time.timescale * range.duration.timescale;
    const __int128 d = static_cast<__int128>(range.duration.value) * time.timescale * range.start.timescale;
    return t - s >= d;
}

CVPixelBuffer* ConvertToBGRA(const AVFrame* frame, SwsContext** scaler)
{
    *scaler = sws_getCachedContext(*scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (*scaler == nullptr)
        return nullptr;
    CVPixelBuffer* buffer = nullptr;
    if (CVPixelBufferCreate(frame->width, frame->height, kCVPixelFormatType_32BGRA, nullptr, &buffer) != kCVReturnSuccess)
        return nullptr;
    CVPixelBufferLockBaseAddress(buffer, 0);
    uint8_t* planes[1] = {static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer))};
    const int strides[1] = {CVPixelBufferGetBytesPerRow(buffer)};
    sws_scale(*scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    return buffer;
}
} // namespace

CMSampleBuffer* AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr || m_Decoder == nullptr || m_Reader->m_Status != AVAssetReaderStatusReading)
        return nullptr;
    AVFormatContext* format = static_cast<AVFormatContext*>(m_Reader->m_Format);
    const CMTimeRange& range = m_Reader->m_TimeRange;
    const bool bounded = CMTIME_IS_VALID(range.duration);
    for (;;)
    {
        const int received = avcodec_receive_frame(m_Decoder->codec, m_Decoder->frame);
        if (received == 0)
        {
            const CMTime time = TimeOfFrame(m_Decoder->frame, m_Decoder->timeBase);
            if (CMTimeCompare(time, range.start) < 0)
            {
                av_frame_unref(m_Decoder->frame);
                continue;
            }
            if (bounded && PastRangeEnd(time, range))
            {
                av_frame_unref(m_Decoder->frame);
                m_Reader->m_Status = AVAssetReaderStatusCompleted;
                return nullptr;
            }
            CVPixelBuffer* image = ConvertToBGRA(m_Decoder->frame, &m_Decoder->scaler);
            av_frame_unref(m_Decoder->frame);
            if (image == nullptr)
            {
                m_Reader->Fail(AVERROR(ENOMEM), "The frame could not be converted");
                return nullptr;
            }
            return CMSampleBufferCreateForImageBuffer(image, time);
        }
        if (received == AVERROR_EOF)
        {
            m_Reader->m_Status = AVAssetReaderStatusCompleted;
            return nullptr;
        }
        if (received != AVERROR(EAGAIN))
        {
            m_Reader->Fail(received, "The operation could not be completed");
            return nullptr;
        }
        if (m_Decoder->flushed)
        {
            m_Reader->m_Status = AVAssetReaderStatusCompleted;
            return nullptr;
        }
        const int read = av_read_frame(format, m_Decoder->packet);
        if (read < 0)
        {
            // The end of the container: the decoder gives what it still holds.
            m_Decoder->flushed = true;
            avcodec_send_packet(m_Decoder->codec, nullptr);
            continue;
        }
        if (m_Decoder->packet->stream_index == m_Track->GetStreamIndex())
            avcodec_send_packet(m_Decoder->codec, m_Decoder->packet);
        av_packet_unref(m_Decoder->packet);
    }
}

// ---- reader ----

AVAssetReader* AVAssetReader::Create(AVURLAsset* asset, AVError* error)
{
    if (asset == nullptr)
        return nullptr;
    QuietMediaLibraries();
    AVFormatContext* format = nullptr;
    int result = avformat_open_input(&format, asset->GetOpenPath().c_str(), nullptr, nullptr);
    if (result >= 0)
        result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
    {
        avformat_close_input(&format);
        if (error != nullptr)
            *error = AVErrorFromFFmpeg(result, "Cannot Open");
        return nullptr;
    }
    AVAssetReader* reader = new AVAssetReader();
    reader->m_Asset = asset;
    asset->Retain();
    reader->m_Format = format;
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    CancelReading();
    for (AVAssetReaderTrackOutput* output : m_Outputs)
        delete output;
    AVFormatContext* format = static_cast<AVFormatContext*>(m_Format);
    avformat_close_input(&format);
    if (m_Asset != nullptr)
        m_Asset->Release();
}

bool AVAssetReader::CanAddOutput(const AVAssetReaderTrackOutput* output) const
{
    if (output == nullptr || m_Status != AVAssetReaderStatusUnknown || output->m_Reader != nullptr)
        return false;
    const AVAssetTrack* track = output->GetTrack();
    if (track == nullptr || track->GetAsset() != m_Asset || strcmp(track->GetMediaType(), AVMediaTypeVideo) != 0)
        return false;
    const AVFormatContext* format = static_cast<const AVFormatContext*>(m_Format);
    if (track->GetStreamIndex() < 0 || static_cast<unsigned>(track->GetStreamIndex()) >= format->nb_streams)
        return false;
    return output->GetPixelFormat() == kCVPixelFormatType_32BGRA;
}

void AVAssetReader::AddOutput(AVAssetReaderTrackOutput* output)
{
    if (!CanAddOutput(output))
        return;
    output->m_Reader = this;
    m_Outputs.push_back(output);
}

void AVAssetReader::Fail(int32_t code, const char* description)
{
    m_Status = AVAssetReaderStatusFailed;
    m_Error = AVErrorFromFFmpeg(code, description);
}

bool AVAssetReader::StartReading()
{
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    AVFormatContext* format = static_cast<AVFormatContext*>(m_Format);
    for (AVAssetReaderTrackOutput* output : m_Outputs)
    {
        const AVStream* stream = format->streams[output->GetTrack()->GetStreamIndex()];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVAssetReaderTrackOutput::Decoder* decoder = new AVAssetReaderTrackOutput::Decoder();
        output->m_Decoder = decoder;
        decoder->timeBase = stream->time_base;
        decoder->codec = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        decoder->packet = av_packet_alloc();
        decoder->frame = av_frame_alloc();
        int result = AVERROR_DECODER_NOT_FOUND;
        if (decoder->codec != nullptr)
        {
            result = avcodec_parameters_to_context(decoder->codec, stream->codecpar);
            if (result >= 0)
                result = avcodec_open2(decoder->codec, codec, nullptr);
        }
        if (result < 0 || decoder->packet == nullptr || decoder->frame == nullptr)
        {
            Fail(result < 0 ? result : AVERROR(ENOMEM), "Cannot Decode");
            return false;
        }
    }
    // Reading starts at the range's start (or the key frame before it).
    if (CMTIME_IS_VALID(m_TimeRange.start) && m_TimeRange.start.value > 0)
    {
        const int64_t target = av_rescale(m_TimeRange.start.value, AV_TIME_BASE, m_TimeRange.start.timescale);
        av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD);
    }
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
}
