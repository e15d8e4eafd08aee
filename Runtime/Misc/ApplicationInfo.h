// Facts about the installed application and the device that the platform layer computes once
// and the rest of the engine reads often: the application's identity texts, and the device's
// advertising identifier with the callbacks waiting for it.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"

class ApplicationInfoCache
{
public:
    enum Field
    {
        kApplicationIdentifier = 0,
        kBundleVersion,
        kApplicationVersion,
        kInstallerName,
        kFieldCount
    };
    typedef core::string (*ReadFunction)();

    ApplicationInfoCache();

    // A copy of the field; the first request fills it with read() (the platform's bundle reader).
    // Identity texts are filled on the main thread.
    core::string Get(Field field, ReadFunction read);

private:
    core::string m_Fields[kFieldCount];
    // A field whose bundle value is empty is not read again either.
    bool m_Filled[kFieldCount];
};

class AdvertisingIdentifierRequest;

// An object waiting for the advertising identifier (the analytics subsystem's, for example).
class AdvertisingIdentifierCallback
{
public:
    virtual ~AdvertisingIdentifierCallback() = default;
    virtual void OnAdvertisingIdentifier(AdvertisingIdentifierRequest& request, bool trackingEnabled, const core::string& errorText) = 0;
};

class AdvertisingIdentifierRequest
{
public:
    // The platform's refresh: stores the advertising identifier (text, empty when unavailable)
    // and whether tracking is enabled into the request. The platform layer installs its
    // RefreshAdvertisingIdentifier here; until then the identifier reads as unavailable.
    typedef bool (*RefreshFunction)(AdvertisingIdentifierRequest& request);
    static void SetRefreshFunction(RefreshFunction refresh);

    AdvertisingIdentifierRequest();
    ~AdvertisingIdentifierRequest();

    AdvertisingIdentifierRequest(const AdvertisingIdentifierRequest&) = delete;
    AdvertisingIdentifierRequest& operator=(const AdvertisingIdentifierRequest&) = delete;

    // Queues the callback, refreshes the identifier, then calls every waiting callback once, in
    // order, and empties the list. Returns true.
    bool Request(AdvertisingIdentifierCallback* callback);

    const core::string& GetIdentifier() const { return m_Identifier; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }
    void SetIdentifier(core::string_ref identifier) { m_Identifier.assign(identifier.data(), identifier.size()); }
    void SetTrackingEnabled(bool enabled) { m_TrackingEnabled = enabled; }
    size_t GetWaitingCount();

private:
    struct WaitingNode
    {
        AdvertisingIdentifierCallback* callback;
        WaitingNode* next;
    };

    core::string m_Identifier;
    bool m_TrackingEnabled;
    core::string m_ErrorText;
    WaitingNode* m_WaitingHead;
    WaitingNode* m_WaitingTail;
    Mutex m_Mutex;
};

// Null before the engine start has created them and after their clean-up.
ApplicationInfoCache* GetApplicationInfoCache();
AdvertisingIdentifierRequest* GetAdvertisingIdentifierRequest();
