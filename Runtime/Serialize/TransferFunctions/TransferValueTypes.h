// Stored forms of the engine's small value types (vectors, quaternions, colours, rectangles,
// bounds, matrices, gradients, hashes and GUIDs): type names, field names, versions and meta
// flags are part of the serialized format. Include only where values are serialized.
#pragma once

#include <cstring>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Color32.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"

template <>
struct SerializeTraits<Vector2f> : SerializeTraitsBase<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <>
struct SerializeTraits<Vector3f> : SerializeTraitsBase<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

// Vector4f and Quaternionf share one form: x, y, z, w as floats on a flow-style node.
template <class T>
struct SerializeTraitsXYZW : SerializeTraitsBase<T>
{
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<Vector4f> : SerializeTraitsXYZW<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
};

template <>
struct SerializeTraits<Quaternionf> : SerializeTraitsXYZW<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
};

// Four floats stored under the colour type name shared with ColorRGBA32.
template <>
struct SerializeTraits<ColorRGBAf> : SerializeTraitsBase<ColorRGBAf>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
        transfer.Transfer(data.r, "r", kHideInEditorMask);
        transfer.Transfer(data.g, "g", kHideInEditorMask);
        transfer.Transfer(data.b, "b", kHideInEditorMask);
        transfer.Transfer(data.a, "a", kHideInEditorMask);
    }
};

// One 32-bit word holding the four channel bytes in memory order r, g, b, a.
template <>
struct SerializeTraits<ColorRGBA32> : SerializeTraitsBase<ColorRGBA32>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba;
        memcpy(&rgba, &data.r, sizeof(rgba));
        transfer.Transfer(rgba, "rgba", kHideInEditorMask);
        // A reader of the other byte order swapped the word; the bytes are channels, not a
        // number, so they keep their stored order.
        if (transfer.IsReading() && transfer.ConvertEndianess())
            rgba = __builtin_bswap32(rgba);
        memcpy(&data.r, &rgba, sizeof(rgba));
    }
};

template <>
struct SerializeTraits<Rectf> : SerializeTraitsBase<Rectf>
{
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template <>
struct SerializeTraits<AABB> : SerializeTraitsBase<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

// Elements named eRC (row R, column C), stored row after row; the matrix is column-major in memory.
template <>
struct SerializeTraits<Matrix4x4f> : SerializeTraitsBase<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.m_Data[row + column * 4], kNames[row * 4 + column]);
    }
};

template <>
struct SerializeTraits<Hash128> : SerializeTraitsBase<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.hashData.bytes[i], kNames[i]);
    }
};

template <>
struct SerializeTraits<GUID> : SerializeTraitsBase<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

// Eight colour slots (colour keys in r, g, b; alpha keys in a), their 16-bit times (65535 = 1),
// the mode and the two key counts. Version 1 stored the slots as 8-bit colours.
template <>
struct SerializeTraits<Gradient> : SerializeTraitsBase<Gradient>
{
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    static void Transfer(Gradient& data, TransferFunction& transfer)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};

        transfer.SetVersion(2);
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            for (int i = 0; i < Gradient::kMaxNumKeys; ++i)
            {
                // An absent key keeps its current colour.
                ColorRGBA32 old = ToColor32(data.m_Keys[i]);
                transfer.Transfer(old, kKeys[i], kHideInEditorMask);
                data.m_Keys[i] = ColorRGBAf(old.r / 255.0f, old.g / 255.0f, old.b / 255.0f, old.a / 255.0f);
            }
        }
        else
        {
            for (int i = 0; i < Gradient::kMaxNumKeys; ++i)
                transfer.Transfer(data.m_Keys[i], kKeys[i], kHideInEditorMask);
        }
        for (int i = 0; i < Gradient::kMaxNumKeys; ++i)
            transfer.Transfer(data.m_ColorTimes[i], kColorTimes[i], kHideInEditorMask);
        for (int i = 0; i < Gradient::kMaxNumKeys; ++i)
            transfer.Transfer(data.m_AlphaTimes[i], kAlphaTimes[i], kHideInEditorMask);
        transfer.Transfer(data.m_Mode, "m_Mode", kHideInEditorMask);
        transfer.Transfer(data.m_NumColorKeys, "m_NumColorKeys", kHideInEditorMask);
        transfer.Transfer(data.m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
        transfer.Align();

        if (transfer.IsReading())
        {
            data.ValidateColorKeys();
            data.ValidateAlphaKeys();
        }
    }

private:
    static ColorRGBA32 ToColor32(const ColorRGBAf& c)
    {
        auto channel = [](float v) {
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            return static_cast<uint8_t>(v * 255.0f + 0.5f);
        };
        return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    }
};
