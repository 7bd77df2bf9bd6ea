// Objects, their connections, collections, documents and document info.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kit/fbxkit.h"

namespace {

// Checks the object graph: links between objects and properties, collections, documents, names,
// flags and destruction. A link has a source and a destination end, and the tests read both to see
// that they agree. Many tests keep a plain vector beside the real list, make the same change to
// both and compare them, so the vector must be changed in step with the list. The fixture's
// manager owns the objects; Living lists the names still in it, which shows what a destruction
// took along. Names in a Living test should differ, because equal ones fold into one entry.
struct ObjectModel : ::testing::Test {
    void SetUp() override { manager = FbxManager::Create(); }
    void TearDown() override { manager->Destroy(); }
    FbxObject* Make(const char* pName) { return FbxObject::Create(manager, pName); }
    // Names of the objects that still live in the manager.
    std::set<std::string> Living() const {
        std::set<std::string> names;
        for (int i = 0; i < manager->GetObjectCount(); ++i) names.insert(manager->GetObject(i)->GetName());
        return names;
    }
    FbxManager* manager;
};

// Gives the sources in list order and keeps repeats, so one comparison covers count, order and
// membership.
std::vector<std::string> SrcNames(const FbxObject* pObject) {
    std::vector<std::string> names;
    for (int i = 0; i < pObject->GetSrcObjectCount(); ++i) names.push_back(pObject->GetSrcObject(i)->GetName());
    return names;
}

TEST_F(ObjectModel, ConnectionsKeepTheirOrderInBothDirections) {
    FbxObject* hub = Make("hub");
    FbxObject* a = Make("a");
    FbxObject* b = Make("b");
    FbxObject* c = Make("c");
    EXPECT_TRUE(hub->ConnectSrcObject(a));
    EXPECT_TRUE(hub->ConnectSrcObject(b));
    // Made from the source's side, this link must land in the same list as the two before it, at
    // its end.
    EXPECT_TRUE(c->ConnectDstObject(hub));
    EXPECT_TRUE(hub->ConnectSrcObject(a));  // again: no second link
    // An object cannot be its own source, and null is refused; neither attempt may leave an entry
    // behind.
    EXPECT_FALSE(hub->ConnectSrcObject(hub));
    EXPECT_FALSE(hub->ConnectSrcObject(nullptr));
    EXPECT_EQ(SrcNames(hub), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(c->GetDstObject(), hub);
    EXPECT_TRUE(a->IsConnectedDstObject(hub));
    // With three sources the valid indices are 0 to 2; one past the end and a negative one both
    // answer null.
    EXPECT_EQ(hub->GetSrcObject(3), nullptr);
    EXPECT_EQ(hub->GetSrcObject(-1), nullptr);

    EXPECT_TRUE(hub->DisconnectSrcObject(b));
    // The first call took away the single link to b, so the second has nothing to remove and
    // reports false.
    EXPECT_FALSE(hub->DisconnectSrcObject(b));
    EXPECT_EQ(SrcNames(hub), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(b->GetDstObjectCount(), 0);
    EXPECT_TRUE(c->DisconnectDstObject(hub));
    EXPECT_EQ(SrcNames(hub), (std::vector<std::string>{"a"}));
}

// Lists of every length, short ones and long indexed ones, against a plain
// model of what they should hold: order, repeats, removal anywhere, emptying
// and filling again, class counts, and both ends agreeing.
TEST_F(ObjectModel, ConnectionListsOfEveryLengthFollowTheirModel) {
    for (int length = 0; length <= 16; ++length) {
        // For short lengths some positions fall outside the list: length 0 gives 0, 1, 0 and -1,
        // and length 1 gives 1 as well. The range test further down skips the removal for them,
        // while the emptying and refilling still run.
        for (int removeAt : {0, 1, length / 2, length - 1}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", removed at " + std::to_string(removeAt));
            FbxObject* hub = Make("hub");
            std::vector<FbxObject*> model;
            for (int i = 0; i < length; ++i) {
                // Sources 2, 5, 8 and so on are collections, so class counts differ from the plain
                // count: at length 16 there are five of them.
                FbxObject* source = i % 3 == 2 ? static_cast<FbxObject*>(FbxCollection::Create(manager, "c")) : Make("o");
                EXPECT_TRUE(hub->ConnectSrcObject(source));
                model.push_back(source);
            }
            // A repeated link counts apart when asked for.
            if (length > 0) {
                // The third argument asks for a second link to an object already held. The model
                // gets it at the end, so from here its first and last entries are the same object.
                EXPECT_TRUE(hub->ConnectSrcObject(model[0], 0, true));
                model.push_back(model[0]);
            }
            // Captures hub and model by reference, so each call compares their state at that
            // moment. A failed ASSERT leaves the lambda, not the test, which keeps the loop below
            // from reading indices the list does not have.
            const auto check = [&] {
                ASSERT_EQ(hub->GetSrcObjectCount(), static_cast<int>(model.size()));
                int collections = 0;
                for (size_t i = 0; i < model.size(); ++i) {
                    EXPECT_EQ(hub->GetSrcObject(static_cast<int>(i)), model[i]) << i;
                    EXPECT_TRUE(hub->IsConnectedSrcObject(model[i]));
                    EXPECT_TRUE(model[i]->IsConnectedDstObject(hub));
                    collections += model[i]->Is<FbxCollection>();
                }
                EXPECT_EQ(hub->GetSrcObjectCount<FbxCollection>(), collections);
                int seen = 0;
                for (FbxObject* object : model) {
                    if (object->Is<FbxCollection>()) {
                        // The index given with a class counts objects of that class, not places in
                        // the whole list; one past the last of them answers null.
                        EXPECT_EQ(hub->GetSrcObject<FbxCollection>(seen++), object);
                    }
                }
                EXPECT_EQ(hub->GetSrcObject<FbxCollection>(seen), nullptr);
            };
            check();
            if (length > 0 && removeAt >= 0 && removeAt < length) {
                FbxObject* gone = model[static_cast<size_t>(removeAt)];
                // The first link goes; a repeat of it stays.
                EXPECT_TRUE(hub->DisconnectSrcObject(gone));
                // Erasing by position matches the disconnection even for the object linked twice:
                // removeAt 0 takes its first entry and leaves the repeat at the end.
                model.erase(model.begin() + removeAt);
                check();
                // Destroyed sources leave the list.
                FbxObject* destroyed = model.back();
                // The last entry is the repeat of model[0], so its destruction may have to clear
                // two links. Sources a, b, c, d with a repeated become a, c, d, a once b is
                // removed, and destroying a leaves c, d. That is why the model drops every match
                // and not just the last.
                destroyed->Destroy();
                model.erase(std::remove(model.begin(), model.end(), destroyed), model.end());
                check();
            }
            hub->DisconnectAllSrcObject();
            model.clear();
            check();
            // A list that has been emptied must take links again, here one made from the source's
            // end.
            FbxObject* again = Make("again");
            EXPECT_TRUE(again->ConnectDstObject(hub));
            model.push_back(again);
            check();
            hub->Destroy();
            // Destroying the destination must clear the source's end too, or the source would keep
            // pointing at an object that is gone.
            EXPECT_EQ(again->GetDstObjectCount(), 0);
        }
    }
}

// Linking again what a list holds adds nothing at any length (in place,
// moved out, indexed, its index just grown), from either end, and the list
// keeps its order.
TEST_F(ObjectModel, LinkingAgainAddsNothingAtAnyLength) {
    FbxObject* hub = Make("hub");
    std::vector<FbxObject*> model;
    for (int i = 0; i < 100; ++i) {
        FbxObject* source = Make("o");
        ASSERT_TRUE(hub->ConnectSrcObject(source));
        model.push_back(source);
        // Tries the oldest, a middle and the newest source, each from both ends, after every
        // single addition, so six needless links are attempted at each length from 1 to 100. In
        // the first round the three are one object.
        for (FbxObject* again : {model.front(), model[model.size() / 2], source}) {
            EXPECT_TRUE(hub->ConnectSrcObject(again));
            EXPECT_TRUE(again->ConnectDstObject(hub));
        }
        ASSERT_EQ(hub->GetSrcObjectCount(), static_cast<int>(model.size()));
        // The source's own list is checked as well: a repeat refused at the hub but noted at the
        // source would leave the two ends disagreeing.
        EXPECT_EQ(source->GetDstObjectCount(), 1);
        EXPECT_EQ(model.front()->GetDstObjectCount(), 1);
    }
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(hub->GetSrcObject(static_cast<int>(i)), model[i]) << i;
    EXPECT_TRUE(hub->DisconnectSrcObject(model[50]));
    EXPECT_FALSE(hub->IsConnectedSrcObject(model[50]));
    EXPECT_EQ(hub->GetSrcObjectCount(), 99);
    hub->Destroy();
}

// Room reserved ahead (less than, as many as, or more than the links that
// come; before any link or once the list is already long) changes no
// answer: counts, order, membership, repeats and disconnection read as on a
// list that grew by itself.
TEST_F(ObjectModel, RoomReservedAheadChangesNoAnswer) {
    struct Case {
        int before;   // links made before the reserve
        int reserve;  // room asked for, in all
    };
    // Copied by value, as the list holds temporaries. The second number is a total, not an
    // addition: Case{30, 20} asks for less than the list already holds and must change nothing.
    for (const Case c : {Case{0, 0}, Case{0, 2}, Case{0, 11}, Case{0, 12}, Case{0, 150}, Case{0, 5000}, Case{1, 150},
                         Case{30, 20}, Case{30, 150}, Case{30, 100000}}) {
        SCOPED_TRACE("before " + std::to_string(c.before) + ", reserve " + std::to_string(c.reserve));
        FbxObject* grown = Make("grown");
        FbxObject* reserved = Make("reserved");
        std::vector<FbxObject*> sources;
        // Gives both hubs the same links in the same order; they may differ in nothing but the
        // reserve call, so any difference found later comes from that.
        const auto link = [&](int pIndex) {
            FbxObject* source = Make("o");
            sources.push_back(source);
            ASSERT_TRUE(grown->ConnectSrcObject(source));
            ASSERT_TRUE(reserved->ConnectSrcObject(source));
            // A link made again adds nothing; one made as a repeat does.
            if (pIndex % 7 == 0) {
                reserved->ConnectSrcObject(sources.front());
                grown->ConnectSrcObject(sources.front());
            }
            // Happens at indices 0, 31, 62 and 93, so each hub ends with 120 + 4 = 124 links.
            if (pIndex % 31 == 0) {
                reserved->ConnectSrcObject(source, 0, true);
                grown->ConnectSrcObject(source, 0, true);
            }
        };
        for (int i = 0; i < c.before; ++i) link(i);
        reserved->ReserveSrcObjects(c.reserve);
        // Goes on from c.before instead of 0, so the relinking and repeating steps fall on the
        // same indices in each case.
        for (int i = c.before; i < 120; ++i) link(i);
        ASSERT_EQ(reserved->GetSrcObjectCount(), grown->GetSrcObjectCount());
        for (int i = 0; i < grown->GetSrcObjectCount(); ++i)
            ASSERT_EQ(reserved->GetSrcObject(i), grown->GetSrcObject(i)) << i;
        for (FbxObject* source : sources) ASSERT_TRUE(reserved->IsConnectedSrcObject(source));
        // A membership question with the answer no, put to an object that was never linked.
        EXPECT_FALSE(reserved->IsConnectedSrcObject(grown));
        // Takes one link from every third source, 40 in all, leaving 84. Sources 0 and 93 were
        // linked twice and must still be found afterwards, which is why the two lists are compared
        // with each other and not with a fixed answer.
        for (size_t i = 0; i < sources.size(); i += 3) {
            EXPECT_EQ(reserved->DisconnectSrcObject(sources[i]), grown->DisconnectSrcObject(sources[i])) << i;
            EXPECT_EQ(reserved->IsConnectedSrcObject(sources[i]), grown->IsConnectedSrcObject(sources[i])) << i;
        }
        ASSERT_EQ(reserved->GetSrcObjectCount(), grown->GetSrcObjectCount());
        for (int i = 0; i < grown->GetSrcObjectCount(); ++i)
            ASSERT_EQ(reserved->GetSrcObject(i), grown->GetSrcObject(i)) << i;
        grown->Destroy();
        reserved->Destroy();
        // The sources outlive both hubs, so they are destroyed here rather than piling up in the
        // manager from case to case.
        for (FbxObject* source : sources) source->Destroy();
    }
}

// A link held three times by a long (indexed) list: each disconnection takes
// the first left, the link is found until its last one goes, and the list
// keeps its order throughout; the same when the list is long enough only
// after the repeats.
TEST_F(ObjectModel, RepeatedLinksOfLongListsGoOneAtATime) {
    // With 20 others the repeated object sits at places 0, 11 and 22 of 23; with 9 it sits at 0, 5
    // and 11 of 12.
    for (int others : {20, 9}) {
        SCOPED_TRACE("others " + std::to_string(others));
        FbxObject* hub = Make("hub");
        FbxObject* repeated = Make("repeated");
        std::vector<FbxObject*> model;
        for (int i = 0; i < others; ++i) {
            if (i == 0 || i == others / 2) {
                // The repeat flag is harmless on the first link, where nothing is held yet, and
                // needed on the later two, which would otherwise add nothing.
                ASSERT_TRUE(hub->ConnectSrcObject(repeated, 0, true));
                model.push_back(repeated);
            }
            FbxObject* other = Make("o");
            ASSERT_TRUE(hub->ConnectSrcObject(other));
            model.push_back(other);
        }
        ASSERT_TRUE(hub->ConnectSrcObject(repeated, 0, true));
        model.push_back(repeated);
        // Checks first and removes after, so the states with 3, 2, 1 and 0 links left are each
        // looked at; the break stops a removal when none is left.
        for (int left = 3; left >= 0; --left) {
            SCOPED_TRACE("left " + std::to_string(left));
            ASSERT_EQ(hub->GetSrcObjectCount(), static_cast<int>(model.size()));
            for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(hub->GetSrcObject(static_cast<int>(i)), model[i]) << i;
            // Both ends must say yes until the last link goes. An end that forgot the object at
            // the first removal would fail here with two left.
            EXPECT_EQ(hub->IsConnectedSrcObject(repeated), left > 0);
            EXPECT_EQ(repeated->IsConnectedDstObject(hub), left > 0);
            if (left == 0) break;
            EXPECT_TRUE(hub->DisconnectSrcObject(repeated));
            // Finds the first entry left, the same one the disconnection is expected to take.
            model.erase(std::find(model.begin(), model.end(), repeated));
        }
        EXPECT_FALSE(hub->DisconnectSrcObject(repeated));
        // Linked again, it is found again, once.
        ASSERT_TRUE(hub->ConnectSrcObject(repeated));
        EXPECT_TRUE(hub->IsConnectedSrcObject(repeated));
        // The new link goes to the end of the list, not back to one of the places the object held
        // before.
        EXPECT_EQ(hub->GetSrcObject(hub->GetSrcObjectCount() - 1), repeated);
        EXPECT_TRUE(hub->DisconnectSrcObject(repeated));
        EXPECT_FALSE(hub->IsConnectedSrcObject(repeated));
        hub->Destroy();
        repeated->Destroy();
    }
}

// A long list answers a class none of its objects is of without a walk:
// classes coming and going must still be counted and found.
TEST_F(ObjectModel, LongListsCountClassesAsTheyComeAndGo) {
    FbxObject* hub = Make("hub");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(hub->ConnectSrcObject(Make("o")));
    // Asked before any collection is linked, so a remembered "none" would have to be corrected
    // when one arrives below.
    EXPECT_EQ(hub->GetSrcObjectCount<FbxCollection>(), 0);
    EXPECT_EQ(hub->GetSrcObject<FbxCollection>(0), nullptr);
    FbxCollection* collection = FbxCollection::Create(manager, "c");
    ASSERT_TRUE(hub->ConnectSrcObject(collection));
    EXPECT_EQ(hub->GetSrcObjectCount<FbxCollection>(), 1);
    EXPECT_EQ(hub->GetSrcObject<FbxCollection>(0), collection);
    // Counting by a base class takes in derived ones: 20 plain objects and the collection.
    EXPECT_EQ(hub->GetSrcObjectCount<FbxObject>(), 21);
    EXPECT_EQ(hub->GetSrcObjectCount<FbxDocument>(), 0);
    EXPECT_TRUE(hub->DisconnectSrcObject(collection));
    EXPECT_EQ(hub->GetSrcObjectCount<FbxCollection>(), 0);
    // An object of a class derived from one asked for before.
    FbxDocument* document = FbxDocument::Create(manager, "d");
    ASSERT_TRUE(hub->ConnectSrcObject(document));
    // The collection is gone, so the 1 is the document, which counts as a collection because its
    // class derives from that one.
    EXPECT_EQ(hub->GetSrcObjectCount<FbxCollection>(), 1);
    EXPECT_EQ(hub->GetSrcObject<FbxCollection>(0), document);
    EXPECT_EQ(hub->GetSrcObjectCount<FbxDocument>(), 1);
    // Emptied and filled again.
    hub->DisconnectAllSrcObject();
    // Filled with a single class this time, so counts left over from before the emptying would
    // show up as wrong totals.
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(hub->ConnectSrcObject(FbxCollection::Create(manager, "c")));
    EXPECT_EQ(hub->GetSrcObjectCount<FbxCollection>(), 14);
    EXPECT_EQ(hub->GetSrcObjectCount<FbxDocument>(), 0);
}

TEST_F(ObjectModel, FindByNameFromAStartIndex) {
    FbxObject* hub = Make("hub");
    // Two sources share the name x: names need not be unique, and the start index is the way to
    // reach the second.
    for (const char* name : {"x", "y", "x", "z"}) hub->ConnectSrcObject(Make(name));
    struct Case {
        const char* name;
        int start;
        int expected;  // index among the sources, -1 for none
    };
    // The start is included in the search: x from 1 passes over the one at 0 and finds 2, and x
    // from 3 finds none. A negative start such as -5 searches from the front, and a null name
    // matches nothing.
    const Case cases[] = {{"x", 0, 0}, {"x", 1, 2}, {"x", 3, -1}, {"z", -5, 3}, {"w", 0, -1}, {nullptr, 0, -1}};
    for (const auto& c : cases) {
        FbxObject* expected = c.expected < 0 ? nullptr : hub->GetSrcObject(c.expected);
        EXPECT_EQ(hub->FindSrcObject(c.name, c.start), expected) << (c.name ? c.name : "null") << " " << c.start;
    }
    EXPECT_EQ(hub->GetSrcObject(1)->FindDstObject("hub"), hub);
}

TEST_F(ObjectModel, ObjectsConnectToPropertiesOfOtherObjects) {
    FbxObject* owner = Make("owner");
    FbxObject* texture = Make("texture");
    FbxProperty diffuse = FbxProperty::Create(owner, FbxColor3DT, "DiffuseColor");
    FbxProperty specular = FbxProperty::Create(owner, FbxColor3DT, "SpecularColor");
    ASSERT_TRUE(diffuse.IsValid());
    // Links the object to one property of its owner, not to the owner itself, so the same texture
    // can serve two properties separately.
    EXPECT_TRUE(texture->ConnectDstProperty(diffuse));
    EXPECT_TRUE(diffuse.ConnectSrcObject(Make("second")));
    EXPECT_TRUE(texture->ConnectDstProperty(specular));

    EXPECT_EQ(diffuse.GetSrcObjectCount(), 2);
    EXPECT_EQ(diffuse.GetSrcObject(0), texture);
    EXPECT_EQ(texture->GetDstPropertyCount(), 2);
    // The texture's destination properties keep the order of linking: diffuse is 0 and specular is
    // 1.
    EXPECT_EQ(texture->GetDstProperty(1), specular);
    EXPECT_EQ(texture->FindDstProperty("SpecularColor"), specular);
    // Two properties are linked, so a search that starts at 2 is already past the end and gives an
    // invalid property.
    EXPECT_FALSE(texture->FindDstProperty("SpecularColor", 2).IsValid());
    // Property links are not object links.
    EXPECT_EQ(texture->GetDstObjectCount(), 0);
    EXPECT_EQ(owner->GetSrcObjectCount(), 0);
    EXPECT_TRUE(texture->IsConnectedDstProperty(diffuse));

    // Property to property.
    FbxProperty source = FbxProperty::Create(texture, FbxDoubleDT, "Alpha");
    // A property can be a source of another property. These links are listed apart from object
    // links, so Alpha is found with the property calls.
    EXPECT_TRUE(specular.ConnectSrcProperty(source));
    EXPECT_EQ(source.GetDstProperty(), specular);
    EXPECT_EQ(specular.FindSrcProperty("Alpha"), source);

    // Destroying an object takes all its links away.
    texture->Destroy();
    // The object called second still feeds diffuse. Specular loses both its object link and its
    // property link, since Alpha belonged to the destroyed texture.
    EXPECT_EQ(diffuse.GetSrcObjectCount(), 1);
    EXPECT_EQ(specular.GetSrcObjectCount(), 0);
    EXPECT_EQ(specular.GetSrcPropertyCount(), 0);
}

TEST_F(ObjectModel, RecursiveDestroyTakesSourcesAlongAndSurvivesCycles) {
    FbxObject* root = Make("root");
    // Creating an object with another as its container makes it a source of that container, so
    // root, child and grandchild form a chain without a connect call.
    FbxObject* child = FbxObject::Create(root, "child");
    FbxObject::Create(child, "grandchild");
    FbxObject* keeper = Make("keeper");
    keeper->ConnectDstObject(child);  // also a source of child
    keeper->ConnectSrcObject(Make("kept"));
    FbxObject* other = Make("other");

    FbxObject* loopA = Make("loopA");
    FbxObject* loopB = FbxObject::Create(loopA, "loopB");
    // Closes a loop: each of the two is now a source of the other, and a recursive destruction
    // that did not mark where it had been would not end.
    loopB->ConnectSrcObject(loopA);

    // Without recursion just the child goes. Its sources grandchild and keeper stay alive but lose
    // their link to it, and with it their path to root.
    child->Destroy(false);
    EXPECT_EQ(Living(), (std::set<std::string>{"root", "grandchild", "keeper", "kept", "other", "loopA", "loopB"}));
    // Links keeper straight to root, so the recursive destruction below reaches it and, through
    // it, kept. Nothing leads to grandchild any more, so that one survives.
    keeper->ConnectDstObject(root);
    root->Destroy(true);
    EXPECT_EQ(Living(), (std::set<std::string>{"grandchild", "other", "loopA", "loopB"}));
    loopA->Destroy(true);
    EXPECT_EQ(Living(), (std::set<std::string>{"grandchild", "other"}));
    EXPECT_EQ(other->GetDstObjectCount(), 0);
}

TEST_F(ObjectModel, NameSpacesAndPrefixes) {
    struct Case {
        const char* name;
        const char* nameSpace;
        const char* bare;
    };
    // The split is at the last colon: a:b:Cube gives a:b and Cube. A leading colon gives an empty
    // name space, a trailing one an empty bare name.
    const Case cases[] = {{"Cube", "", "Cube"}, {"ns:Cube", "ns", "Cube"}, {"a:b:Cube", "a:b", "Cube"}, {":Cube", "", "Cube"},
                          {"ns:", "ns", ""}, {"", "", ""}};
    for (const auto& c : cases) {
        FbxObject* object = Make(c.name);
        EXPECT_EQ(object->GetNameSpaceOnly(), c.nameSpace) << c.name;
        EXPECT_EQ(object->GetNameWithoutNameSpacePrefix(), c.bare) << c.name;
    }
    FbxObject* object = Make("old:Cube");
    // The whole old name space is replaced, not just its last part, and an empty one takes the
    // colon away too. The initial name keeps what the object was created with.
    object->SetNameSpace("a:b");
    EXPECT_STREQ(object->GetName(), "a:b:Cube");
    object->SetNameSpace("");
    EXPECT_STREQ(object->GetName(), "Cube");
    EXPECT_STREQ(object->GetInitialName(), "old:Cube");

    // Cuts after the first double colon and nowhere else: A::B::C keeps B::C, and the single colon
    // of ns:Cube stays. Null gives an empty string.
    const std::pair<const char*, const char*> prefixes[] = {
        {"Model::Cube", "Cube"}, {"Cube", "Cube"}, {"Model::ns:Cube", "ns:Cube"}, {"A::B::C", "B::C"}, {nullptr, ""}, {"::", ""}};
    for (const auto& [in, out] : prefixes) EXPECT_EQ(FbxObject::StripPrefix(in), out) << (in ? in : "null");

    // A null name is taken as an empty one, so GetName can still be read as a string.
    object->SetName(nullptr);
    EXPECT_STREQ(object->GetName(), "");
}

TEST_F(ObjectModel, CollectionMembersByClass) {
    FbxCollection* collection = FbxCollection::Create(manager, "c");
    // Created inside the collection, the document is a member without AddMember; with plain and
    // inner that makes the three counted below.
    FbxDocument* document = FbxDocument::Create(collection, "d");
    FbxObject* plain = Make("o");
    EXPECT_TRUE(collection->AddMember(plain));
    EXPECT_TRUE(collection->AddMember(FbxCollection::Create(manager, "inner")));
    EXPECT_EQ(collection->GetMemberCount(), 3);
    EXPECT_TRUE(collection->IsMember(document));
    EXPECT_EQ(collection->GetMemberCount<FbxCollection>(), 2);
    EXPECT_EQ(collection->GetMember<FbxCollection>(0), document);
    EXPECT_STREQ(collection->GetMember<FbxCollection>(1)->GetName(), "inner");
    EXPECT_EQ(collection->GetMember<FbxDocument>(1), nullptr);
    // A default-constructed class id names no class, so it matches no member, not even at index 0.
    EXPECT_EQ(collection->GetMember(FbxClassId(), 0), nullptr);
    EXPECT_TRUE(collection->RemoveMember(plain));
    EXPECT_FALSE(collection->IsMember(plain));
    collection->Clear();
    EXPECT_EQ(collection->GetMemberCount(), 0);
    // Clear takes away membership, not life: the document is still in the manager.
    EXPECT_EQ(Living().count("d"), 1u);
}

TEST_F(ObjectModel, ClassChainsAndFileNames) {
    // A class counts as its own ancestors at any depth: a document is a collection and also an
    // object.
    EXPECT_TRUE(FbxDocument::ClassId.Is(FbxCollection::ClassId));
    EXPECT_TRUE(FbxDocument::ClassId.Is(FbxObject::ClassId));
    EXPECT_FALSE(FbxDocumentInfo::ClassId.Is(FbxCollection::ClassId));
    EXPECT_STREQ(FbxDocumentInfo::ClassId.GetFbxFileTypeName(), "SceneInfo");
    EXPECT_EQ(FbxClassId::FindByName("FbxDocument"), FbxDocument::ClassId);
    // Creation through a class found by name must yield an object of that class although the
    // static type here is just FbxObject.
    FbxObject* made = FbxClassId::FindByName("FbxCollection").Create(*manager, "by name");
    EXPECT_TRUE(made->Is<FbxCollection>());
}

TEST_F(ObjectModel, DocumentOwnsItsInformation) {
    FbxDocument* document = FbxDocument::Create(manager, "doc");
    EXPECT_EQ(document->GetDocumentInfo(), nullptr);
    FbxDocumentInfo* first = FbxDocumentInfo::Create(manager, "first");
    document->SetDocumentInfo(first);
    document->SetDocumentInfo(first);  // the same again changes nothing
    EXPECT_EQ(document->GetDocumentInfo(), first);
    FbxDocumentInfo* second = FbxDocumentInfo::Create(manager, "second");
    document->SetDocumentInfo(second);
    // Setting another info destroys the one it replaces, so the pointer first must not be used
    // from here on.
    EXPECT_EQ(Living().count("first"), 0u);
    EXPECT_EQ(document->GetDocumentInfo(), second);
    // Destroyed behind the document's back: it forgets it.
    second->Destroy();
    EXPECT_EQ(document->GetDocumentInfo(), nullptr);
    document->SetDocumentInfo(FbxDocumentInfo::Create(manager, "third"));
    document->Destroy();
    // The document takes the info it holds along when it is destroyed, even though that info was
    // created from the manager.
    EXPECT_EQ(Living().count("third"), 0u);
}

TEST_F(ObjectModel, DocumentInfoPropertiesAsFilesNameThem) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "info");
    std::vector<std::string> walk;
    // GetNextProperty goes depth first: a compound such as Original comes before its children, and
    // LastSaved follows once they are done. Order and spelling are both compared.
    for (FbxProperty p = info->GetFirstProperty(); p.IsValid(); p = info->GetNextProperty(p))
        walk.push_back(p.GetHierarchicalName().ToStd());
    EXPECT_EQ(walk, (std::vector<std::string>{"DocumentUrl", "SrcDocumentUrl", "DocumentEmbeddedUrl", "Original",
                                              "Original|ApplicationVendor", "Original|ApplicationName",
                                              "Original|ApplicationVersion", "Original|DateTime_GMT", "Original|FileName",
                                              "LastSaved", "LastSaved|ApplicationVendor", "LastSaved|ApplicationName",
                                              "LastSaved|ApplicationVersion", "LastSaved|DateTime_GMT"}));
    EXPECT_EQ(info->FindPropertyHierarchical("Original|ApplicationName"), info->Original_ApplicationName);
    // The second argument turns case matching off; without it, as in the next line, the same
    // lower-case path finds nothing.
    EXPECT_EQ(info->FindPropertyHierarchical("original|applicationname", false), info->Original_ApplicationName);
    EXPECT_FALSE(info->FindPropertyHierarchical("original|applicationname").IsValid());
    EXPECT_FALSE(info->FindPropertyHierarchical("Original|Nope").IsValid());
    // A path starts at the root: the bare name of a nested property does not find it, as two
    // compounds each have a child of that name.
    EXPECT_FALSE(info->FindPropertyHierarchical("ApplicationName").IsValid());
    EXPECT_EQ(info->FindProperty("DocumentUrl"), info->Url);
    EXPECT_EQ(info->FindProperty("DocumentUrl", FbxUrlDT), info->Url);
    // The name exists but with another type, and a type given must match as well.
    EXPECT_FALSE(info->FindProperty("DocumentUrl", FbxDoubleDT).IsValid());
    EXPECT_EQ(info->FindProperty("documenturl", false), info->Url);
    EXPECT_STREQ(info->Url.GetPropertyDataType().GetNameForIO(), "KString");

    info->Url.Set(FbxString("C:/a.fbx"));
    info->mAuthor = "me";
    // Clear has to reach both kinds of storage: Url is a property, mAuthor a plain string member.
    info->Clear();
    EXPECT_EQ(info->Url.Get(), "");
    EXPECT_TRUE(info->mAuthor.IsEmpty());

    // The class's template has the same tree.
    FbxProperty root = info->GetClassRootProperty();
    ASSERT_TRUE(root.IsValid());
    // The template belongs to the class and not to an object, so it has no owner; info objects
    // share it, as the last line shows.
    EXPECT_EQ(root.GetFbxObject(), nullptr);
    EXPECT_TRUE(root.FindDescendantByPath("LastSaved|DateTime_GMT").IsValid());
    EXPECT_EQ(FbxDocumentInfo::Create(manager, "other")->GetClassRootProperty(), root);
}

TEST_F(ObjectModel, FlagsPrefixesAndDocuments) {
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "GlobalInfo");
    EXPECT_EQ(info->GetTypePrefixedName(), "SceneInfo::GlobalInfo");
    EXPECT_TRUE(info->HasObjectFlags(FbxObject::eSavable));
    info->SetObjectFlags(FbxObject::eSavable, false);
    // With several flags asked for, all must be set: eInitialized is, but eSavable was just
    // cleared, so the answer is false.
    EXPECT_FALSE(info->GetObjectFlags(FbxObject::eSavable | FbxObject::eInitialized));
    EXPECT_TRUE(info->GetObjectFlags(FbxObject::eInitialized));

    FbxDocument* outer = FbxDocument::Create(manager, "outer");
    FbxDocument* inner = FbxDocument::Create(outer, "inner");
    FbxObject* member = FbxObject::Create(inner, "member");
    EXPECT_EQ(member->OwningDocument(), inner);
    // The owning document is the nearest one, the root document the outermost. A document held by
    // no other has no root document and answers null, not itself.
    EXPECT_EQ(member->RootDocument(), outer);
    EXPECT_EQ(outer->RootDocument(), nullptr);
    outer->ConnectDstObject(inner);  // documents inside each other
    // With the two documents in a loop there is no outermost one. The walk must still end and give
    // some document; which one is left open.
    EXPECT_NE(member->RootDocument(), nullptr);
}

TEST_F(ObjectModel, ImplementationsAreSourcesWithADefault) {
    FbxObject* material = Make("material");
    FbxImplementation* glsl = FbxImplementation::Create(manager, "glsl");
    FbxImplementation* hlsl = FbxImplementation::Create(manager, "hlsl");
    EXPECT_FALSE(material->HasDefaultImplementation());
    EXPECT_TRUE(material->AddImplementation(glsl));
    // Making hlsl the default also adds it as a source, which is why two implementations are
    // counted though AddImplementation was called for glsl alone.
    EXPECT_TRUE(material->SetDefaultImplementation(hlsl));
    EXPECT_EQ(material->GetDefaultImplementation(), hlsl);
    EXPECT_EQ(material->GetSrcObjectCount<FbxImplementation>(), 2);
    EXPECT_TRUE(material->RemoveImplementation(glsl));
    EXPECT_FALSE(material->RemoveImplementation(glsl));
    hlsl->Destroy();
    // The material must forget a default that was destroyed elsewhere instead of handing out a
    // dangling pointer.
    EXPECT_EQ(material->GetDefaultImplementation(), nullptr);
    EXPECT_FALSE(material->AddImplementation(nullptr));
}

}  // namespace
