#include <gtest/gtest.h>

#include <map>

#include "Runtime/Serialize/Managed/Tests/ManagedFieldTestSupport.h"

namespace ManagedFieldTests
{
namespace
{
// Records every ID it is handed, with the flags in force, and answers from a map.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        seen.push_back(oldID);
        flags.push_back(metaFlags);
        auto it = mapping.find(oldID);
        return it != mapping.end() ? it->second : oldID;
    }
    std::vector<InstanceID> seen;
    std::vector<TransferMetaFlags> flags;
    std::map<InstanceID, InstanceID> mapping;
};

class ManagedReferenceRemapTest : public ManagedFieldFixture
{
protected:
    void Remap(SObject* instance, ScriptingClassPtr klass, RecordingFunctor& functor, bool writeBack, uint32_t options = 0)
    {
        InstanceIDRemapTransfer transfer(options, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        TransferManagedObject(transfer, Handle(instance), klass);
    }
};
} // namespace

TEST_F(ManagedReferenceRemapTest, ACollectingPassSeesEveryReferenceAndChangesNothing)
{
    Object* textureObject = nullptr;
    Texture* texture = MakeBound<Texture>(textureObject);
    Everything* e = New<Everything>();
    e->tex = texture;
    e->bar = New<Bar>();
    e->bar->t = texture;
    e->textures = MakeArray(ClassOf<Texture>(), 2);
    ArrayItems<Texture*>(e->textures)[1] = texture;
    RecordingFunctor functor;
    Remap(e, Handle<Everything>(), functor, false);
    const InstanceID id = textureObject->GetInstanceID();
    // bars (an empty list), tex, textures (null, texture), bar.t; the counted class holds none.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{id, 0, id, id}));
    EXPECT_EQ(e->tex.Get(), texture);
    EXPECT_EQ(e->bar->t.Get(), texture);
    // Without write-back a reference list that held null stays null; callbacks: before only.
    EXPECT_EQ(e->bars.GetRaw(), nullptr);
    ASSERT_NE(e->counted.Get(), nullptr);
    EXPECT_EQ(e->counted->before, 1);
    EXPECT_EQ(e->counted->after, 0);
}

TEST_F(ManagedReferenceRemapTest, AWriteBackPassReplacesReferencesAndEmptiesDeadOnes)
{
    Object* firstObject = nullptr;
    Object* secondObject = nullptr;
    Object* deadObject = nullptr;
    Texture* first = MakeBound<Texture>(firstObject);
    Texture* second = MakeBound<Texture>(secondObject);
    Texture* dead = MakeBound<Texture>(deadObject);
    Everything* e = New<Everything>();
    e->tex = first;
    e->textures = MakeArray(ClassOf<Texture>(), 2);
    ArrayItems<Texture*>(e->textures)[0] = first;
    ArrayItems<Texture*>(e->textures)[1] = dead;
    e->bar = New<Bar>();
    e->bar->t = dead;
    DeleteObjectImmediately(deadObject);

    RecordingFunctor functor;
    functor.mapping[firstObject->GetInstanceID()] = secondObject->GetInstanceID();
    Remap(e, Handle<Everything>(), functor, true);
    EXPECT_EQ(e->tex.Get(), second);
    EXPECT_EQ(ArrayItems<Texture*>(e->textures)[0], second);
    EXPECT_EQ(ArrayItems<Texture*>(e->textures)[1], nullptr);
    EXPECT_EQ(e->bar->t.GetRaw(), nullptr);
    // A reference-holding list that held null holds an empty list afterwards.
    ASSERT_NE(e->bars.Get(), nullptr);
    EXPECT_EQ(e->bars->Count(), 0);
    EXPECT_EQ(e->counted->after, 1);

    // A remap to an object of another class stores null.
    Object* meshObject = nullptr;
    MakeBound<Mesh>(meshObject);
    RecordingFunctor toMesh;
    toMesh.mapping[secondObject->GetInstanceID()] = meshObject->GetInstanceID();
    Remap(e, Handle<Everything>(), toMesh, true);
    EXPECT_EQ(e->tex.GetRaw(), nullptr);
}

TEST_F(ManagedReferenceRemapTest, TheCloningOptionSkipsTheBeforeCallback)
{
    Foo* foo = New<Foo>();
    RecordingFunctor functor;
    Remap(foo, Handle<Foo>(), functor, false, kIsCloningObject);
    EXPECT_EQ(foo->before, 0);
    EXPECT_EQ(foo->after, 0);
    Remap(foo, Handle<Foo>(), functor, true);
    EXPECT_EQ(foo->before, 1);
    EXPECT_EQ(foo->after, 1);
    // d.t, a null reference inside the nested class.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{0, 0}));
}
} // namespace ManagedFieldTests
