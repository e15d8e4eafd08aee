#include "Runtime/PreloadManager/PreloadManagerOperation.h"

PreloadManagerOperation::PreloadManagerOperation(MemLabelId label)
    : AsyncOperation(label)
    , m_StartTime(0)
    , m_TimeSlicedIntegrationTime(0)
    , m_PerformTime(0)
    , m_State(kQueuedOrPerforming)
    , m_Priority(0)
    , m_Progress(0.0f)
{
}

PreloadManagerOperation::~PreloadManagerOperation() = default;

float PreloadManagerOperation::GetProgress()
{
    float progress;
    __atomic_load(&m_Progress, &progress, __ATOMIC_ACQUIRE);
    return progress;
}

void PreloadManagerOperation::SetProgress(float progress)
{
    __atomic_store(&m_Progress, &progress, __ATOMIC_RELEASE);
}

void PreloadManagerOperation::ReportLoadTimes(float, float, float, float) {}

bool PreloadManagerOperation::IntegrateTimeSliced(int)
{
    return true;
}
