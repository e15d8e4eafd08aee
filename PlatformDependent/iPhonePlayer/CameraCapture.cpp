#include "PlatformDependent/iPhonePlayer/CameraCapture.h"

void CaptureEnumerateDevices(void*, CaptureAddDeviceCallback)
{
}

void* CaptureOpen(const CaptureDevice*, int, int, float, void*)
{
    return nullptr;
}

void CaptureStart(void*)
{
}

void CapturePause(void*, void*)
{
}

void CaptureStop(void*)
{
}

void CaptureGetExtents(void*, int*, int*)
{
}

void CaptureReadToMemory(void*, void*)
{
}

int CaptureVideoRotationDegrees(void*)
{
    return 0;
}

bool CaptureIsVerticallyMirrored(void*)
{
    return false;
}

bool CaptureSetAutoFocusPoint(float, float)
{
    return false;
}
