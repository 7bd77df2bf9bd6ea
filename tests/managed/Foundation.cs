// Library constants, the colour test, base-class casts, and the life of kit
// objects behind handles: create, name, destroy, release.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

[StructLayout(LayoutKind.Sequential)]
struct FbxColor {
    public double Red, Green, Blue, Alpha;
    public FbxColor(double red, double green, double blue, double alpha) {
        Red = red;
        Green = green;
        Blue = blue;
        Alpha = alpha;
    }
    public double[] ToArray() { return new[] {Red, Green, Blue, Alpha}; }
    public override string ToString() { return string.Format("({0}, {1}, {2}, {3})", Red, Green, Blue, Alpha); }
}

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FBXSDK_CAMERA_PERSPECTIVE_get___")] public static extern IntPtr FBXSDK_CAMERA_PERSPECTIVE_get();
    [DllImport(Lib, EntryPoint = P + "FBXSDK_CURVENODE_COMPONENT_X_get___")] public static extern IntPtr FBXSDK_CURVENODE_COMPONENT_X_get();
    [DllImport(Lib, EntryPoint = P + "FBXSDK_CURVENODE_COLOR_RED_get___")] public static extern IntPtr FBXSDK_CURVENODE_COLOR_RED_get();
    [DllImport(Lib, EntryPoint = P + "FBXSDK_CURVENODE_TRANSFORM_get___")] public static extern IntPtr FBXSDK_CURVENODE_TRANSFORM_get();
    [DllImport(Lib, EntryPoint = P + "FBXSDK_RENDERING_API_PREVIEW_get___")] public static extern IntPtr FBXSDK_RENDERING_API_PREVIEW_get();
    [DllImport(Lib, EntryPoint = P + "FBXSDK_SHADING_LANGUAGE_MRSL_get___")] public static extern IntPtr FBXSDK_SHADING_LANGUAGE_MRSL_get();
    [DllImport(Lib, EntryPoint = P + "FBXSDK_PROPERTY_ID_NULL_get___")] public static extern int FBXSDK_PROPERTY_ID_NULL_get();
    [DllImport(Lib, EntryPoint = P + "FBX_MAIN_SECTION_get___")] public static extern int FBX_MAIN_SECTION_get();
    [DllImport(Lib, EntryPoint = P + "FBX_EXTENSION_SECTION_0_get___")] public static extern int FBX_EXTENSION_SECTION_0_get();

    [DllImport(Lib, EntryPoint = P + "IsValidColor___")] public static extern int IsValidColor(ref FbxColor pColor);
    [DllImport(Lib, EntryPoint = P + "IsValidColor___")] public static extern int IsValidColor(IntPtr pColor);

    [DllImport(Lib, EntryPoint = P + "FbxObject_SWIGUpcast___")] public static extern IntPtr FbxObject_SWIGUpcast(IntPtr p);
    [DllImport(Lib, EntryPoint = P + "FbxNode_SWIGUpcast___")] public static extern IntPtr FbxNode_SWIGUpcast(IntPtr p);

    [DllImport(Lib, EntryPoint = P + "FbxManager_Create___")] public static extern IntPtr FbxManager_Create();
    [DllImport(Lib, EntryPoint = P + "FbxManager_Destroy___")] public static extern void FbxManager_Destroy(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_Create__SWIG_0___")] public static extern IntPtr FbxObject_Create__SWIG_0(IntPtr pManager, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxObject_Create__SWIG_1___")] public static extern IntPtr FbxObject_Create__SWIG_1(IntPtr pContainer, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetName___")] public static extern IntPtr FbxObject_GetName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_SetName___")] public static extern void FbxObject_SetName(IntPtr self, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetInitialName___")] public static extern IntPtr FbxObject_GetInitialName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_Destroy__SWIG_0___")] public static extern void FbxObject_Destroy__SWIG_0(IntPtr self, int pRecursive);
    [DllImport(Lib, EntryPoint = P + "FbxObject_Destroy__SWIG_1___")] public static extern void FbxObject_Destroy__SWIG_1(IntPtr self);
}

static class Foundation {
    [CheckGroup]
    static void Constants() {
        var texts = new[] {
            Tuple.Create("FBXSDK_CAMERA_PERSPECTIVE_get", (Func<IntPtr>)Native.FBXSDK_CAMERA_PERSPECTIVE_get, "Producer Perspective"),
            Tuple.Create("FBXSDK_CURVENODE_COMPONENT_X_get", (Func<IntPtr>)Native.FBXSDK_CURVENODE_COMPONENT_X_get, "X"),
            Tuple.Create("FBXSDK_CURVENODE_COLOR_RED_get", (Func<IntPtr>)Native.FBXSDK_CURVENODE_COLOR_RED_get, "X"),
            Tuple.Create("FBXSDK_CURVENODE_TRANSFORM_get", (Func<IntPtr>)Native.FBXSDK_CURVENODE_TRANSFORM_get, "Transform"),
            Tuple.Create("FBXSDK_RENDERING_API_PREVIEW_get", (Func<IntPtr>)Native.FBXSDK_RENDERING_API_PREVIEW_get, "PreviewColorAPI"),
            Tuple.Create("FBXSDK_SHADING_LANGUAGE_MRSL_get", (Func<IntPtr>)Native.FBXSDK_SHADING_LANGUAGE_MRSL_get, "MentalRaySL"),
        };
        foreach (var t in texts) {
            IntPtr first = t.Item2(), second = t.Item2();
            Check.True(t.Item1 + " gives a new host string each call", first != second);
            Check.Equal(t.Item1, t.Item3, Host.Text(first));
            Check.Equal(t.Item1 + " again", t.Item3, Host.Text(second));
        }
        Check.Equal("FBXSDK_PROPERTY_ID_NULL_get", -1, Native.FBXSDK_PROPERTY_ID_NULL_get());
        Check.Equal("FBX_MAIN_SECTION_get", 0, Native.FBX_MAIN_SECTION_get());
        Check.Equal("FBX_EXTENSION_SECTION_0_get", 1, Native.FBX_EXTENSION_SECTION_0_get());
    }

    [CheckGroup]
    static void ColourByAddress() {
        var cases = new[] {
            Tuple.Create(new FbxColor(1, 1, 1, 1), 1),
            Tuple.Create(new FbxColor(0, 0, 0, 0), 1),
            Tuple.Create(new FbxColor(0.5, 0.25, 0.75, 1), 1),
            Tuple.Create(new FbxColor(1.0000001, 0, 0, 1), 0),
            Tuple.Create(new FbxColor(0, 0, 0, -0.0000001), 0),
            Tuple.Create(new FbxColor(0, 0, 1.5, 1), 0),
            Tuple.Create(new FbxColor(double.NaN, 0, 0, 1), 0),
            Tuple.Create(new FbxColor(0, 0, 0, double.NaN), 0),
        };
        foreach (var c in cases) {
            FbxColor colour = c.Item1;
            Check.Equal("IsValidColor" + colour, c.Item2, Native.IsValidColor(ref colour));
            Check.Near("IsValidColor leaves the colour alone" + colour, c.Item1.ToArray(), colour.ToArray(), 0);
        }
        Check.Equal("IsValidColor of null is false", 0, Native.IsValidColor(IntPtr.Zero));
        Check.Reported("IsValidColor of null reports", "FbxColor const & type is null");
    }

    [CheckGroup]
    static void BaseClassCasts() {
        var address = new IntPtr(0x10000);
        Check.Equal("FbxObject cast moves by 8", new IntPtr(0x10008), Native.FbxObject_SWIGUpcast(address));
        Check.Equal("FbxObject cast of null", IntPtr.Zero, Native.FbxObject_SWIGUpcast(IntPtr.Zero));
        Check.Equal("FbxNode cast is the identity", address, Native.FbxNode_SWIGUpcast(address));
        Check.Equal("FbxNode cast of null", IntPtr.Zero, Native.FbxNode_SWIGUpcast(IntPtr.Zero));
    }

    [CheckGroup]
    static void ObjectsAndNames() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        Check.NotNull("manager created", manager);
        Check.True("new handle holds its object", Host.ObjectOf(manager) != IntPtr.Zero);
        Check.Equal("new handle counts one reference", 1, Host.RefCountOf(manager));

        IntPtr first = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "first"));
        IntPtr inner = Host.Keep(Native.FbxObject_Create__SWIG_1(first, "inner"));
        Check.NotNull("object created in the manager", first);
        Check.NotNull("object created in a container", inner);
        Check.Equal("name of a new object", "first", Host.Text(Native.FbxObject_GetName(first)));
        Check.Equal("name of an object in a container", "inner", Host.Text(Native.FbxObject_GetName(inner)));

        Native.FbxObject_SetName(first, "renamed");
        Check.Equal("name after SetName", "renamed", Host.Text(Native.FbxObject_GetName(first)));
        Check.Equal("initial name stays", "first", Host.Text(Native.FbxObject_GetInitialName(first)));

        // The host sends texts as 8-bit UTF-8 here; they come back unchanged.
        const string accented = "Kübel_ß_\u00e9";
        Native.FbxObject_SetName(inner, accented);
        Check.Equal("8-bit name round trip", accented, Host.Text(Native.FbxObject_GetName(inner)));
        Native.FbxObject_SetName(inner, null);
        Check.Equal("a null name gives the empty name", "", Host.Text(Native.FbxObject_GetName(inner)));
        Check.Reports("names report nothing");

        Native.FbxManager_Destroy(manager);
        Check.Equal("manager destroy clears its handle", IntPtr.Zero, Host.ObjectOf(manager));
        Check.Equal("manager destroy clears its objects' handles", IntPtr.Zero, Host.ObjectOf(first));
        Check.Equal("... and nested ones", IntPtr.Zero, Host.ObjectOf(inner));
        Check.Reports("destroying reports nothing");
    }

    [CheckGroup]
    static void DestroyedObjects() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr doomed = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "doomed"));
        Check.Equal("name before destroy", "doomed", Host.Text(Native.FbxObject_GetName(doomed)));

        Native.FbxObject_Destroy__SWIG_1(doomed);
        Check.Reports("destroy reports nothing");
        Check.Equal("destroyed handle reads 0", IntPtr.Zero, Host.ObjectOf(doomed));
        Check.Equal("destroyed handle keeps its reference", 1, Host.RefCountOf(doomed));

        Check.Equal("GetName on a destroyed object is null", IntPtr.Zero, Native.FbxObject_GetName(doomed));
        Check.Reported("GetName on a destroyed object reports", "Attempt to use destroyed FbxObject self");
        Native.FbxObject_SetName(doomed, "again");
        Check.Reported("SetName on a destroyed object reports", "Attempt to use destroyed FbxObject self");
        Check.Equal("creating in a destroyed container is null", IntPtr.Zero, Native.FbxObject_Create__SWIG_1(doomed, "x"));
        Check.Reported("creating in a destroyed container reports", "Attempt to use destroyed FbxObject pContainer");

        // Any nonzero boolean is true: a recursive destroy takes the sources.
        IntPtr parent = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "parent"));
        IntPtr child = Host.Keep(Native.FbxObject_Create__SWIG_1(parent, "child"));
        IntPtr keep = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "keep"));
        Native.FbxObject_Destroy__SWIG_0(parent, 7);
        Check.Equal("recursive destroy takes the object", IntPtr.Zero, Host.ObjectOf(parent));
        Check.Equal("recursive destroy takes its sources", IntPtr.Zero, Host.ObjectOf(child));
        Check.True("recursive destroy leaves the rest", Host.ObjectOf(keep) != IntPtr.Zero);

        Native.FbxManager_Destroy(manager);
        Native.FbxManager_Destroy(manager);
        Check.Reported("destroying a manager twice reports", "Attempt to use destroyed FbxManager self");
    }

    [CheckGroup]
    static void NullArguments() {
        Check.Equal("GetName of null", IntPtr.Zero, Native.FbxObject_GetName(IntPtr.Zero));
        Check.Reported("GetName of null reports", "FbxObject is null", "self");
        Check.Equal("Create without manager", IntPtr.Zero, Native.FbxObject_Create__SWIG_0(IntPtr.Zero, "n"));
        Check.Reported("Create without manager reports", "FbxManager is null", "pManager");
        Check.Equal("Create without container", IntPtr.Zero, Native.FbxObject_Create__SWIG_1(IntPtr.Zero, "n"));
        Check.Reported("Create without container reports", "FbxObject is null", "pContainer");
        Native.CSharp_Globals_Release_WeakPointerHandle(IntPtr.Zero);
        Check.Reports("releasing null does nothing");
    }
}

}  // namespace VantrelHost
