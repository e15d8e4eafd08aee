#include "Platform/AVFoundation/AVAsset.h"

#include <cctype>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "Platform/Foundation/RunLoop.h"
#include "Runtime/Utilities/HexConversion.h"

namespace
{
bool IsAddress(const char* url)
{
    if (url == nullptr || !isalpha(static_cast<unsigned char>(url[0])))
        return false;
    const char* p = url + 1;
    while (isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.')
        ++p;
    if (*p != ':')
        return false;
    for (const char* c = url; *c != '\0'; ++c)
    {
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F)
            return false;
    }
    return true;
}

// "file://host/path" (host empty or "localhost") to "/path", with %XX escapes decoded.
bool FilePathOfURL(const char* url, core::string& path)
{
    if (strncasecmp(url, "file:", 5) != 0)
        return false;
    const char* rest = url + 5;
    if (strncmp(rest, "//", 2) == 0)
    {
        rest += 2;
        const char* slash = strchr(rest, '/');
        if (slash == nullptr)
            return false;
        const size_t hostLength = static_cast<size_t>(slash - rest);
        if (hostLength != 0 && !(hostLength == 9 && strncasecmp(rest, "localhost", 9) == 0))
            return false;
        rest = slash;
    }
    if (rest[0] != '/')
        return false;
    path.clear();
    for (const char* c = rest; *c != '\0'; ++c)
    {
        if (*c == '%' && HexDigitValue(c[1]) >= 0 && HexDigitValue(c[2]) >= 0)
        {
            path.push_back(static_cast<char>(HexDigitValue(c[1]) * 16 + HexDigitValue(c[2])));
            c += 2;
        }
        else
        {
            path.push_back(*c);
        }
    }
    return true;
}
} // namespace

void QuietMediaLibraries()
{
    av_log_set_level(AV_LOG_QUIET);
}

AVError AVErrorFromFFmpeg(int32_t code, const char* description)
{
    AVError error;
    error.code = code;
    error.localizedDescription = description;
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    if (code < 0 && av_strerror(code, reason, sizeof(reason)) == 0)
        error.localizedFailureReason = reason;
    return error;
}

AVURLAsset* AVURLAsset::Create(const char* url)
{
    if (!IsAddress(url))
        return nullptr;
    QuietMediaLibraries();
    AVURLAsset* asset = new AVURLAsset();
    asset->m_URL = url;
    asset->m_IsFileURL = FilePathOfURL(url, asset->m_OpenPath);
    if (!asset->m_IsFileURL)
    {
        // "file:" without an absolute local path names no file.
        if (strncasecmp(url, "file:", 5) == 0)
        {
            delete asset;
            return nullptr;
        }
        asset->m_OpenPath = url;
    }
    return asset;
}

AVURLAsset::~AVURLAsset()
{
    for (AVAssetTrack* track : m_Tracks)
        delete track;
}

void AVURLAsset::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

void AVURLAsset::LoadValuesAsynchronously(const dynamic_array<core::string>&, std::function<void()> completion)
{
    // Both keys come from one opening of the container.
    if (m_TracksStatus == AVKeyValueStatusUnknown)
        m_TracksStatus = AVKeyValueStatusLoading;
    Retain();
    RunLoop::Main().PerformOnNextTurn([this, completion = std::move(completion)] {
        if (m_TracksStatus == AVKeyValueStatusLoading)
            LoadTracks();
        if (completion)
            completion();
        Release();
    });
}

void AVURLAsset::LoadTracks()
{
    AVFormatContext* format = nullptr;
    int result = avformat_open_input(&format, m_OpenPath.c_str(), nullptr, nullptr);
    if (result >= 0)
        result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
    {
        m_TracksStatus = AVKeyValueStatusFailed;
        m_TracksError = AVErrorFromFFmpeg(result, "The operation could not be completed");
        avformat_close_input(&format);
        return;
    }
    int64_t longest = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVAssetTrack* track = new AVAssetTrack();
        track->m_Asset = this;
        track->m_TrackID = static_cast<int32_t>(i) + 1;
        track->m_StreamIndex = static_cast<int32_t>(i);
        track->m_Decodable = avcodec_find_decoder(parameters->codec_id) != nullptr;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            track->m_MediaType = AVMediaTypeVideo;
            track->m_NaturalSize.width = parameters->width;
            track->m_NaturalSize.height = parameters->height;
        }
        else
        {
            track->m_MediaType = AVMediaTypeAudio;
        }
        m_Playable = m_Playable || track->m_Decodable;
        m_Tracks.push_back(track);
        if (stream->duration != AV_NOPTS_VALUE)
        {
            const int64_t micro = av_rescale_q(stream->duration, stream->time_base, AVRational{1, AV_TIME_BASE});
            longest = micro > longest ? micro : longest;
        }
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        longest = format->duration;
    // A container that states no duration has an unknown (invalid) one, not a zero one.
    m_Duration = longest > 0 ? CMTimeMake(longest, AV_TIME_BASE) : kCMTimeInvalid;
    m_TracksStatus = AVKeyValueStatusLoaded;
    avformat_close_input(&format);
}

AVKeyValueStatus AVURLAsset::StatusOfValueForKey(const char* key, AVError* error) const
{
    if (key == nullptr || (strcmp(key, "tracks") != 0 && strcmp(key, "playable") != 0 && strcmp(key, "duration") != 0))
    {
        if (error != nullptr)
        {
            error->code = -11800;
            error->localizedDescription = "The operation could not be completed";
            error->localizedFailureReason = "unknown key";
        }
        return AVKeyValueStatusFailed;
    }
    if (m_TracksStatus == AVKeyValueStatusFailed && error != nullptr)
        *error = m_TracksError;
    return m_TracksStatus;
}

dynamic_array<AVAssetTrack*> AVURLAsset::TracksWithMediaType(const char* mediaType) const
{
    dynamic_array<AVAssetTrack*> tracks;
    for (AVAssetTrack* track : m_Tracks)
    {
        if (strcmp(track->GetMediaType(), mediaType) == 0)
            tracks.push_back(track);
    }
    return tracks;
}
