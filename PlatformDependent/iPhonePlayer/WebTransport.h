// The shell side of engine web requests: one connection object per request that sends it over the
// platform's URL loading (libcurl on its own thread) and reports status, headers, body data,
// upload progress, failures and completion back to the engine's transport. It never follows a
// redirect itself and keeps no response body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The engine transport's side of a connection. Calls arrive on the connection's own thread; none
// arrives once WebConnectionCancel or WebConnectionDestroy has returned.
class WebTransportClient
{
public:
    virtual ~WebTransportClient() = default;
    virtual void WebTransportOnStatus(int32_t status) = 0;
    virtual void WebTransportOnHeader(const char* name, const char* value) = 0;
    virtual void WebTransportOnResponse(uint64_t expectedLength) = 0;
    virtual void WebTransportOnData(const void* bytes, size_t count, uint64_t expectedLength) = 0;
    virtual void WebTransportOnError(int32_t code) = 0;
    virtual void WebTransportOnFinished() = 0;
    virtual void WebTransportOnBytesSent(uint64_t total) = 0;
    // The next upload bytes, at most maxLength; length 0 ends the body.
    virtual const void* WebTransportNextUploadChunk(size_t maxLength, size_t& length) = 0;
    virtual void WebTransportUploadChunkConsumed(size_t count) = 0;
};

class WebConnection;

typedef std::vector<std::pair<std::string, std::string>> WebHeaders;

// Builds the connection and its request; the URL's user name and password are taken out of the
// address (which keeps its query) and offered once, on the first credential challenge.
WebConnection* WebConnectionCreate(WebTransportClient* client, const char* method, const WebHeaders& headers, const char* url);
// body and length: the whole body; no body with a non-zero length streams it from the client in
// chunks of at most 1024 bytes. timeoutSeconds all bits set: no limit.
void WebConnectionStart(WebConnection* connection, const void* body, uint64_t length, uint64_t timeoutSeconds);
void WebConnectionCancel(WebConnection* connection);
// Cancels, waits for the connection's thread and frees the connection.
void WebConnectionDestroy(WebConnection* connection);

// The address the request goes to (without user information) and the credentials taken from it.
const char* WebConnectionGetURL(const WebConnection* connection);
const char* WebConnectionGetUser(const WebConnection* connection);
