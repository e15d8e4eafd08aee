// GUID: a 16-byte identifier (four 32-bit words) filled from the system's UUID generator.
// Its text form is 32 lower-case hexadecimal digits per byte in memory order, low nibble first.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
    friend bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
};

static_assert(sizeof(GUID) == 16, "GUID is stored as 16 bytes");

// Fills the four words with the 16 bytes of a fresh random (version 4) UUID, in order.
// Returns false, leaving the GUID zero, when the system has no random bytes to give.
bool GenerateRandomGUID(GUID& guid);

core::string GUIDToString(const GUID& guid);
