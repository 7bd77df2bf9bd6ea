// A small scene built and read through the exports: hierarchy, node
// attributes, materials, transform properties and evaluation, limits and
// global settings, with FbxVector4, FbxDouble3 and FbxColor results returned
// by value.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxScene_Create__SWIG_0___")] public static extern IntPtr FbxScene_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxScene_GetRootNode___")] public static extern IntPtr FbxScene_GetRootNode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxScene_GetNodeCount___")] public static extern int FbxScene_GetNodeCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxScene_GetMaterialCount___")] public static extern int FbxScene_GetMaterialCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxScene_GetMaterial__SWIG_1___")] public static extern IntPtr FbxScene_GetMaterial(IntPtr self, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxScene_GetGlobalSettings___")] public static extern IntPtr FbxScene_GetGlobalSettings(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxNode_Create__SWIG_1___")] public static extern IntPtr FbxNode_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxNode_AddChild___")] public static extern int FbxNode_AddChild(IntPtr self, IntPtr pNode);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetChildCount__SWIG_0___")] public static extern int FbxNode_GetChildCount(IntPtr self, int recursive);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetChild___")] public static extern IntPtr FbxNode_GetChild(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetParent___")] public static extern IntPtr FbxNode_GetParent(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_FindChild__SWIG_2___")] public static extern IntPtr FbxNode_FindChild(IntPtr self, string name);
    [DllImport(Lib, EntryPoint = P + "FbxNode_SetNodeAttribute___")] public static extern IntPtr FbxNode_SetNodeAttribute(IntPtr self, IntPtr pNodeAttribute);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetNodeAttribute___")] public static extern IntPtr FbxNode_GetNodeAttribute(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetMesh___")] public static extern IntPtr FbxNode_GetMesh(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_AddMaterial___")] public static extern int FbxNode_AddMaterial(IntPtr self, IntPtr pMaterial);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetMaterialCount___")] public static extern int FbxNode_GetMaterialCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetMaterial___")] public static extern IntPtr FbxNode_GetMaterial(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetMaterialIndex___")] public static extern int FbxNode_GetMaterialIndex(IntPtr self, string name);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetVisibility___")] public static extern int FbxNode_GetVisibility(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_SetVisibility___")] public static extern void FbxNode_SetVisibility(IntPtr self, int visible);
    [DllImport(Lib, EntryPoint = P + "FbxNode_LclTranslation_get___")] public static extern IntPtr FbxNode_LclTranslation_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_LclRotation_get___")] public static extern IntPtr FbxNode_LclRotation_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_LclScaling_get___")] public static extern IntPtr FbxNode_LclScaling_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_EvaluateGlobalTransform__SWIG_3___")] public static extern IntPtr FbxNode_EvaluateGlobalTransform(IntPtr self, IntPtr time);
    [DllImport(Lib, EntryPoint = P + "FbxNode_EvaluateGlobalTransform__SWIG_4___")] public static extern IntPtr FbxNode_EvaluateGlobalTransform(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_EvaluateLocalTransform__SWIG_4___")] public static extern IntPtr FbxNode_EvaluateLocalTransform(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetGeometricTranslation___")] public static extern FbxVector4 FbxNode_GetGeometricTranslation(IntPtr self, int pivotSet);
    [DllImport(Lib, EntryPoint = P + "FbxNode_SetGeometricTranslation___")] public static extern void FbxNode_SetGeometricTranslation(IntPtr self, int pivotSet, ref FbxVector4 value);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetGeometricRotation___")] public static extern FbxVector4 FbxNode_GetGeometricRotation(IntPtr self, int pivotSet);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetRotationOrder___")] public static extern void FbxNode_GetRotationOrder(IntPtr self, int pivotSet, out int order);
    [DllImport(Lib, EntryPoint = P + "FbxNode_SetRotationOrder___")] public static extern void FbxNode_SetRotationOrder(IntPtr self, int pivotSet, int order);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetTranslationLimits___")] public static extern IntPtr FbxNode_GetTranslationLimits(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxNull_Create__SWIG_0___")] public static extern IntPtr FbxNull_Create(IntPtr pManager, string name);

    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_GetAmbientColor___")] public static extern FbxColor FbxGlobalSettings_GetAmbientColor(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_SetAmbientColor___")] public static extern void FbxGlobalSettings_SetAmbientColor(IntPtr self, ref FbxColor colour);
    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_GetDefaultCamera___")] public static extern IntPtr FbxGlobalSettings_GetDefaultCamera(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_SetDefaultCamera___")] public static extern int FbxGlobalSettings_SetDefaultCamera(IntPtr self, string camera);

    [DllImport(Lib, EntryPoint = P + "new_FbxLimits___")] public static extern IntPtr new_FbxLimits();
    [DllImport(Lib, EntryPoint = P + "delete_FbxLimits___")] public static extern void delete_FbxLimits(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_SetActive___")] public static extern void FbxLimits_SetActive(IntPtr self, int active);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_SetMinActive___")] public static extern void FbxLimits_SetMinActive(IntPtr self, int x, int y, int z);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_SetMaxActive___")] public static extern void FbxLimits_SetMaxActive(IntPtr self, int x, int y, int z);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_GetMinYActive___")] public static extern int FbxLimits_GetMinYActive(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_SetMin___")] public static extern void FbxLimits_SetMin(IntPtr self, ref FbxDouble3 value);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_SetMax___")] public static extern void FbxLimits_SetMax(IntPtr self, ref FbxDouble3 value);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_GetMax___")] public static extern FbxDouble3 FbxLimits_GetMax(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLimits_Apply___")] public static extern FbxDouble3 FbxLimits_Apply(IntPtr self, ref FbxDouble3 value);
}

// Scenes as the groups build them; every handle is the group's.
static class Build {
    // A new manager with one scene in it.
    public static IntPtr Scene(out IntPtr manager) {
        manager = Host.Keep(Native.FbxManager_Create());
        return Host.Keep(Native.FbxScene_Create(manager, "scene"));
    }
    public static IntPtr Scene() {
        IntPtr manager;
        return Scene(out manager);
    }
    public static IntPtr ManagerOf(IntPtr scene) { return Host.Keep(Native.FbxObject_GetFbxManager(scene)); }
    // A new node under the parent, or under the scene's root.
    public static IntPtr Node(IntPtr scene, string name, IntPtr parent = default(IntPtr)) {
        IntPtr node = Host.Keep(Native.FbxNode_Create(scene, name));
        Native.FbxNode_AddChild(parent == IntPtr.Zero ? Host.Keep(Native.FbxScene_GetRootNode(scene)) : parent, node);
        return node;
    }
}

static class Scene {
    const int SourcePivot = 0;
    const int EulerXYZ = 0, EulerZYX = 5;

    static void SetDouble3(IntPtr property, double x, double y, double z) {
        var value = new FbxDouble3(x, y, z);
        Native.FbxPropertyDouble3_Set(property, ref value);
    }

    // A manager with a scene whose root holds body -> arm; the caller owns
    // the returned handles through the group.
    static IntPtr BuildScene(out IntPtr root, out IntPtr body, out IntPtr arm) {
        IntPtr scene = Build.Scene();
        root = Host.Keep(Native.FbxScene_GetRootNode(scene));
        body = Build.Node(scene, "body");
        arm = Build.Node(scene, "arm", body);
        return scene;
    }

    [CheckGroup]
    static void Hierarchy() {
        IntPtr root, body, arm;
        IntPtr scene = BuildScene(out root, out body, out arm);
        Check.NotNull("root node", root);
        Check.Equal("the root again is the same handle", root, Host.Keep(Native.FbxScene_GetRootNode(scene)));
        Check.Equal("direct children", 1, Native.FbxNode_GetChildCount(root, 0));
        Check.Equal("all descendants", 2, Native.FbxNode_GetChildCount(root, 1));
        Check.Equal("child is the same handle", body, Host.Keep(Native.FbxNode_GetChild(root, 0)));
        Check.Equal("parent is the same handle", body, Host.Keep(Native.FbxNode_GetParent(arm)));
        Check.Equal("found deep by name", arm, Host.Keep(Native.FbxNode_FindChild(root, "arm")));
        Check.Equal("no child past the end", IntPtr.Zero, Native.FbxNode_GetChild(root, 3));
        Check.Equal("nodes in the scene", 3, Native.FbxScene_GetNodeCount(scene));

        IntPtr marker = Host.Keep(Native.FbxNull_Create(Build.ManagerOf(scene), "marker"));
        Native.FbxNode_SetNodeAttribute(arm, marker);
        Check.Equal("the attribute is the same handle", marker, Host.Keep(Native.FbxNode_GetNodeAttribute(arm)));
        Check.Equal("a null attribute is no mesh", IntPtr.Zero, Native.FbxNode_GetMesh(arm));

        Check.Equal("visible at first", 1, Native.FbxNode_GetVisibility(arm));
        Native.FbxNode_SetVisibility(arm, 0);
        Check.Equal("hidden", 0, Native.FbxNode_GetVisibility(arm));
        Check.Reports("building reports nothing");

        Native.FbxObject_Destroy__SWIG_1(body);
        Check.Equal("a destroyed node's children", 0, Native.FbxNode_GetChildCount(body, 0));
        Check.Reported("a destroyed node reports", "Attempt to use destroyed FbxNode self");
        Check.Equal("adding a destroyed child", 0, Native.FbxNode_AddChild(root, body));
        Check.Reported("adding a destroyed child reports", "Attempt to use destroyed FbxNode pNode");
        Native.FbxManager_Destroy(Build.ManagerOf(scene));
    }

    [CheckGroup]
    static void Materials() {
        IntPtr root, body, arm;
        IntPtr scene = BuildScene(out root, out body, out arm);
        IntPtr manager = Build.ManagerOf(scene);
        IntPtr red = Host.Keep(Native.FbxSurfacePhong_Create__SWIG_0(manager, "red"));
        IntPtr blue = Host.Keep(Native.FbxSurfacePhong_Create__SWIG_0(manager, "blue"));
        Check.Equal("first material's index", 0, Native.FbxNode_AddMaterial(body, red));
        Check.Equal("second material's index", 1, Native.FbxNode_AddMaterial(body, blue));
        Check.Equal("material count", 2, Native.FbxNode_GetMaterialCount(body));
        Check.Equal("material is the same handle", blue, Host.Keep(Native.FbxNode_GetMaterial(body, 1)));
        Check.Equal("index by name", 1, Native.FbxNode_GetMaterialIndex(body, "blue"));
        Check.Equal("index of no such name", -1, Native.FbxNode_GetMaterialIndex(body, "green"));
        Check.Equal("the scene has the materials", 2, Native.FbxScene_GetMaterialCount(scene));
        Check.Equal("scene material by name", red, Host.Keep(Native.FbxScene_GetMaterial(scene, "red")));
        Check.Equal("scene material by no name", IntPtr.Zero, Native.FbxScene_GetMaterial(scene, null));
        Check.Reported("scene material by no name reports", "pName is null", "pName");
        Check.Equal("adding no material", 0, Native.FbxNode_AddMaterial(body, IntPtr.Zero));
        Check.Reported("adding no material reports", "FbxSurfaceMaterial is null", "pMaterial");
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void Transforms() {
        IntPtr root, body, arm;
        IntPtr scene = BuildScene(out root, out body, out arm);
        SetDouble3(Native.FbxNode_LclTranslation_get(body), 10, 0, 0);
        SetDouble3(Native.FbxNode_LclRotation_get(body), 0, 0, 90);
        SetDouble3(Native.FbxNode_LclScaling_get(body), 2, 2, 2);
        SetDouble3(Native.FbxNode_LclTranslation_get(arm), 1, 0, 0);
        Check.Near("translation read back by value", new double[] {10, 0, 0},
                   Native.FbxPropertyDouble3_Get(Native.FbxNode_LclTranslation_get(body)).ToArray(), 0);

        // The arm's (1, 0, 0) is scaled by 2 and turned onto Y, then moved by 10.
        IntPtr time = Host.Own(Native.FbxTime_FromSecondDouble(0), Native.delete_FbxTime);
        IntPtr global = Native.FbxNode_EvaluateGlobalTransform(arm, time);
        Check.Near("global translation of the arm", new double[] {10, 2, 0, 1}, Native.FbxAMatrix_GetT(global).ToArray(), 1e-9);
        Check.Near("global rotation of the arm", new double[] {0, 0, 90}, Native.FbxAMatrix_GetR(global).Xyz(), 1e-9);
        Check.Near("at infinite time too", new double[] {10, 2, 0, 1},
                   Native.FbxAMatrix_GetT(Native.FbxNode_EvaluateGlobalTransform(arm)).ToArray(), 1e-9);
        Check.Near("local translation of the arm", new double[] {1, 0, 0, 1},
                   Native.FbxAMatrix_GetT(Native.FbxNode_EvaluateLocalTransform(arm)).ToArray(), 1e-9);
        Check.Equal("evaluating at no time", IntPtr.Zero, Native.FbxNode_EvaluateGlobalTransform(arm, IntPtr.Zero));
        Check.Reported("evaluating at no time reports", "Attempt to dereference null FbxTime");

        var offset = new FbxVector4(0.5, 0.25, 0.125, 1);
        Native.FbxNode_SetGeometricTranslation(body, SourcePivot, ref offset);
        Check.Near("geometric translation by value", new double[] {0.5, 0.25, 0.125},
                   Native.FbxNode_GetGeometricTranslation(body, SourcePivot).Xyz(), 0);
        int order;
        Native.FbxNode_GetRotationOrder(body, SourcePivot, out order);
        Check.Equal("rotation order XYZ at first", EulerXYZ, order);
        Native.FbxNode_SetRotationOrder(body, SourcePivot, EulerZYX);
        Native.FbxNode_GetRotationOrder(body, SourcePivot, out order);
        Check.Equal("rotation order ZYX", EulerZYX, order);

        Native.FbxObject_Destroy__SWIG_1(arm);
        Check.Near("a destroyed node's vector is zeros", new double[] {0, 0, 0, 0},
                   Native.FbxNode_GetGeometricRotation(arm, SourcePivot).ToArray(), 0);
        Check.Reported("... and reports", "Attempt to use destroyed FbxNode self");
        Native.FbxManager_Destroy(Build.ManagerOf(scene));
    }

    [CheckGroup]
    static void LimitsAndSettings() {
        IntPtr root, body, arm;
        IntPtr scene = BuildScene(out root, out body, out arm);
        IntPtr limits = Host.Own(Native.new_FbxLimits(), Native.delete_FbxLimits);
        Native.FbxLimits_SetActive(limits, 1);
        Native.FbxLimits_SetMinActive(limits, 0, 1, 0);
        Native.FbxLimits_SetMaxActive(limits, 1, 0, 0);
        var low = new FbxDouble3(-1, -1, -1);
        var high = new FbxDouble3(1, 1, 1);
        Native.FbxLimits_SetMin(limits, ref low);
        Native.FbxLimits_SetMax(limits, ref high);
        Check.Equal("min Y flag", 1, Native.FbxLimits_GetMinYActive(limits));
        Check.Near("max by value", new double[] {1, 1, 1}, Native.FbxLimits_GetMax(limits).ToArray(), 0);
        var value = new FbxDouble3(5, -5, 5);
        Check.Near("clamped where flags are set", new double[] {1, -1, 5}, Native.FbxLimits_Apply(limits, ref value).ToArray(), 0);
        Check.NotNull("a node's limits live in the node", Native.FbxNode_GetTranslationLimits(body));
        Check.Near("limits of nothing", new double[] {0, 0, 0}, Native.FbxLimits_Apply(IntPtr.Zero, ref value).ToArray(), 0);
        Check.Reported("limits of nothing report", "'this' is null (FbxLimits)", "this");

        IntPtr settings = Host.Keep(Native.FbxScene_GetGlobalSettings(scene));
        var ambient = new FbxColor(0.25, 0.5, 0.75, 1);
        Native.FbxGlobalSettings_SetAmbientColor(settings, ref ambient);
        Check.Near("ambient colour by value", ambient.ToArray(), Native.FbxGlobalSettings_GetAmbientColor(settings).ToArray(), 0);
        Check.Equal("default camera set", 1, Native.FbxGlobalSettings_SetDefaultCamera(settings, "Producer Top"));
        Check.Equal("default camera", "Producer Top", Host.Text(Native.FbxGlobalSettings_GetDefaultCamera(settings)));
        Check.Equal("no default camera", 0, Native.FbxGlobalSettings_SetDefaultCamera(settings, null));
        Native.FbxManager_Destroy(Build.ManagerOf(scene));
        Check.Near("a destroyed settings' colour is zeros", new double[] {0, 0, 0, 0},
                   Native.FbxGlobalSettings_GetAmbientColor(settings).ToArray(), 0);
        Check.Reported("... and reports", "Attempt to use destroyed FbxGlobalSettings self");
    }
}

}  // namespace VantrelHost
