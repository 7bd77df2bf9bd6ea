// Node transform evaluation against matrices computed here independently:
// plain 4x4 matrices acting on column vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/fbxkit.h"

namespace {

// Builds the expected transforms from plain matrix products and compares them with what the
// evaluator returns for real nodes. Small helpers make translation, rotation and scaling matrices,
// the kit's results are converted to the same column form, and a comparison names the first
// element that differs. The tests go from a node's local transform to inheritance from its parent,
// pivots, limits, the lifetime of stored results and animation. Each test gets a new manager and
// scene, and destroying the manager ends the test.
struct Mat {
    double m[4][4];
    static Mat Identity() {
        Mat r{};
        for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
        return r;
    }
    Mat operator*(const Mat& o) const {
        // The sums below add onto the elements, so they have to start at zero.
        Mat r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
};

struct V3 {
    double x, y, z;
};

Mat T(V3 v) {
    Mat r = Mat::Identity();
    // With column vectors the translation sits in the last column, so in a product A * B the
    // matrix B acts first.
    r.m[0][3] = v.x, r.m[1][3] = v.y, r.m[2][3] = v.z;
    return r;
}
Mat Tinv(V3 v) { return T({-v.x, -v.y, -v.z}); }
Mat S(V3 v) {
    Mat r = Mat::Identity();
    r.m[0][0] = v.x, r.m[1][1] = v.y, r.m[2][2] = v.z;
    return r;
}
Mat Axis(int pAxis, double pDegrees) {
    const double a = pDegrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Mat r = Mat::Identity();
    // The two other axes are taken in cyclic order, (Y, Z) for X, (Z, X) for Y and (X, Y) for Z.
    // This gives the sines the right sign for Y too, with no special case.
    const int i = (pAxis + 1) % 3, j = (pAxis + 2) % 3;
    r.m[i][i] = c, r.m[i][j] = -s, r.m[j][i] = s, r.m[j][j] = c;
    return r;
}
Mat Transposed(const Mat& a) {
    Mat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
    return r;
}
// Rotation in an order: the first letter's axis applies first.
Mat R(V3 v, const char* pOrder = "XYZ") {
    const double angles[3] = {v.x, v.y, v.z};
    Mat r = Mat::Identity();
    // Each new rotation goes on the left, so "XYZ" gives Rz * Ry * Rx and X acts first.
    // Subtracting 'X' turns the letter into axis 0, 1 or 2, which also picks its angle.
    for (const char* c = pOrder; *c; ++c) r = Axis(*c - 'X', angles[*c - 'X']) * r;
    return r;
}
// The transpose of a pure rotation is its inverse. The order is the default XYZ, whatever order
// the node's own rotation uses.
Mat Rinv(V3 v) { return Transposed(R(v)); }
// Column-matrix form of the kit's storage.
Mat FromKit(const FbxAMatrix& pKit) {
    Mat r{};
    // The indexes are swapped because the kit keeps the translation in its last row: its element
    // (3, 0) becomes (0, 3) here.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = pKit.Get(j, i);
    return r;
}
// Keeps the rotation and scaling of pLinear, which is a copy, and replaces its translation with
// the point pLocalT carried through pFrom. It serves the inherit types that treat a child's axes
// differently from its position.
Mat WithTranslation(Mat pLinear, const Mat& pFrom, V3 pLocalT) {
    const double p[4] = {pLocalT.x, pLocalT.y, pLocalT.z, 1};
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += pFrom.m[i][k] * p[k];
        pLinear.m[i][3] = sum;
    }
    return pLinear;
}

::testing::AssertionResult Near(const Mat& pExpected, const Mat& pActual) {
    // The tolerance is absolute, which suits values of the size used here.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(pExpected.m[i][j] - pActual.m[i][j]) > 1e-9)
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << "): expected " << pExpected.m[i][j] << ", got " << pActual.m[i][j];
    return ::testing::AssertionSuccess();
}

FbxDouble3 D3(V3 v) { return FbxDouble3(v.x, v.y, v.z); }
FbxVector4 V4(V3 v) { return FbxVector4(v.x, v.y, v.z); }

struct TransformEvaluation : ::testing::Test {
    void SetUp() override {
        manager = FbxManager::Create();
        scene = FbxScene::Create(manager, "scene");
    }
    // Nodes and scenes made through the manager go with it, so the tests do not clean them up one
    // by one.
    void TearDown() override { manager->Destroy(); }
    FbxNode* Child(FbxNode* pParent, const char* pName) {
        FbxNode* node = FbxNode::Create(manager, pName);
        pParent->AddChild(node);
        return node;
    }
    FbxManager* manager;
    FbxScene* scene;
};

// Every part of the local transform, one case each and all at once.
struct LocalCase {
    const char* name;
    // The defaults describe a node that changes nothing, hence a scaling of 1. The cases name just
    // the members they change, and designated initializers must follow the order of declaration,
    // so moving a member here means reordering the cases.
    V3 t{0, 0, 0}, r{0, 0, 0}, s{1, 1, 1};
    V3 rotationOffset{0, 0, 0}, rotationPivot{0, 0, 0}, scalingOffset{0, 0, 0}, scalingPivot{0, 0, 0};
    V3 pre{0, 0, 0}, post{0, 0, 0};
    EFbxRotationOrder order = eEulerXYZ;
    bool rotationActive = false;
    bool spaceForLimitOnly = false;
};

const char* OrderText(EFbxRotationOrder pOrder) {
    // Indexed by the enum's value, so the texts must stay in the enum's order. The last entry
    // treats the spheric order as plain XYZ.
    static const char* const kTexts[] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX", "XYZ"};
    return kTexts[pOrder];
}

Mat ExpectedLocal(const LocalCase& c) {
    // The rotation space (order, pre- and post-rotation) places the node
    // only while rotation is active and the space is not for limits alone.
    const V3 none{0, 0, 0};
    const bool space = c.rotationActive && !c.spaceForLimitOnly;
    const V3 pre = space ? c.pre : none, post = space ? c.post : none;
    const char* order = space ? OrderText(c.order) : "XYZ";
    // Read from right to left, since the rightmost factor acts on a point first: scaling about its
    // pivot, then rotation about its pivot, then translation. With a rotation pivot of (1, 0, 0)
    // and 90 degrees about Z, the origin moves to (-1, 0, 0), turns to (0, -1, 0) and ends at (1,
    // -1, 0).
    return T(c.t) * T(c.rotationOffset) * T(c.rotationPivot) * R(pre) * R(c.r, order) * Rinv(post) *
           Tinv(c.rotationPivot) * T(c.scalingOffset) * T(c.scalingPivot) * S(c.s) * Tinv(c.scalingPivot);
}

void Apply(FbxNode* pNode, const LocalCase& c) {
    pNode->LclTranslation.Set(D3(c.t));
    pNode->LclRotation.Set(D3(c.r));
    pNode->LclScaling.Set(D3(c.s));
    pNode->SetRotationOffset(FbxNode::eSourcePivot, V4(c.rotationOffset));
    pNode->SetRotationPivot(FbxNode::eSourcePivot, V4(c.rotationPivot));
    pNode->SetScalingOffset(FbxNode::eSourcePivot, V4(c.scalingOffset));
    pNode->SetScalingPivot(FbxNode::eSourcePivot, V4(c.scalingPivot));
    // Pre-rotation, post-rotation and order are stored even when the case leaves rotation
    // inactive, so it is the evaluator that has to ignore them.
    pNode->SetPreRotation(FbxNode::eSourcePivot, V4(c.pre));
    pNode->SetPostRotation(FbxNode::eSourcePivot, V4(c.post));
    pNode->SetRotationOrder(FbxNode::eSourcePivot, c.order);
    pNode->SetRotationActive(c.rotationActive);
    pNode->SetRotationSpaceForLimitOnly(FbxNode::eSourcePivot, c.spaceForLimitOnly);
}

TEST_F(TransformEvaluation, LocalTransformComposesEveryPart) {
    // Three different angles, none of them zero, make the rotation orders give different matrices,
    // so a mixed-up order cannot pass.
    const V3 rot{30, -50, 70};
    const LocalCase cases[] = {
        {.name = "translation", .t = {1, -2, 3}},
        {.name = "rotation XYZ", .r = rot, .order = eEulerXYZ, .rotationActive = true},
        {.name = "rotation XZY", .r = rot, .order = eEulerXZY, .rotationActive = true},
        {.name = "rotation YZX", .r = rot, .order = eEulerYZX, .rotationActive = true},
        {.name = "rotation YXZ", .r = rot, .order = eEulerYXZ, .rotationActive = true},
        {.name = "rotation ZXY", .r = rot, .order = eEulerZXY, .rotationActive = true},
        {.name = "rotation ZYX", .r = rot, .order = eEulerZYX, .rotationActive = true},
        {.name = "spheric XYZ", .r = rot, .order = eSphericXYZ, .rotationActive = true},
        {.name = "order ignored while rotation inactive", .r = rot, .order = eEulerZYX},
        {.name = "rotation space kept for the limits alone", .r = rot, .pre = {90, 0, 0}, .post = {0, 45, 0},
         .order = eEulerZYX, .rotationActive = true, .spaceForLimitOnly = true},
        {.name = "scaling", .s = {2, 3, -0.5}},
        {.name = "rotation pivot", .r = {0, 0, 90}, .rotationPivot = {1, 0, 0}},
        {.name = "rotation offset", .r = {0, 0, 90}, .rotationOffset = {0, 5, 0}},
        {.name = "scaling pivot and offset", .s = {2, 2, 2}, .scalingOffset = {0, 0, 1}, .scalingPivot = {1, 1, 0}},
        {.name = "pre and post rotation", .r = {10, 20, 30}, .pre = {90, 0, 0}, .post = {0, 45, 0},
         .order = eEulerZXY, .rotationActive = true},
        {.name = "pre and post rotation ignored while rotation inactive", .r = {10, 20, 30}, .pre = {90, 0, 0},
         .post = {0, 45, 0}},
        {.name = "everything", .t = {4, 5, 6}, .r = {-15, 25, 160}, .s = {1.5, 0.5, 2},
         .rotationOffset = {0.1, 0.2, 0.3}, .rotationPivot = {-1, 2, -3}, .scalingOffset = {3, 2, 1},
         .scalingPivot = {0.5, -0.5, 0.25}, .pre = {-90, 10, 5}, .post = {12, -34, 56}, .order = eEulerYZX,
         .rotationActive = true},
    };
    for (const LocalCase& c : cases) {
        FbxNode* node = Child(scene->GetRootNode(), c.name);
        Apply(node, c);
        EXPECT_TRUE(Near(ExpectedLocal(c), FromKit(node->EvaluateLocalTransform()))) << c.name;
        // Under an untransformed root the global transform is the local one.
        EXPECT_TRUE(Near(ExpectedLocal(c), FromKit(node->EvaluateGlobalTransform()))) << c.name;
    }
}

TEST_F(TransformEvaluation, GlobalTransformInheritsByType) {
    // The parent's scaling differs per axis, so it does not commute with the child's rotation and
    // the inherit types give different results.
    const V3 parentT{1, 2, 3}, parentR{0, 30, 60}, parentS{2, 1, 0.5};
    const V3 childT{-1, 4, 2}, childR{45, 0, -20}, childS{1, 3, 2};
    const Mat parentGlobal = T(parentT) * R(parentR) * S(parentS);
    const Mat childLocal = T(childT) * R(childR) * S(childS);

    // eInheritRSrs is the plain product of parent and child. eInheritRrSs puts both rotations
    // before both scalings, and eInheritRrs leaves out the parent's scaling. In all three the
    // child's position goes through the parent's full transform.
    struct InheritCase {
        FbxTransform::EInheritType type;
        Mat expected;
    } cases[] = {
        {FbxTransform::eInheritRSrs, parentGlobal * childLocal},
        {FbxTransform::eInheritRrSs, WithTranslation(R(parentR) * R(childR) * S(parentS) * S(childS), parentGlobal, childT)},
        {FbxTransform::eInheritRrs, WithTranslation(R(parentR) * R(childR) * S(childS), parentGlobal, childT)},
    };
    for (const InheritCase& c : cases) {
        // A new pair for each type, so no setting or result carries over from the case before.
        FbxNode* parent = Child(scene->GetRootNode(), "parent");
        parent->LclTranslation.Set(D3(parentT));
        parent->LclRotation.Set(D3(parentR));
        parent->LclScaling.Set(D3(parentS));
        FbxNode* child = Child(parent, "child");
        child->LclTranslation.Set(D3(childT));
        child->LclRotation.Set(D3(childR));
        child->LclScaling.Set(D3(childS));
        child->SetTransformationInheritType(c.type);
        EXPECT_TRUE(Near(c.expected, FromKit(child->EvaluateGlobalTransform()))) << "inherit type " << c.type;
        // The inherit type concerns the step from parent to child, so the local transform is the
        // same for each type.
        EXPECT_TRUE(Near(childLocal, FromKit(child->EvaluateLocalTransform()))) << "inherit type " << c.type;
    }
}

TEST_F(TransformEvaluation, RrsDropsOnlyTheParentsOwnScaling) {
    FbxNode* top = Child(scene->GetRootNode(), "top");
    top->LclScaling.Set(FbxDouble3(2, 2, 2));
    FbxNode* parent = Child(top, "parent");
    parent->LclRotation.Set(FbxDouble3(0, 0, 90));
    parent->LclScaling.Set(FbxDouble3(3, 1, 1));
    // The parent takes over the scaling of top in the plain way, which puts 2 from top and 3 from
    // itself into its global transform.
    parent->SetTransformationInheritType(FbxTransform::eInheritRSrs);
    FbxNode* child = Child(parent, "child");
    child->LclTranslation.Set(FbxDouble3(1, 0, 0));
    child->LclRotation.Set(FbxDouble3(10, 0, 0));
    child->SetTransformationInheritType(FbxTransform::eInheritRrs);

    const Mat parentGlobal = S({2, 2, 2}) * R({0, 0, 90}) * S({3, 1, 1});
    // The child loses the parent's own factor 3 but keeps the factor 2 from top. Its position
    // still uses the full transform: (1, 0, 0) is scaled to (3, 0, 0), turned to (0, 3, 0) and
    // scaled to (0, 6, 0).
    const Mat expected = WithTranslation(R({0, 0, 90}) * R({10, 0, 0}) * S({2, 2, 2}), parentGlobal, {1, 0, 0});
    EXPECT_TRUE(Near(expected, FromKit(child->EvaluateGlobalTransform())));
}

TEST_F(TransformEvaluation, DestinationPivotSetHoldsItsOwnValues) {
    FbxNode* node = Child(scene->GetRootNode(), "n");
    node->LclRotation.Set(FbxDouble3(0, 0, 90));
    node->SetRotationPivot(FbxNode::eDestinationPivot, FbxVector4(1, 0, 0));
    node->SetRotationOrder(FbxNode::eDestinationPivot, eEulerZYX);
    // Writing to the destination set must leave the source set at its defaults.
    EXPECT_EQ(node->GetRotationPivot(FbxNode::eSourcePivot), FbxVector4(0, 0, 0));

    // With a turn about Z alone the rotation order makes no difference, so this result rests on
    // the pivot.
    const Mat expected = T({1, 0, 0}) * R({0, 0, 90}, "ZYX") * Tinv({1, 0, 0});
    // The time has to be given here to reach the pivot set argument behind it.
    EXPECT_TRUE(Near(expected, FromKit(node->EvaluateLocalTransform(FBXKIT_TIME_INFINITE, FbxNode::eDestinationPivot))));
    EXPECT_TRUE(Near(R({0, 0, 90}), FromKit(node->EvaluateLocalTransform())));

    // A set in reference state keeps its pivots without applying them.
    node->SetPivotState(FbxNode::eDestinationPivot, FbxNode::ePivotReference);
    EXPECT_TRUE(Near(R({0, 0, 90}, "ZYX"), FromKit(node->EvaluateLocalTransform(FBXKIT_TIME_INFINITE, FbxNode::eDestinationPivot))));
}

TEST_F(TransformEvaluation, ActiveLimitsClampTheEvaluatedValues) {
    FbxNode* node = Child(scene->GetRootNode(), "n");
    node->LclTranslation.Set(FbxDouble3(-5, 5, 50));
    FbxLimits& limits = node->GetTranslationLimits();
    limits.SetMin(FbxDouble3(-1, -1, -1));
    limits.SetMax(FbxDouble3(1, 1, 1));
    // The flags are per axis. X has an active minimum, so -5 becomes -1; Y has both and 5 becomes
    // 1; Z has an active maximum and 50 becomes 1.
    limits.SetMinActive(true, true, false);
    limits.SetMaxActive(false, true, true);
    EXPECT_TRUE(Near(T({-5, 5, 50}), FromKit(node->EvaluateLocalTransform())));  // inactive
    // The flags per axis take effect only once the limits as a whole are active.
    limits.SetActive(true);
    EXPECT_TRUE(Near(T({-1, 1, 1}), FromKit(node->EvaluateLocalTransform())));
    // The limit properties files carry follow the limits, and the other way round.
    EXPECT_TRUE(node->TranslationActive.Get());
    EXPECT_EQ(node->TranslationMax.Get(), FbxDouble3(1, 1, 1));
    EXPECT_FALSE(node->TranslationMaxX.Get());
    // Switching off the property reaches the limits object as well, so Z returns to its set value
    // of 50.
    node->TranslationMaxZ.Set(false);
    EXPECT_FALSE(node->GetTranslationLimits().GetMaxZActive());
    EXPECT_TRUE(Near(T({-1, 1, 50}), FromKit(node->EvaluateLocalTransform())));
}

// Limits set as properties, on the node or on its class's template that
// the node follows, clamp the evaluation as limits set directly do; the
// node's own setting wins over the template's.
TEST_F(TransformEvaluation, LimitPropertiesOfTheNodeOrItsClassClamp) {
    FbxNode* follower = Child(scene->GetRootNode(), "follower");
    FbxNode* own = Child(scene->GetRootNode(), "own");
    for (FbxNode* node : {follower, own}) node->LclTranslation.Set(FbxDouble3(5, -5, 5));
    // Evaluating before any limit is set means the later checks also show that a change reaches
    // nodes already evaluated.
    EXPECT_TRUE(Near(T({5, -5, 5}), FromKit(follower->EvaluateGlobalTransform())));
    EXPECT_TRUE(Near(T({5, -5, 5}), FromKit(own->EvaluateGlobalTransform())));

    own->TranslationActive.Set(true);
    own->TranslationMax.Set(FbxDouble3(2, 2, 2));
    // The maximum of 2 is switched on for X alone, so Z stays at 5.
    own->TranslationMaxX.Set(true);
    EXPECT_TRUE(Near(T({2, -5, 5}), FromKit(own->EvaluateGlobalTransform())));
    EXPECT_TRUE(Near(T({5, -5, 5}), FromKit(follower->EvaluateGlobalTransform())));

    // The template's limits reach every node that still follows them.
    const FbxProperty classRoot = follower->GetClassRootProperty();
    ASSERT_TRUE(classRoot.IsValid());
    // The child property found by name is wrapped in a typed property so that a value of the
    // matching type can be set.
    FbxPropertyT<FbxBool>(classRoot.FindChild("TranslationActive")).Set(true);
    FbxPropertyT<FbxDouble3>(classRoot.FindChild("TranslationMin")).Set(FbxDouble3(-1, -1, -1));
    FbxPropertyT<FbxBool>(classRoot.FindChild("TranslationMinY")).Set(true);
    EXPECT_TRUE(Near(T({5, -1, 5}), FromKit(follower->EvaluateGlobalTransform())));
    // The node's own settings and the template's combine per property: X is held at 2 by the
    // node's own maximum, and Y is raised to -1 by the template's minimum, which the node has not
    // overridden.
    EXPECT_TRUE(Near(T({2, -1, 5}), FromKit(own->EvaluateGlobalTransform())));
    // Follower has no active flag of its own, so switching it off in the template frees it again.
    FbxPropertyT<FbxBool>(classRoot.FindChild("TranslationActive")).Set(false);
    EXPECT_TRUE(Near(T({5, -5, 5}), FromKit(follower->EvaluateGlobalTransform())));
}

TEST_F(TransformEvaluation, ResultsStayAtOneAddressPerNodeAndKind) {
    FbxNode* node = Child(scene->GetRootNode(), "n");
    FbxAMatrix& global = node->EvaluateGlobalTransform();
    FbxAMatrix& local = node->EvaluateLocalTransform();
    EXPECT_NE(&global, &local);
    node->LclTranslation.Set(FbxDouble3(7, 8, 9));
    // The evaluation refills the same matrix, so the reference taken earlier shows the new
    // translation in the check that follows.
    EXPECT_EQ(&node->EvaluateGlobalTransform(), &global);
    EXPECT_EQ(global.GetT(), FbxVector4(7, 8, 9));

    // A node outside any scene evaluates with its manager's evaluator.
    FbxNode* loose = FbxNode::Create(manager, "loose");
    loose->LclScaling.Set(FbxDouble3(2, 2, 2));
    EXPECT_EQ(loose->EvaluateGlobalTransform().GetS(), FbxVector4(2, 2, 2));
    loose->Destroy();  // its results go with it
    EXPECT_EQ(&node->EvaluateGlobalTransform(), &global);
}

// Each evaluator keeps its own matrices for a node; evaluators and nodes
// may go in any order.
TEST_F(TransformEvaluation, EvaluatorsKeepTheirOwnResultsPerNode) {
    FbxNode* parent = Child(scene->GetRootNode(), "parent");
    FbxNode* node = Child(parent, "node");
    parent->LclTranslation.Set(FbxDouble3(1, 0, 0));
    node->LclTranslation.Set(FbxDouble3(0, 2, 0));
    FbxAnimEvaluator* ofScene = scene->GetAnimationEvaluator();
    ASSERT_NE(ofScene, nullptr);
    // These two evaluators are made with plain new, so the test has to delete them itself, unlike
    // the scene's evaluator.
    auto* first = new FbxAnimEvaluator();
    auto* second = new FbxAnimEvaluator();
    // Asking in the order second, first, scene puts the results of first between the other two,
    // which matters for the deletion below.
    FbxAMatrix& bySecond = second->GetNodeGlobalTransform(node);
    FbxAMatrix& byFirst = first->GetNodeGlobalTransform(node);
    FbxAMatrix& byScene = ofScene->GetNodeGlobalTransform(node);
    EXPECT_NE(&byFirst, &bySecond);
    EXPECT_NE(&byFirst, &byScene);
    for (const FbxAMatrix* m : {&byFirst, &bySecond, &byScene}) EXPECT_TRUE(Near(T({1, 2, 0}), FromKit(*m)));
    EXPECT_EQ(&first->GetNodeGlobalTransform(node), &byFirst);
    // The one asked for in the middle of the node's results goes first.
    delete first;
    EXPECT_EQ(&second->GetNodeGlobalTransform(node), &bySecond);
    EXPECT_EQ(&ofScene->GetNodeGlobalTransform(node), &byScene);
    // A node gone takes its results from every evaluator; the others stay.
    FbxAMatrix& parentBySecond = second->GetNodeGlobalTransform(parent);
    // byFirst already became invalid with its evaluator; now bySecond and byScene do too, so from
    // here on just the parent's matrices are read.
    node->Destroy();
    EXPECT_EQ(&second->GetNodeGlobalTransform(parent), &parentBySecond);
    EXPECT_TRUE(Near(T({1, 0, 0}), FromKit(parentBySecond)));
    delete second;
    EXPECT_TRUE(Near(T({1, 0, 0}), FromKit(ofScene->GetNodeGlobalTransform(parent))));
}

TEST_F(TransformEvaluation, AnimatedTransformsFollowTheCurrentStack) {
    FbxNode* parent = Child(scene->GetRootNode(), "parent");
    FbxNode* node = Child(parent, "n");
    node->LclTranslation.Set(FbxDouble3(1, 2, 3));
    // Makes a stack with one layer and a linear curve on the X component, with keys at 0 and 2
    // seconds. Halfway, at one second, the value is the mean of the two. Y and Z get no curve and
    // keep their set values.
    auto keyed = [&](const char* pStack, FbxProperty pProperty, float pAtZero, float pAtTwo) {
        FbxAnimStack* stack = FbxAnimStack::Create(scene, pStack);
        FbxAnimLayer* layer = FbxAnimLayer::Create(stack, "base");
        FbxAnimCurve* x = pProperty.GetCurve(layer, "X", true);
        x->KeyAdd(FbxTime::FromRaw(0));
        x->KeySet(0, FbxTime::FromRaw(0), pAtZero, FbxAnimCurveDef::eInterpolationLinear);
        FbxTime two;
        two.SetSecondDouble(2.0);
        x->KeyAdd(two);
        // The key at two seconds comes after the one at zero, so its index is 1.
        x->KeySet(1, two, pAtTwo, FbxAnimCurveDef::eInterpolationLinear);
        return stack;
    };
    keyed("walk", node->LclTranslation, 0, 20);
    FbxAnimStack* run = keyed("run", parent->LclRotation, 0, 180);
    FbxTime one;
    one.SetSecondDouble(1.0);

    // No stack chosen: the scene's first one animates.
    EXPECT_TRUE(Near(T({10, 2, 3}), FromKit(node->EvaluateGlobalTransform(one))));
    EXPECT_TRUE(Near(T({1, 2, 3}), FromKit(node->EvaluateGlobalTransform())));  // static values
    scene->SetCurrentAnimationStack(run);
    EXPECT_EQ(scene->GetCurrentAnimationStack(), run);
    // With run current, the walk curve no longer counts: the node is back at (1, 2, 3) while its
    // parent has turned 180 / 2 = 90 degrees about X.
    EXPECT_TRUE(Near(R({90, 0, 0}) * T({1, 2, 3}), FromKit(node->EvaluateGlobalTransform(one))));
    // Run has a curve on the parent alone, so the node's local transform keeps its set values.
    EXPECT_TRUE(Near(T({1, 2, 3}), FromKit(node->EvaluateLocalTransform(one))));
    // Destroying the current stack must clear the scene's choice, so that no pointer to the
    // destroyed stack is handed out.
    run->Destroy();
    EXPECT_EQ(scene->GetCurrentAnimationStack(), nullptr);
}

TEST_F(TransformEvaluation, LongChainsAccumulateEveryLink) {
    // Linked as a reader links what a file lists, without the cycle test.
    FbxNode* at = scene->GetRootNode();
    for (int i = 0; i < 5000; ++i) {
        FbxNode* next = FbxNode::Create(manager, "link");
        next->LclTranslation.Set(FbxDouble3(1, 0, 0));
        at->ConnectSrcObject(next);
        at = next;
    }
    // Each of the 5000 links adds 1 along X. Whole numbers of this size are exact in a double, so
    // no rounding builds up.
    EXPECT_DOUBLE_EQ(at->EvaluateGlobalTransform().GetT()[0], 5000.0);
}

}  // namespace
