// The five transfer visitors, for the .cpp files that define an object's transfer slots with
// DAVOR_IMPLEMENT_TRANSFER_SLOTS.
#pragma once

#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
