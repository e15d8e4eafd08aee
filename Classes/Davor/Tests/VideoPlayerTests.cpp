#include <GLES3/gl3.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Classes/Davor/CMVideoSampling.h"
#include "Classes/Davor/Tests/DisplaySurfaceTestFixture.h"
#include "Classes/Davor/Tests/TestMovieWriter.h"
#include "Classes/Davor/VideoPlayer.h"
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

namespace
{
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0;
    int finished = 0;
    std::vector<bool> errors; // whether each error came with an error object
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    void OnPlayerError(const AVError* error) override { errors.push_back(error != nullptr); }
};

std::string Base64(const std::string& bytes)
{
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += {kDigits[n >> 18], kDigits[n >> 12 & 63], kDigits[n >> 6 & 63], kDigits[n & 63]};
    }
    if (i + 1 == bytes.size())
    {
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        out += {kDigits[n >> 18], kDigits[n >> 12 & 63], '=', '='};
    }
    else if (i + 2 == bytes.size())
    {
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += {kDigits[n >> 18], kDigits[n >> 12 & 63], kDigits[n >> 6 & 63], '='};
    }
    return out;
}

// The RGBA of the texture's first texel.
uint32_t ReadTexel(intptr_t texture)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    uint8_t rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glDeleteFramebuffers(1, &framebuffer);
    return static_cast<uint32_t>(rgba[0]) << 16 | rgba[1] << 8 | rgba[2];
}

// Each channel within the tolerance of lossy coding.
bool CloseColor(uint32_t a, uint32_t b)
{
    for (int shift : {16, 8, 0})
    {
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 12)
            return false;
    }
    return true;
}

// Movies on a virtual main run loop: its clock is the players' clock and only moves when told.
class VideoPlayerTest : public HeadlessDisplay
{
protected:
    void SetUp() override
    {
        RunLoop::ResetMain(FrameClockMode::kVirtual);
        VideoPlayer::ResetAudioRouteChangedFlag();
        m_Folder = MakeTestFolder();
        ASSERT_FALSE(m_Folder.empty());
        m_Player.delegate = &m_Delegate;
    }

    void TearDown() override
    {
        m_Player.UnloadPlayer();
        RemoveTestFolder(m_Folder);
        HeadlessDisplay::TearDown();
    }

    std::string Write(const char* name, const TestMovie& movie)
    {
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(WriteTestMovie(path, movie)) << path;
        return path;
    }

    static std::string FileURL(const std::string& path) { return "file://" + path; }

    static void Turns(int count = 3)
    {
        for (int i = 0; i < count; ++i)
            RunLoop::Main().RunOnce(false);
    }

    static void Advance(double seconds)
    {
        FrameClock& clock = RunLoop::Main().GetClock();
        clock.WaitUntil(clock.Now() + seconds);
    }

    // Loads the movie and runs the loop until the player answers.
    bool Load(const std::string& url)
    {
        if (!m_Player.LoadVideo(url.c_str()))
            return false;
        Turns();
        return m_Player.ReadyToPlay();
    }

    static TestMovie FourColors()
    {
        TestMovie movie;
        movie.colors = {kRed, kGreen, kBlue, kWhite};
        return movie;
    }

    std::string m_Folder;
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};
} // namespace

TEST_F(VideoPlayerTest, LoadedMovieIsReadyOnceWithItsSizeAndDuration)
{
    TestMovie movie;
    movie.width = 64;
    movie.height = 48;
    movie.colors.assign(5, kRed);
    movie.audioSeconds = 0.5;
    const std::string path = Write("five.mov", movie);

    ASSERT_TRUE(m_Player.LoadVideo(FileURL(path).c_str()));
    // Preparation finishes on later turns of the run loop.
    EXPECT_FALSE(m_Player.ReadyToPlay());
    Turns();
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(1, m_Delegate.ready);
    EXPECT_TRUE(m_Delegate.errors.empty());
    EXPECT_EQ(64.0, m_Player.VideoSize().width);
    EXPECT_EQ(48.0, m_Player.VideoSize().height);
    EXPECT_NEAR(0.5, m_Player.DurationSeconds(), 0.01);
    EXPECT_FALSE(m_Player.IsPlaying());
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(FileURL(path).c_str()));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("http://127.0.0.1/movie.mov"));
}

TEST_F(VideoPlayerTest, AddressWithoutAnAssetAnswersFalseAndNothingElseHappens)
{
    for (const char* url : {"", "not a url", "file:relative/movie.mov", "file://server/movie.mov"})
    {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_Player.LoadVideo(url)) << url;
        Turns();
        EXPECT_EQ("", testing::internal::GetCapturedStdout()) << url;
    }
    EXPECT_FALSE(m_Player.LoadVideo(nullptr));
    EXPECT_EQ(0, m_Delegate.ready);
    EXPECT_TRUE(m_Delegate.errors.empty());
    EXPECT_EQ(nullptr, m_Player.GetPlayer());
}

TEST_F(VideoPlayerTest, MoviesThatCannotBePlayedReportOnePreparationError)
{
    // A container with no picture or sound in it.
    const std::string empty = m_Folder + "/empty.txt";
    std::ofstream(empty) << ";FFMETADATA1\ntitle=nothing\n";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_Player.LoadVideo(FileURL(empty).c_str()));
    Turns();
    EXPECT_EQ("[prepareAsset]Error: Item cannot be played\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, m_Delegate.errors.size());
    EXPECT_FALSE(m_Delegate.errors[0]);

    // Missing and unreadable files fail the "tracks" key with an error object and its reason.
    const std::string garbage = m_Folder + "/garbage.mov";
    std::ofstream(garbage) << "this is not a movie";
    for (const std::string& path : {m_Folder + "/missing.mov", garbage})
    {
        m_Delegate.errors.clear();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m_Player.LoadVideo(FileURL(path).c_str()));
        Turns();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, out.find("[prepareAsset]Error: The operation could not be completed\n")) << out;
        EXPECT_EQ(2, std::count(out.begin(), out.end(), '\n')) << out;
        ASSERT_EQ(1u, m_Delegate.errors.size());
        EXPECT_TRUE(m_Delegate.errors[0]);
    }
    EXPECT_EQ(0, m_Delegate.ready);
    EXPECT_FALSE(m_Player.ReadyToPlay());
}

TEST_F(VideoPlayerTest, TextureFollowsThePlayersClockOneFrameAhead)
{
    ASSERT_TRUE(Start(3, 8, 8));
    const std::string path = Write("colors.mov", FourColors());
    ASSERT_TRUE(Load(FileURL(path)));
    GLContextScope scope(Surface());

    EXPECT_EQ(0, m_Player.CurFrameTexture()); // no reader before playing to a texture
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.IsPlaying());
    // Still at time zero: nothing read yet.
    EXPECT_EQ(0, m_Player.CurFrameTexture());

    // Frames at 0, 0.1, 0.2 and 0.3 s: the one kept is the first later than the player's time.
    Advance(0.05);
    const intptr_t texture = m_Player.CurFrameTexture();
    ASSERT_NE(0, texture);
    EXPECT_TRUE(CloseColor(kGreen, ReadTexel(texture))) << std::hex << ReadTexel(texture);
    EXPECT_EQ(16.0, m_Player.VideoSize().width);
    // The same player time reads no sample: the same texture, and the reader has not moved on.
    EXPECT_EQ(texture, m_Player.CurFrameTexture());
    Advance(0.1);
    const intptr_t next = m_Player.CurFrameTexture();
    ASSERT_NE(0, next);
    EXPECT_TRUE(CloseColor(kBlue, ReadTexel(next))) << std::hex << ReadTexel(next);

    // Past the last frame the reader runs dry and the texture state goes.
    Advance(0.2);
    EXPECT_EQ(0, m_Player.CurFrameTexture());
    EXPECT_EQ(0, m_Player.CurFrameTexture());
}

TEST_F(VideoPlayerTest, MovieWithoutVideoTrackFailsTextureSetUp)
{
    TestMovie movie;
    movie.audioSeconds = 0.5;
    ASSERT_TRUE(Load(FileURL(Write("sound.mov", movie))));
    EXPECT_EQ(0.0, m_Player.VideoSize().width);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_EQ("[prepareReader]Error: no video track. no video to texture.\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, m_Delegate.errors.size());
    EXPECT_FALSE(m_Player.IsPlaying());
    EXPECT_EQ(0, m_Player.CurFrameTexture());
    // It still plays as sound.
    EXPECT_TRUE(m_Player.PlayVideoPlayer());
}

TEST_F(VideoPlayerTest, StreamedMovieIsRefusedForTextureOutput)
{
    TestMovie movie = FourColors();
    movie.container = "matroska";
    std::ifstream file(Write("colors.mkv", movie), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string url = "data:video/x-matroska;base64," + Base64(bytes.str());
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url.c_str()));
    ASSERT_TRUE(Load(url));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_EQ("[prepareReader]Error: non-file url. no video to texture.\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, m_Delegate.errors.size());
    EXPECT_FALSE(m_Delegate.errors[0]);
    EXPECT_FALSE(m_Player.IsPlaying());
    EXPECT_EQ(0.0f, m_Player.GetPlayer()->GetRate());
}

TEST_F(VideoPlayerTest, RouteChangeRestartsAStoppedPlayerOnlyOnce)
{
    ASSERT_TRUE(Start(3, 8, 8));
    TestMovie movie;
    movie.colors.assign(30, kRed);
    ASSERT_TRUE(Load(FileURL(Write("long.mov", movie))));
    GLContextScope scope(Surface());
    ASSERT_TRUE(m_Player.PlayToTexture());

    // The route change stops the player (as the system does); the next frame restarts it.
    AVAudioSessionNotifyRouteChange();
    EXPECT_TRUE(VideoPlayer::AudioRouteChangedFlag());
    m_Player.Pause();
    Advance(0.05);
    m_Player.CurFrameTexture();
    EXPECT_TRUE(m_Player.IsPlaying());
    EXPECT_FALSE(VideoPlayer::AudioRouteChangedFlag());

    // A pause of the user's own afterwards stays.
    m_Player.Pause();
    Advance(0.05);
    m_Player.CurFrameTexture();
    EXPECT_FALSE(m_Player.IsPlaying());

    // Without a player, route changes are not heard.
    m_Player.UnloadPlayer();
    AVAudioSessionNotifyRouteChange();
    EXPECT_FALSE(VideoPlayer::AudioRouteChangedFlag());
}

TEST_F(VideoPlayerTest, SeekingWithFractionalSecondsSeeksWholeSeconds)
{
    TestMovie movie;
    movie.colors.assign(30, kRed);
    ASSERT_TRUE(Load(FileURL(Write("long.mov", movie))));
    m_Player.SeekTo(1.4f);
    EXPECT_EQ(1.0, CMTimeGetSeconds(m_Player.GetPlayer()->GetCurrentTime()));
    m_Player.SeekTo(2.0f);
    EXPECT_EQ(2.0, CMTimeGetSeconds(m_Player.GetPlayer()->GetCurrentTime()));
    m_Player.Rewind();
    EXPECT_EQ(0.0, CMTimeGetSeconds(m_Player.GetPlayer()->GetCurrentTime()));
}

TEST_F(VideoPlayerTest, PlayingToTheEndTellsTheDelegateOnce)
{
    ASSERT_TRUE(Load(FileURL(Write("colors.mov", FourColors()))));
    ASSERT_TRUE(m_Player.PlayVideoPlayer());
    Advance(0.2);
    Turns();
    EXPECT_EQ(0, m_Delegate.finished);
    EXPECT_TRUE(m_Player.IsPlaying());
    Advance(0.3);
    Turns(5);
    EXPECT_EQ(1, m_Delegate.finished);
    EXPECT_FALSE(m_Player.IsPlaying());
    // The player does not loop: playing on from the end finishes at once again.
    m_Player.Pause();
    m_Player.Resume();
    Turns();
    EXPECT_EQ(2, m_Delegate.finished);
}

TEST_F(VideoPlayerTest, DelegateMayUnloadThePlayerWhenTheMovieEnds)
{
    struct UnloadingDelegate : RecordingDelegate
    {
        VideoPlayer* player = nullptr;
        void OnPlayerDidFinishPlayingVideo() override
        {
            RecordingDelegate::OnPlayerDidFinishPlayingVideo();
            player->UnloadPlayer();
        }
    } unloading;
    unloading.player = &m_Player;
    m_Player.delegate = &unloading;
    ASSERT_TRUE(Start(3, 8, 8));
    ASSERT_TRUE(Load(FileURL(Write("colors.mov", FourColors()))));
    GLContextScope scope(Surface());
    ASSERT_TRUE(m_Player.PlayToTexture());
    Advance(0.05);
    EXPECT_NE(0, m_Player.CurFrameTexture());
    Advance(1.0);
    m_Player.CurFrameTexture();
    Turns();
    EXPECT_EQ(1, unloading.finished);
    EXPECT_EQ(nullptr, m_Player.GetPlayer());
    EXPECT_EQ(0, m_Player.CurFrameTexture());
}

TEST_F(VideoPlayerTest, PauseResumeAndUnloadFollowReadiness)
{
    // Nothing happens before the player is ready.
    EXPECT_FALSE(m_Player.PlayVideoPlayer());
    EXPECT_FALSE(m_Player.SetAudioVolume(0.5f));
    m_Player.Pause();
    m_Player.Resume();
    EXPECT_FALSE(m_Player.IsPlaying());

    const size_t observersBefore = NotificationCenter::Default().GetObserverCount();
    TestMovie movie = FourColors();
    movie.audioSeconds = 0.4;
    ASSERT_TRUE(Load(FileURL(Write("both.mov", movie))));
    VideoPlayerView view;
    ASSERT_TRUE(m_Player.PlayToView(&view));
    EXPECT_EQ(m_Player.GetPlayer(), view.GetPlayer());
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    m_Player.Resume();
    EXPECT_TRUE(m_Player.IsPlaying());

    // The volume goes to every sound track from time zero.
    ASSERT_TRUE(m_Player.SetAudioVolume(0.25f));
    const AVAudioMix& mix = m_Player.GetPlayer()->GetCurrentItem()->GetAudioMix();
    ASSERT_EQ(1u, mix.inputParameters.size());
    EXPECT_EQ(0.25f, mix.inputParameters[0].volume);
    EXPECT_EQ(2, mix.inputParameters[0].trackID);
    EXPECT_EQ(0, CMTimeCompare(kCMTimeZero, mix.inputParameters[0].atTime));

    m_Player.UnloadPlayer();
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(nullptr, m_Player.GetPlayer());
    EXPECT_EQ(0.0, m_Player.VideoSize().width);
    EXPECT_EQ(0.0f, m_Player.DurationSeconds());
    EXPECT_EQ(observersBefore, NotificationCenter::Default().GetObserverCount());
    // The same object loads the next movie.
    ASSERT_TRUE(Load(FileURL(Write("again.mov", FourColors()))));
    EXPECT_EQ(2, m_Delegate.ready);
}

TEST(VideoPlayerAspect, AspectFillOnlyWhenTheVideoMatchesTheScreen)
{
    struct Case
    {
        UIKitSize video;
        UIKitSize screen;
        bool fill;
    };
    const Case cases[] = {
        {{1920, 1080}, {1920, 1080}, true},
        {{1920, 1080}, {2436, 1125}, false},
        {{1280, 720}, {1920, 1080}, true},
        {{1440, 1080}, {2436, 1125}, false}, // 4:3 on a wide screen
        {{1920, 1080}, {1440, 1080}, false}, // wider than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fill, VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen)) << c.video.width << "x" << c.screen.width;
}

TEST(VideoSampling, UnexpectedPixelFormatGivesNoTexture)
{
    CMVideoSampling sampling = {};
    CVPixelBuffer* image = nullptr;
    ASSERT_EQ(kCVReturnSuccess, CVPixelBufferCreate(4, 2, kCVPixelFormatType_OneComponent16Half, nullptr, &image));
    CMSampleBuffer* sample = CMSampleBufferCreateForImageBuffer(image, kCMTimeZero);
    int32_t width = 0;
    int32_t height = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, CMVideoSampling_SampleBuffer(&sampling, sample, &width, &height));
    EXPECT_EQ("CMVideoSampling_SampleBuffer: unexpected pixel format 'L00h'\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(4, width);
    EXPECT_EQ(2, height);
    EXPECT_EQ(0, CMVideoSampling_CurrentTexture(&sampling));
    CMSampleBufferRelease(sample);
    CMVideoSampling_Release(&sampling);
    EXPECT_EQ(nullptr, sampling.cvImageBuffer);
}
