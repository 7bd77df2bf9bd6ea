// Time values, matrices and quaternions as the managed host holds them: value
// objects by address, four-double vectors returned by value and written
// through references, 8-bit characters, 64-bit counts and hash codes.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromFrame__SWIG_0___")] public static extern IntPtr FbxTime_FromFrame__SWIG_0(long frames, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromMilliSeconds___")] public static extern IntPtr FbxTime_FromMilliSeconds(long ms);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetRaw___")] public static extern long FbxTime_GetRaw(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetFrameSeparator__SWIG_0___")] public static extern byte FbxTime_GetFrameSeparator__SWIG_0(IntPtr self, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetTimeStringNoOptionalArgs___")] public static extern IntPtr FbxTime_GetTimeStringNoOptionalArgs(IntPtr self, int start, int end, int mode, int protocol);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetTime__SWIG_0___")] public static extern int FbxTime_GetTime__SWIG_0(IntPtr self, out int h, out int m, out int s, out int f, out int field, out int residual, int mode);
    [DllImport(Lib, EntryPoint = P + "delete_FbxTime___")] public static extern void delete_FbxTime(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "new_FbxTimeSpan__SWIG_1___")] public static extern IntPtr new_FbxTimeSpan__SWIG_1(IntPtr start, IntPtr stop);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_GetDuration___")] public static extern IntPtr FbxTimeSpan_GetDuration(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "delete_FbxTimeSpan___")] public static extern void delete_FbxTimeSpan(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "new_FbxAMatrix__SWIG_2___")] public static extern IntPtr new_FbxAMatrix__SWIG_2(ref TimeAndMatrices.Vector4 t, ref TimeAndMatrices.Vector4 r, ref TimeAndMatrices.Vector4 s);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetR___")] public static extern TimeAndMatrices.Vector4 FbxAMatrix_GetR(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_MultT___")] public static extern TimeAndMatrices.Vector4 FbxAMatrix_MultT(IntPtr self, ref TimeAndMatrices.Vector4 v);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_Inverse___")] public static extern IntPtr FbxAMatrix_Inverse(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetHashCode___")] public static extern int FbxAMatrix_GetHashCode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "new_FbxAMatrix__SWIG_0___")] public static extern IntPtr new_FbxAMatrix__SWIG_0();
    [DllImport(Lib, EntryPoint = P + "delete_FbxAMatrix___")] public static extern void delete_FbxAMatrix(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "new_FbxMatrix__SWIG_2___")] public static extern IntPtr new_FbxMatrix__SWIG_2(IntPtr affine);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_GetElements__SWIG_0___")] public static extern void FbxMatrix_GetElements__SWIG_0(IntPtr self, ref TimeAndMatrices.Vector4 t, IntPtr q, ref TimeAndMatrices.Vector4 shear, ref TimeAndMatrices.Vector4 s, ref double sign);
    [DllImport(Lib, EntryPoint = P + "delete_FbxMatrix___")] public static extern void delete_FbxMatrix(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "new_FbxQuaternion__SWIG_0___")] public static extern IntPtr new_FbxQuaternion__SWIG_0();
    [DllImport(Lib, EntryPoint = P + "FbxQuaternion_GetAtUnchecked___")] public static extern double FbxQuaternion_GetAtUnchecked(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxQuaternion_GetHashCode___")] public static extern int FbxQuaternion_GetHashCode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "delete_FbxQuaternion___")] public static extern void delete_FbxQuaternion(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxDouble4x4__get___")] public static extern TimeAndMatrices.Vector4 FbxDouble4x4__get(IntPtr self, int row);
}

static class TimeAndMatrices {
    [StructLayout(LayoutKind.Sequential)]
    public struct Vector4 {
        public double X, Y, Z, W;
        public Vector4(double x, double y, double z, double w) {
            X = x;
            Y = y;
            Z = z;
            W = w;
        }
        public double[] ToArray() { return new[] {X, Y, Z, W}; }
    }

    const int Frames30 = 6, NTSCDrop = 8;

    [CheckGroup]
    static void Times() {
        IntPtr time = Native.FbxTime_FromFrame__SWIG_0(1800, NTSCDrop);
        Check.Equal("a 64-bit raw count", 1800L * 4708704, Native.FbxTime_GetRaw(time));
        Check.Equal("the drop-frame separator as an 8-bit character", (byte)';', Native.FbxTime_GetFrameSeparator__SWIG_0(time, NTSCDrop));
        Check.Equal("a drop-frame label", "00:01:00;02",
                    Host.Text(Native.FbxTime_GetTimeStringNoOptionalArgs(time, 0, 3, NTSCDrop, 0)));
        int h, m, s, f, field, residual;
        Check.Equal("parts through out parameters", 1, Native.FbxTime_GetTime__SWIG_0(time, out h, out m, out s, out f, out field, out residual, NTSCDrop));
        Check.Equal("the label's frame", 2, f);
        Check.Equal("the label's minute", 1, m);

        IntPtr ms = Native.FbxTime_FromMilliSeconds(1);
        Check.Equal("a millisecond in ticks", 141120L, Native.FbxTime_GetRaw(ms));
        IntPtr span = Native.new_FbxTimeSpan__SWIG_1(time, ms);
        IntPtr duration = Native.FbxTimeSpan_GetDuration(span);
        Check.Equal("a backward span's duration", 1800L * 4708704 - 141120, Native.FbxTime_GetRaw(duration));
        Check.Equal("a null start makes no span", IntPtr.Zero, Native.new_FbxTimeSpan__SWIG_1(IntPtr.Zero, ms));
        Check.Reported("a null start reports", "Attempt to dereference null FbxTime");

        foreach (IntPtr t in new[] {time, ms, duration}) Native.delete_FbxTime(t);
        Native.delete_FbxTimeSpan(span);
        Check.Reports("freeing reports nothing");
    }

    [CheckGroup]
    static void Matrices() {
        var t = new Vector4(1, 2, 3, 1);
        var r = new Vector4(0, 0, 90, 0);
        var s = new Vector4(2, 2, 2, 0);
        IntPtr m = Native.new_FbxAMatrix__SWIG_2(ref t, ref r, ref s);
        Check.Near("rotation returned by value", new double[] {0, 0, 90, 1}, Native.FbxAMatrix_GetR(m).ToArray());
        var point = new Vector4(1, 0, 0, 1);
        Check.Near("a point transformed", new double[] {1, 4, 3, 1}, Native.FbxAMatrix_MultT(m, ref point).ToArray());
        IntPtr inverse = Native.FbxAMatrix_Inverse(m);
        Check.Near("the inverse undoes the translation", new double[] {-1, 0.5, -1.5, 1},
                   Native.FbxDouble4x4__get(inverse, 3).ToArray());

        IntPtr identity = Native.new_FbxAMatrix__SWIG_0();
        Check.Equal("the identity's hash", -1081139649, Native.FbxAMatrix_GetHashCode(identity));
        IntPtr unit = Native.new_FbxQuaternion__SWIG_0();
        Check.Equal("the unit quaternion's hash", 1072693248, Native.FbxQuaternion_GetHashCode(unit));

        IntPtr general = Native.new_FbxMatrix__SWIG_2(m);
        Vector4 outT = new Vector4(), outShear = new Vector4(), outS = new Vector4();
        double sign = 0;
        Native.FbxMatrix_GetElements__SWIG_0(general, ref outT, unit, ref outShear, ref outS, ref sign);
        Check.Near("decomposed translation", new double[] {1, 2, 3, 1}, outT.ToArray());
        Check.Near("decomposed scaling", new double[] {2, 2, 2, 1}, outS.ToArray());
        Check.Near("decomposed rotation in the quaternion", Math.Sqrt(0.5), Native.FbxQuaternion_GetAtUnchecked(unit, 3));
        Check.Equal("no mirror", 1.0, sign);
        outT = new Vector4(9, 9, 9, 9);
        Native.FbxMatrix_GetElements__SWIG_0(general, ref outT, IntPtr.Zero, ref outShear, ref outS, ref sign);
        Check.Reported("a null quaternion reports", "FbxQuaternion & type is null");
        Check.Near("... and zeroes the translation", new double[] {0, 0, 0, 0}, outT.ToArray());

        foreach (IntPtr a in new[] {m, inverse, identity}) Native.delete_FbxAMatrix(a);
        Native.delete_FbxMatrix(general);
        Native.delete_FbxQuaternion(unit);
        Native.delete_FbxAMatrix(IntPtr.Zero);
        Check.Reported("deleting null reports", "'this' is null (FbxAMatrix)", "this");
    }
}

}  // namespace VantrelHost
