#include "Runtime/File/AsyncReadManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"

namespace
{
class AsyncReadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/asyncreadXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        GetFileSystem().Delete(m_Root.c_str(), true);
    }
    std::string MakeFile(const std::string& name, const std::string& data)
    {
        std::string path = m_Root + "/" + name;
        EXPECT_TRUE(WriteBytesToFile(data.data(), data.size(), path.c_str()));
        return path;
    }

    std::string m_Root;
};

struct Recorder
{
    Semaphore done;
    Semaphore started;
    Semaphore release;
    bool holdFirst = false;
    std::vector<int> order;
    std::vector<int32_t> results;
};

void Record(AsyncReadCommand& command, int32_t status)
{
    Recorder& recorder = *static_cast<Recorder*>(command.userData);
    if (recorder.holdFirst && recorder.order.empty())
    {
        recorder.started.Signal();
        recorder.release.Wait();
    }
    recorder.order.push_back(command.priority * 100 + static_cast<int>(command.offset));
    recorder.results.push_back(status);
    recorder.done.Signal();
}
}

TEST_F(AsyncReadManagerTest, PriorityCommandsOvertakeQueuedOnes)
{
    std::string path = MakeFile("f", "0123456789");
    Recorder recorder;
    recorder.holdFirst = true;
    char buffers[4][1];
    AsyncReadCommand commands[4];
    // The first command keeps the thread busy in its callback while the rest queue up.
    int offsets[4] = {0, 1, 2, 3};
    int priorities[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        commands[i].path = path.c_str();
        commands[i].buffer = buffers[i];
        commands[i].size = 1;
        commands[i].offset = offsets[i];
        commands[i].priority = priorities[i];
        commands[i].userData = &recorder;
        commands[i].callback = &Record;
        commands[i].status = 42;
    }
    GetAsyncReadManager()->Request(commands[0]);
    recorder.started.Wait();
    for (int i = 1; i < 4; ++i)
        GetAsyncReadManager()->Request(commands[i]);
    recorder.release.Signal();
    for (int i = 0; i < 4; ++i)
        recorder.done.Wait();
    EXPECT_EQ((std::vector<int>{0, 103, 1, 2}), recorder.order);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), recorder.results);
    // The callback owns the status: the manager leaves it as the queueing set it.
    EXPECT_EQ(kAsyncReadInProgress, commands[1].status);
    EXPECT_EQ('3', buffers[3][0]);
}

TEST_F(AsyncReadManagerTest, SubReadsStopAtTheFirstShortRange)
{
    std::string path = MakeFile("f", "abcdefgh");
    char first[2] = {};
    char second[4] = {'?', '?', '?', '?'};
    char third[2] = {'?', '?'};
    AsyncReadSubRead ranges[3] = {{first, 0, 2}, {second, 6, 4}, {third, 2, 2}};
    AsyncReadCommand command;
    command.path = path.c_str();
    command.subReads = ranges;
    command.subReadCount = 3;
    GetAsyncReadManager()->Request(command);
    DestroyAsyncReadManager();
    EXPECT_EQ(kAsyncReadFailed, command.status);
    EXPECT_EQ(0, memcmp("ab", first, 2));
    EXPECT_EQ('?', third[0]) << "the range after the short one is not read";
}

TEST_F(AsyncReadManagerTest, CancelledAndMissingFilesFail)
{
    char byte = 0;
    AsyncReadCommand cancelled;
    cancelled.path = (m_Root + "/none").c_str();
    cancelled.buffer = &byte;
    cancelled.size = 1;
    cancelled.cancelled = 1;
    AsyncReadCommand missing;
    missing.path = (m_Root + "/none").c_str();
    missing.buffer = &byte;
    missing.size = 1;
    AsyncReadCommand tooLong;
    tooLong.path = MakeFile("short", "x").c_str();
    tooLong.buffer = &byte;
    tooLong.size = 2;
    GetAsyncReadManager()->Request(cancelled);
    GetAsyncReadManager()->Request(missing);
    GetAsyncReadManager()->Request(tooLong);
    // Commands queued before the shutdown are still served.
    DestroyAsyncReadManager();
    EXPECT_EQ(kAsyncReadFailed, cancelled.status);
    EXPECT_EQ(kAsyncReadFailed, missing.status);
    EXPECT_EQ(kAsyncReadFailed, tooLong.status);
}

TEST_F(AsyncReadManagerTest, SynchronousReadCompletesBeforeReturning)
{
    std::string path = MakeFile("f", "hello world");
    // Room for the whole file: the request for 20 bytes reads all 11 before it fails.
    char buffer[32] = {};
    AsyncReadCommand command;
    command.path = path.c_str();
    command.buffer = buffer;
    command.size = 5;
    command.offset = 6;
    GetAsyncReadManager()->SyncRequest(command);
    EXPECT_EQ(kAsyncReadComplete, command.status);
    EXPECT_EQ(0, memcmp("world", buffer, 5));

    // The request form writes its status and then calls back, with or without a manager.
    for (bool withManager : {true, false})
    {
        if (!withManager)
            DestroyAsyncReadManager();
        AsyncReadRequest request;
        request.path = path.c_str();
        request.buffer = buffer;
        request.size = 20;
        AsyncReadManager::ReadNow(request);
        EXPECT_EQ(kAsyncReadFailed, request.status) << withManager;
        request.size = 5;
        AsyncReadManager::ReadNow(request);
        EXPECT_EQ(kAsyncReadComplete, request.status) << withManager;
    }
}

TEST_F(AsyncReadManagerTest, CacheGivesUpTheLeastRecentlyUsedFile)
{
    OpenFileCache cache(kMemFile);
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i)
        paths.push_back(MakeFile("f" + std::to_string(i), "x"));
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(nullptr, cache.Open(paths[i].c_str()));
    ASSERT_NE(nullptr, cache.Open(paths[0].c_str()));
    ASSERT_NE(nullptr, cache.Open(paths[10].c_str()));
    EXPECT_TRUE(cache.IsCached(paths[0].c_str()));
    EXPECT_FALSE(cache.IsCached(paths[1].c_str()));
    EXPECT_TRUE(cache.IsCached(paths[10].c_str()));
    cache.Close(paths[10].c_str());
    EXPECT_FALSE(cache.IsCached(paths[10].c_str()));
    cache.Close("/not/open");
    EXPECT_EQ(nullptr, cache.Open((m_Root + "/missing").c_str()));
}

TEST_F(AsyncReadManagerTest, ResourcePathsHangOffTheApplicationFolder)
{
    core::string folder = GetFileSystem().GetLocalHandler().GetApplicationFolder();
    EXPECT_EQ(AppendPathName(folder, "Data"), GetDataPath());
    EXPECT_EQ(AppendPathName(AppendPathName(folder, "Data"), "Raw"), GetStreamingAssetsPath());
    EXPECT_STREQ("Shared", GetDefaultCacheName().c_str());

    // The shell's folders are worked out once per process, from these variables.
    setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_Root + "/cache").c_str(), 1);
    core::string persistent = GetPersistentDataPath();
    EXPECT_STREQ(ShellDocumentsPath(), persistent.c_str());
    EXPECT_EQ(0u, std::string(persistent.c_str()).find(m_Root + "/data/"));
    EXPECT_TRUE(IsDirectoryCreated(persistent.c_str())) << "made with its missing parents";
    core::string cache = GetTemporaryCachePath();
    EXPECT_EQ(0u, std::string(cache.c_str()).find(m_Root + "/cache"));
    EXPECT_TRUE(IsDirectoryCreated(cache.c_str()));

    core::string found;
    EXPECT_TRUE(FindExistingDataSubfolder(m_Root.c_str(), found));
    EXPECT_STREQ(m_Root.c_str(), found.c_str());
    EXPECT_FALSE(FindExistingDataSubfolder((m_Root + "/none").c_str(), found));
}
