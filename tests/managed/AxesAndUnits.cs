// Axis systems and units as a viewer uses them on a scene made in another
// tool: read what the scene's settings name, compare with the viewer's own,
// and convert the scene to metres and Y up. A unit is a plain pair of
// doubles the host can read at the address it gets, or build itself and
// pass by address.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

[StructLayout(LayoutKind.Sequential)]
struct FbxSystemUnit {
    public double ScaleFactor, Multiplier;
    public FbxSystemUnit(double scaleFactor, double multiplier) {
        ScaleFactor = scaleFactor;
        Multiplier = multiplier;
    }
}

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "new_FbxAxisSystem__SWIG_1___")] public static extern IntPtr new_FbxAxisSystem(int up, int front, int coordSystem);
    [DllImport(Lib, EntryPoint = P + "new_FbxAxisSystem__SWIG_3___")] public static extern IntPtr new_FbxAxisSystem(int predefined);
    [DllImport(Lib, EntryPoint = P + "delete_FbxAxisSystem___")] public static extern void delete_FbxAxisSystem(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAxisSystem_GetUpVector___")] public static extern int FbxAxisSystem_GetUpVector(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAxisSystem_GetFrontVector___")] public static extern int FbxAxisSystem_GetFrontVector(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAxisSystem_GetCoorSystem___")] public static extern int FbxAxisSystem_GetCoorSystem(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAxisSystem__equals___")] public static extern int FbxAxisSystem__equals(IntPtr self, IntPtr other);
    [DllImport(Lib, EntryPoint = P + "FbxAxisSystem_ConvertScene___")] public static extern void FbxAxisSystem_ConvertScene(IntPtr self, IntPtr pScene);

    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_cm_get___")] public static extern IntPtr FbxSystemUnit_cm_get();
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_m_get___")] public static extern IntPtr FbxSystemUnit_m_get();
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_Inch_get___")] public static extern IntPtr FbxSystemUnit_Inch_get();
    [DllImport(Lib, EntryPoint = P + "new_FbxSystemUnit__SWIG_0___")] public static extern IntPtr new_FbxSystemUnit(double scaleFactor, double multiplier);
    [DllImport(Lib, EntryPoint = P + "delete_FbxSystemUnit___")] public static extern void delete_FbxSystemUnit(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_GetScaleFactor___")] public static extern double FbxSystemUnit_GetScaleFactor(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_GetScaleFactor___")] public static extern double FbxSystemUnit_GetScaleFactor(ref FbxSystemUnit self);
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_GetScaleFactorAsString__SWIG_0___")] public static extern IntPtr FbxSystemUnit_GetScaleFactorAsString(ref FbxSystemUnit self, int abbreviated);
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_GetConversionFactorTo___")] public static extern double FbxSystemUnit_GetConversionFactorTo(IntPtr self, ref FbxSystemUnit target);
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit__equals___")] public static extern int FbxSystemUnit__equals(IntPtr self, ref FbxSystemUnit other);
    [DllImport(Lib, EntryPoint = P + "FbxSystemUnit_ConvertScene__SWIG_0___")] public static extern void FbxSystemUnit_ConvertScene(IntPtr self, IntPtr pScene, IntPtr options);
    [DllImport(Lib, EntryPoint = P + "new_FbxSystemUnit_ConversionOptions___")] public static extern IntPtr new_FbxSystemUnit_ConversionOptions();
    [DllImport(Lib, EntryPoint = P + "delete_FbxSystemUnit_ConversionOptions___")] public static extern void delete_FbxSystemUnit_ConversionOptions(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_GetAxisSystem___")] public static extern IntPtr FbxGlobalSettings_GetAxisSystem(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_SetAxisSystem___")] public static extern void FbxGlobalSettings_SetAxisSystem(IntPtr self, IntPtr axes);
    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_GetSystemUnit___")] public static extern IntPtr FbxGlobalSettings_GetSystemUnit(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxGlobalSettings_SetSystemUnit___")] public static extern void FbxGlobalSettings_SetSystemUnit(IntPtr self, ref FbxSystemUnit unit);
}

static class AxesAndUnits {
    const int Y = 2, Z = 3, ParityOdd = 2, RightHanded = 0;
    // The predefined systems' index of the one that is Y up, front odd, right-handed.
    const int PredefinedYUp = 4;

    static FbxSystemUnit UnitAt(IntPtr address) { return (FbxSystemUnit)Marshal.PtrToStructure(address, typeof(FbxSystemUnit)); }

    [CheckGroup]
    static void UnitsAreTwoDoubles() {
        FbxSystemUnit metre = UnitAt(Native.FbxSystemUnit_m_get());
        Check.Near("a metre read at its address", 100, metre.ScaleFactor, 0);
        Check.Near("... with multiplier 1", 1, metre.Multiplier, 0);
        IntPtr made = Host.Own(Native.new_FbxSystemUnit(2.54, 1), Native.delete_FbxSystemUnit);
        Check.Near("a unit the library made", 2.54, UnitAt(made).ScaleFactor, 0);

        var inch = new FbxSystemUnit(2.54, 1);
        Check.Near("a unit the host built", 2.54, Native.FbxSystemUnit_GetScaleFactor(ref inch), 0);
        Check.Equal("... equals the library's inch", 1, Native.FbxSystemUnit__equals(Native.FbxSystemUnit_Inch_get(), ref inch));
        Check.Equal("... and has its name", "inch", Host.Text(Native.FbxSystemUnit_GetScaleFactorAsString(ref inch, 0)));
        Check.Near("metres to inches", 100 / 2.54, Native.FbxSystemUnit_GetConversionFactorTo(Native.FbxSystemUnit_m_get(), ref inch), 1e-12);
        Check.Reports("units report nothing");
        Check.Near("a unit of nothing", 0, Native.FbxSystemUnit_GetScaleFactor(IntPtr.Zero), 0);
        Check.Reported("... reports", "'this' is null (FbxSystemUnit)", "this");
    }

    [CheckGroup]
    static void SceneToMetresAndYUp() {
        IntPtr manager;
        IntPtr scene = Build.Scene(out manager);
        IntPtr node = Build.Node(scene, "box");
        var placed = new FbxDouble3(100, 200, 300);
        Native.FbxPropertyDouble3_Set(Native.FbxNode_LclTranslation_get(node), ref placed);

        // The scene says centimetres, Z up.
        IntPtr settings = Host.Keep(Native.FbxScene_GetGlobalSettings(scene));
        Native.FbxGlobalSettings_SetAxisSystem(settings, Host.Own(Native.new_FbxAxisSystem(Z, -ParityOdd, RightHanded), Native.delete_FbxAxisSystem));
        var centimetre = UnitAt(Native.FbxSystemUnit_cm_get());
        Native.FbxGlobalSettings_SetSystemUnit(settings, ref centimetre);
        IntPtr axes = Host.Own(Native.FbxGlobalSettings_GetAxisSystem(settings), Native.delete_FbxAxisSystem);
        Check.Equal("the scene's up axis", Z, Native.FbxAxisSystem_GetUpVector(axes));
        IntPtr viewer = Host.Own(Native.new_FbxAxisSystem(Y, ParityOdd, RightHanded), Native.delete_FbxAxisSystem);
        Check.Equal("the viewer's axes are a predefined system", 1,
                    Native.FbxAxisSystem__equals(viewer, Host.Own(Native.new_FbxAxisSystem(PredefinedYUp), Native.delete_FbxAxisSystem)));
        Check.Equal("... which are not the scene's", 0, Native.FbxAxisSystem__equals(viewer, axes));

        IntPtr options = Host.Own(Native.new_FbxSystemUnit_ConversionOptions(), Native.delete_FbxSystemUnit_ConversionOptions);
        Native.FbxSystemUnit_ConvertScene(Native.FbxSystemUnit_m_get(), scene, options);
        IntPtr unit = Host.Own(Native.FbxGlobalSettings_GetSystemUnit(settings), Native.delete_FbxSystemUnit);
        Check.Near("the scene is in metres now", 100, UnitAt(unit).ScaleFactor, 0);
        Check.Near("lengths shrink a hundredfold", new double[] {1, 2, 3, 1},
                   Native.FbxAMatrix_GetT(Native.FbxNode_EvaluateGlobalTransform(node)).ToArray(), 1e-9);

        // Z up to Y up turns a quarter about X: (x, y, z) lands on (x, z, -y).
        Native.FbxAxisSystem_ConvertScene(viewer, scene);
        IntPtr converted = Host.Own(Native.FbxGlobalSettings_GetAxisSystem(settings), Native.delete_FbxAxisSystem);
        Check.Equal("the scene is Y up now", 1, Native.FbxAxisSystem__equals(converted, viewer));
        Check.Near("the box seen Y up", new double[] {1, 3, -2, 1},
                   Native.FbxAMatrix_GetT(Native.FbxNode_EvaluateGlobalTransform(node)).ToArray(), 1e-9);
        Check.Reports("converting reports nothing");

        Native.FbxAxisSystem_ConvertScene(viewer, IntPtr.Zero);
        Check.Reported("converting no scene reports", "FbxScene is null", "pScene");
        Native.FbxManager_Destroy(manager);
    }
}

}  // namespace VantrelHost
