// The platform's input tables as the engine reads them: the touch table the platform fills on
// every touch update, and the names of the connected game controllers. The device code fills
// them through SetTouchRecords / SetConnectedJoystickNames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1, // not a finger on the screen: never moves the pointer
    kTouchStylus = 2,
};

struct TouchRecord
{
    float x = 0.0f;
    float y = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kTouchBegan;
    int32_t type = kTouchDirect;
    bool attachedToView = true;
};

// Number of touches in the table.
size_t GetTouchCount();
// Copies record index; false when index is not below the number of touches.
bool GetTouchRecord(size_t index, TouchRecord& out);
// Touches attached to a view, neither ended nor cancelled, and not indirect.
size_t GetActiveTouchCount();
// Replaces the table (at most kMaxTouches records are kept).
void SetTouchRecords(const TouchRecord* records, size_t count);
constexpr size_t kMaxTouches = 128;

// Empties names, then appends the name of every connected game controller.
void GetJoystickNames(dynamic_array<core::string>& names);
void SetConnectedJoystickNames(const char* const* names, size_t count);
