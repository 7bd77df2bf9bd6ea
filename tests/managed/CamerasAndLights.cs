// A camera and a spot light as a viewer sets up its view: the camera's
// aperture, aspect and clipping planes and a focal length worked out from an
// angle of view; the light's type, colour (three doubles by value), cone and
// shadow texture; both reached through their nodes and typed properties.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxCamera_Create__SWIG_0___")] public static extern IntPtr FbxCamera_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_SetApertureMode___")] public static extern void FbxCamera_SetApertureMode(IntPtr self, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_GetApertureMode___")] public static extern int FbxCamera_GetApertureMode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_SetApertureWidth___")] public static extern void FbxCamera_SetApertureWidth(IntPtr self, double width);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_GetApertureWidth___")] public static extern double FbxCamera_GetApertureWidth(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_SetAspect___")] public static extern void FbxCamera_SetAspect(IntPtr self, int mode, double width, double height);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_GetAspectRatioMode___")] public static extern int FbxCamera_GetAspectRatioMode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_SetNearPlane___")] public static extern void FbxCamera_SetNearPlane(IntPtr self, double distance);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_GetNearPlane___")] public static extern double FbxCamera_GetNearPlane(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_SetFarPlane___")] public static extern void FbxCamera_SetFarPlane(IntPtr self, double distance);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_GetFarPlane___")] public static extern double FbxCamera_GetFarPlane(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_ComputeFocalLength___")] public static extern double FbxCamera_ComputeFocalLength(IntPtr self, double angleOfView);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_AspectWidth_get___")] public static extern IntPtr FbxCamera_AspectWidth_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_FieldOfView_get___")] public static extern IntPtr FbxCamera_FieldOfView_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCamera_ProjectionType_get___")] public static extern IntPtr FbxCamera_ProjectionType_get(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxLight_Create__SWIG_0___")] public static extern IntPtr FbxLight_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxLight_LightType_get___")] public static extern IntPtr FbxLight_LightType_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLight_Color_get___")] public static extern IntPtr FbxLight_Color_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLight_Intensity_get___")] public static extern IntPtr FbxLight_Intensity_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLight_OuterAngle_get___")] public static extern IntPtr FbxLight_OuterAngle_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLight_CastLight_get___")] public static extern IntPtr FbxLight_CastLight_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLight_LeftBarnDoor_get___")] public static extern IntPtr FbxLight_LeftBarnDoor_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLight_SetShadowTexture___")] public static extern void FbxLight_SetShadowTexture(IntPtr self, IntPtr pTexture);
    [DllImport(Lib, EntryPoint = P + "FbxLight_GetShadowTexture___")] public static extern IntPtr FbxLight_GetShadowTexture(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxFileTexture_Create__SWIG_0___")] public static extern IntPtr FbxFileTexture_Create(IntPtr pManager, string name);

    [DllImport(Lib, EntryPoint = P + "FbxNode_GetCamera___")] public static extern IntPtr FbxNode_GetCamera(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxNode_GetLight___")] public static extern IntPtr FbxNode_GetLight(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_GetName___")] public static extern IntPtr FbxProperty_GetName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble_EvaluateValue__SWIG_2___")] public static extern double FbxPropertyDouble_EvaluateValue(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyFloat_Get___")] public static extern float FbxPropertyFloat_Get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyFloat_Set___")] public static extern IntPtr FbxPropertyFloat_Set(IntPtr self, float value);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyELightType_Get___")] public static extern int FbxPropertyELightType_Get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyELightType_Set___")] public static extern IntPtr FbxPropertyELightType_Set(IntPtr self, int value);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyEProjectionType_Get___")] public static extern int FbxPropertyEProjectionType_Get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyEProjectionType_Set___")] public static extern IntPtr FbxPropertyEProjectionType_Set(IntPtr self, int value);
}

static class CamerasAndLights {
    const int ApertureHorizontal = 1, FixedRatio = 1;
    const int Perspective = 0, Orthogonal = 1;
    const int Spot = 2;

    // A node under the root holding the attribute.
    static IntPtr Holder(IntPtr scene, string name, IntPtr attribute) {
        IntPtr node = Build.Node(scene, name);
        Native.FbxNode_SetNodeAttribute(node, attribute);
        return node;
    }

    [CheckGroup]
    static void Camera() {
        IntPtr manager;
        IntPtr scene = Build.Scene(out manager);
        IntPtr camera = Host.Keep(Native.FbxCamera_Create(manager, "view"));
        IntPtr node = Holder(scene, "viewer", camera);
        Check.Equal("the node's camera is the same handle", camera, Host.Keep(Native.FbxNode_GetCamera(node)));
        Check.Equal("a camera node has no light", IntPtr.Zero, Native.FbxNode_GetLight(node));

        // A one-inch wide gate seeing 90 degrees across: half the width,
        // 12.7 mm, over tan 45 degrees.
        Native.FbxCamera_SetApertureMode(camera, ApertureHorizontal);
        Native.FbxCamera_SetApertureWidth(camera, 1.0);
        Check.Equal("aperture mode kept", ApertureHorizontal, Native.FbxCamera_GetApertureMode(camera));
        Check.Near("focal length for 90 degrees", 12.7, Native.FbxCamera_ComputeFocalLength(camera, 90), 1e-12);
        Check.Near("computing leaves the aperture", 1.0, Native.FbxCamera_GetApertureWidth(camera));

        Native.FbxCamera_SetNearPlane(camera, 0.5);
        Native.FbxCamera_SetFarPlane(camera, 5000);
        Check.Near("near plane", 0.5, Native.FbxCamera_GetNearPlane(camera));
        Check.Near("far plane", 5000, Native.FbxCamera_GetFarPlane(camera));
        Native.FbxCamera_SetAspect(camera, FixedRatio, 16, 9);
        Check.Equal("aspect mode kept", FixedRatio, Native.FbxCamera_GetAspectRatioMode(camera));
        Check.Near("aspect width is a property", 16, Native.FbxPropertyDouble_Get(Native.FbxCamera_AspectWidth_get(camera)));

        IntPtr fieldOfView = Native.FbxCamera_FieldOfView_get(camera);
        Native.FbxPropertyDouble_Set(fieldOfView, 60);
        Check.Near("field of view through its property", 60, Native.FbxPropertyDouble_EvaluateValue(fieldOfView));
        IntPtr projection = Native.FbxCamera_ProjectionType_get(camera);
        Check.Equal("projection property's name", "CameraProjectionType", Host.Text(Native.FbxProperty_GetName(projection)));
        Check.Equal("perspective at first", Perspective, Native.FbxPropertyEProjectionType_Get(projection));
        Native.FbxPropertyEProjectionType_Set(projection, Orthogonal);
        Check.Equal("orthogonal", Orthogonal, Native.FbxPropertyEProjectionType_Get(Native.FbxCamera_ProjectionType_get(camera)));
        Check.Reports("setting up the camera reports nothing");

        Native.FbxObject_Destroy__SWIG_1(camera);
        Check.Near("a destroyed camera's near plane", 0, Native.FbxCamera_GetNearPlane(camera));
        Check.Reported("... reports", "Attempt to use destroyed FbxCamera self");
        Check.Equal("the node has no camera left", IntPtr.Zero, Native.FbxNode_GetCamera(node));
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void SpotLight() {
        IntPtr manager;
        IntPtr scene = Build.Scene(out manager);
        IntPtr light = Host.Keep(Native.FbxLight_Create(manager, "key"));
        IntPtr node = Holder(scene, "lamp", light);
        Check.Equal("the node's light is the same handle", light, Host.Keep(Native.FbxNode_GetLight(node)));

        Native.FbxPropertyELightType_Set(Native.FbxLight_LightType_get(light), Spot);
        Check.Equal("a spot light", Spot, Native.FbxPropertyELightType_Get(Native.FbxLight_LightType_get(light)));
        var warm = new FbxDouble3(1, 0.75, 0.5);
        Native.FbxPropertyDouble3_Set(Native.FbxLight_Color_get(light), ref warm);
        Check.Near("colour by value", warm.ToArray(), Native.FbxPropertyDouble3_Get(Native.FbxLight_Color_get(light)).ToArray(), 0);
        Native.FbxPropertyDouble_Set(Native.FbxLight_Intensity_get(light), 250);
        Check.Near("intensity", 250, Native.FbxPropertyDouble_EvaluateValue(Native.FbxLight_Intensity_get(light)));
        Native.FbxPropertyDouble_Set(Native.FbxLight_OuterAngle_get(light), 45);
        Check.Near("cone", 45, Native.FbxPropertyDouble_Get(Native.FbxLight_OuterAngle_get(light)));
        Native.FbxPropertyFloat_Set(Native.FbxLight_LeftBarnDoor_get(light), 12.5f);
        Check.Near("a barn door is a float", 12.5, Native.FbxPropertyFloat_Get(Native.FbxLight_LeftBarnDoor_get(light)));
        Check.Equal("cast-light property's name", "CastLightOnObject", Host.Text(Native.FbxProperty_GetName(Native.FbxLight_CastLight_get(light))));

        Check.Equal("no shadow texture yet", IntPtr.Zero, Native.FbxLight_GetShadowTexture(light));
        IntPtr gobo = Host.Keep(Native.FbxFileTexture_Create(manager, "gobo"));
        Native.FbxLight_SetShadowTexture(light, gobo);
        Check.Equal("the shadow texture is the same handle", gobo, Host.Keep(Native.FbxLight_GetShadowTexture(light)));
        Check.Reports("setting up the light reports nothing");

        IntPtr gone = Host.Keep(Native.FbxFileTexture_Create(manager, "gone"));
        Native.FbxObject_Destroy__SWIG_1(gone);
        Native.FbxLight_SetShadowTexture(light, gone);
        Check.Reported("a destroyed texture reports", "Attempt to use destroyed FbxTexture pTexture");
        Check.Equal("... and the first stays", gobo, Host.Keep(Native.FbxLight_GetShadowTexture(light)));
        Native.FbxManager_Destroy(manager);
    }
}

}  // namespace VantrelHost
