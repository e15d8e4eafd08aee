// A fixed-capacity list of notification callbacks (plain function pointers, optionally with
// user data) that its own callbacks may change while it is being invoked: registration
// appends and is called in the same pass, unregistration clears and compacts afterwards.
// No lock of its own: changes from another thread during an invocation are not safe.
#pragma once

#include <cstdint>

namespace callbackarray_detail
{
// Logs "Callback registration failed. Increase kMaxCallback." as a fatal error.
void ReportRegistrationFailed();
}

template <typename... Args>
class CallbackArray
{
public:
    using FuncType = void (*)(Args...);
    using FuncTypeWithUserData = void (*)(void* userData, Args...);
    static constexpr uint32_t kMaxCallback = 128;

    constexpr CallbackArray() = default;
    CallbackArray(const CallbackArray&) = delete;
    CallbackArray& operator=(const CallbackArray&) = delete;

    // Takes the callback without user data when given, else the one with user data.
    // Refuses (and logs) when the list is full; refuses a null function.
    bool Register(FuncType callback, FuncTypeWithUserData callbackWithUserData = nullptr, void* userData = nullptr)
    {
        // An entry without a function could never be called or removed.
        if (callback == nullptr && callbackWithUserData == nullptr)
            return false;
        if (m_NumRegistered >= kMaxCallback)
        {
            callbackarray_detail::ReportRegistrationFailed();
            return false;
        }
        Entry& e = m_Callbacks[m_NumRegistered];
        if (callback != nullptr)
        {
            e.plain = callback;
            e.hasUserData = false;
        }
        else
        {
            e.withUserData = callbackWithUserData;
            e.hasUserData = true;
        }
        e.userData = userData;
        ++m_NumRegistered;
        return true;
    }
    bool Register(FuncTypeWithUserData callback, void* userData) { return Register(nullptr, callback, userData); }

    // Clears the first entry with that callback and user data.
    void Unregister(FuncType callback, void* userData = nullptr) { UnregisterEntry(false, callback, nullptr, userData); }
    void Unregister(FuncTypeWithUserData callback, void* userData) { UnregisterEntry(true, nullptr, callback, userData); }

    bool IsRegistered(FuncType callback, void* userData = nullptr) const { return FindEntry(false, callback, nullptr, userData) >= 0; }
    bool IsRegistered(FuncTypeWithUserData callback, void* userData) const { return FindEntry(true, nullptr, callback, userData) >= 0; }

    // Calls every entry in registration order, including entries registered by the callbacks.
    void Invoke(Args... args)
    {
        CallbackArray* outer = m_CurrentlyInvoking;
        m_CurrentlyInvoking = this;
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
        {
            const Entry& e = m_Callbacks[i];
            if (e.hasUserData)
            {
                if (e.withUserData != nullptr)
                    e.withUserData(e.userData, args...);
            }
            else if (e.plain != nullptr)
            {
                e.plain(args...);
            }
        }
        m_CurrentlyInvoking = outer;
        // A nested invocation leaves the compaction to the outermost one, which is still walking.
        if (outer == nullptr)
            CleanupAfterInvoke();
    }

    // Removes the entries cleared during an invocation.
    void CleanupAfterInvoke()
    {
        if (!m_NeedsCleanup)
            return;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            if (!IsCleared(m_Callbacks[i]))
                m_Callbacks[kept++] = m_Callbacks[i];
        for (uint32_t i = kept; i < m_NumRegistered; ++i)
            m_Callbacks[i] = Entry();
        m_NumRegistered = kept;
        m_NeedsCleanup = false;
    }

    uint32_t GetNumRegistered() const { return m_NumRegistered; }
    bool IsInvoking() const { return m_CurrentlyInvoking != nullptr; }
    void Clear()
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            m_Callbacks[i] = Entry();
        m_NumRegistered = 0;
        m_NeedsCleanup = false;
    }

private:
    struct Entry
    {
        union
        {
            FuncType plain;
            FuncTypeWithUserData withUserData;
        };
        void* userData;
        bool hasUserData;

        constexpr Entry() : plain(nullptr), userData(nullptr), hasUserData(false) {}
    };

    static bool IsCleared(const Entry& e) { return e.hasUserData ? e.withUserData == nullptr : e.plain == nullptr; }

    int FindEntry(bool withUserData, FuncType plain, FuncTypeWithUserData callback, void* userData) const
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
        {
            const Entry& e = m_Callbacks[i];
            if (e.hasUserData != withUserData || e.userData != userData || IsCleared(e))
                continue;
            if (withUserData ? e.withUserData == callback : e.plain == plain)
                return static_cast<int>(i);
        }
        return -1;
    }

    void UnregisterEntry(bool withUserData, FuncType plain, FuncTypeWithUserData callback, void* userData)
    {
        int found = FindEntry(withUserData, plain, callback, userData);
        if (found < 0)
            return;
        uint32_t index = static_cast<uint32_t>(found);
        m_Callbacks[index] = Entry();
        m_Callbacks[index].hasUserData = withUserData;
        if (m_CurrentlyInvoking != nullptr)
        {
            m_NeedsCleanup = true;
            return;
        }
        for (uint32_t i = index + 1; i < m_NumRegistered; ++i)
            m_Callbacks[i - 1] = m_Callbacks[i];
        --m_NumRegistered;
        m_Callbacks[m_NumRegistered] = Entry();
    }

    Entry m_Callbacks[kMaxCallback];
    uint32_t m_NumRegistered = 0;
    CallbackArray* m_CurrentlyInvoking = nullptr;
    bool m_NeedsCleanup = false;
};
