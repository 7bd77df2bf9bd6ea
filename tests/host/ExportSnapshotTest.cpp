// An export only reads the scene: what the host sees of it through the
// exports (its objects, every property with its flags and value, and every
// link) is the same before and after writing it in each FBX 7 form.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "HostFixture.h"

using host::Handle;
using host::Text;

namespace {

// The fixture builds a small scene and turns what the exports show of it into text. The test takes
// that text once before any export and compares it again after each one. Plain text makes every
// difference count, including a changed order of members, properties or links.
class ExportSnapshot : public host::ManagerTest {
protected:
    // Built-in data types are reached through a getter named after the global, so "FbxStringDT"
    // calls FbxStringDT_get.
    static void* Type(const char* pGlobal) { return Lib().Call<void*>(std::string(pGlobal) + "_get"); }

    Handle* Node(Handle* pScene, Handle* pParent, const char* pName) {
        Handle* node = Call<Handle*>("FbxNode_Create__SWIG_1", pScene, pName);
        Call<int32_t>("FbxNode_AddChild", pParent, node);
        return node;
    }

    // Under the root are Hips with Eye below it, Sun with Spot below it, and Empty. Each node has
    // another kind of attribute: skeleton, camera, light, marker and null. A moved node, two added
    // properties and a changed flag give the snapshot values that differ from a newly created
    // scene.
    Handle* BuildScene() {
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "Snapshot");
        Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
        Handle* hips = Node(scene, root, "Hips");
        Call<Handle*>("FbxNode_SetNodeAttribute", hips, Call<Handle*>("FbxSkeleton_Create__SWIG_1", scene, "Hips"));
        Handle* eye = Node(scene, hips, "Eye");
        Call<Handle*>("FbxNode_SetNodeAttribute", eye, Call<Handle*>("FbxCamera_Create__SWIG_1", scene, "Eye"));
        Handle* sun = Node(scene, root, "Sun");
        Call<Handle*>("FbxNode_SetNodeAttribute", sun, Call<Handle*>("FbxLight_Create__SWIG_1", scene, "Sun"));
        Handle* spot = Node(scene, sun, "Spot");
        Call<Handle*>("FbxNode_SetNodeAttribute", spot, Call<Handle*>("FbxMarker_Create__SWIG_1", scene, "Spot"));
        Call<Handle*>("FbxNode_SetNodeAttribute", Node(scene, root, "Empty"),
                      Call<Handle*>("FbxNull_Create__SWIG_1", scene, "Empty"));
        const host::Vec3 moved{{1.5, -2, 3}};
        Lib().Call<void*>("FbxPropertyDouble3_Set", Call<void*>("FbxNode_LclTranslation_get", eye), &moved);
        void* label = Lib().Call<void*>("FbxProperty_Create__SWIG_7", sun, Type("FbxStringDT"), "Label");
        Lib().Call<int32_t>("FbxProperty_Set__SWIG_3", label, "warm");
        void* ratio = Lib().Call<void*>("FbxProperty_Create__SWIG_7", hips, Type("FbxFloatDT"), "Ratio");
        // 0.25 is exact as a float and as a double, so it reads the same through either.
        Lib().Call<int32_t>("FbxProperty_Set__SWIG_2", ratio, 0.25f);
        Lib().Call<void>("FbxProperty_ModifyFlag", ratio, 2 /* animatable */, true);
        return scene;
    }

    // The names of an object's (or a property's) source objects, in order.
    std::string Sources(const char* pCount, const char* pAt, void* pOwner) {
        // The caller passes the names of the count and item exports, so the same loop serves
        // objects and properties. Two sources give "[a;b;]" and none gives "[]".
        std::string text = "[";
        const int count = Lib().Call<int32_t>(pCount, pOwner);
        for (int i = 0; i < count; ++i) {
            Handle* source = Call<Handle*>(pAt, pOwner, i);
            text += Text(Lib().Call<void*>("FbxObject_GetName", source)) + ";";
        }
        return text + "]";
    }

    // Writes one line for each member of the scene and below it an indented line for each of its
    // properties.
    std::string Snapshot(Handle* pScene) {
        std::ostringstream out;
        const int members = Lib().Call<int32_t>("FbxCollection_GetMemberCount", pScene);
        for (int m = 0; m < members; ++m) {
            Handle* object = Call<Handle*>("FbxCollection_GetMember__SWIG_0", pScene, m);
            out << "object " << Text(Lib().Call<void*>("FbxObject_GetName", object)) << " sources "
                << Sources("FbxObject_GetSrcObjectCount", "FbxObject_GetSrcObject__SWIG_0", object) << "\n";
            void* property = Lib().Call<void*>("FbxObject_GetFirstProperty", object);
            // The walk ends at a null pointer or at a property that is no longer valid, so both
            // are checked before the property is read.
            while (property && Lib().Call<int32_t>("FbxProperty_IsValid", property)) {
                void* type = Lib().Call<void*>("FbxProperty_GetPropertyDataType", property);
                // The value is read as a number, a vector and a string whatever its type, so a
                // change can show up in the form that suits the property.
                const auto vector = Lib().Call<host::Vec3>("FbxProperty_GetFbxDouble3", property);
                out << "  " << Text(Lib().Call<void*>("FbxProperty_GetHierarchicalName", property)) << " "
                    << Text(Lib().Call<void*>("FbxDataType_GetName", type)) << " flags "
                    << Lib().Call<int32_t>("FbxProperty_GetFlags", property) << " = "
                    << Lib().Call<double>("FbxProperty_GetDouble", property) << " | " << vector << " | "
                    << Text(Lib().Call<void*>("FbxProperty_GetString", property)) << " sources "
                    << Sources("FbxProperty_GetSrcObjectCount", "FbxProperty_GetSrcObject__SWIG_0", property) << "\n";
                // The type is an object this loop has to free, and its name has been written by
                // now.
                Lib().Call<void>("delete_FbxDataType", type);
                // The next property is found from the current one, so this step comes after
                // everything that reads it.
                property = Lib().Call<void*>("FbxObject_GetNextProperty", object, property);
            }
        }
        return out.str();
    }
};

// All exports run on one scene and compare with the same first snapshot. A change made by one
// export would therefore show in its own round and could carry on into later ones; the trace names
// the version and form.
TEST_F(ExportSnapshot, TheSceneIsTheSameAfterEveryExport) {
    struct Target {
        int mWriter;  // 0 binary, 1 ASCII, 2 enciphered
        const char* mVersion;
    };
    const Target targets[] = {{0, "FBX201400"}, {1, "FBX201400"}, {0, "FBX201800"}, {1, "FBX201800"},
                              {0, "FBX202000"}, {1, "FBX202000"}, {2, "FBX201400"}, {2, "FBX202000"}};
    Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
    Handle* scene = BuildScene();
    const std::string before = Snapshot(scene);
    // Two snapshots without properties would also be equal. Finding the added Label property with
    // its type shows that the text really holds them.
    ASSERT_NE(before.find("Label KString"), std::string::npos) << before;
    const std::string file = ::testing::TempDir() + "vantrel-snapshot.fbx";
    for (const Target& target : targets) {
        SCOPED_TRACE(std::string(target.mVersion) + " form " + std::to_string(target.mWriter));
        Handle* exporter = Call<Handle*>("FbxExporter_Create__SWIG_0", manager, "");
        ASSERT_TRUE(
            Lib().Call<int32_t>("FbxIOBase_Initialize__SWIG_0", exporter, file.c_str(), target.mWriter, settings));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxExporter_SetFileExportVersion", exporter, target.mVersion));
        ASSERT_TRUE(Lib().Call<int32_t>("FbxExporter_Export", exporter, scene));
        // The exporter is destroyed before the comparison, so the snapshot shows the scene as it
        // is once the exporter is gone.
        Lib().Call<void>("FbxObject_Destroy__SWIG_1", exporter);
        EXPECT_EQ(Snapshot(scene), before);
    }
    // Every round wrote to this one name, so a single removal is enough.
    std::remove(file.c_str());
}

}  // namespace
