#include "Runtime/Graphics/Texture2D.h"

#include <png.h>

#include <cstring>
#include <limits>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Scripting/ScriptingManager.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(Texture2D, kTexture2DClassID, kTypeNoFlags)

int32_t GetBytesPerPixel(int32_t format)
{
    switch (format)
    {
        case kTexFormatRGB24: return 3;
        case kTexFormatRGBA32:
        case kTexFormatARGB32: return 4;
        default: return 0;
    }
}

Texture2D::Texture2D(MemLabelId label, CreationMode mode) : NamedObject(label, mode), m_Pixels(kMemTexture)
{
}

bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                            intptr_t nativeTexture)
{
    const int32_t bytesPerPixel = GetBytesPerPixel(format);
    if (width < 1 || height < 1 || imageCount != 1 || bytesPerPixel == 0 || (flags & kMipmapMask) != 0 || nativeTexture != -1)
        return false;
    const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerPixel);
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    m_Pixels.clear();
    m_Pixels.resize_initialized(static_cast<size_t>(size), 0);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    return true;
}

bool RegisterTexture2DClass()
{
    // Textures reference nothing the collector of unused objects must follow.
    static const TypeAttribute kTextureAttributes[] = {{&NoReferencesToScanAttribute, nullptr}};
    return RegisterObjectClass<Texture2D>("Core", nullptr, nullptr, nullptr, kTextureAttributes, 1);
}

Texture2D* CreateTexture2DObject()
{
    Object* object = Object::CreateByType(Texture2D::GetTypeStatic(), Texture2D::GetTypeStatic());
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    return static_cast<Texture2D*>(object);
}

namespace
{
uint32_t PngFormatFor(int32_t format)
{
    switch (format)
    {
        case kTexFormatRGB24: return PNG_FORMAT_RGB;
        case kTexFormatRGBA32: return PNG_FORMAT_RGBA;
        default: return PNG_FORMAT_ARGB;
    }
}
} // namespace

bool ImageDecodeIntoTexture(Texture2D& texture, const void* data, size_t length, uint32_t /*options*/)
{
    if (data == nullptr || length == 0)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length))
        return false;
    const int32_t format = GetBytesPerPixel(texture.GetTextureFormat()) != 0 ? texture.GetTextureFormat() : kTexFormatARGB32;
    image.format = PngFormatFor(format);
    if (image.width == 0 || image.height == 0 || image.width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        image.height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    {
        png_image_free(&image);
        return false;
    }
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    const uint64_t size = static_cast<uint64_t>(PNG_IMAGE_SIZE(image));
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    {
        png_image_free(&image);
        return false;
    }
    pixels.resize_initialized(static_cast<size_t>(size), 0);
    // A negative stride stores the rows bottom first, as textures keep them.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    if (!texture.InitTexture(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), format))
        return false;
    std::memcpy(texture.GetRawImageData(), pixels.data(), pixels.size());
    return true;
}

namespace DavorEngine
{
class Texture2DScript : public ScriptRuntime::NativeWrapper
{
};
} // namespace DavorEngine

bool RegisterTexture2DScriptClass()
{
    constexpr const char* kAssembly = "DavorEngine.CoreModule.dll";
    if (FindScriptingClass(kAssembly, "DavorEngine", "Texture2D") != nullptr)
        return true;
    ScriptingClassPtr object = FindScriptingClass(kAssembly, "DavorEngine", "Object");
    if (object == nullptr)
        return false;
    return ScriptRuntime::ClassBuilder<DavorEngine::Texture2DScript>(kAssembly, "DavorEngine", "Texture2D")
               .Parent(reinterpret_cast<ScriptRuntime::ScriptClass*>(object))
               .Register() != nullptr;
}
