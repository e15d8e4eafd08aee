#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"

namespace ManagedFieldTests
{
using namespace ScriptRuntime;
using ::Object;
namespace
{
// Registers the class unless a class of that name exists; either way T's slot names the class.
template <typename T>
ScriptClass* Define(ClassBuilder<T>& builder, const char* nameSpace, const char* name)
{
    if (ScriptClass* existing = FindScriptClassByName(nameSpace, name))
    {
        ClassSlot<T>::s_Class = existing;
        return existing;
    }
    return builder.Register();
}

ScriptClass* DefineRecord(const char* nameSpace, const char* name, uint32_t flags)
{
    if (ScriptClass* existing = FindScriptClassByName(nameSpace, name))
        return existing;
    ScriptClass* record = Detail::NewClassRecord();
    record->image = kEngineImage;
    record->nameSpace = nameSpace;
    record->name = name;
    record->flags = flags;
    return RegisterClass(record);
}

void MakeArrayField(ScriptClass* klass, const char* fieldName, ScriptClass* elementClass)
{
    ScriptClass* arrayClass = GetArrayClass(elementClass, 1);
    for (ScriptField* field : klass->fields)
        if (std::strcmp(field->name, fieldName) == 0)
            field->type.klass = &arrayClass->self;
}
} // namespace

namespace
{
std::vector<std::pair<void*, void (*)(void*)>>& NativeValues()
{
    static std::vector<std::pair<void*, void (*)(void*)>> s_Values;
    return s_Values;
}
} // namespace

template <typename Native>
NativeHolder<Native>::NativeHolder()
{
    Native* native = new Native();
    NativeValues().push_back({native, [](void* value) { delete static_cast<Native*>(value); }});
    m_Ptr = reinterpret_cast<intptr_t>(native);
}
template class NativeHolder<AnimationCurve>;
template class NativeHolder<Gradient>;
template class NativeHolder<Edges>;

void FreeNativeValues()
{
    for (auto& [value, free] : NativeValues())
        free(value);
    NativeValues().clear();
}

ScriptClass* ClassOfName(const char* nameSpace, const char* name)
{
    return FindScriptClassByName(nameSpace, name);
}

Array* MakeArray(ScriptClass* elementClass, int32_t length)
{
    return NewArrayUnchecked(elementClass, length);
}

void RegisterManagedTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    EnsureInitialized();
    ScriptClass* receiver = DefineRecord("DavorEngine", "ISerializationCallbackReceiver", kClassInterface | kClassAbstract);
    DefineRecord("DavorEngine", "SerializePrivateVariables", 0);
    ScriptClass* serializeField = DefineRecord("DavorEngine", "SerializeField", 0);

    {
        ClassBuilder<EngineObject> b(kEngineImage, "DavorEngine", "Object");
        b.Base<SObject>();
        Define(b, "DavorEngine", "Object");
    }
    {
        ClassBuilder<Texture> b(kEngineImage, "DavorEngine", "Texture2D");
        b.Parent(ClassOf<EngineObject>());
        Define(b, "DavorEngine", "Texture2D");
    }
    {
        ClassBuilder<Mesh> b(kEngineImage, "DavorEngine", "Mesh");
        b.Parent(ClassOf<EngineObject>());
        Define(b, "DavorEngine", "Mesh");
    }
    {
        ClassBuilder<Behaviour> b(kEngineImage, "DavorEngine", "MonoBehaviour");
        b.Parent(ClassOf<EngineObject>());
        Define(b, "DavorEngine", "MonoBehaviour");
    }
    {
        ClassBuilder<Vec2> b(kEngineImage, "DavorEngine", "Vector2");
        Define(b.PointerFree(), "DavorEngine", "Vector2");
        ClassBuilder<Vec3> b3(kEngineImage, "DavorEngine", "Vector3");
        Define(b3.PointerFree(), "DavorEngine", "Vector3");
        ClassBuilder<Mat4> bm(kEngineImage, "DavorEngine", "Matrix4x4");
        Define(bm.PointerFree(), "DavorEngine", "Matrix4x4");
        ClassBuilder<Col32> bc(kEngineImage, "DavorEngine", "Color32");
        Define(bc.PointerFree(), "DavorEngine", "Color32");
    }
    {
        ClassBuilder<Mask> bl(kEngineImage, "DavorEngine", "LayerMask");
        Define(bl.PointerFree(), "DavorEngine", "LayerMask");
        ClassBuilder<CurveObject> bcu(kEngineImage, "DavorEngine", "AnimationCurve");
        bcu.Base<SObject>().Field("m_Ptr", &CurveObject::m_Ptr, kFieldPrivate);
        Define(bcu, "DavorEngine", "AnimationCurve");
        ClassBuilder<GradientObject> bg(kEngineImage, "DavorEngine", "Gradient");
        bg.Base<SObject>().Field("m_Ptr", &GradientObject::m_Ptr, kFieldPrivate);
        Define(bg, "DavorEngine", "Gradient");
        ClassBuilder<OffsetObject> bo(kEngineImage, "DavorEngine", "RectOffset");
        bo.Base<SObject>().Field("m_Ptr", &OffsetObject::m_Ptr, kFieldPrivate);
        Define(bo, "DavorEngine", "RectOffset");
    }
    ClassBuilder<Small>(kGameImage, "Game", "Small").Register();
    ClassBuilder<Wide>(kGameImage, "Game", "Wide").Register();

    ClassBuilder<Inner>(kGameImage, "Game", "Inner")
        .Flags(kClassSerializable)
        .Field("deep", &Inner::deep)
        .Field("ratio", &Inner::ratio)
        .Register();
    ClassBuilder<Pair>(kGameImage, "Game", "Pair")
        .Flags(kClassSerializable)
        .Field("a", &Pair::a)
        .Field("inner", &Pair::inner)
        .Field("s", &Pair::s)
        .Register();
    ClassBuilder<Bar>(kGameImage, "Game", "Bar")
        .Base<SObject>()
        .Flags(kClassSerializable)
        .Field("x", &Bar::x)
        .Field("t", &Bar::t)
        .Register();
    ClassBuilder<Counted>(kGameImage, "Game", "Counted")
        .Base<SObject>()
        .Flags(kClassSerializable)
        .Interface(receiver)
        .Field("value", &Counted::value)
        .Method("OnBeforeSerialize", &Counted::OnBeforeSerialize)
        .Method("OnAfterDeserialize", &Counted::OnAfterDeserialize)
        .Register();

    List<Vec3>::GetListClass();
    List<int32_t>::GetListClass();
    List<Ref<Bar>>::GetListClass();
    ClassBuilder<Foo>(kGameImage, "Game", "Foo")
        .Parent(ClassOf<Behaviour>())
        .Interface(receiver)
        .Field("a", &Foo::a)
        .Field("b", &Foo::b, kFieldPrivate | kFieldSerialized)
        .Field("c", &Foo::c)
        .Field("d", &Foo::d)
        .Field("e", &Foo::e, kFieldPrivate)
        .Method("OnBeforeSerialize", &Foo::OnBeforeSerialize)
        .Method("OnAfterDeserialize", &Foo::OnAfterDeserialize)
        .Register();

    ScriptClass* everything = ClassBuilder<Everything>(kGameImage, "Game", "Everything")
                                  .Parent(ClassOf<Behaviour>())
                                  .Field("flag", &Everything::flag)
                                  .Field("i", &Everything::i)
                                  .Field("s16", &Everything::s16)
                                  .Field("ch", &Everything::ch)
                                  .Field("l", &Everything::l)
                                  .Field("d", &Everything::d)
                                  .Field("by", &Everything::by)
                                  .Field("ul", &Everything::ul)
                                  .Field("text", &Everything::text)
                                  .Field("v", &Everything::v)
                                  .Field("v2", &Everything::v2)
                                  .Field("m", &Everything::m)
                                  .Field("col", &Everything::col)
                                  .Field("small", &Everything::small)
                                  .Field("ints", &Everything::ints)
                                  .Field("words", &Everything::words)
                                  .Field("bytes", &Everything::bytes)
                                  .Field("list", &Everything::list)
                                  .Field("bars", &Everything::bars)
                                  .Field("pairs", &Everything::pairs)
                                  .Field("tex", &Everything::tex)
                                  .Field("textures", &Everything::textures)
                                  .Field("pair", &Everything::pair)
                                  .Field("bar", &Everything::bar)
                                  .Field("counted", &Everything::counted)
                                  .Field("wide", &Everything::wide)
                                  .Field("hidden", &Everything::hidden, kFieldPrivate)
                                  .Register();
    MakeArrayField(everything, "ints", ClassOf<int32_t>());
    MakeArrayField(everything, "words", ClassOf<String>());
    MakeArrayField(everything, "bytes", ClassOf<uint8_t>());
    MakeArrayField(everything, "pairs", ClassOf<Pair>());
    MakeArrayField(everything, "textures", ClassOf<Texture>());

    ScriptClass* oldLayout = ClassBuilder<OldLayout>(kGameImage, "Game", "OldLayout")
                                 .Parent(ClassOf<Behaviour>())
                                 .Field("ratio", &OldLayout::ratio)
                                 .Field("oldName", &OldLayout::oldName)
                                 .Field("retyped", &OldLayout::retyped)
                                 .Field("dropped", &OldLayout::dropped)
                                 .Field("text", &OldLayout::text)
                                 .Field("ints", &OldLayout::ints)
                                 .Field("tex", &OldLayout::tex)
                                 .Field("pair", &OldLayout::pair)
                                 .Field("bars", &OldLayout::bars)
                                 .Field("count", &OldLayout::count)
                                 .Register();
    MakeArrayField(oldLayout, "ints", ClassOf<int32_t>());
    ScriptClass* newLayout = ClassBuilder<NewLayout>(kGameImage, "Game", "NewLayout")
                                 .Parent(ClassOf<Behaviour>())
                                 .Field("count", &NewLayout::count)
                                 .Field("ratio", &NewLayout::ratio)
                                 .Field("newName", &NewLayout::newName)
                                 .Field("retyped", &NewLayout::retyped)
                                 .Field("added", &NewLayout::added)
                                 .Field("text", &NewLayout::text)
                                 .Field("ints", &NewLayout::ints)
                                 .Field("tex", &NewLayout::tex)
                                 .Field("pair", &NewLayout::pair)
                                 .Field("bars", &NewLayout::bars)
                                 .Register();
    MakeArrayField(newLayout, "ints", ClassOf<int32_t>());

    ClassBuilder<Endian>(kGameImage, "Game", "Endian")
        .Parent(ClassOf<Behaviour>())
        .Field("l", &Endian::l)
        .Field("col", &Endian::col)
        .Field("s", &Endian::s)
        .Register();

    ClassBuilder<Buffer4>(kGameImage, "Game", "<values>e__FixedBuffer")
        .PointerFree()
        .Field("FixedElementField", &Buffer4::FixedElementField)
        .Register();
    ClassBuilder<Holder>(kGameImage, "Game", "Holder")
        .Flags(kClassSerializable)
        .PointerFree()
        .Field("head", &Holder::head)
        .Field("values", &Holder::values)
        .FieldAttribute(FindScriptClassByName("System.Runtime.CompilerServices", "FixedBufferAttribute"))
        .Register();
    // The same struct without the attribute: its buffer is not a field to store.
    ClassBuilder<Unmarked>(kGameImage, "Game", "Unmarked")
        .Flags(kClassSerializable)
        .PointerFree()
        .Field("head", &Unmarked::head)
        .Field("values", &Unmarked::values)
        .Register();
    ClassBuilder<UnmarkedHost>(kGameImage, "Game", "UnmarkedHost")
        .Parent(ClassOf<Behaviour>())
        .Field("holder", &UnmarkedHost::holder)
        .Register();
    ClassBuilder<Marked>(kGameImage, "Game", "Marked")
        .Parent(ClassOf<Behaviour>())
        .Field("marked", &Marked::marked, kFieldPrivate)
        .FieldAttribute(serializeField)
        .Field("unmarked", &Marked::unmarked, kFieldPrivate)
        .Register();
    ScriptClass* wrapped = ClassBuilder<Wrapped>(kGameImage, "Game", "Wrapped")
                               .Parent(ClassOf<Behaviour>())
                               .Field("curve", &Wrapped::curve)
                               .Field("gradient", &Wrapped::gradient)
                               .Field("offset", &Wrapped::offset)
                               .Field("offsets", &Wrapped::offsets)
                               .Field("mask", &Wrapped::mask)
                               .Register();
    MakeArrayField(wrapped, "offsets", ClassOf<OffsetObject>());
    ClassBuilder<FixedHost>(kGameImage, "Game", "FixedHost").Parent(ClassOf<Behaviour>()).Field("holder", &FixedHost::holder).Register();

    ClassBuilder<Loop> loop(kGameImage, "Game", "Loop");
    loop.Base<SObject>().Flags(kClassSerializable);
    ClassBuilder<LoopHolder>(kGameImage, "Game", "LoopHolder")
        .Base<SObject>()
        .Flags(kClassSerializable)
        .Field("next", &LoopHolder::next)
        .Register();
    loop.Field("holder", &Loop::holder).Register();
    ClassBuilder<LoopRoot>(kGameImage, "Game", "LoopRoot")
        .Parent(ClassOf<Behaviour>())
        .Field("start", &LoopRoot::start)
        .Field("after", &LoopRoot::after)
        .Register();

    CreateManagedTransferTables();
}

void ManagedFieldFixture::SetUp()
{
    ObjectModelFixture::SetUp();
    RegisterManagedTestClasses();
}

void ManagedFieldFixture::TearDown()
{
    FreeNativeValues();
    ObjectModelFixture::TearDown();
}

void ManagedFieldFixture::BindWrapper(Object* engineObject, NativeWrapper* wrapper)
{
    BindScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper), engineObject);
}

dynamic_array<uint8_t> ManagedFieldFixture::Write(ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options,
                                                  ManagedCommandListCacheSlot* cache)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Start(writer);
    TransferManagedObject(transfer, instance, klass, cache);
    transfer.GetCachedWriter().Finish();
    return bytes;
}

bool ManagedFieldFixture::Read(const dynamic_array<uint8_t>& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass, uint32_t options,
                               ManagedCommandListCacheSlot* cache)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(options);
    transfer.GetCachedReader().Start(reader, 0, bytes.size());
    TransferManagedObject(transfer, instance, klass, cache);
    const bool outOfRange = transfer.GetCachedReader().IsOutOfRange();
    transfer.GetCachedReader().Finish();
    return outOfRange;
}

void ManagedFieldFixture::BuildTree(TypeTree& tree, ScriptingObjectPtr instance, ScriptingClassPtr klass, const char* rootType)
{
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.BeginField("Base", rootType, nullptr, kNoTransferFlags);
    TransferManagedObject(transfer, instance, klass);
    transfer.EndField();
}

void ManagedFieldFixture::ReadConverting(const dynamic_array<uint8_t>& bytes, const TypeTree& stored, ScriptingObjectPtr instance,
                                         ScriptingClassPtr klass, const char* rootType, uint32_t options)
{
    MemoryCacheReader reader(bytes);
    ConvertingReadTransfer transfer(options);
    transfer.SetupConvertingRead(stored.Root(), 0, bytes.size()).Start(reader, 0, bytes.size());
    if (transfer.BeginField("Base", rootType, nullptr, true) != ConvertingReadTransfer::kNotFound)
    {
        TransferManagedObject(transfer, instance, klass);
        transfer.EndField();
    }
    transfer.GetCachedReader().Finish();
}

std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.NextSibling())
        names.push_back(std::string(it.Name()) + ":" + it.TypeName());
    return names;
}
} // namespace ManagedFieldTests
