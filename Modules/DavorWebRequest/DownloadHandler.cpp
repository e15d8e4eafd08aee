#include "Modules/DavorWebRequest/DownloadHandler.h"

#include "Runtime/Utilities/SystemTime.h"

bool DownloadHandler::Start()
{
    m_StartTime = static_cast<uint64_t>(GetCurrentTimeInTicks());
    return false;
}
