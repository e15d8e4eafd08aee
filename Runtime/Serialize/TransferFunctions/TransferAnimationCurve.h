// Stored form of float animation curves: "AnimationCurve" (version 2) whose "m_Curve" holds
// "Keyframe" elements (version 3). The fields themselves are described by the curve's and the
// key's own Transfer; this adds the type names and versions the visitors record.
#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"

template <>
struct SerializeTraits<KeyframeTpl<float>> : SerializeTraitsBase<KeyframeTpl<float>>
{
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    static void Transfer(KeyframeTpl<float>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        data.Transfer(transfer);
    }
};

template <>
struct SerializeTraits<AnimationCurveTpl<float>> : SerializeTraitsBase<AnimationCurveTpl<float>>
{
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    static void Transfer(AnimationCurveTpl<float>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        data.Transfer(transfer);
    }
};
