// Facts about the device the player believes it runs on: the hardware model and its generation,
// screen density, supported orientations and the system language. On Linux the model comes from a
// device profile (an iPhone-class default, or a small profile for headless CI runs).
#pragma once

#include <cstdint>

struct DeviceProfile
{
    const char* model;      // hardware model text, e.g. "iPhone10,3"
    int32_t screenWidth;    // portrait pixels
    int32_t screenHeight;
    float screenScale;
};

// The profile named by DAVOR_DEVICE_PROFILE ("phone", the default, or "ci"); DAVOR_DEVICE_MODEL
// overrides only the model text. Read once.
const DeviceProfile& GetDeviceProfile();

const char* ShellDeviceModel();
int ShellModelToGeneration(const char* model);
int ShellDeviceGeneration();
// Dots per inch for a generation; 0 when the generation has no known density.
float ShellScreenDPIForGeneration(int generation);
float ShellScreenDPI();
bool ShellSupportsUpsideDownForGeneration(int generation);
bool ShellSupportsUpsideDown();
// Bit n set for each orientation n the device can show.
int ShellSupportedOrientationMaskForGeneration(int generation);
int ShellSupportedOrientationMask();
bool IsIPhoneModel();

// The engine's language number of a language tag (0 to 41, 42 when unknown or null).
int LanguageTagToSystemLanguage(const char* tag);
// The first preferred language tag from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) with
// '_' turned into '-' and any encoding dropped; null when none is set or it is "C"/"POSIX".
const char* ShellPreferredLanguage();
int ShellSystemLanguage();

// Identity of the device: its network name, the system's name and version, and the identifiers
// (the vendor identifier is the device's stable unique identifier; there is no advertising one).
const char* ShellDeviceName();
const char* ShellSystemName();
const char* ShellSystemVersion();
const char* ShellVendorIdentifier();
const char* ShellDeviceUniqueIdentifier();
const char* ShellAdvertisingIdentifier();
bool ShellAdvertisingTrackingEnabled();
int ShellProcessorCount();
bool ShellSupportsPencilForGeneration(int generation);
bool ShellSupportsPencil();
bool ShellDisplayIsWideGamut();
int ShellAbortOnScriptException();
