// Scene, node, global settings, limits and node attribute exports as the
// host calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <type_traits>
#include <vector>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

using V3 = host::Vec3;
using V4 = host::Vec4;

// Every test works through two things it inherits: Make for objects and Call for exports looked up
// by name. Reports() keeps its entries when it is read and lists them in call order. That is why
// tests which check it for emptiness do so after the valid calls and before the bad ones: a bad
// call moved above that check would fail it.
class SceneExports : public host::ManagerTest {
protected:
    // FbxProperty_GetName answers a pointer; Text makes a std::string of it, so tests compare the
    // characters and not the address.
    std::string PropertyName(void* pProperty) { return Text(Call<void*>("FbxProperty_GetName", pProperty)); }
};

// Short names of the reference list whose Part and name match.
std::set<std::string> ReferenceNames(bool (*pTake)(const std::string& pPart, const std::string& pName)) {
    // Being a set, this counts a name that is listed twice only once.
    std::set<std::string> names;
    // A file that cannot be opened leaves the stream failed, the loop is skipped and the set comes
    // back empty. Nothing is thrown, so the caller has to check for an empty set.
    std::ifstream reference(VANTREL_REFERENCE_EXPORTS);
    for (std::string line; std::getline(reference, line);) {
        // A line holds the name, a tab and the part. Lines without a tab are skipped, and only the
        // first tab splits.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        // With "FbxSkeleton_Reset\t1.116\r" the name is "FbxSkeleton_Reset" and the part
        // "1.116\r", which the next step cuts to "1.116". Without that trimming a list with
        // Windows line ends would match no part, since parts are compared whole. The name is not
        // trimmed.
        std::string name = line.substr(0, tab), part = line.substr(tab + 1);
        while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
        if (pTake(part, name)) names.insert(name);
    }
    return names;
}

TEST_F(SceneExports, EveryNameOfTheFamilyResolves) {
    // Three parts are taken whole, while 1.116 gives only its FbxSkeleton_ names. The lambda must
    // stay free of captures, because ReferenceNames takes a plain function pointer.
    const auto names = ReferenceNames([](const std::string& part, const std::string& name) {
        return part == "1.105" || part == "1.114" || part == "1.115" ||
               (part == "1.116" && name.starts_with("FbxSkeleton_"));
    });
    // With no names the loop below would pass without looking up anything, so the test stops here.
    ASSERT_FALSE(names.empty()) << "missing or empty reference list " VANTREL_REFERENCE_EXPORTS;
    // The exact count catches a list or a filter that lost entries, which the loop cannot notice.
    // It has to change together with the list.
    EXPECT_EQ(names.size(), 241u);
    // The library is asked for the full name, not the short one of the list. EXPECT lets one run
    // name every symbol that does not resolve.
    for (const std::string& name : names) EXPECT_NE(Lib().Symbol(host::Vantrel::FullName(name)), nullptr) << name;
}

TEST_F(SceneExports, HierarchyEditsAndLookUps) {
    Handle* scene = Make("FbxScene", "scene");
    Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
    Handle* arm = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "arm");
    Handle* hand = Make("FbxNode", "hand");
    EXPECT_EQ(Call<int32_t>("FbxNode_AddChild", root, arm), 1);
    EXPECT_EQ(Call<int32_t>("FbxNode_AddChild", arm, hand), 1);
    // root is already above hand, so accepting this would close the ring root, arm, hand, root.
    // The refusal is the 0 alone, without a report.
    EXPECT_EQ(Call<int32_t>("FbxNode_AddChild", hand, root), 0);  // no cycles
    // The root counts as well: root, arm and hand make 3. hand is included although the scene was
    // passed only when arm was created.
    EXPECT_EQ(Call<int32_t>("FbxScene_GetNodeCount", scene), 3);
    // Without a flag only direct children count, which is arm alone. With the flag at 1 the next
    // call counts the whole subtree, arm and hand, and leaves out root itself.
    EXPECT_EQ(Call<int32_t>("FbxNode_GetChildCount__SWIG_1", root), 1);
    EXPECT_EQ(Call<int32_t>("FbxNode_GetChildCount__SWIG_0", root, 1), 2);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetChild", root, 0), arm);
    // An index equal to the child count is past the end and answers null.
    EXPECT_EQ(Call<Handle*>("FbxNode_GetChild", root, 1), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetParent", hand), arm);
    EXPECT_EQ(Call<Handle*>("FbxNode_FindChild__SWIG_2", root, "hand"), hand);
    // hand is a grandchild of root. The 0 turns off the search below the direct children, so it is
    // not found here, while the short form one line up does search deeper.
    EXPECT_EQ(Call<Handle*>("FbxNode_FindChild__SWIG_1", root, "hand", 0), nullptr);
    Call<void>("FbxObject_SetName", hand, "palm");
    // The current name is now "palm", yet "hand" still finds the node: the last argument makes the
    // search use the name given at creation.
    EXPECT_EQ(Call<Handle*>("FbxNode_FindChild__SWIG_0", root, "hand", 1, 1), hand);
    EXPECT_EQ(Call<Handle*>("FbxNode_FindChild__SWIG_2", root, nullptr), nullptr);

    // RemoveChild answers the child's handle with one more reference.
    const int32_t count = hand->mRefCount;
    EXPECT_EQ(Call<Handle*>("FbxNode_RemoveChild", arm, hand), hand);
    EXPECT_EQ(hand->mRefCount, count + 1);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetParent", hand), nullptr);
    // None of the refusals and misses above is an error to the host, not even the search for a
    // null name.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SceneExports, SetNodeAttributeReplacementRules) {
    Handle* node = Make("FbxNode", "n");
    Handle* camera = Make("FbxCamera", "camera");
    Handle* light = Make("FbxLight", "light");
    // The answer is the attribute that was pushed out as default, so a node that had none answers
    // null.
    EXPECT_EQ(Call<Handle*>("FbxNode_SetNodeAttribute", node, camera), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetCamera", node), camera);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetLight", node), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxNode_SetNodeAttribute", node, camera), nullptr);  // held: only made default
    // The light takes the camera's place instead of joining it: the camera is handed back and, as
    // checked below, is on no node any more.
    EXPECT_EQ(Call<Handle*>("FbxNode_SetNodeAttribute", node, light), camera);    // the former default
    EXPECT_EQ(Call<Handle*>("FbxNode_GetNodeAttribute", node), light);
    EXPECT_EQ(Call<int32_t>("FbxNodeAttribute_GetNodeCount", camera), 0);
    EXPECT_EQ(Call<Handle*>("FbxNodeAttribute_GetNode__SWIG_1", light), node);
    // The light is on one node, so index 0 is the last valid one.
    EXPECT_EQ(Call<Handle*>("FbxNodeAttribute_GetNode__SWIG_0", light, 1), nullptr);
    // The default attribute is a light, so each of these typed getters has to answer null rather
    // than the light under a wrong type.
    for (Handle* mesh : {Call<Handle*>("FbxNode_GetMesh", node), Call<Handle*>("FbxNode_GetGeometry", node), Call<Handle*>("FbxNode_GetSkeleton", node),
                         Call<Handle*>("FbxNode_GetNurbsCurve", node)})
        EXPECT_EQ(mesh, nullptr);
    EXPECT_TRUE(Reports().empty());

    // Null is not a way to clear the attribute; it is reported as a bad argument.
    Call<Handle*>("FbxNode_SetNodeAttribute", node, nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    // The last field names the parameter that was null. Reports on destroyed objects and on null
    // references carry std::nullopt there, as later tests show.
    EXPECT_EQ(Reports()[0], (Report{1, "FbxNodeAttribute is null", "pNodeAttribute"}));
}

TEST_F(SceneExports, MaterialsByIndexAndName) {
    Handle* scene = Make("FbxScene", "scene");
    // The node is created in the scene so that the materials it gets can be looked up through the
    // scene further down.
    Handle* node = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "n");
    Handle* red = Make("FbxSurfacePhong", "red");
    Handle* blue = Make("FbxSurfaceLambert", "blue");
    // AddMaterial answers the index of the new material: 0 for the first, 1 for the second.
    EXPECT_EQ(Call<int32_t>("FbxNode_AddMaterial", node, red), 0);
    EXPECT_EQ(Call<int32_t>("FbxNode_AddMaterial", node, blue), 1);
    EXPECT_EQ(Call<int32_t>("FbxNode_GetMaterialCount", node), 2);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetMaterial", node, 1), blue);
    EXPECT_EQ(Call<Handle*>("FbxNode_GetMaterial", node, 2), nullptr);
    EXPECT_EQ(Call<int32_t>("FbxNode_GetMaterialIndex", node, "blue"), 1);
    // A miss is -1, because 0 is a valid index.
    EXPECT_EQ(Call<int32_t>("FbxNode_GetMaterialIndex", node, "green"), -1);

    // Materials of the node's scene are the scene's materials.
    EXPECT_EQ(Call<int32_t>("FbxScene_GetMaterialCount", scene), 2);
    EXPECT_EQ(Call<Handle*>("FbxScene_GetMaterial__SWIG_0", scene, 0), red);
    EXPECT_EQ(Call<Handle*>("FbxScene_GetMaterial__SWIG_0", scene, 9), nullptr);
    // Taken after the look-ups by index, so that only those by name are measured. Each hit by name
    // adds one reference, and two hits raise the count by exactly 2.
    const int32_t count = blue->mRefCount;
    EXPECT_EQ(Call<Handle*>("FbxScene_GetMaterial__SWIG_1", scene, "blue"), blue);
    EXPECT_EQ(Call<Handle*>("FbxScene_GetMaterial__SWIG_1", scene, "blue"), blue);
    EXPECT_EQ(blue->mRefCount, count + 2);
    EXPECT_EQ(Call<Handle*>("FbxScene_GetMaterial__SWIG_1", scene, "green"), nullptr);
    EXPECT_TRUE(Reports().empty());
    // An unknown name is a quiet null, but a null name is reported. FbxNode_FindChild differs: it
    // accepts a null name without a report.
    EXPECT_EQ(Call<Handle*>("FbxScene_GetMaterial__SWIG_1", scene, nullptr), nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], (Report{1, "pName is null", "pName"}));
}

TEST_F(SceneExports, SceneInfoAndSettingsAreTheScenesOwn) {
    Handle* scene = Make("FbxScene", "scene");
    Handle* settings = Call<Handle*>("FbxScene_GetGlobalSettings", scene);
    ASSERT_NE(settings, nullptr);
    // The link goes both ways: the settings that the scene answers name that scene as theirs.
    EXPECT_EQ(Call<Handle*>("FbxObject_GetScene", settings), scene);
    Handle* info = Make("FbxDocumentInfo", "info");
    Call<void>("FbxScene_SetSceneInfo", scene, info);
    EXPECT_EQ(Call<Handle*>("FbxScene_GetSceneInfo", scene), info);
    // A new scene has no current stack and no pose. Asking for them answers null and is not an
    // error.
    EXPECT_EQ(Call<Handle*>("FbxScene_GetCurrentAnimationStack", scene), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxScene_GetPose", scene, 0), nullptr);
    // This export answers nothing, so the report is the only sign of the null. AddPose below both
    // answers 0 and reports.
    Call<void>("FbxScene_SetCurrentAnimationStack", scene, nullptr);
    EXPECT_EQ(Call<int32_t>("FbxScene_AddPose", scene, nullptr), 0);
    // Two reports for the whole test also prove that the null answers of the getters above added
    // none.
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0], (Report{1, "FbxAnimStack is null", "pAnimStack"}));
    EXPECT_EQ(Reports()[1], (Report{1, "FbxPose is null", "pPose"}));
}

TEST_F(SceneExports, GlobalSettingsValues) {
    Handle* settings = Make("FbxGlobalSettings", "settings");
    Call<void>("FbxGlobalSettings_SetTimeMode", settings, int32_t{11});
    EXPECT_EQ(Call<int32_t>("FbxGlobalSettings_GetTimeMode", settings), 11);
    // The fourth component is 0.5 on purpose: it comes back as 1.0, which shows that only the
    // three colour components are kept.
    const V4 ambient{{0.25, 0.5, 0.75, 0.5}};
    Call<void>("FbxGlobalSettings_SetAmbientColor", settings, &ambient);
    EXPECT_EQ(Call<V4>("FbxGlobalSettings_GetAmbientColor", settings), (V4{{0.25, 0.5, 0.75, 1.0}}));
    EXPECT_EQ(Text(Call<void*>("FbxGlobalSettings_GetDefaultCamera", settings)), "Producer Perspective");
    EXPECT_EQ(Call<int32_t>("FbxGlobalSettings_SetDefaultCamera", settings, "Camera1"), 1);
    // A null name is refused with 0 and without a report, and the name set before stays.
    EXPECT_EQ(Call<int32_t>("FbxGlobalSettings_SetDefaultCamera", settings, nullptr), 0);
    EXPECT_EQ(Text(Call<void*>("FbxGlobalSettings_GetDefaultCamera", settings)), "Camera1");

    // Copies the host owns.
    void* axes = Call<void*>("FbxGlobalSettings_GetAxisSystem", settings);
    void* unit = Call<void*>("FbxGlobalSettings_GetSystemUnit", settings);
    ASSERT_NE(axes, nullptr);
    ASSERT_NE(unit, nullptr);
    // Both copies are passed back before they are freed, since the setters read through the
    // pointers.
    Call<void>("FbxGlobalSettings_SetAxisSystem", settings, axes);
    Call<void>("FbxGlobalSettings_SetSystemUnit", settings, unit);
    ::operator delete(axes);
    ::operator delete(unit);
    EXPECT_TRUE(Reports().empty());
    // The null stands for a C++ reference here, so the reports name the type and carry no
    // parameter name.
    Call<void>("FbxGlobalSettings_SetAxisSystem", settings, nullptr);
    Call<void>("FbxGlobalSettings_SetSystemUnit", settings, nullptr);
    // The destroy comes last because the handle answers only neutral values afterwards. The zero
    // in the fourth component tells that answer from a real colour, which has 1.0 there.
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", settings);
    EXPECT_EQ(Call<V4>("FbxGlobalSettings_GetAmbientColor", settings), (V4{{0, 0, 0, 0}}));
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "FbxAxisSystem const & type is null", std::nullopt},
                                              {1, "FbxSystemUnit const & type is null", std::nullopt},
                                              {1, "Attempt to use destroyed FbxGlobalSettings self", std::nullopt}}));
}

TEST_F(SceneExports, TransformEvaluationThroughTheHost) {
    Handle* scene = Make("FbxScene", "scene");
    Handle* node = Call<Handle*>("FbxNode_Create__SWIG_1", scene, "n");
    Call<int32_t>("FbxNode_AddChild", Call<Handle*>("FbxScene_GetRootNode", scene), node);
    // The exports hand out the node's property, and its name may differ from the export's:
    // LclTranslation is "Lcl Translation" with a space, while InheritType has none.
    void* translation = Call<void*>("FbxNode_LclTranslation_get", node);
    const V3 t{{1, 2, 3}};
    Call<void*>("FbxPropertyDouble3_Set", translation, &t);
    EXPECT_EQ(PropertyName(translation), "Lcl Translation");
    EXPECT_EQ(PropertyName(Call<void*>("FbxNode_InheritType_get", node)), "InheritType");
    EXPECT_EQ(PropertyName(Call<void*>("FbxNode_VisibilityInheritance_get", node)), "Visibility Inheritance");

    void* global = Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_4", node);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_4", node), global);  // the evaluator's matrix
    // The node hangs directly under the root, which was not moved, so its global translation
    // equals the local (1, 2, 3). The fourth component is 1.
    EXPECT_EQ(Call<V4>("FbxAMatrix_GetT", global), (V4{{1, 2, 3, 1}}));

    // The first number of the pivot calls picks a pivot set. Writing set 1 must leave set 0 at its
    // default (0, 0, 0, 1).
    const V4 pivot{{1, 0, 0, 1}};
    Call<void>("FbxNode_SetRotationPivot", node, int32_t{1}, &pivot);
    EXPECT_EQ(Call<V4>("FbxNode_GetRotationPivot", node, int32_t{1}), pivot);
    EXPECT_EQ(Call<V4>("FbxNode_GetRotationPivot", node, int32_t{0}), (V4{{0, 0, 0, 1}}));
    Call<void>("FbxNode_SetRotationOrder", node, int32_t{1}, int32_t{5});
    // Starting at -1 shows that the export really wrote through the pointer.
    int32_t order = -1;
    Call<void>("FbxNode_GetRotationOrder", node, int32_t{1}, &order);
    EXPECT_EQ(order, 5);
    Call<void>("FbxNode_GetRotationOrder", node, int32_t{1}, nullptr);  // nowhere to store: nothing happens

    void* time = Call<void*>("FbxTime_FromRaw", int64_t{0});
    void* local = Call<void*>("FbxNode_EvaluateLocalTransform__SWIG_2", node, time, int32_t{1});
    // Local and global transforms are equal in value here, so it is the addresses that show two
    // separate matrices.
    EXPECT_NE(local, global);
    EXPECT_EQ(Call<V4>("FbxAMatrix_GetT", local), (V4{{1, 2, 3, 1}}));
    Call<void>("delete_FbxTime", time);
    EXPECT_TRUE(Reports().empty());

    // Node and time are both null, but only the node is reported, so self is checked first and
    // ends the call. The next call passes a valid node and gets as far as the null time.
    EXPECT_EQ(Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_0", nullptr, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_0", node, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "FbxNode is null", "self"},
                                              {1, "Attempt to dereference null FbxTime", std::nullopt}}));
}

TEST_F(SceneExports, NodeValuesAndDestroyedNodes) {
    Handle* node = Make("FbxNode", "n");
    EXPECT_EQ(Call<int32_t>("FbxNode_GetVisibility", node), 1);
    Call<void>("FbxNode_SetVisibility", node, 0);
    EXPECT_EQ(Call<int32_t>("FbxNode_GetVisibility", node), 0);
    Call<void>("FbxNode_SetShadingMode", node, int32_t{4});
    EXPECT_EQ(Call<int32_t>("FbxNode_GetShadingMode", node), 4);
    // The same state is read again through the rotation limits below, where FbxLimits_GetActive
    // has to answer 1.
    Call<void>("FbxNode_SetRotationActive", node, 1);
    EXPECT_EQ(Call<int32_t>("FbxNode_GetRotationActive", node), 1);
    const V4 rotation{{0, 90, 0, 1}};
    Call<void>("FbxNode_SetGeometricRotation", node, int32_t{0}, &rotation);
    EXPECT_EQ(Call<V4>("FbxNode_GetGeometricRotation", node, int32_t{0}), rotation);
    // The scaling was not touched, and its default is 1 on each axis, not 0 as for a rotation.
    EXPECT_EQ(Call<V4>("FbxNode_GetGeometricScaling", node, int32_t{0}), (V4{{1, 1, 1, 1}}));

    // Asking twice gives one address, so the limits are the node's own and are not freed here.
    // They are not used after the node is destroyed.
    void* limits = Call<void*>("FbxNode_GetRotationLimits", node);
    EXPECT_EQ(Call<void*>("FbxNode_GetRotationLimits", node), limits);
    EXPECT_NE(Call<void*>("FbxNode_GetTranslationLimits", node), limits);
    EXPECT_EQ(Call<int32_t>("FbxLimits_GetActive", limits), 1);  // the rotation is active

    Lib().Call<void>("FbxObject_Destroy__SWIG_1", node);
    EXPECT_EQ(Call<V4>("FbxNode_GetGeometricRotation", node, int32_t{0}), (V4{{0, 0, 0, 0}}));
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxNode self", std::nullopt}}));
}

TEST_F(SceneExports, LimitsValueObjects) {
    void* limits = Call<void*>("new_FbxLimits");
    EXPECT_EQ(Call<int32_t>("FbxLimits_GetAnyMinMaxActive", limits), 0);
    const V3 low{{-1, -1, -1}}, high{{1, 1, 1}}, value{{-5, 0.5, 5}};
    Call<void>("FbxLimits_SetMin", limits, &low);
    Call<void>("FbxLimits_SetMax", limits, &high);
    // The three flags stand for x, y and z, so only x has an active minimum. The next call
    // switches on the maximum of z and must leave that of x off.
    Call<void>("FbxLimits_SetMinActive", limits, 1, 0, 0);
    Call<void>("FbxLimits_SetMaxZActive", limits, 1);
    EXPECT_EQ(Call<int32_t>("FbxLimits_GetMaxZActive", limits), 1);
    EXPECT_EQ(Call<int32_t>("FbxLimits_GetMaxXActive", limits), 0);
    // x is -5, below its active minimum, and becomes -1. z is 5, above its active maximum, and
    // becomes 1. y has no active limit and keeps 0.5.
    EXPECT_EQ(Call<V3>("FbxLimits_Apply", limits, &value), (V3{{-1, 0.5, 1}}));
    // The stored maximum comes back whole, including the axes where it is not active.
    EXPECT_EQ(Call<V3>("FbxLimits_GetMax", limits), high);
    Call<void>("delete_FbxLimits", limits);
    EXPECT_TRUE(Reports().empty());

    // Without an object Apply answers zeros, not the value it was given. Deleting null is reported
    // too, unlike a C++ delete, which gives the two equal reports.
    EXPECT_EQ(Call<V3>("FbxLimits_Apply", nullptr, &value), (V3{{0, 0, 0}}));
    Call<void>("delete_FbxLimits", nullptr);
    const Report notThis{1, "'this' is null (FbxLimits)", "this"};
    EXPECT_EQ(Reports(), (std::vector<Report>{notThis, notThis}));
}

TEST_F(SceneExports, AttributeTypesAndStatics) {
    EXPECT_EQ(Text(Call<void*>("FbxNodeAttribute_sColor_get")), "Color");
    // 0.8 has no exact binary form, so this equality holds only while the value stays a double all
    // the way.
    EXPECT_EQ(Call<V3>("FbxNodeAttribute_sDefaultColor_get"), (V3{{0.8, 0.8, 0.8}}));
    EXPECT_EQ(Text(Call<void*>("FbxNull_sSize_get")), "Size");
    EXPECT_EQ(Text(Call<void*>("FbxNull_sLook_get")), "Look");
    EXPECT_EQ(Call<double>("FbxNull_sDefaultSize_get"), 100.0);
    EXPECT_EQ(Call<int32_t>("FbxNull_sDefaultLook_get"), 1);
    EXPECT_EQ(Text(Call<void*>("FbxSkeleton_sLimbLength_get")), "LimbLength");
    EXPECT_EQ(Text(Call<void*>("FbxSkeleton_sSize_get")), "Size");
    EXPECT_EQ(Call<double>("FbxSkeleton_sDefaultSize_get"), 100.0);
    EXPECT_EQ(Call<double>("FbxSkeleton_sDefaultLimbLength_get"), 1.0);

    struct Case {
        const char* cls;
        int32_t code;
    } cases[] = {{"FbxNodeAttribute", 0}, {"FbxNull", 1}, {"FbxMarker", 2}, {"FbxSkeleton", 3}, {"FbxCamera", 7}, {"FbxLight", 10}};
    // The base class export is called on handles of derived classes, so the code has to come from
    // the object itself.
    for (const Case& c : cases) EXPECT_EQ(Call<int32_t>("FbxNodeAttribute_GetAttributeType", Make(c.cls)), c.code) << c.cls;
    // This is a live handle to an FbxNull object, not a null pointer.
    Handle* null = Make("FbxNull");
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", null);
    // 0 is also the code of a plain FbxNodeAttribute, so the answer alone does not show that the
    // object is gone. The report names the class of the export, not FbxNull.
    EXPECT_EQ(Call<int32_t>("FbxNodeAttribute_GetAttributeType", null), 0);
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxNodeAttribute self", std::nullopt}}));
}

TEST_F(SceneExports, NullAndMarker) {
    Handle* null = Make("FbxNull");
    const double five = 5.0;
    // Moves the size off its default; otherwise the check after Reset would pass even if Reset did
    // nothing. The default value getter must still answer 100.
    Call<void*>("FbxPropertyDouble_Set", Call<void*>("FbxNull_Size_get", null), five);
    EXPECT_EQ(Call<double>("FbxNull_GetSizeDefaultValue", null), 100.0);
    Call<void>("FbxNull_Reset", null);
    EXPECT_EQ(Call<double>("FbxPropertyDouble_Get", Call<void*>("FbxNull_Size_get", null)), 100.0);
    EXPECT_EQ(PropertyName(Call<void*>("FbxNull_Look_get", null)), "Look");

    Handle* marker = Make("FbxMarker");
    // The pointer is not null, yet the property is not valid. A host has to ask
    // FbxProperty_IsValid and not merely compare with null.
    void* pull = Call<void*>("FbxMarker_GetIKPull", marker);
    ASSERT_NE(pull, nullptr);
    EXPECT_EQ(Call<int32_t>("FbxProperty_IsValid", pull), 0);
    Call<void>("FbxMarker_SetMarkerType", marker, int32_t{3});
    EXPECT_EQ(Call<int32_t>("FbxMarker_GetMarkerType", marker), 3);
    Call<void>("FbxMarker_SetDefaultIKPull", marker, 0.75);
    EXPECT_EQ(Call<double>("FbxMarker_GetDefaultIKPull", marker), 0.75);
    void* reach = Call<void*>("FbxMarker_GetIKReachTranslation", marker);
    EXPECT_EQ(PropertyName(reach), "IK Reach Translation");
    for (const char* member : {"FbxMarker_Look_get", "FbxMarker_Size_get", "FbxMarker_ShowLabel_get", "FbxMarker_DrawLink_get",
                               "FbxMarker_IKPivot_get"})
        EXPECT_NE(Call<void*>(member, marker), nullptr) << member;
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Call<double>("FbxMarker_GetDefaultIKPull", nullptr), 0.0);
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "FbxMarker is null", "self"}}));
}

TEST_F(SceneExports, CameraAndLight) {
    Handle* camera = Make("FbxCamera");
    Call<void>("FbxCamera_SetAspect", camera, int32_t{2}, 640.0, 480.0);
    EXPECT_EQ(Call<int32_t>("FbxCamera_GetAspectRatioMode", camera), 2);
    EXPECT_EQ(Call<double>("FbxPropertyDouble_Get", Call<void*>("FbxCamera_AspectHeight_get", camera)), 480.0);
    Call<void>("FbxCamera_SetApertureMode", camera, int32_t{1});
    Call<void>("FbxCamera_SetApertureWidth", camera, 1.0);
    // Half the aperture width over the tangent of half the angle: 1.0 inch is 25.4 mm, half of
    // that is 12.7, and the tangent of 45 degrees is 1. The width must be set first, and the
    // tolerance covers rounding in the tangent.
    EXPECT_NEAR(Call<double>("FbxCamera_ComputeFocalLength", camera, 90.0), 12.7, 1e-12);
    // The file's property name may be longer than the export's, here and for CastLight below.
    EXPECT_EQ(PropertyName(Call<void*>("FbxCamera_ProjectionType_get", camera)), "CameraProjectionType");
    EXPECT_EQ(PropertyName(Call<void*>("FbxCamera_FieldOfView_get", camera)), "FieldOfView");

    Handle* light = Make("FbxLight");
    EXPECT_EQ(PropertyName(Call<void*>("FbxLight_CastLight_get", light)), "CastLightOnObject");
    EXPECT_EQ(PropertyName(Call<void*>("FbxLight_BottomBarnDoor_get", light)), "BottomBarnDoor");
    EXPECT_EQ(Call<Handle*>("FbxLight_GetShadowTexture", light), nullptr);
    Handle* texture = Make("FbxFileTexture", "shadow");
    Call<void>("FbxLight_SetShadowTexture", light, texture);
    EXPECT_EQ(Call<Handle*>("FbxLight_GetShadowTexture", light), texture);
    EXPECT_TRUE(Reports().empty());

    Handle* gone = Make("FbxTexture", "gone");
    Lib().Call<void>("FbxObject_Destroy__SWIG_1", gone);
    // A second light is needed because the first already holds a texture. Null from this one shows
    // that the destroyed texture was not stored.
    Handle* other = Make("FbxLight");
    Call<void>("FbxLight_SetShadowTexture", other, gone);
    EXPECT_EQ(Call<Handle*>("FbxLight_GetShadowTexture", other), nullptr);
    EXPECT_EQ(Call<double>("FbxCamera_ComputeFocalLength", nullptr, 90.0), 0.0);
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxTexture pTexture", std::nullopt},
                                              {1, "FbxCamera is null", "self"}}));
}

TEST_F(SceneExports, SkeletonTypeAndColour) {
    Handle* skeleton = Make("FbxSkeleton");
    // Never set is told apart from set to the default: the type reads as 0 either way.
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_GetSkeletonTypeIsSet", skeleton), 0);
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_GetSkeletonTypeDefaultValue", skeleton), 0);
    EXPECT_EQ(Call<double>("FbxSkeleton_GetLimbLengthDefaultValue", skeleton), 1.0);
    EXPECT_EQ(Call<double>("FbxSkeleton_GetLimbNodeSizeDefaultValue", skeleton), 100.0);
    EXPECT_EQ(Call<V4>("FbxSkeleton_GetLimbNodeColorDefaultValue", skeleton), (V4{{0.8, 0.8, 0.8, 1.0}}));
    const V4 green{{0, 1, 0, 0.5}};
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_SetLimbNodeColor", skeleton, &green), 0);  // a root has none
    // The order matters: the colour was refused while the type was 0, and the same call succeeds
    // once the type is 2. The alpha of 0.5 is then read back as 1.
    Call<void>("FbxSkeleton_SetSkeletonType", skeleton, int32_t{2});
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_GetSkeletonType", skeleton), 2);
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_SetLimbNodeColor", skeleton, &green), 1);
    EXPECT_EQ(Call<V4>("FbxSkeleton_GetLimbNodeColor", skeleton), (V4{{0, 1, 0, 1}}));
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_GetLimbNodeColorIsSet", skeleton), 1);
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_IsSkeletonRoot", skeleton), 0);  // on no node
    EXPECT_EQ(PropertyName(Call<void*>("FbxSkeleton_LimbLength_get", skeleton)), "LimbLength");
    // The type was 2, so the 0 below is the work of Reset.
    Call<void>("FbxSkeleton_Reset", skeleton);
    EXPECT_EQ(Call<int32_t>("FbxSkeleton_GetSkeletonType", skeleton), 0);
    EXPECT_TRUE(Reports().empty());

    Lib().Call<void>("FbxObject_Destroy__SWIG_1", skeleton);
    EXPECT_EQ(Call<V4>("FbxSkeleton_GetLimbNodeColor", skeleton), (V4{{0, 0, 0, 0}}));
    EXPECT_EQ(Reports(), (std::vector<Report>{{1, "Attempt to use destroyed FbxSkeleton self", std::nullopt}}));
}

}  // namespace
