// Script classes for the script-field serialization tests: engine stand-ins (the engine object
// base, a texture and a mesh wrapper class, the value types, the callback interface and the
// attribute classes) and game classes holding every kind of serialized field; plus a fixture
// that registers them once, binds engine objects to wrappers and runs the visitors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Ref.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptList.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/Managed/ManagedCommandList.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Serialize/Managed/ManagedScriptClasses.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace ManagedFieldTests
{
using ScriptRuntime::Array;
using ScriptRuntime::ClassBuilder;
using ScriptRuntime::ClassOf;
using ScriptRuntime::ClassSlot;
using ScriptRuntime::NativeWrapper;
using ScriptRuntime::New;
using ScriptRuntime::Ref;
using ScriptRuntime::ScriptClass;
using ScriptRuntime::ScriptField;
using ScriptRuntime::String;
using SObject = ScriptRuntime::Object;
template <typename T>
using List = ScriptRuntime::List<T>;

constexpr const char* kEngineImage = "ManagedFieldTests.Engine.dll";
constexpr const char* kGameImage = "ManagedFieldTests.Game.dll";

struct Vec2 { float x, y; };
struct Vec3 { float x, y, z; };
struct Mat4 { float m[16]; }; // column after column
struct Col32 { uint8_t r, g, b, a; };
enum class Small : int8_t { A = 1, B = -2 };
enum class Wide : int64_t { A = 1 };

class EngineObject : public NativeWrapper {};
class Texture : public EngineObject {};
class Mesh : public EngineObject {};
class Behaviour : public EngineObject {};

// A serializable struct nested in struct: fields of the inner lie at the sum of the offsets.
struct Inner
{
    int32_t deep = 0;
    float ratio = 0;
};
struct Pair
{
    int32_t a = 0;
    Inner inner;
    Ref<String> s;
};

class Bar : public SObject
{
public:
    int32_t x = 0;
    Ref<Texture> t;
};

// Implements the callback interface: counts the calls.
class Counted : public SObject
{
public:
    int32_t value = 0;
    int32_t before = 0;
    int32_t after = 0;
    void OnBeforeSerialize() { ++before; }
    void OnAfterDeserialize() { ++after; }
};

class Foo : public Behaviour
{
public:
    int32_t a = 0;
    Ref<String> b;
    Ref<List<Vec3>> c;
    Ref<Bar> d;
    float e = 0;
    int32_t before = 0;
    int32_t after = 0;
    void OnBeforeSerialize() { ++before; }
    void OnAfterDeserialize() { ++after; }
};

class Everything : public Behaviour
{
public:
    bool flag = false;
    int32_t i = 0;
    int16_t s16 = 0;
    char16_t ch = 0;
    int64_t l = 0;
    double d = 0;
    uint8_t by = 0;
    uint64_t ul = 0;
    Ref<String> text;
    Vec3 v{};
    Vec2 v2{};
    Mat4 m{};
    Col32 col{};
    Small small = Small::A;
    Ref<Array> ints;       // int[]
    Ref<Array> words;      // string[]
    Ref<Array> bytes;      // byte[]
    Ref<List<int32_t>> list;
    Ref<List<Ref<Bar>>> bars;
    Ref<Array> pairs;      // Pair[]
    Ref<Texture> tex;
    Ref<Array> textures;   // Texture[]
    Pair pair;
    Ref<Bar> bar;
    Ref<Counted> counted;
    Wide wide = Wide::A;   // refused: 64-bit enum
    int32_t hidden = 0;    // private, not marked
};

// The same script class written by an older version: reordered, renamed, retyped, dropped fields.
class OldLayout : public Behaviour
{
public:
    float ratio = 0;       // now after "count"
    int32_t oldName = 0;   // renamed to "newName"
    int32_t retyped = 0;   // now a float
    int32_t dropped = 0;   // gone
    Ref<String> text;
    Ref<Array> ints;
    Ref<Texture> tex;
    Pair pair;
    Ref<List<Ref<Bar>>> bars;
    int32_t count = 0;
};
class NewLayout : public Behaviour
{
public:
    int32_t count = -1;
    float ratio = -1;
    int32_t newName = -1;
    float retyped = -1;
    int32_t added = 77;    // not stored: keeps its value
    Ref<String> text;
    Ref<Array> ints;
    Ref<Texture> tex;
    Pair pair;
    Ref<List<Ref<Bar>>> bars;
};

// Values whose bytes the other byte order turns around, and one it keeps.
class Endian : public Behaviour
{
public:
    int64_t l = 0;
    Col32 col{};
    int16_t s = 0;
};

// A fixed-size buffer of four Int32 inside a struct, as compiled: a struct whose first field is
// "FixedElementField" and whose size is the buffer's.
struct Buffer4
{
    int32_t FixedElementField = 0;
    int32_t rest[3] = {};
};
struct Holder
{
    int32_t head = 0;
    Buffer4 values;
};
class FixedHost : public Behaviour
{
public:
    Holder holder;
};

struct Unmarked
{
    int32_t head = 0;
    Buffer4 values;
};
class UnmarkedHost : public Behaviour
{
public:
    Unmarked holder;
};

// Private fields: one carrying the engine's "SerializeField" attribute, one not.
class Marked : public Behaviour
{
public:
    int32_t marked = 0;
    int32_t unmarked = 0;
};

// A class that holds itself through another class: a cycle that only the depth limit stops.
class Loop;
class LoopHolder : public SObject
{
public:
    Ref<Loop> next;
};
class Loop : public SObject
{
public:
    Ref<LoopHolder> holder;
};
class LoopRoot : public Behaviour
{
public:
    Ref<Loop> start;
    int32_t after = 0;
};

// Engine classes whose values live in native objects, declared as the engine declares them: the
// native value behind the pointer field "m_Ptr", made by the parameterless constructor.
struct Edges
{
    int32_t left, right, top, bottom;
};
template <typename Native>
class NativeHolder : public SObject
{
public:
    NativeHolder();
    Native& Value() { return *reinterpret_cast<Native*>(m_Ptr); }
    intptr_t m_Ptr = 0;
};
using CurveObject = NativeHolder<AnimationCurve>;
using GradientObject = NativeHolder<Gradient>;
using OffsetObject = NativeHolder<Edges>;
// Frees the native values made so far (fixture tear-down).
void FreeNativeValues();

struct Mask
{
    uint32_t bits;
};

class Wrapped : public Behaviour
{
public:
    Ref<CurveObject> curve;
    Ref<GradientObject> gradient;
    Ref<OffsetObject> offset;
    Ref<Array> offsets; // RectOffset[]
    Mask mask{};
};

// Registration, done once per process.
void RegisterManagedTestClasses();

ScriptClass* ClassOfName(const char* nameSpace, const char* name);
template <typename T>
ScriptingClassPtr Handle() { return reinterpret_cast<ScriptingClassPtr>(ClassOf<T>()); }
template <typename T>
ScriptingObjectPtr Handle(T* object) { return reinterpret_cast<ScriptingObjectPtr>(object); }

template <typename T>
T* ArrayItems(const Ref<Array>& array) { return array.GetRaw()->Elements<T>(); }
Array* MakeArray(ScriptClass* elementClass, int32_t length);

class ManagedFieldFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(RegisterGameObjectClasses()); }
    void SetUp() override;
    void TearDown() override;

    // An engine object with a wrapper of the given script class bound to it.
    template <typename W>
    W* MakeBound(Object*& engineObject)
    {
        engineObject = Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic());
        W* wrapper = New<W>();
        BindWrapper(engineObject, wrapper);
        return wrapper;
    }
    void BindWrapper(Object* engineObject, NativeWrapper* wrapper);

    dynamic_array<uint8_t> Write(ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options = 0,
                                 ManagedCommandListCacheSlot* cache = nullptr);
    // Reads and reports whether the reader ran out of range.
    bool Read(const dynamic_array<uint8_t>& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options = 0,
              ManagedCommandListCacheSlot* cache = nullptr);
    void BuildTree(TypeTree& tree, ScriptingObjectPtr instance, ScriptingClassPtr klass, const char* rootType);
    void ReadConverting(const dynamic_array<uint8_t>& bytes, const TypeTree& stored, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                        const char* rootType, uint32_t options = 0);
};

// The child nodes of a node as "name:type" texts.
std::vector<std::string> ChildNames(const TypeTreeIterator& node);
} // namespace ManagedFieldTests
