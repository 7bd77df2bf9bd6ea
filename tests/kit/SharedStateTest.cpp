// State objects share or keep between calls: declared properties shared
// with the class until an object changes them, indexed connection lists,
// and node global transforms kept from one evaluation to the next. Each
// case changes the shared or kept state one way and checks that the
// objects answer as if nothing were shared or kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/fbxkit.h"

namespace {

// Many cases create a node called "first" before the ones they look at. Those later nodes then
// take their declared properties from what the class already shares, which is the path under test.
class SharedStateTest : public ::testing::Test {
protected:
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager = FbxManager::Create();
};

// Walks until an invalid property marks the end. The walk also enters nested properties, and the
// order is part of the result, so comparing two lists compares layout as well as names.
std::vector<std::string> PropertyNames(const FbxObject& pObject) {
    std::vector<std::string> names;
    for (FbxProperty p = pObject.GetFirstProperty(); p.IsValid(); p = pObject.GetNextProperty(p)) names.push_back(p.GetName());
    return names;
}

// ---------------------------------------------------------------- declared properties

TEST_F(SharedStateTest, AnObjectsChangesStayItsOwn) {
    FbxNode* first = FbxNode::Create(manager, "first");
    FbxNode* a = FbxNode::Create(manager, "a");
    FbxNode* b = FbxNode::Create(manager, "b");
    const std::vector<std::string> names = PropertyNames(*first);
    // Guards the comparisons below, which would hold trivially if the walk found nothing.
    ASSERT_GT(names.size(), 50u);
    EXPECT_EQ(PropertyNames(*a), names);

    struct Change {
        const char* mWhat;
        std::function<void(FbxNode*)> mApply;
        std::function<bool(FbxNode*)> mShows;  // whether a node shows the change
    };
    // One entry for each way an object can depart from the shared state. The changes pile up on a,
    // so each mShows must look for its own change alone.
    const Change changes[] = {
        {"value", [](FbxNode* n) { n->LclTranslation.Set(FbxDouble3(1, 2, 3)); },
         [](FbxNode* n) { return n->LclTranslation.Get() == FbxDouble3(1, 2, 3); }},
        {"flag", [](FbxNode* n) { n->Visibility.ModifyFlag(FbxPropertyFlags::eHidden, true); },
         [](FbxNode* n) { return n->Visibility.GetFlag(FbxPropertyFlags::eHidden); }},
        {"label", [](FbxNode* n) { n->Show.SetLabel("Shown"); },
         [](FbxNode* n) { return n->Show.GetLabel(false) == FbxString("Shown"); }},
        {"limit", [](FbxNode* n) { n->Visibility.SetUpperLimit(0.5); },
         [](FbxNode* n) { return n->Visibility.HasUpperLimit(); }},
        {"item", [](FbxNode* n) { n->RotationOrder.AddEnumValue("Spheric"); },
         [](FbxNode* n) { return n->RotationOrder.GetEnumCount() > 0; }},
        {"added property", [](FbxNode* n) { FbxProperty::Create(n, FbxDoubleDT, "Extra"); },
         [](FbxNode* n) { return n->FindProperty("Extra").IsValid(); }},
        {"child of a declared property",
         [](FbxNode* n) { FbxProperty::Create(n->LclScaling, FbxDoubleDT, "Inner"); },
         [](FbxNode* n) { return n->LclScaling.GetChildCount() == 1 && n->FindPropertyHierarchical("Lcl Scaling|Inner").IsValid(); }},
        {"source object", [this](FbxNode* n) { n->LclRotation.ConnectSrcObject(FbxObject::Create(manager, "source")); },
         [](FbxNode* n) { return n->LclRotation.GetSrcObjectCount() == 1; }},
    };
    // After each change to a, three kinds of node must not show it: a sibling made earlier, the
    // class's first node, and a node made only now. The last would reveal a change written into
    // the shared state, since it takes its properties from there after the fact.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.mWhat);
        change.mApply(a);
        EXPECT_TRUE(change.mShows(a));
        EXPECT_FALSE(change.mShows(b));
        EXPECT_FALSE(change.mShows(first));
        EXPECT_FALSE(change.mShows(FbxNode::Create(manager, "later")));
    }
    // The tree walk of the object that changed shows its own additions only.
    std::vector<std::string> changed = PropertyNames(*a);
    // The two extra names are "Extra" and "Inner"; the other six changes alter existing properties
    // and add none.
    EXPECT_EQ(changed.size(), names.size() + 2);
    EXPECT_EQ(PropertyNames(*b), names);
}

// A later node takes its declared members from the class's layout at once:
// each must name its own node's property of the same name as the first
// node's member does, and answer for that node alone.
TEST_F(SharedStateTest, LaterNodesMembersNameTheirOwnProperties) {
    using Member = const FbxProperty& (*)(const FbxNode&);
    // Pairs each property name with a way to reach the member. The lambdas spell out a reference
    // return type; without it they would return a copy and no longer convert to Member.
    const std::pair<const char*, Member> members[] = {
        {"Lcl Translation", [](const FbxNode& n) -> const FbxProperty& { return n.LclTranslation; }},
        {"Lcl Scaling", [](const FbxNode& n) -> const FbxProperty& { return n.LclScaling; }},
        {"Visibility Inheritance", [](const FbxNode& n) -> const FbxProperty& { return n.VisibilityInheritance; }},
        {"RotationActive", [](const FbxNode& n) -> const FbxProperty& { return n.RotationActive; }},
        {"TranslationMinX", [](const FbxNode& n) -> const FbxProperty& { return n.TranslationMinX; }},
        {"ScalingMax", [](const FbxNode& n) -> const FbxProperty& { return n.ScalingMax; }},
        {"ScalingMaxZ", [](const FbxNode& n) -> const FbxProperty& { return n.ScalingMaxZ; }},
        {"GeometricScaling", [](const FbxNode& n) -> const FbxProperty& { return n.GeometricScaling; }},
        {"Show", [](const FbxNode& n) -> const FbxProperty& { return n.Show; }},
        {"DefaultAttributeIndex", [](const FbxNode& n) -> const FbxProperty& { return n.DefaultAttributeIndex; }},
    };
    // A second manager, whose nodes must get properties of their own just as those of the
    // fixture's manager do.
    FbxManager* other = FbxManager::Create();
    FbxNode* first = FbxNode::Create(manager, "first");
    // Two later nodes from the fixture's manager, then the first and second node of the other one.
    FbxNode* later[] = {FbxNode::Create(manager, "a"), FbxNode::Create(manager, "b"),
                        FbxNode::Create(other, "first elsewhere"), FbxNode::Create(other, "later elsewhere")};
    for (const auto& [name, member] : members) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(member(*first).GetName(), name);
        for (FbxNode* node : later) {
            const FbxProperty& property = member(*node);
            ASSERT_TRUE(property.IsValid());
            EXPECT_STREQ(property.GetName(), name);
            // The name alone would also match if the member still pointed at the first node's
            // property, so the owner is checked too.
            EXPECT_EQ(property.GetFbxObject(), node);
            // Reaching the property through the member and through a look-up by name must give the
            // same one.
            EXPECT_EQ(property, node->FindProperty(name));
            // Taking the member and looking it up must not give the node a value of its own; it
            // still inherits.
            EXPECT_FALSE(property.HasOwnValue());
        }
    }
    // A member set on one later node is that node's alone.
    later[1]->ScalingMaxZ.Set(true);
    later[1]->LclTranslation.Set(FbxDouble3(4, 5, 6));
    EXPECT_TRUE(later[1]->ScalingMaxZ.Get());
    EXPECT_FALSE(later[0]->ScalingMaxZ.Get());
    EXPECT_FALSE(first->ScalingMaxZ.Get());
    EXPECT_EQ(later[0]->LclTranslation.Get(), FbxDouble3(0, 0, 0));
    // later[3] is the second node of the other manager, so this compares the layout across
    // managers.
    EXPECT_EQ(PropertyNames(*later[3]), PropertyNames(*first));
    // TearDown knows only the fixture's manager, so this one is destroyed here, after the last use
    // of its nodes.
    other->Destroy();
}

TEST_F(SharedStateTest, TemplateValuesReachObjectsUntilTheySetTheirOwn) {
    FbxNode::Create(manager, "first");
    FbxNode* own = FbxNode::Create(manager, "own");
    FbxNode* inheriting = FbxNode::Create(manager, "inheriting");
    // Set before the template changes, so that own already has a value to defend when the 5s
    // arrive.
    own->LclScaling.Set(FbxDouble3(2, 2, 2));
    // The root of the class's template properties. A value set below it is seen by each node that
    // has none of its own.
    FbxProperty root = manager->GetClassRootProperty(FbxNode::ClassId);
    ASSERT_TRUE(root.IsValid());
    // Reaches nodes that exist already as well as those made later: inheriting and "made after"
    // both read 5, while own keeps its 2.
    FbxPropertyT<FbxDouble3>(root.FindChild("Lcl Scaling")).Set(FbxDouble3(5, 5, 5));
    EXPECT_EQ(inheriting->LclScaling.Get(), FbxDouble3(5, 5, 5));
    EXPECT_EQ(FbxNode::Create(manager, "made after")->LclScaling.Get(), FbxDouble3(5, 5, 5));
    EXPECT_EQ(own->LclScaling.Get(), FbxDouble3(2, 2, 2));
    // Back to inheriting: the template's value shows again.
    own->LclScaling.SetValueInheritType(FbxPropertyFlags::eInherit);
    EXPECT_EQ(own->LclScaling.Get(), FbxDouble3(5, 5, 5));
}

TEST_F(SharedStateTest, PropertiesOfAGoneObjectReadInvalid) {
    FbxNode::Create(manager, "first");
    FbxNode* node = FbxNode::Create(manager, "gone");
    // Two handles are kept past the node's life: this one to a property the node never changed,
    // and own to one it has set. Both kinds must notice that the object is gone.
    const FbxProperty shared = node->LclRotation;
    node->LclTranslation.Set(FbxDouble3(1, 0, 0));
    const FbxProperty own = node->LclTranslation;
    EXPECT_TRUE(shared.IsValid());
    node->Destroy();
    EXPECT_FALSE(shared.IsValid());
    EXPECT_FALSE(own.IsValid());
    // A handle without its object answers an empty name rather than a null pointer.
    EXPECT_STREQ(own.GetName(), "");
}

// Counts the kit's blocks while installed.
int gBlocks = 0;
void* CountingMalloc(size_t pSize) {
    ++gBlocks;
    return std::malloc(pSize);
}

TEST_F(SharedStateTest, SettingAValueOfTheSameTypeAgainTakesNoBlock) {
    FbxNode::Create(manager, "first");
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxProperty text = FbxProperty::Create(node, FbxStringDT, "Text");
    // The first Set on each property may need storage for the node's own value. Doing it before
    // the handler goes in leaves only repeated sets to be counted.
    node->LclTranslation.Set(FbxDouble3(1, 2, 3));  // the node's own value from here on
    node->Visibility.Set(0.5);
    FbxInstallAllocateHandler(&CountingMalloc);
    gBlocks = 0;
    for (int i = 0; i < 100; ++i) {
        node->LclTranslation.Set(FbxDouble3(i, i + 1, i + 2));
        node->Visibility.Set(i * 0.01);
        node->Visibility.Set(i);  // an int converted to the double the property holds
        ASSERT_EQ(node->LclTranslation.Get(), FbxDouble3(i, i + 1, i + 2));
    }
    // Read before the handler is changed, so that nothing after the loop can add to the count.
    const int blocks = gBlocks;
    FbxInstallAllocateHandler(nullptr);
    EXPECT_EQ(blocks, 0);
    // The last set in the last round passes the int 99, not 99 * 0.01, so 99.0 shows that the
    // converting path stored its value.
    EXPECT_EQ(node->Visibility.Get(), 99.0);
    // A text value is its own block: still set, as before.
    EXPECT_TRUE(text.Set(FbxString("a longer text than fits inline")));
    EXPECT_EQ(text.Get<FbxString>(), FbxString("a longer text than fits inline"));
}

// ---------------------------------------------------------------- connection lists

TEST_F(SharedStateTest, ConnectionListsAnswerAlikeShortAndLong) {
    // Lists past a dozen links are indexed; both kinds must answer the same.
    for (int count : {5, 200}) {
        SCOPED_TRACE(count);
        FbxDocument* document = FbxDocument::Create(manager, "document");
        std::vector<FbxObject*> members;
        // Every third member is a node and the rest are plain objects, so look-ups by class have
        // something to skip. With 5 members the nodes are 0 and 3.
        for (int i = 0; i < count; ++i) {
            FbxObject* member = i % 3 == 0 ? static_cast<FbxObject*>(FbxNode::Create(manager, "node"))
                                           : FbxObject::Create(manager, "object");
            EXPECT_TRUE(document->ConnectSrcObject(member));
            members.push_back(member);
        }
        // Connecting again changes nothing; with a repeat the link counts twice.
        EXPECT_TRUE(document->ConnectSrcObject(members[1]));
        EXPECT_EQ(document->GetSrcObjectCount(), count);
        // The last argument permits a repeated link, so members[1] now stands in the list twice
        // and the count rises by one.
        EXPECT_TRUE(document->ConnectSrcObject(members[1], 0, true));
        EXPECT_EQ(document->GetSrcObjectCount(), count + 1);

        // Take every fourth member away (the repeated one once).
        std::vector<FbxObject*> kept;
        // With 5 members this removes numbers 0 and 4 and keeps 1, 2 and 3. Gaps at the start and
        // further on force the remaining entries to move up, which an index must follow.
        for (int i = 0; i < count; ++i) {
            if (i % 4 == 0) EXPECT_TRUE(document->DisconnectSrcObject(members[size_t(i)]));
            else kept.push_back(members[size_t(i)]);
        }
        // Each call takes away one link only, so it needs two before the member counts as
        // unconnected.
        EXPECT_TRUE(document->DisconnectSrcObject(members[1]));
        EXPECT_TRUE(document->IsConnectedSrcObject(members[1]));  // its second link
        EXPECT_TRUE(document->DisconnectSrcObject(members[1]));
        EXPECT_FALSE(document->IsConnectedSrcObject(members[1]));
        // Number 0 was taken away, so members[1] is the first one kept. Two members remain of 5,
        // and 149 of 200.
        kept.erase(kept.begin());  // members[1]

        // ASSERT, because the loop below uses kept's positions to index the document's list.
        ASSERT_EQ(document->GetSrcObjectCount(), int(kept.size()));
        std::vector<FbxObject*> nodes;
        for (size_t i = 0; i < kept.size(); ++i) {
            // Checks order, then the link from the document's side and from the member's side,
            // which must agree.
            EXPECT_EQ(document->GetSrcObject(int(i)), kept[i]);
            EXPECT_TRUE(document->IsConnectedSrcObject(kept[i]));
            EXPECT_TRUE(kept[i]->IsConnectedDstObject(document));
            // Builds the expected list of nodes by testing each member, independently of the typed
            // look-ups it is compared with below.
            if (kept[i]->Is(FbxNode::ClassId)) nodes.push_back(kept[i]);
        }
        for (int i = 0; i < count; i += 4) EXPECT_FALSE(document->IsConnectedSrcObject(members[size_t(i)]));
        ASSERT_EQ(document->GetSrcObjectCount<FbxNode>(), int(nodes.size()));
        // The index counts nodes only. With 5 members, index 0 is members[3], the one node left,
        // and index 1 is past the end and answers null.
        for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(document->GetSrcObject<FbxNode>(int(i)), nodes[i]);
        EXPECT_EQ(document->GetSrcObject<FbxNode>(int(nodes.size())), nullptr);

        // A node added after the class was counted is found at its place.
        FbxNode* late = FbxNode::Create(manager, "late");
        // The typed count was already asked for above, so an answer kept from then would now be
        // one short.
        document->ConnectSrcObject(late);
        EXPECT_EQ(document->GetSrcObjectCount<FbxNode>(), int(nodes.size()) + 1);
        EXPECT_EQ(document->GetSrcObject<FbxNode>(int(nodes.size())), late);

        // An object destroyed leaves the list; one never connected is in none.
        late->Destroy();
        EXPECT_EQ(document->GetSrcObjectCount<FbxNode>(), int(nodes.size()));
        EXPECT_FALSE(document->IsConnectedSrcObject(FbxObject::Create(manager, "stranger")));
        document->Destroy(true);
    }
}

// ---------------------------------------------------------------- kept global transforms

TEST_F(SharedStateTest, KeptGlobalTransformsFollowEveryChange) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* top = FbxNode::Create(scene, "top");
    FbxNode* middle = FbxNode::Create(scene, "middle");
    FbxNode* leaf = FbxNode::Create(scene, "leaf");
    FbxNode* elsewhere = FbxNode::Create(scene, "elsewhere");
    // The chain is root, top, middle, leaf, with elsewhere beside top as a second parent to move
    // to.
    scene->GetRootNode()->AddChild(top);
    scene->GetRootNode()->AddChild(elsewhere);
    top->AddChild(middle);
    middle->AddChild(leaf);
    // Each node moves along its own axis, so with no rotation the leaf's position is the plain sum
    // (1, 2, 3), and a wrong axis tells which node's part is out of date. The 100 on elsewhere
    // marks the other branch.
    top->LclTranslation.Set(FbxDouble3(1, 0, 0));
    middle->LclTranslation.Set(FbxDouble3(0, 2, 0));
    leaf->LclTranslation.Set(FbxDouble3(0, 0, 3));
    elsewhere->LclTranslation.Set(FbxDouble3(100, 0, 0));
    FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
    FbxAnimLayer* layer = FbxAnimLayer::Create(stack, "base");
    FbxAnimStack* other = FbxAnimStack::Create(scene, "other");
    // This stack's layer gets no curve, so making the stack current must bring the static values
    // back.
    FbxAnimLayer::Create(other, "other base");
    FbxTime second;
    second.SetSecondDouble(1);

    // Steps run in table order and build on one another: the expected position includes whatever
    // earlier steps left behind. Inserting or moving a step changes the numbers of those after it.
    struct Step {
        const char* mWhat;
        std::function<void()> mChange;
        FbxTime mTime;
        double mX, mY, mZ;  // the leaf's global translation after the change
    };
    // Filled in by the step that animates top and used again by the later step that changes the
    // key. The lambdas capture it by reference, so they see the value at the time they run, and
    // the animating step has to come first.
    FbxAnimCurve* curve = nullptr;
    // Each step changes one thing a kept transform can depend on: a value, the template, limits,
    // the parent, a key, the current stack or the pivot state. None sets a value on the leaf
    // itself, so changes made above it must still reach its kept result.
    const Step steps[] = {
        {"as built", [] {}, FBXKIT_TIME_INFINITE, 1, 2, 3},
        {"an ancestor's value", [&] { top->LclTranslation.Set(FbxDouble3(5, 0, 0)); }, FBXKIT_TIME_INFINITE, 5, 2, 3},
        // The root node, the leaf and its two ancestors each add the offset.
        {"an offset all nodes take from the template", [&] {
             // Four nodes take the offset of 1, so the leaf's Z goes from 3 to 7. No node is
             // touched directly, so the change has to be noticed through the template.
             FbxPropertyT<FbxDouble3>(manager->GetClassRootProperty(FbxNode::ClassId).FindChild("RotationOffset"))
                 .Set(FbxDouble3(0, 0, 1));
         }, FBXKIT_TIME_INFINITE, 5, 2, 7},
        {"the template's default again", [&] {
             FbxPropertyT<FbxDouble3>(manager->GetClassRootProperty(FbxNode::ClassId).FindChild("RotationOffset"))
                 .Set(FbxDouble3(0, 0, 0));
         }, FBXKIT_TIME_INFINITE, 5, 2, 3},
        {"an ancestor's limit through its properties", [&] {
             // Only the Y maximum is switched on, so middle's Y of 2 is held at 1 while its set
             // value stays 2, which shows again in the step that turns limits off.
             middle->TranslationActive.Set(true);
             middle->TranslationMaxY.Set(true);
             middle->TranslationMax.Set(FbxDouble3(0, 1, 0));
         }, FBXKIT_TIME_INFINITE, 5, 1, 3},
        {"an ancestor's limit written through its limits", [&] { middle->GetTranslationLimits().SetMax(FbxDouble3(0, 1.5, 0)); },
         FBXKIT_TIME_INFINITE, 5, 1.5, 3},
        {"limits off", [&] { middle->GetTranslationLimits().SetActive(false); }, FBXKIT_TIME_INFINITE, 5, 2, 3},
        {"a new parent", [&] { elsewhere->AddChild(middle); }, FBXKIT_TIME_INFINITE, 100, 2, 3},
        {"the old parent again", [&] { top->AddChild(middle); }, FBXKIT_TIME_INFINITE, 5, 2, 3},
        {"an animated ancestor at a time", [&] {
             // Passing true makes the curve where none exists. Its key of 7 at one second takes
             // the place of top's static X of 5, and applies here without any earlier call to make
             // the stack current.
             curve = top->LclTranslation.GetCurve(layer, "X", true);
             curve->KeyAdd(second);
             curve->KeySet(0, second, 7.0f, FbxAnimCurveDef::eInterpolationLinear);
         }, second, 7, 2, 3},
        {"the same time, without a change", [] {}, second, 7, 2, 3},
        {"a key's value at the same time", [&] { curve->KeySetValue(0, 9.0f); }, second, 9, 2, 3},
        {"no time: the static values", [] {}, FBXKIT_TIME_INFINITE, 5, 2, 3},
        {"another stack current", [&] { scene->SetCurrentAnimationStack(other); }, second, 5, 2, 3},
        {"the animated stack current", [&] { scene->SetCurrentAnimationStack(stack); }, second, 9, 2, 3},
        {"an ancestor's rotation offset", [&] { middle->RotationOffset.Set(FbxDouble3(0, 0, 10)); }, second, 9, 2, 13},
        {"its pivot set in reference state", [&] {
             // The offset of 10 given in the step before no longer counts, so Z falls from 13 to
             // 3.
             middle->SetPivotState(FbxNode::eSourcePivot, FbxNode::ePivotReference);
         }, second, 9, 2, 3},
        {"the curve node gone", [&] { top->LclTranslation.GetCurveNode(layer)->Destroy(); }, second, 5, 2, 3},
    };
    // The changes run here, one at a time, and not when the table is built.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mWhat);
        step.mChange();
        // Once with the ancestors evaluated first, once the leaf alone.
        for (bool ancestorsFirst : {false, true}) {
            // The leaf alone comes first: right after a change nothing has refreshed its
            // ancestors, so the leaf's own evaluation must find out that they are stale. The
            // second round repeats the question with top and middle already evaluated and must
            // give the same answer.
            if (ancestorsFirst) {
                top->EvaluateGlobalTransform(step.mTime);
                middle->EvaluateGlobalTransform(step.mTime);
            }
            // The translation is copied out, since the matrix behind the returned reference may be
            // rewritten by the next evaluation.
            const FbxVector4 t = leaf->EvaluateGlobalTransform(step.mTime).GetT();
            EXPECT_NEAR(t[0], step.mX, 1e-9);
            EXPECT_NEAR(t[1], step.mY, 1e-9);
            EXPECT_NEAR(t[2], step.mZ, 1e-9);
        }
    }
    // The answer stays at one address per node, evaluation after evaluation.
    EXPECT_EQ(&leaf->EvaluateGlobalTransform(), &leaf->EvaluateGlobalTransform(second));
}

}  // namespace
