// Reading an asset's video track frame by frame: the reader decodes with the FFmpeg libraries and
// its track output hands out sample buffers, each a 32-bit BGRA pixel buffer with its presentation
// time, in presentation order within the reader's time range.
#pragma once

#include <cstdint>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/CMTime.h"

struct CVPixelBuffer;

// A decoded frame shared by reference count.
struct CMSampleBuffer;
CMSampleBuffer* CMSampleBufferCreateForImageBuffer(CVPixelBuffer* imageBuffer, const CMTime& presentationTime);
void CMSampleBufferRetain(CMSampleBuffer* buffer);
void CMSampleBufferRelease(CMSampleBuffer* buffer);
// The buffer keeps the pixel buffer; null for none.
CVPixelBuffer* CMSampleBufferGetImageBuffer(const CMSampleBuffer* buffer);
CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBuffer* buffer);

enum AVAssetReaderStatus : int32_t
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader;

class AVAssetReaderTrackOutput
{
public:
    // Only the 32-bit BGRA format can be produced; outputs of another format cannot be added.
    AVAssetReaderTrackOutput(AVAssetTrack* track, uint32_t pixelFormat);
    ~AVAssetReaderTrackOutput();
    AVAssetReaderTrackOutput(const AVAssetReaderTrackOutput&) = delete;
    AVAssetReaderTrackOutput& operator=(const AVAssetReaderTrackOutput&) = delete;

    AVAssetTrack* GetTrack() const { return m_Track; }
    uint32_t GetPixelFormat() const { return m_PixelFormat; }
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopiesSampleData = copies; }
    bool GetAlwaysCopiesSampleData() const { return m_AlwaysCopiesSampleData; }

    // The next frame (the caller releases it), or null at the end or when the reader is not reading.
    CMSampleBuffer* CopyNextSampleBuffer();

private:
    friend class AVAssetReader;
    struct Decoder;
    AVAssetTrack* m_Track;
    uint32_t m_PixelFormat;
    bool m_AlwaysCopiesSampleData = true;
    AVAssetReader* m_Reader = nullptr;
    Decoder* m_Decoder = nullptr;
};

class AVAssetReader
{
public:
    // Null with the error when the asset's container cannot be opened.
    static AVAssetReader* Create(AVURLAsset* asset, AVError* error);
    // Cancels reading; the outputs added are deleted with it.
    ~AVAssetReader();
    AVAssetReader(const AVAssetReader&) = delete;
    AVAssetReader& operator=(const AVAssetReader&) = delete;

    AVURLAsset* GetAsset() const { return m_Asset; }
    // Frames outside the range are skipped; set before reading starts.
    void SetTimeRange(const CMTimeRange& range) { m_TimeRange = range; }
    const CMTimeRange& GetTimeRange() const { return m_TimeRange; }

    bool CanAddOutput(const AVAssetReaderTrackOutput* output) const;
    // Takes ownership of an output CanAddOutput accepts.
    void AddOutput(AVAssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();
    AVAssetReaderStatus GetStatus() const { return m_Status; }
    const AVError& GetError() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    AVAssetReader() = default;
    void Fail(int32_t code, const char* description);

    AVURLAsset* m_Asset = nullptr;
    void* m_Format = nullptr;
    CMTimeRange m_TimeRange = {kCMTimeZero, kCMTimeInvalid};
    dynamic_array<AVAssetReaderTrackOutput*> m_Outputs;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    AVError m_Error;
};
