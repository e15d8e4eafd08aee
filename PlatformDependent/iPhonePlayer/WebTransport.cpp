#include "PlatformDependent/iPhonePlayer/WebTransport.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <strings.h>
#include <thread>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kUploadChunkSize = 1024;

void GlobalInit()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string TakePart(CURLU* url, CURLUPart part)
{
    char* value = nullptr;
    std::string result;
    if (curl_url_get(url, part, &value, 0) == CURLUE_OK && value != nullptr)
        result = value;
    curl_free(value);
    return result;
}
} // namespace

class WebConnection
{
public:
    WebTransportClient* m_Client = nullptr;
    std::string m_URL;
    std::string m_User;
    std::string m_Password;
    bool m_HasUser = false;
    std::string m_Method;
    WebHeaders m_Headers;

    // Start and cancel come from engine threads while the transfer runs on its own thread.
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_Cancelled{false};
    // Held while a call reaches the client, so that nothing arrives after a cancel returns.
    std::mutex m_CallbackMutex;
    std::thread m_Thread;

    std::vector<uint8_t> m_Body;
    bool m_Streamed = false;
    bool m_StreamOpen = false;
    std::vector<uint8_t> m_Pending;
    size_t m_PendingOffset = 0;
    uint64_t m_LastBytesSent = 0;
    long m_Timeout = 0;

    // The response whose headers are being read.
    int32_t m_Status = 0;
    WebHeaders m_ResponseHeaders;
    bool m_SuppressResponse = false;
    int m_RetryCount = 0;
    uint64_t m_EstimatedLength = 0;
    CURL* m_Curl = nullptr;

    // Runs f with the client unless the connection was cancelled; false when it was.
    template <class F>
    bool Call(F f)
    {
        std::lock_guard<std::mutex> lock(m_CallbackMutex);
        if (m_Cancelled.load())
            return false;
        f(*m_Client);
        return true;
    }

    void Run();
    void EndOfHeaders();

    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnRead(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
};

size_t WebConnection::OnHeader(char* data, size_t size, size_t count, void* user)
{
    WebConnection& self = *static_cast<WebConnection*>(user);
    size_t length = size * count;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        self.m_ResponseHeaders.clear();
        size_t space = line.find(' ');
        self.m_Status = space != std::string::npos ? atoi(line.c_str() + space + 1) : 0;
        return length;
    }
    if (line.empty())
    {
        self.EndOfHeaders();
        return self.m_Cancelled.load() ? 0 : length;
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos)
    {
        size_t valueStart = line.find_first_not_of(" \t", colon + 1);
        self.m_ResponseHeaders.emplace_back(line.substr(0, colon), valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    return length;
}

void WebConnection::EndOfHeaders()
{
    if (m_Status >= 100 && m_Status < 200)
        return;
    m_SuppressResponse = false;
    // A credential challenge: answered once with the address's credentials, and not reported.
    if (m_Status == 401 && m_HasUser && ++m_RetryCount == 1 && !m_User.empty() && !m_Password.empty())
    {
        m_SuppressResponse = true;
        return;
    }
    // A redirect is a 3xx answer naming a new address; the engine gets that address absolute.
    bool redirect = false;
    if (m_Status >= 300 && m_Status <= 399)
    {
        for (auto& header : m_ResponseHeaders)
        {
            if (strcasecmp(header.first.c_str(), "Location") != 0)
                continue;
            redirect = true;
            if (CURLU* target = curl_url())
            {
                if (curl_url_set(target, CURLUPART_URL, m_URL.c_str(), 0) == CURLUE_OK &&
                    curl_url_set(target, CURLUPART_URL, header.second.c_str(), 0) == CURLUE_OK)
                    header.second = TakePart(target, CURLUPART_URL);
                curl_url_cleanup(target);
            }
        }
    }
    curl_off_t contentLength = -1;
    curl_easy_getinfo(m_Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
    m_EstimatedLength = contentLength >= 1 && (m_Status < 300 || m_Status > 399) ? static_cast<uint64_t>(contentLength) : 0;
    Call([&](WebTransportClient& client) {
        client.WebTransportOnStatus(m_Status);
        for (const auto& header : m_ResponseHeaders)
            client.WebTransportOnHeader(header.first.c_str(), header.second.c_str());
        client.WebTransportOnResponse(m_EstimatedLength);
    });
    // A redirect is reported and stopped: the transport decides where to go next.
    if (redirect)
        m_Cancelled.store(true);
}

size_t WebConnection::OnBody(char* data, size_t size, size_t count, void* user)
{
    WebConnection& self = *static_cast<WebConnection*>(user);
    size_t length = size * count;
    if (self.m_SuppressResponse)
        return length;
    if (!self.Call([&](WebTransportClient& client) { client.WebTransportOnData(data, length, self.m_EstimatedLength); }))
        return 0;
    return length;
}

size_t WebConnection::OnRead(char* data, size_t size, size_t count, void* user)
{
    WebConnection& self = *static_cast<WebConnection*>(user);
    size_t room = size * count;
    if (self.m_PendingOffset == self.m_Pending.size())
    {
        self.m_Pending.clear();
        self.m_PendingOffset = 0;
        if (!self.m_StreamOpen)
            return 0;
        bool alive = self.Call([&](WebTransportClient& client) {
            size_t length = 0;
            const void* chunk = client.WebTransportNextUploadChunk(kUploadChunkSize, length);
            if (chunk != nullptr && length > 0)
            {
                length = length < kUploadChunkSize ? length : kUploadChunkSize;
                self.m_Pending.assign(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + length);
                client.WebTransportUploadChunkConsumed(length);
            }
            self.m_StreamOpen = self.m_Pending.size() >= kUploadChunkSize;
        });
        if (!alive)
            return CURL_READFUNC_ABORT;
        if (self.m_Pending.empty())
            return 0;
    }
    size_t copy = self.m_Pending.size() - self.m_PendingOffset;
    copy = copy < room ? copy : room;
    memcpy(data, self.m_Pending.data() + self.m_PendingOffset, copy);
    self.m_PendingOffset += copy;
    return copy;
}

int WebConnection::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    WebConnection& self = *static_cast<WebConnection*>(user);
    if (self.m_Cancelled.load())
        return 1;
    if (uploaded > 0 && static_cast<uint64_t>(uploaded) != self.m_LastBytesSent)
    {
        self.m_LastBytesSent = static_cast<uint64_t>(uploaded);
        self.Call([&](WebTransportClient& client) { client.WebTransportOnBytesSent(self.m_LastBytesSent); });
    }
    return 0;
}

void WebConnection::Run()
{
    CURL* curl = curl_easy_init();
    m_Curl = curl;
    if (curl == nullptr)
    {
        Call([](WebTransportClient& client) {
            client.WebTransportOnError(CURLE_FAILED_INIT);
            client.WebTransportOnFinished();
        });
        return;
    }
    // Bodies go out at once rather than after a wait for the server's go-ahead.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& header : m_Headers)
        headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, m_URL.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WebConnection::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebConnection::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WebConnection::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (m_Timeout > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_Timeout);
    if (m_HasUser && !m_User.empty() && !m_Password.empty())
    {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_User.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_Password.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (m_Streamed)
    {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &WebConnection::OnRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
    }
    else if (!m_Body.empty())
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_Body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_Body.data());
    }
    if (m_Method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (m_Method != "GET" || m_Streamed || !m_Body.empty())
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m_Method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        Call([](WebTransportClient& client) { client.WebTransportOnFinished(); });
    else
        Call([&](WebTransportClient& client) {
            client.WebTransportOnError(static_cast<int32_t>(result));
            client.WebTransportOnFinished();
        });
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    m_Curl = nullptr;
}

WebConnection* WebConnectionCreate(WebTransportClient* client, const char* method, const WebHeaders& headers, const char* url)
{
    GlobalInit();
    WebConnection* connection = new WebConnection();
    connection->m_Client = client;
    connection->m_Method = method != nullptr ? method : "GET";
    connection->m_Headers = headers;
    if (CURLU* parsed = curl_url())
    {
        if (url != nullptr && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK)
        {
            connection->m_HasUser = !TakePart(parsed, CURLUPART_USER).empty();
            if (connection->m_HasUser)
            {
                char* user = nullptr;
                char* password = nullptr;
                // The credentials as they are meant, percent escapes decoded.
                curl_url_get(parsed, CURLUPART_USER, &user, CURLU_URLDECODE);
                curl_url_get(parsed, CURLUPART_PASSWORD, &password, CURLU_URLDECODE);
                connection->m_User = user != nullptr ? user : "";
                connection->m_Password = password != nullptr ? password : "";
                curl_free(user);
                curl_free(password);
                // Everything else of the address stays as written, the query included.
                curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
                curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
            }
            connection->m_URL = TakePart(parsed, CURLUPART_URL);
            if (strcasecmp(TakePart(parsed, CURLUPART_SCHEME).c_str(), "http") == 0)
                LogString("You are using download over http. Currently Davor adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https.");
        }
        curl_url_cleanup(parsed);
    }
    return connection;
}

void WebConnectionStart(WebConnection* connection, const void* body, uint64_t length, uint64_t timeoutSeconds)
{
    if (connection == nullptr)
        return;
    if (length != 0 && body != nullptr)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(body);
        connection->m_Body.assign(bytes, bytes + length);
        char value[32];
        snprintf(value, sizeof(value), "%llu", static_cast<unsigned long long>(length));
        connection->m_Headers.emplace_back("Content-Length", value);
    }
    else if (length != 0)
    {
        size_t chunkLength = 0;
        const void* chunk = connection->m_Client->WebTransportNextUploadChunk(kUploadChunkSize, chunkLength);
        if (chunk != nullptr && chunkLength > 0)
        {
            chunkLength = chunkLength < kUploadChunkSize ? chunkLength : kUploadChunkSize;
            connection->m_Streamed = true;
            connection->m_Pending.assign(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + chunkLength);
            connection->m_Client->WebTransportUploadChunkConsumed(chunkLength);
            connection->m_StreamOpen = chunkLength >= kUploadChunkSize;
            connection->m_Headers.emplace_back("Transfer-Encoding", "chunked");
        }
    }
    connection->m_Timeout = timeoutSeconds == UINT64_MAX || timeoutSeconds > static_cast<uint64_t>(LONG_MAX) ? 0 : static_cast<long>(timeoutSeconds);
    bool wasStarted = connection->m_Started.exchange(true);
    if (!wasStarted && !connection->m_Cancelled.load())
        connection->m_Thread = std::thread([connection] { connection->Run(); });
}

void WebConnectionCancel(WebConnection* connection)
{
    if (connection == nullptr)
        return;
    std::lock_guard<std::mutex> lock(connection->m_CallbackMutex);
    connection->m_Cancelled.store(true);
}

void WebConnectionDestroy(WebConnection* connection)
{
    if (connection == nullptr)
        return;
    WebConnectionCancel(connection);
    if (connection->m_Thread.joinable())
        connection->m_Thread.join();
    delete connection;
}

const char* WebConnectionGetURL(const WebConnection* connection)
{
    return connection->m_URL.c_str();
}

const char* WebConnectionGetUser(const WebConnection* connection)
{
    return connection->m_HasUser ? connection->m_User.c_str() : nullptr;
}
