#include "PlatformDependent/iPhonePlayer/WebTransport.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
struct Request
{
    std::string head; // request line and headers
    std::string body; // decoded
    bool chunked = false;
    std::vector<size_t> chunkSizes;
};

// A loopback HTTP server answering a bounded number of connections, one request each.
class TinyServer
{
public:
    typedef std::function<std::string(const Request&, int index)> Handler;

    // With holdOpen the server keeps its side open after answering until the client hangs up
    // (bounded by the receive timeout), so an unfinished body stays unfinished.
    TinyServer(int connections, Handler handler, bool holdOpen = false)
        : m_Handler(std::move(handler)), m_HoldOpen(holdOpen)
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
    ~TinyServer()
    {
        m_Thread.join();
        close(m_Socket);
    }
    std::string URL(const char* path, const char* userInfo = "") const
    {
        return std::string("http://") + userInfo + "127.0.0.1:" + std::to_string(m_Port) + path;
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    void Serve(int connections)
    {
        for (int index = 0; index < connections; ++index)
        {
            pollfd waiting = {m_Socket, POLLIN, 0};
            if (poll(&waiting, 1, 3000) <= 0)
                return;
            int client = accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
            timeval timeout = {2, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            Request request;
            if (ReadRequest(client, request))
            {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Requests.push_back(request);
                }
                std::string response = m_Handler(request, index);
                send(client, response.data(), response.size(), MSG_NOSIGNAL);
            }
            if (!m_HoldOpen)
                shutdown(client, SHUT_WR);
            char drain[256];
            while (recv(client, drain, sizeof(drain), 0) > 0)
            {
            }
            close(client);
        }
    }
    static bool ReadMore(int client, std::string& data)
    {
        char buffer[4096];
        ssize_t count = recv(client, buffer, sizeof(buffer), 0);
        if (count <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(count));
        return true;
    }
    static bool ReadRequest(int client, Request& request)
    {
        std::string data;
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore(client, data))
                return false;
        request.head = data.substr(0, end + 2);
        std::string rest = data.substr(end + 4);
        std::string lower = request.head;
        for (char& c : lower)
            c = static_cast<char>(tolower(c));
        size_t lengthAt = lower.find("\r\ncontent-length:");
        if (lower.find("transfer-encoding: chunked") != std::string::npos)
        {
            request.chunked = true;
            for (;;)
            {
                size_t line;
                while ((line = rest.find("\r\n")) == std::string::npos)
                    if (!ReadMore(client, rest))
                        return false;
                size_t size = strtoul(rest.c_str(), nullptr, 16);
                while (rest.size() < line + 2 + size + 2)
                    if (!ReadMore(client, rest))
                        return false;
                if (size == 0)
                    return true;
                request.chunkSizes.push_back(size);
                request.body += rest.substr(line + 2, size);
                rest.erase(0, line + 2 + size + 2);
            }
        }
        if (lengthAt != std::string::npos)
        {
            size_t length = strtoul(lower.c_str() + lengthAt + 17, nullptr, 10);
            while (rest.size() < length)
                if (!ReadMore(client, rest))
                    return false;
            request.body = rest.substr(0, length);
        }
        return true;
    }

    int m_Socket = -1;
    int m_Port = 0;
    Handler m_Handler;
    bool m_HoldOpen = false;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<Request> m_Requests;
};

// Records every call, and waits for the finishing call.
class RecordingClient : public WebTransportClient
{
public:
    void WebTransportOnStatus(int32_t status) override { Add("status " + std::to_string(status)); }
    void WebTransportOnHeader(const char* name, const char* value) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Headers.emplace_back(name, value);
    }
    void WebTransportOnResponse(uint64_t expected) override { Add("response " + std::to_string(expected)); }
    void WebTransportOnData(const void* bytes, size_t count, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Body.append(static_cast<const char*>(bytes), count);
    }
    void WebTransportOnError(int32_t code) override { Add("error " + std::to_string(code)); }
    void WebTransportOnFinished() override
    {
        Add("finished");
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = true;
        m_Changed.notify_all();
    }
    void WebTransportOnBytesSent(uint64_t total) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_BytesSent = total;
    }
    const void* WebTransportNextUploadChunk(size_t maxLength, size_t& length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Asked.push_back(maxLength);
        length = std::min(maxLength, m_Upload.size() - m_UploadOffset);
        return m_Upload.data() + m_UploadOffset;
    }
    void WebTransportUploadChunkConsumed(size_t count) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_UploadOffset += count;
        m_Consumed.push_back(count);
    }

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
        m_Changed.notify_all();
    }
    bool WaitEvents(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_Events.size() >= count; });
    }
    bool WaitFinished()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_Done; });
    }
    std::string Header(const char* name)
    {
        for (const auto& header : m_Headers)
            if (strcasecmp(header.first.c_str(), name) == 0)
                return header.second;
        return "<none>";
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Done = false;
    std::vector<std::string> m_Events;
    std::vector<std::pair<std::string, std::string>> m_Headers;
    std::string m_Body;
    uint64_t m_BytesSent = 0;
    std::string m_Upload;
    size_t m_UploadOffset = 0;
    std::vector<size_t> m_Asked;
    std::vector<size_t> m_Consumed;
};

std::string Answer(const char* statusLine, const std::string& headers, const std::string& body)
{
    return std::string("HTTP/1.1 ") + statusLine + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// Runs one request against the server and waits until the connection is done with the client.
void RunRequest(RecordingClient& client, const std::string& url, const char* method = "GET", const void* body = nullptr, uint64_t length = 0)
{
    WebConnection* connection = WebConnectionCreate(&client, method, {}, url.c_str());
    WebConnectionStart(connection, body, length, 5);
    client.WaitFinished();
    WebConnectionDestroy(connection);
}

TEST(WebTransport, ExpectedLengthFollowsTheStatus)
{
    const struct
    {
        const char* status;
        std::string headers;
        const char* expected;
    } cases[] = {
        {"200 OK", "Content-Length: 10\r\n", "response 10"},
        {"404 Not Found", "Content-Length: 10\r\n", "response 10"},
        {"304 Not Modified", "Content-Length: 10\r\n", "response 0"},
        {"200 OK", "", "response 0"},
    };
    for (const auto& c : cases)
    {
        bool hasBody = c.headers.find("Content-Length") != std::string::npos && strncmp(c.status, "304", 3) != 0;
        TinyServer server(1, [&](const Request&, int) { return Answer(c.status, c.headers, hasBody ? "0123456789" : ""); });
        RecordingClient client;
        RunRequest(client, server.URL("/file"));
        ASSERT_GE(client.m_Events.size(), 2u) << c.status;
        EXPECT_EQ("status " + std::string(c.status, 3), client.m_Events[0]);
        EXPECT_EQ(c.expected, client.m_Events[1]) << c.status;
        EXPECT_EQ("finished", client.m_Events.back()) << c.status << " " << c.headers;
        EXPECT_EQ(hasBody ? "0123456789" : "", client.m_Body) << c.status;
    }
}

TEST(WebTransport, RedirectIsReportedAndStopped)
{
    TinyServer server(1, [](const Request&, int) { return Answer("302 Found", "Location: /next?x=1\r\nContent-Length: 4\r\n", "moved"); });
    RecordingClient client;
    WebConnection* connection = WebConnectionCreate(&client, "GET", {}, server.URL("/start").c_str());
    WebConnectionStart(connection, nullptr, 0, 5);
    EXPECT_TRUE(client.WaitEvents(2));
    WebConnectionDestroy(connection); // waits for the connection's thread
    ASSERT_EQ(2u, client.m_Events.size());
    EXPECT_EQ("status 302", client.m_Events[0]);
    EXPECT_EQ("response 0", client.m_Events[1]);
    EXPECT_EQ(server.URL("/next?x=1"), client.Header("Location"));
    EXPECT_EQ("", client.m_Body);
    EXPECT_EQ(1u, server.Requests().size());
}

TEST(WebTransport, CredentialsAreOfferedOnceAndTheQueryIsKept)
{
    const std::string challenge = Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n", "");
    TinyServer server(2, [&](const Request&, int) { return challenge; });
    RecordingClient client;
    WebConnection* connection = WebConnectionCreate(&client, "GET", {}, server.URL("/p?q=1&r=2#frag", "player:se%40cret@").c_str());
    EXPECT_EQ(server.URL("/p?q=1&r=2#frag"), WebConnectionGetURL(connection));
    EXPECT_STREQ("player", WebConnectionGetUser(connection));
    WebConnectionStart(connection, nullptr, 0, 5);
    client.WaitFinished();
    WebConnectionDestroy(connection);
    std::vector<Request> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0u, requests[0].head.find("GET /p?q=1&r=2 HTTP/1.1\r\n"));
    EXPECT_EQ(std::string::npos, requests[0].head.find("Authorization"));
    // "player:se@cret" in base64.
    EXPECT_NE(std::string::npos, requests[1].head.find("Authorization: Basic cGxheWVyOnNlQGNyZXQ="));
    // The second challenge is not answered: the engine sees it.
    ASSERT_FALSE(client.m_Events.empty());
    EXPECT_EQ("status 401", client.m_Events[0]);
}

TEST(WebTransport, EmptyPasswordIsNeverOffered)
{
    TinyServer server(1, [](const Request&, int) {
        return Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n", "");
    });
    RecordingClient client;
    RunRequest(client, server.URL("/p", "player:@"));
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ(std::string::npos, server.Requests()[0].head.find("Authorization"));
    EXPECT_EQ("status 401", client.m_Events[0]);
}

TEST(WebTransport, WholeBodyIsSentWithItsLength)
{
    TinyServer server(1, [](const Request&, int) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    RecordingClient client;
    RunRequest(client, server.URL("/upload"), "POST", "hello", 5);
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("hello", server.Requests()[0].body);
    EXPECT_NE(std::string::npos, server.Requests()[0].head.find("Content-Length: 5\r\n"));
    EXPECT_EQ(5u, client.m_BytesSent);
}

TEST(WebTransport, ZeroLengthIgnoresTheBodyPointer)
{
    TinyServer server(1, [](const Request&, int) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    RecordingClient client;
    RunRequest(client, server.URL("/upload"), "PUT", "ignored", 0);
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("", server.Requests()[0].body);
    EXPECT_FALSE(server.Requests()[0].chunked);
}

TEST(WebTransport, StreamedUploadGoesInChunks)
{
    TinyServer server(1, [](const Request&, int) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    RecordingClient client;
    for (int i = 0; i < 2500; ++i)
        client.m_Upload += static_cast<char>('a' + i % 26);
    RunRequest(client, server.URL("/stream"), "POST", nullptr, 2500);
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_TRUE(server.Requests()[0].chunked);
    EXPECT_EQ(client.m_Upload, server.Requests()[0].body);
    EXPECT_EQ((std::vector<size_t>{1024, 1024, 452}), client.m_Consumed);
    for (size_t asked : client.m_Asked)
        EXPECT_EQ(1024u, asked);
}

TEST(WebTransport, EmptyFirstChunkSendsNoBody)
{
    TinyServer server(1, [](const Request&, int) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    RecordingClient client;
    RunRequest(client, server.URL("/stream"), "POST", nullptr, 100);
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_FALSE(server.Requests()[0].chunked);
    EXPECT_EQ("", server.Requests()[0].body);
}

TEST(WebTransport, CancelBeforeStartNeverRuns)
{
    RecordingClient client;
    WebConnection* connection = WebConnectionCreate(&client, "GET", {}, "http://127.0.0.1:9/never");
    WebConnectionCancel(connection);
    WebConnectionStart(connection, nullptr, 0, 5);
    WebConnectionDestroy(connection);
    EXPECT_TRUE(client.m_Events.empty());
}

TEST(WebTransport, FailuresReportTheErrorThenFinish)
{
    // A port nobody listens on: bind one, learn its number, close it.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    RecordingClient client;
    RunRequest(client, "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    ASSERT_EQ(2u, client.m_Events.size());
    EXPECT_EQ(0u, client.m_Events[0].find("error "));
    EXPECT_EQ("finished", client.m_Events[1]);
}

TEST(WebTransport, PlainHttpIsWarnedAbout)
{
    const struct
    {
        const char* url;
        bool warned;
    } cases[] = {{"HTTP://127.0.0.1:9/", true}, {"http://127.0.0.1:9/", true}, {"https://127.0.0.1:9/", false}};
    StaticInitRegistry::InitializeAll();
    for (const auto& c : cases)
    {
        LogRecorder log;
        RecordingClient client;
        WebConnectionDestroy(WebConnectionCreate(&client, "GET", {}, c.url));
        EXPECT_EQ(c.warned, !log.messages.empty()) << c.url;
        EXPECT_TRUE(client.m_Events.empty());
    }
    StaticInitRegistry::CleanupAll();
}

TEST(WebTransport, NothingArrivesAfterACancelDuringTheTransfer)
{
    // The body never completes: the transfer runs until the engine cancels it.
    TinyServer server(1, [](const Request&, int) { return Answer("200 OK", "Content-Length: 100000\r\n", std::string(5000, 'x')); },
                      true);
    RecordingClient client;
    WebConnection* connection = WebConnectionCreate(&client, "GET", {}, server.URL("/slow").c_str());
    WebConnectionStart(connection, nullptr, 0, 5);
    ASSERT_TRUE(client.WaitEvents(2));
    WebConnectionCancel(connection);
    size_t eventsAtCancel;
    size_t bodyAtCancel;
    {
        std::lock_guard<std::mutex> lock(client.m_Mutex);
        eventsAtCancel = client.m_Events.size();
        bodyAtCancel = client.m_Body.size();
    }
    WebConnectionDestroy(connection);
    EXPECT_EQ(eventsAtCancel, client.m_Events.size());
    EXPECT_EQ(bodyAtCancel, client.m_Body.size());
    EXPECT_EQ("response 100000", client.m_Events[1]);
    EXPECT_FALSE(client.m_Done);
}
}
