#include "Runtime/Core/Callbacks/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

namespace callbackarray_detail
{
void ReportRegistrationFailed()
{
    DebugStringToFile("Callback registration failed. Increase kMaxCallback.", "", __LINE__, kLogModeError | kLogModeBreak);
}
} // namespace callbackarray_detail
