#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ScriptRuntime/ScriptBuiltins.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/Tests/ScriptTestClasses.h"

using namespace ScriptRuntime;
using namespace DavorTests;

namespace
{
Image* TestImage() { return GetAssemblyImage(OpenAssembly("DavorGame")); }

core::string TypeName(const ScriptType* type)
{
    char* text = GetTypeName(type);
    core::string name(text);
    FreeText(text);
    return name;
}
} // namespace

TEST(ScriptRuntimeClasses, FoundByImageNamespaceAndName)
{
    ScriptClass* dog = RegisterTestClasses();
    EXPECT_EQ(GetCurrentDomain(), GetCurrentDomain());
    EXPECT_STREQ(GetDomainName(GetCurrentDomain()), "VO2DIZ Root Domain");
    // The assembly is tried as given, then with ".dll", then ".exe".
    EXPECT_NE(OpenAssembly("DavorGame.dll"), nullptr);
    EXPECT_EQ(OpenAssembly("DavorGame"), OpenAssembly("DavorGame.dll"));
    EXPECT_EQ(OpenAssembly("Missing"), nullptr);
    EXPECT_EQ(OpenAssembly(nullptr), nullptr);
    EXPECT_EQ(FindClass(TestImage(), "DavorTests", "Dog"), dog);
    EXPECT_EQ(FindClass(TestImage(), "DavorTests", "Cat"), nullptr);
    EXPECT_EQ(FindClass(TestImage(), "Other", "Dog"), nullptr);
    EXPECT_EQ(FindClass(GetCorlibImage(), "System", "String"), ClassOf<String>());
    EXPECT_EQ(dog->parent, ClassOf<Animal>());
    EXPECT_EQ(ClassOf<Animal>()->parent, ClassOf<Object>());
    EXPECT_EQ(ClassOf<Object>()->parent, nullptr);
}

TEST(ScriptRuntimeClasses, SecondRegistrationKeepsTheFirst)
{
    ScriptClass* dog = RegisterTestClasses();
    EXPECT_EQ(ClassBuilder<Dog>("DavorGame.dll", "DavorTests", "Dog").Base<Animal>().Register(), nullptr);
    EXPECT_EQ(ClassOf<Dog>(), dog);
    EXPECT_EQ(FindClass(TestImage(), "DavorTests", "Dog"), dog);
}

enum class Side : int32_t
{
    Home,
    Away
};

TEST(ScriptRuntimeClasses, TraitsAndSubclassTests)
{
    RegisterTestClasses();
    ScriptClass* side = ClassBuilder<Side>("DavorGame.dll", "DavorTests", "Side").Register();
    EXPECT_TRUE(side->Is(kClassEnum));
    EXPECT_TRUE(side->IsValueType());
    EXPECT_EQ(side->GetValueSize(), 4);
    EXPECT_TRUE(GetArrayClass(side, 1)->Is(kClassPointerFree));
    EXPECT_TRUE(ClassOf<Vector3>()->IsValueType());
    EXPECT_EQ(ClassOf<Vector3>()->GetValueSize(), 12);
    EXPECT_EQ(ClassOf<Dog>()->GetValueSize(), static_cast<int32_t>(sizeof(void*)));
    EXPECT_EQ(ClassOf<void>()->GetValueSize(), 0);
    EXPECT_EQ(ClassOf<int32_t>()->kind, kTypeI4);
    EXPECT_TRUE(ClassOf<Array>()->Is(kClassAbstract));
    EXPECT_TRUE(ClassOf<Wrapper>()->Is(kClassEngineWrapper));
    EXPECT_FALSE(ClassOf<Dog>()->Is(kClassEngineWrapper));

    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<Animal>(), false));
    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<Object>(), false));
    EXPECT_FALSE(IsSubclassOf(ClassOf<Animal>(), ClassOf<Dog>(), false));
    ScriptClass* enumerator = ClassOf<Enumerator>();
    ScriptClass* iface = ClassOf<Coroutine>();
    EXPECT_FALSE(IsSubclassOf(enumerator, iface, false));
    EXPECT_TRUE(IsSubclassOf(enumerator, iface, true));
    // Arrays of references follow their elements; arrays of values do not.
    EXPECT_TRUE(IsSubclassOf(GetArrayClass(ClassOf<Dog>(), 1), GetArrayClass(ClassOf<Animal>(), 1), false));
    EXPECT_FALSE(IsSubclassOf(GetArrayClass(ClassOf<Animal>(), 1), GetArrayClass(ClassOf<Dog>(), 1), false));
    EXPECT_EQ(GetArrayClass(ClassOf<Dog>(), 1), GetArrayClass(ClassOf<Dog>(), 1));
    EXPECT_EQ(GetArrayClass(ClassOf<Dog>(), 2), nullptr);
    EXPECT_EQ(GetArrayClass(ClassOf<Dog>(), 1)->elementClass, ClassOf<Dog>());
}

TEST(ScriptRuntimeClasses, FieldsWithOffsetsIncludingInherited)
{
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    dog->m_Legs = 3;
    dog->m_Speed = 2.5f;
    ScriptField* legs = FindField(ClassOf<Dog>(), "m_Legs");
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(legs->owner, ClassOf<Animal>());
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(dog) + legs->offset), 3);
    ScriptField* speed = FindField(ClassOf<Dog>(), "m_Speed");
    EXPECT_EQ(*reinterpret_cast<float*>(reinterpret_cast<char*>(dog) + speed->offset), 2.5f);
    EXPECT_EQ(GetClassOfType(&speed->type), ClassOf<float>());
    EXPECT_EQ(GetClassOfType(&FindField(ClassOf<Dog>(), "m_Friend")->type), ClassOf<Animal>());
    EXPECT_EQ(FindField(ClassOf<Animal>(), "m_Speed"), nullptr);
    EXPECT_EQ(FindField(ClassOf<Vector3>(), "z")->offset, 8u);
    ScriptField* count = FindField(ClassOf<Dog>(), "s_Count");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->attributes & kFieldStatic);
    EXPECT_EQ(count->staticAddress, &Dog::s_Count);
    Dog::s_Count = 12;
    int32_t countValue = 0;
    EXPECT_TRUE(GetStaticFieldValue(count, &countValue));
    EXPECT_EQ(countValue, 12);
    EXPECT_FALSE(GetStaticFieldValue(legs, &countValue));

    void* cursor = nullptr;
    int fields = 0;
    while (NextField(ClassOf<Dog>(), &cursor) != nullptr)
        ++fields;
    EXPECT_EQ(fields, 3); // own fields only
}

TEST(ScriptRuntimeClasses, MethodsByNameAndParameterCount)
{
    RegisterTestClasses();
    ScriptMethod* one = FindMethod(ClassOf<Dog>(), "AddLegs", 1);
    ScriptMethod* two = FindMethod(ClassOf<Dog>(), "AddLegs", 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(FindMethod(ClassOf<Dog>(), "AddLegs", 3), nullptr);
    EXPECT_NE(FindMethod(ClassOf<Dog>(), "AddLegs", -1), nullptr);
    EXPECT_EQ(one->declaringClass, ClassOf<Animal>());
    EXPECT_FALSE(one->isStatic);
    EXPECT_TRUE(FindMethod(ClassOf<Forms>(), "Int", 2)->isStatic);
    EXPECT_EQ(GetClassOfType(&one->returnType), ClassOf<int32_t>());
    EXPECT_EQ(GetClassOfType(GetMethodParameterType(two, 1)), ClassOf<int32_t>());
    EXPECT_EQ(GetMethodParameterType(two, 2), nullptr);
    EXPECT_EQ(GetMethodParameterType(two, -1), nullptr);
    EXPECT_EQ(GetClassOfType(&FindMethod(ClassOf<Dog>(), "Fail", 1)->returnType), ClassOf<void>());
    // Most derived implementation for the object's class.
    Dog* dog = New<Dog>();
    ScriptMethod* speak = FindMethod(ClassOf<Animal>(), "Speak", 0);
    EXPECT_EQ(GetImplementation(dog, speak)->declaringClass, ClassOf<Dog>());
    EXPECT_EQ(GetImplementation(New<Animal>(), speak), speak);
}

TEST(ScriptRuntimeClasses, TypeNamesKindsAndTypeObjects)
{
    RegisterTestClasses();
    ScriptMethod* structRef = FindMethod(ClassOf<Forms>(), "StructRef", 1);
    EXPECT_EQ(TypeName(&structRef->parameters[0]), "DavorTests.Vector3&");
    EXPECT_TRUE(structRef->parameters[0].byRef);
    EXPECT_FALSE(FindMethod(ClassOf<Forms>(), "Struct", 1)->parameters[0].byRef);
    EXPECT_EQ(TypeName(&GetArrayClass(ClassOf<String>(), 1)->type), "System.String[]");
    EXPECT_EQ(GetTypeKind(&GetArrayClass(ClassOf<String>(), 1)->type), kTypeSZArray);
    EXPECT_EQ(GetTypeKind(&ClassOf<Vector3>()->type), kTypeValueType);
    EXPECT_TRUE(TypesEqual(&ClassOf<Dog>()->type, &ClassOf<Dog>()->type));
    EXPECT_FALSE(TypesEqual(&ClassOf<Dog>()->type, &ClassOf<Dog>()->byRefType));

    Object* type = GetTypeObject(ClassOf<Dog>());
    EXPECT_EQ(type, GetTypeObject(ClassOf<Dog>()));
    EXPECT_EQ(GetClassOfTypeObject(type), ClassOf<Dog>());
    EXPECT_EQ(GetClassOfTypeObject(New<Dog>()), nullptr);
}

TEST(ScriptRuntimeObjects, LayoutAndAllocation)
{
    RegisterTestClasses();
    Dog* dog = static_cast<Dog*>(AllocateObject(ClassOf<Dog>()));
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->GetClass(), ClassOf<Dog>());
    EXPECT_EQ(dog->m_Legs, 4); // C++ initialisers ran
    // Header: vtable pointer, then the class record.
    EXPECT_EQ(*reinterpret_cast<ScriptClass**>(reinterpret_cast<char*>(dog) + sizeof(void*)), ClassOf<Dog>());
    EXPECT_EQ(AllocateObject(ClassOf<Array>()), nullptr);
    EXPECT_EQ(AllocateObject(nullptr), nullptr);

    const int32_t value = 77;
    Object* boxed = Box(ClassOf<int32_t>(), &value);
    EXPECT_EQ(boxed->GetClass(), ClassOf<int32_t>());
    EXPECT_EQ(static_cast<char*>(UnboxData(boxed)) - reinterpret_cast<char*>(boxed), static_cast<ptrdiff_t>(kObjectHeaderSize));
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(boxed)), 77);
}

TEST(ScriptRuntimeStrings, Utf8RoundTripAndLayout)
{
    EnsureInitialized();
    struct Case
    {
        const char* utf8;
        int32_t units;
    };
    const Case cases[] = {{"", 0}, {"abc", 3}, {"\xC3\xA9t\xC3\xA9", 3}, {"\xF0\x9F\x98\x80", 2}};
    for (const Case& c : cases)
    {
        String* text = NewString(c.utf8);
        EXPECT_EQ(text->GetLength(), c.units) << c.utf8;
        EXPECT_EQ(ToUTF8(text), c.utf8);
        EXPECT_TRUE(StringEquals(text, c.utf8));
    }
    String* text = NewString("hello world", 5);
    EXPECT_EQ(ToUTF8(text), "hello");
    EXPECT_EQ(reinterpret_cast<const char*>(text->GetChars()) - reinterpret_cast<const char*>(text), 20);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(text) + kObjectHeaderSize), 5);
    EXPECT_EQ(NewString(nullptr), nullptr);
    const char16_t units[] = {u'h', u'i'};
    EXPECT_EQ(ToUTF8(NewStringUTF16(units, 2)), "hi");
    EXPECT_EQ(ToUTF8(nullptr), "");
}

TEST(ScriptRuntimeArrays, LengthsElementsAndOverflow)
{
    RegisterTestClasses();
    Array* ints = NewArray(ClassOf<int32_t>(), 5);
    EXPECT_EQ(ints->GetLength(), 5);
    EXPECT_TRUE(ints->GetClass()->Is(kClassPointerFree));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ints->Elements<int32_t>()[i], 0);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(ints) + kObjectHeaderSize), 5);
    Array* vectors = NewArray(ClassOf<Vector3>(), 2);
    EXPECT_EQ(static_cast<char*>(static_cast<void*>(&vectors->Elements<Vector3>()[1])) - static_cast<char*>(vectors->GetData()), 12);
    EXPECT_FALSE(NewArray(ClassOf<Dog>(), 1)->GetClass()->Is(kClassPointerFree));
    EXPECT_EQ(NewArray(ClassOf<Dog>(), 0)->GetLength(), 0);

    try
    {
        NewArray(ClassOf<int32_t>(), 2147483648ull);
        FAIL() << "no exception";
    }
    catch (const ManagedException& e)
    {
        EXPECT_STREQ(e.GetException()->GetClass()->name, "OverflowException");
        EXPECT_EQ(GetExceptionMessage(e.GetException()), "Arithmetic operation resulted in an overflow.");
    }
}

TEST(ScriptRuntimeInvoke, EveryArgumentForm)
{
    RegisterTestClasses();
    ScriptClass* forms = ClassOf<Forms>();
    auto call = [&](const char* name, int count, void** args) {
        Object* exception = nullptr;
        Object* result = Invoke(FindMethod(forms, name, count), nullptr, args, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    };
    int32_t a = 4, b = 2;
    void* intArgs[] = {&a, &b};
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(call("Int", 2, intArgs))), 42);
    EXPECT_EQ(call("Int", 2, intArgs)->GetClass(), ClassOf<int32_t>());
    float f = 1.5f;
    double d = 2.25;
    void* floatArgs[] = {&f, &d};
    EXPECT_EQ(*static_cast<float*>(UnboxData(call("Float", 2, floatArgs))), 3.75f);
    bool flag = false;
    void* boolArgs[] = {&flag};
    EXPECT_TRUE(*static_cast<bool*>(UnboxData(call("Bool", 1, boolArgs))));
    int64_t big = 1ll << 40;
    void* longArgs[] = {&big};
    EXPECT_EQ(*static_cast<int64_t*>(UnboxData(call("Long", 1, longArgs))), 1ll << 41);
    Vector3 v{1, 2, 3};
    void* vArgs[] = {&v};
    EXPECT_EQ(*static_cast<float*>(UnboxData(call("Struct", 1, vArgs))), 14.0f);
    EXPECT_EQ(call("StructRef", 1, vArgs), nullptr);
    EXPECT_EQ(v.x, 2.0f); // by reference: the caller's copy changed
    int32_t out = 0;
    void* outArgs[] = {&out};
    call("IntOut", 1, outArgs);
    EXPECT_EQ(out, 42);
    void* resultArgs[] = {&f};
    Object* boxedVector = call("StructResult", 1, resultArgs);
    EXPECT_EQ(boxedVector->GetClass(), ClassOf<Vector3>());
    EXPECT_EQ(static_cast<Vector3*>(UnboxData(boxedVector))->z, 1.5f);
    String* text = NewString("x");
    void* textArgs[] = {text};
    EXPECT_EQ(call("Text", 1, textArgs), text);
    Dog* dog = New<Dog>();
    void* dogArgs[] = {dog};
    EXPECT_EQ(call("Object", 1, dogArgs), dog);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(call("Legs", 1, dogArgs))), 4);

    // Instance methods: object target, and a value type's method on the address of its data.
    int32_t two = 2;
    void* addArgs[] = {&two};
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(Invoke(FindMethod(ClassOf<Dog>(), "AddLegs", 1), dog, addArgs, nullptr))), 6);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(Invoke(FindMethod(ClassOf<Animal>(), "Speak", 0), dog, nullptr, nullptr))), 2);
    Vector3 w{0, 3, 4};
    EXPECT_EQ(*static_cast<float*>(UnboxData(Invoke(FindMethod(ClassOf<Vector3>(), "Length2", 0), &w, nullptr, nullptr))), 25.0f);
}

TEST(ScriptRuntimeInvoke, ExceptionIsCaughtAtTheBoundary)
{
    RegisterTestClasses();
    Dog* dog = New<Dog>();
    void* args[] = {NewString("bad state")};
    Object* exception = nullptr;
    EXPECT_EQ(Invoke(FindMethod(ClassOf<Dog>(), "Fail", 1), dog, args, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(exception->GetClass()->name, "InvalidOperationException");
    EXPECT_EQ(GetExceptionMessage(exception), "bad state");

    // Missing argument pointers for a method with parameters.
    EXPECT_EQ(Invoke(FindMethod(ClassOf<Dog>(), "Fail", 1), dog, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(exception->GetClass()->name, "ArgumentException");

    // An instance method on a null target raises the null-reference exception.
    Invoke(FindMethod(ClassOf<Animal>(), "Speak", 0), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(exception->GetClass()->name, "NullReferenceException");
    EXPECT_EQ(GetExceptionMessage(exception), "");
}

namespace
{
struct CollectOnUnwind
{
    ~CollectOnUnwind() { CollectGarbage(); }
};

[[gnu::noinline]] void RaiseWithCollection()
{
    CollectOnUnwind collect;
    RaiseException("System", "InvalidOperationException", "kept alive");
}
} // namespace

TEST(ScriptRuntimeExceptions, SurviveCollectionWhileUnwinding)
{
    EnsureInitialized();
    try
    {
        RaiseWithCollection();
    }
    catch (const ManagedException& e)
    {
        CollectGarbage();
        (void)NewArray(ClassOf<int32_t>(), 1000); // reuse any freed memory
        EXPECT_EQ(GetExceptionMessage(e.GetException()), "kept alive");
    }
}

TEST(ScriptRuntimeExceptions, NewByNameAndArgumentNull)
{
    EnsureInitialized();
    Object* exception = NewException(GetCorlibImage(), "System", "ArgumentException", "wrong");
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(GetExceptionMessage(exception), "wrong");
    EXPECT_EQ(NewException(GetCorlibImage(), "System", "String", "not an exception"), nullptr);
    EXPECT_EQ(NewException(GetCorlibImage(), "System", "NoSuchException", "x"), nullptr);
    auto* argumentNull = static_cast<ArgumentException*>(NewArgumentNullException("target"));
    EXPECT_STREQ(argumentNull->GetClass()->name, "ArgumentNullException");
    EXPECT_TRUE(IsSubclassOf(argumentNull->GetClass(), FindClass(GetCorlibImage(), "System", "ArgumentException"), false));
    EXPECT_EQ(ToUTF8(argumentNull->m_ParamName.Get()), "target");
}

namespace
{
int32_t NativeTwice(int32_t value) { return value * 2; }
int32_t NativeThrice(int32_t value) { return value * 3; }
int32_t (*s_TwiceSlot)(int32_t) = nullptr;
} // namespace

TEST(ScriptRuntimeInternalCalls, ResolvedOnceFullThenShortName)
{
    EnsureInitialized();
    AddInternalCall("DavorTests.Math::Twice", reinterpret_cast<const void*>(&NativeTwice));
    EXPECT_EQ(LookupInternalCall("DavorTests.Math::Twice(System.Int32)"), reinterpret_cast<const void*>(&NativeTwice));
    EXPECT_EQ(LookupInternalCall("DavorTests.Math::Twice"), reinterpret_cast<const void*>(&NativeTwice));
    EXPECT_EQ(LookupInternalCall("DavorTests.Math::Twic"), nullptr);
    EXPECT_EQ(CallSlot(s_TwiceSlot, "DavorTests.Math::Twice(System.Int32)")(21), 42);
    // The slot keeps the first resolution; a replacement reaches new lookups only.
    AddInternalCall("DavorTests.Math::Twice", reinterpret_cast<const void*>(&NativeThrice));
    EXPECT_EQ(CallSlot(s_TwiceSlot, "DavorTests.Math::Twice(System.Int32)")(1), 2);
    EXPECT_EQ(LookupInternalCall("DavorTests.Math::Twice"), reinterpret_cast<const void*>(&NativeThrice));
    // A full signature registered as such wins over the short name.
    AddInternalCall("DavorTests.Math::Twice(System.Int32)", reinterpret_cast<const void*>(&NativeTwice));
    EXPECT_EQ(LookupInternalCall("DavorTests.Math::Twice(System.Int32)"), reinterpret_cast<const void*>(&NativeTwice));
}

TEST(ScriptRuntimeInternalCalls, MissingNameRaisesEveryTime)
{
    EnsureInitialized();
    int32_t (*slot)(int32_t) = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            CallSlot(slot, "DavorTests.Math::Absent(System.Int32)");
            FAIL() << "no exception";
        }
        catch (const ManagedException& e)
        {
            EXPECT_STREQ(e.GetException()->GetClass()->name, "MissingMethodException");
            EXPECT_EQ(GetExceptionMessage(e.GetException()), "DavorTests.Math::Absent(System.Int32)");
        }
        EXPECT_EQ(slot, nullptr);
    }
}

namespace
{
dynamic_array<int32_t>* s_Calls = nullptr;
void Record(int32_t value) { s_Calls->push_back(value); }
void RecordTimesTen(int32_t value) { s_Calls->push_back(value * 10); }
void Throws(int32_t) { RaiseException("System", "InvalidOperationException", "stop"); }
} // namespace

TEST(ScriptRuntimeDelegates, CombineRemoveAndInvokeInOrder)
{
    RegisterTestClasses();
    struct Handlers
    {
    };
    ScriptClass* handlers = ClassBuilder<Handlers>("DavorGame.dll", "DavorTests", "Handlers")
                                .Method("Record", &Record)
                                .Method("RecordTimesTen", &RecordTimesTen)
                                .Method("Throws", &Throws)
                                .Register();
    dynamic_array<int32_t> calls;
    s_Calls = &calls;
    Delegate* a = Delegate::Create(nullptr, FindMethod(handlers, "Record", 1));
    Delegate* b = Delegate::Create(nullptr, FindMethod(handlers, "RecordTimesTen", 1));
    Delegate* abab = Delegate::Combine(Delegate::Combine(a, b), Delegate::Combine(a, b));
    EXPECT_EQ(abab->GetInvocationCount(), 4);
    int32_t value = 2;
    void* args[] = {&value};
    abab->DynamicInvoke(args);
    const int32_t expected[] = {2, 20, 2, 20};
    ASSERT_EQ(calls.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(calls[i], expected[i]);

    // Removing takes the last occurrence; the source stays unchanged.
    Delegate* aba = Delegate::Remove(abab, b);
    ASSERT_EQ(aba->GetInvocationCount(), 3);
    EXPECT_TRUE(aba->GetInvocation(2)->SameCall(a));
    EXPECT_EQ(abab->GetInvocationCount(), 4);
    Delegate* ab = Delegate::Remove(abab, Delegate::Combine(a, b));
    EXPECT_EQ(ab->GetInvocationCount(), 2);
    EXPECT_EQ(Delegate::Remove(a, a), nullptr);
    EXPECT_EQ(Delegate::Remove(a, b), a);
    EXPECT_EQ(Delegate::Combine(nullptr, a), a);

    // An exception stops the list.
    calls.clear();
    Delegate* failing = Delegate::Combine(Delegate::Combine(a, Delegate::Create(nullptr, FindMethod(handlers, "Throws", 1))), b);
    EXPECT_THROW(failing->DynamicInvoke(args), ManagedException);
    EXPECT_EQ(calls.size(), 1u);
    // Bad creations.
    EXPECT_THROW(Delegate::Create(nullptr, nullptr), ManagedException);
    EXPECT_THROW(Delegate::Create(nullptr, FindMethod(ClassOf<Animal>(), "Speak", 0)), ManagedException);
    Dog* dog = New<Dog>();
    Delegate* speak = Delegate::Create(dog, FindMethod(ClassOf<Animal>(), "Speak", 0));
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(speak->DynamicInvoke(nullptr))), 2); // virtual methods dispatch on the target
    s_Calls = nullptr;
}
