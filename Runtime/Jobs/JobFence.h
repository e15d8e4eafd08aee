// The handle of scheduled work: a job group and the version that group will reach when this
// use of it is done. A zeroed fence stands for no job and is always done.
#pragma once

#include <cstdint>

struct JobGroup;

struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t version = 0;

    JobFence() = default;
    JobFence(JobGroup* g, uint32_t v) : group(g), version(v) {}

    bool IsNull() const { return group == nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
    friend bool operator==(const JobFence& a, const JobFence& b) { return a.group == b.group && a.version == b.version; }
    friend bool operator!=(const JobFence& a, const JobFence& b) { return !(a == b); }
};

typedef void JobFunc(void* userData);
typedef void JobForEachFunc(void* userData, uint32_t index);
