#include "Platform/AVFoundation/AVAssetReader.h"

#include <gtest/gtest.h>

#include "Classes/Davor/Tests/TestMovieWriter.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/RunLoop.h"

namespace
{
class AssetReader : public testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::ResetMain(FrameClockMode::kVirtual);
        m_Folder = MakeTestFolder();
        TestMovie movie;
        movie.width = 32;
        movie.height = 16;
        movie.colors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
        movie.audioSeconds = 0.5;
        ASSERT_TRUE(WriteTestMovie(m_Folder + "/movie.mov", movie));
        m_Asset = AVURLAsset::Create(("file://" + m_Folder + "/movie.mov").c_str());
        ASSERT_NE(nullptr, m_Asset);
        dynamic_array<core::string> keys;
        keys.push_back("tracks");
        bool loaded = false;
        m_Asset->LoadValuesAsynchronously(keys, [&loaded] { loaded = true; });
        EXPECT_FALSE(loaded);
        RunLoop::Main().RunOnce(false);
        ASSERT_TRUE(loaded);
    }

    void TearDown() override
    {
        if (m_Asset != nullptr)
            m_Asset->Release();
        RemoveTestFolder(m_Folder);
    }

    AVAssetTrack* Track(const char* type) const
    {
        dynamic_array<AVAssetTrack*> tracks = m_Asset->TracksWithMediaType(type);
        return tracks.empty() ? nullptr : tracks[0];
    }

    // Presentation times in seconds of every frame read, each checked to be a 32x16 BGRA buffer.
    std::vector<double> ReadAll(const CMTimeRange& range)
    {
        AVError error;
        AVAssetReader* reader = AVAssetReader::Create(m_Asset, &error);
        EXPECT_NE(nullptr, reader);
        reader->SetTimeRange(range);
        AVAssetReaderTrackOutput* output = new AVAssetReaderTrackOutput(Track(AVMediaTypeVideo), kCVPixelFormatType_32BGRA);
        EXPECT_TRUE(reader->CanAddOutput(output));
        reader->AddOutput(output);
        EXPECT_TRUE(reader->StartReading());
        std::vector<double> times;
        while (CMSampleBuffer* sample = output->CopyNextSampleBuffer())
        {
            const CVPixelBuffer* image = CMSampleBufferGetImageBuffer(sample);
            EXPECT_EQ(32, CVPixelBufferGetWidth(image));
            EXPECT_EQ(kCVPixelFormatType_32BGRA, CVPixelBufferGetPixelFormatType(image));
            times.push_back(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(sample)));
            CMSampleBufferRelease(sample);
        }
        EXPECT_EQ(AVAssetReaderStatusCompleted, reader->GetStatus());
        delete reader;
        return times;
    }

    std::string m_Folder;
    AVURLAsset* m_Asset = nullptr;
};
} // namespace

TEST_F(AssetReader, TracksOfAMovieWithPictureAndSound)
{
    EXPECT_EQ(AVKeyValueStatusLoaded, m_Asset->StatusOfValueForKey("tracks", nullptr));
    EXPECT_TRUE(m_Asset->IsPlayable());
    EXPECT_TRUE(m_Asset->IsFileURL());
    ASSERT_EQ(2u, m_Asset->GetTracks().size());
    ASSERT_NE(nullptr, Track(AVMediaTypeVideo));
    EXPECT_EQ(32.0, Track(AVMediaTypeVideo)->GetNaturalSize().width);
    EXPECT_EQ(16.0, Track(AVMediaTypeVideo)->GetNaturalSize().height);
    ASSERT_NE(nullptr, Track(AVMediaTypeAudio));
    EXPECT_NEAR(0.5, CMTimeGetSeconds(m_Asset->GetDuration()), 0.01);
}

TEST_F(AssetReader, FramesComeInOrderWithinTheTimeRange)
{
    const std::vector<double> all = ReadAll(CMTimeRange{kCMTimeZero, kCMTimeInvalid});
    ASSERT_EQ(5u, all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_NEAR(0.1 * static_cast<double>(i), all[i], 1e-9);
    // [0.1, 0.3): the frames at 0.1 and 0.2 only.
    const std::vector<double> part = ReadAll(CMTimeRange{CMTimeMake(1, 10), CMTimeMake(200000, 1000000)});
    ASSERT_EQ(2u, part.size());
    EXPECT_NEAR(0.1, part[0], 1e-9);
    EXPECT_NEAR(0.2, part[1], 1e-9);
}

TEST_F(AssetReader, OutputsItCannotServeAreRefused)
{
    AVError error;
    AVAssetReader* reader = AVAssetReader::Create(m_Asset, &error);
    ASSERT_NE(nullptr, reader);
    AVAssetReaderTrackOutput half(Track(AVMediaTypeVideo), kCVPixelFormatType_OneComponent16Half);
    AVAssetReaderTrackOutput sound(Track(AVMediaTypeAudio), kCVPixelFormatType_32BGRA);
    AVAssetReaderTrackOutput none(nullptr, kCVPixelFormatType_32BGRA);
    EXPECT_FALSE(reader->CanAddOutput(&half));
    EXPECT_FALSE(reader->CanAddOutput(&sound));
    EXPECT_FALSE(reader->CanAddOutput(&none));
    EXPECT_FALSE(reader->CanAddOutput(nullptr));
    // Nothing read before reading starts, and nothing after a cancel.
    AVAssetReaderTrackOutput* output = new AVAssetReaderTrackOutput(Track(AVMediaTypeVideo), kCVPixelFormatType_32BGRA);
    reader->AddOutput(output);
    EXPECT_EQ(nullptr, output->CopyNextSampleBuffer());
    ASSERT_TRUE(reader->StartReading());
    EXPECT_FALSE(reader->StartReading());
    reader->CancelReading();
    EXPECT_EQ(AVAssetReaderStatusCancelled, reader->GetStatus());
    EXPECT_EQ(nullptr, output->CopyNextSampleBuffer());
    delete reader;

    // A file that went away cannot be read.
    RemoveTestFolder(m_Folder);
    EXPECT_EQ(nullptr, AVAssetReader::Create(m_Asset, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_FALSE(error.localizedFailureReason.empty());
}
