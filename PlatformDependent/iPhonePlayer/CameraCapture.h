// The camera-capture entry points the webcam texture calls. This shell has no camera capture:
// every entry exists, none touches a camera, so scripts see no capture devices and a webcam
// texture told to play finds no capture object. Nothing asks for camera permission.
#pragma once

struct CaptureDevice;
typedef void (*CaptureAddDeviceCallback)(void* deviceList, const CaptureDevice& device);

void CaptureEnumerateDevices(void* deviceList, CaptureAddDeviceCallback addDevice);
// Always null: there is no capture object to open.
void* CaptureOpen(const CaptureDevice* device, int width, int height, float frameRate, void* owner);
void CaptureStart(void* capture);
void CapturePause(void* capture, void* owner);
void CaptureStop(void* capture);
// Writes nothing: callers start both at 0.
void CaptureGetExtents(void* capture, int* width, int* height);
void CaptureReadToMemory(void* capture, void* buffer);
int CaptureVideoRotationDegrees(void* capture);
bool CaptureIsVerticallyMirrored(void* capture);
// False: the engine keeps (-1, -1) as the focus point.
bool CaptureSetAutoFocusPoint(float x, float y);
