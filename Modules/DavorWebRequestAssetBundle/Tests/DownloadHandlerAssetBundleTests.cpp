#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundle.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Modules/AssetBundle/Tests/BundleTestSupport.h"
#include "PlatformDependent/iPhonePlayer/WebTransport.h"
#include "Runtime/Threads/Thread.h"

using namespace bundletest;

namespace
{
// A loopback server answering up to `connections` GET requests with the same body.
class LoopbackServer
{
public:
    LoopbackServer(int connections, std::string body) : m_Body(std::move(body))
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Socket, 4);
        m_Thread = std::thread([this, connections] { Serve(connections); });
    }
    ~LoopbackServer()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Socket);
    }
    std::string URL(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    int Served() const { return m_Served; }

private:
    void Serve(int connections)
    {
        for (int i = 0; i < connections && !m_Stop; ++i)
        {
            pollfd waiting = {m_Socket, POLLIN, 0};
            int ready = 0;
            while (!m_Stop && (ready = poll(&waiting, 1, 100)) == 0)
            {
            }
            if (ready <= 0)
                return;
            int client = accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
            timeval timeout = {2, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                ssize_t got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_Body.size()) + "\r\nConnection: close\r\n\r\n" + m_Body;
            send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ++m_Served;
            shutdown(client, SHUT_WR);
            while (recv(client, buffer, sizeof(buffer), 0) > 0)
            {
            }
            close(client);
        }
    }

    std::string m_Body;
    int m_Socket = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Served{0};
    std::thread m_Thread;
};

// Plays the web request: starts the handler, runs the transfer over the web transport when the
// handler wants bytes, and feeds it the body.
class DownloadDriver : public WebTransportClient
{
public:
    explicit DownloadDriver(DownloadHandler& handler) : m_Handler(handler) {}

    // False when the transfer failed or timed out.
    bool Run(const std::string& url)
    {
        if (m_Handler.Start())
            return true;
        WebConnection* connection = WebConnectionCreate(this, "GET", WebHeaders(), url.c_str());
        WebConnectionStart(connection, nullptr, 0, 5);
        for (int i = 0; i < 5000 && !m_Finished; ++i)
            Thread::Sleep(0.001);
        WebConnectionDestroy(connection);
        return m_Finished && m_Error == 0;
    }

    void WebTransportOnStatus(int32_t) override {}
    void WebTransportOnHeader(const char*, const char*) override {}
    void WebTransportOnResponse(uint64_t) override {}
    void WebTransportOnData(const void* bytes, size_t count, uint64_t) override { m_Handler.ReceiveData(bytes, static_cast<uint32_t>(count)); }
    void WebTransportOnError(int32_t code) override { m_Error = code; }
    void WebTransportOnFinished() override
    {
        m_Handler.CompleteContent();
        m_Finished = true;
    }
    void WebTransportOnBytesSent(uint64_t) override {}
    const void* WebTransportNextUploadChunk(size_t, size_t& length) override
    {
        length = 0;
        return nullptr;
    }
    void WebTransportUploadChunkConsumed(size_t) override {}

private:
    DownloadHandler& m_Handler;
    std::atomic<bool> m_Finished{false};
    std::atomic<int32_t> m_Error{0};
};

class DownloadHandlerAssetBundleTest : public BundleFixture
{
};
} // namespace

TEST_F(DownloadHandlerAssetBundleTest, CachedDownloadLandsInTheCacheAndTheNextRequestNeedsNoTransfer)
{
    std::vector<uint8_t> archive = WriteBundleArchive(Path("source.bundle"), BundleSpec());
    LoopbackServer server(2, std::string(archive.begin(), archive.end()));
    GetCachingManager().GetDefaultCache()->WaitForIndex();
    Hash128 hash(0xabcdef, 0x123456);
    std::string url = server.URL("/bundles/level1.bundle?v=3");

    AssetBundle* bundle = nullptr;
    {
        DownloadHandlerAssetBundle handler(url.c_str(), "", hash, 0);
        DownloadDriver driver(handler);
        ASSERT_TRUE(driver.Run(url));
        EXPECT_EQ(kDownloadHandlerAssetBundleReady, handler.GetState());
        EXPECT_TRUE(handler.IsDone());
        EXPECT_EQ(archive.size(), handler.GetReceivedBytes());
        bundle = handler.GetAssetBundle();
        ASSERT_NE(nullptr, bundle);
        EXPECT_EQ(bundle, handler.GetAssetBundle());
        EXPECT_EQ(kDownloadHandlerAssetBundleDelivered, handler.GetState());
        handler.Abort();
        EXPECT_EQ(kDownloadHandlerAssetBundleDelivered, handler.GetState());
        EXPECT_EQ(0, handler.GetErrorCode());
    }
    std::string version = Path("cache/Shared/level1/") + Hash128ToString(hash).c_str();
    EXPECT_EQ(version, bundle->m_StorageFolder.c_str());
    EXPECT_TRUE(IsFileCreated((version + "/__data").c_str()));
    Object* beta = LoadAssetFromBundle(*bundle, "beta", PreloadData::GetTypeStatic());
    ASSERT_NE(nullptr, beta);
    EXPECT_STREQ("beta", beta->GetName());
    UnloadAssetBundle(bundle, true, true);
    EXPECT_EQ(1, server.Served());

    // The second request for the version is answered from the cache.
    DownloadHandlerAssetBundle again(url.c_str(), "", hash, 0);
    DownloadDriver driver(again);
    ASSERT_TRUE(driver.Run(url));
    EXPECT_EQ(kDownloadHandlerAssetBundleReady, again.GetState());
    EXPECT_EQ(4u, again.ReceiveData("late", 4));
    AssetBundle* cached = again.GetAssetBundle();
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(1, server.Served());
    UnloadAssetBundle(cached, true, true);
}

TEST_F(DownloadHandlerAssetBundleTest, PlainDownloadLoadsFromMemory)
{
    std::vector<uint8_t> archive = WriteBundleArchive(Path("source.bundle"), BundleSpec());
    LoopbackServer server(1, std::string(archive.begin(), archive.end()));
    std::string url = server.URL("/plain.bundle");
    DownloadHandlerAssetBundle handler(url.c_str(), 0);
    DownloadDriver driver(handler);
    ASSERT_TRUE(driver.Run(url));
    AssetBundle* bundle = handler.GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(0u, bundle->m_StorageFolder.find("mem:/"));
    UnloadAssetBundle(bundle, true, true);
}

TEST_F(DownloadHandlerAssetBundleTest, EmptyAndCorruptDownloadsFailWithTheirMessages)
{
    {
        LoopbackServer server(1, "");
        std::string url = server.URL("/empty.bundle");
        LogRecorder log;
        DownloadHandlerAssetBundle handler(url.c_str(), 0);
        DownloadDriver driver(handler);
        driver.Run(url);
        EXPECT_EQ(kDownloadHandlerAssetBundleFailed, handler.GetState());
        EXPECT_EQ(kWebErrorNoResponseData, handler.GetErrorCode());
        EXPECT_FLOAT_EQ(1.0f, handler.GetProgress());
        EXPECT_EQ(nullptr, handler.GetAssetBundle());
        bool reported = false;
        for (const std::string& message : log.messages)
            reported |= message == "Asset Bundle download is complete, but no data have been received";
        EXPECT_TRUE(reported);
    }
    {
        LoopbackServer server(1, std::string(4096, 'x'));
        std::string url = server.URL("/corrupt.bundle");
        LogRecorder log;
        DownloadHandlerAssetBundle handler(url.c_str(), 0);
        DownloadDriver driver(handler);
        driver.Run(url);
        EXPECT_EQ(kDownloadHandlerAssetBundleFailed, handler.GetState());
        EXPECT_EQ(0, handler.GetErrorCode());
        EXPECT_EQ(nullptr, handler.GetAssetBundle());
        bool reported = false;
        for (const std::string& message : log.messages)
            reported |= message.rfind("Error while downloading Asset Bundle: ", 0) == 0;
        EXPECT_TRUE(reported);
    }
}
