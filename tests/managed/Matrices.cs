// Matrix and quaternion arithmetic through the value-object exports, with
// FbxVector4 and FbxDouble4 results returned by value into C# structures.
using System;
using System.Linq;
using System.Runtime.InteropServices;

namespace VantrelHost {

[StructLayout(LayoutKind.Sequential)]
struct FbxVector4 {
    public double X, Y, Z, W;
    public FbxVector4(double x, double y, double z, double w) {
        X = x;
        Y = y;
        Z = z;
        W = w;
    }
    public double[] ToArray() { return new[] {X, Y, Z, W}; }
    public double[] Xyz() { return new[] {X, Y, Z}; }
}

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "new_FbxAMatrix__SWIG_0___")] public static extern IntPtr new_FbxAMatrix();
    [DllImport(Lib, EntryPoint = P + "new_FbxAMatrix__SWIG_2___")]
    public static extern IntPtr new_FbxAMatrix(ref FbxVector4 t, ref FbxVector4 r, ref FbxVector4 s);
    [DllImport(Lib, EntryPoint = P + "delete_FbxAMatrix___")] public static extern void delete_FbxAMatrix(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_Get___")] public static extern double FbxAMatrix_Get(IntPtr self, int row, int column);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetT___")] public static extern FbxVector4 FbxAMatrix_GetT(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetR___")] public static extern FbxVector4 FbxAMatrix_GetR(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetS___")] public static extern FbxVector4 FbxAMatrix_GetS(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetRow___")] public static extern FbxVector4 FbxAMatrix_GetRow(IntPtr self, int row);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetQ___")] public static extern IntPtr FbxAMatrix_GetQ(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_SetT___")] public static extern void FbxAMatrix_SetT(IntPtr self, ref FbxVector4 t);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_MultT___")] public static extern FbxVector4 FbxAMatrix_MultT(IntPtr self, ref FbxVector4 t);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_Inverse___")] public static extern IntPtr FbxAMatrix_Inverse(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_operator_Mul___")] public static extern IntPtr FbxAMatrix_operator_Mul(IntPtr self, IntPtr other);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_IsIdentity__SWIG_1___")] public static extern int FbxAMatrix_IsIdentity(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix__equals___")] public static extern int FbxAMatrix__equals(IntPtr self, IntPtr other);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_GetHashCode___")] public static extern int FbxAMatrix_GetHashCode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAMatrix_SWIGUpcast___")] public static extern IntPtr FbxAMatrix_SWIGUpcast(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "new_FbxMatrix__SWIG_2___")] public static extern IntPtr new_FbxMatrix(IntPtr affine);
    [DllImport(Lib, EntryPoint = P + "new_FbxMatrix__SWIG_5___")]
    public static extern IntPtr new_FbxMatrix(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
                                              double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33);
    [DllImport(Lib, EntryPoint = P + "delete_FbxMatrix___")] public static extern void delete_FbxMatrix(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_Get___")] public static extern double FbxMatrix_Get(IntPtr self, int row, int column);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_GetRow___")] public static extern FbxVector4 FbxMatrix_GetRow(IntPtr self, int row);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_GetColumn___")] public static extern FbxVector4 FbxMatrix_GetColumn(IntPtr self, int column);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_GetElements__SWIG_1___")]
    public static extern void FbxMatrix_GetElements(IntPtr self, out FbxVector4 t, out FbxVector4 r, out FbxVector4 shearing,
                                                    out FbxVector4 s, out double sign);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_GetElements__SWIG_0___")]
    public static extern void FbxMatrix_GetElements(IntPtr self, ref FbxVector4 t, IntPtr q, ref FbxVector4 shearing,
                                                    ref FbxVector4 s, ref double sign);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_operator_Add___")] public static extern IntPtr FbxMatrix_operator_Add(IntPtr self, IntPtr other);
    [DllImport(Lib, EntryPoint = P + "FbxMatrix_GetHashCode___")] public static extern int FbxMatrix_GetHashCode(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "new_FbxQuaternion__SWIG_2___")] public static extern IntPtr new_FbxQuaternion(double x, double y, double z, double w);
    [DllImport(Lib, EntryPoint = P + "new_FbxQuaternion__SWIG_3___")] public static extern IntPtr new_FbxQuaternion(double x, double y, double z);
    [DllImport(Lib, EntryPoint = P + "delete_FbxQuaternion___")] public static extern void delete_FbxQuaternion(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxQuaternion_GetAtUnchecked___")] public static extern double FbxQuaternion_GetAtUnchecked(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxQuaternion_DecomposeSphericalXYZ___")] public static extern FbxVector4 FbxQuaternion_DecomposeSphericalXYZ(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxQuaternion_GetHashCode___")] public static extern int FbxQuaternion_GetHashCode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxQuaternion_Length___")] public static extern double FbxQuaternion_Length(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "new_FbxDouble4x4__SWIG_1___")] public static extern IntPtr new_FbxDouble4x4(ref FbxVector4 row);
    [DllImport(Lib, EntryPoint = P + "delete_FbxDouble4x4___")] public static extern void delete_FbxDouble4x4(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxDouble4x4__get___")] public static extern FbxVector4 FbxDouble4x4__get(IntPtr self, int row);
    [DllImport(Lib, EntryPoint = P + "FbxDouble4x4__set___")] public static extern void FbxDouble4x4__set(IntPtr self, int row, ref FbxVector4 value);
    [DllImport(Lib, EntryPoint = P + "FbxDouble4x4__equals___")] public static extern int FbxDouble4x4__equals(IntPtr self, IntPtr other);
}

static class Matrices {
    static IntPtr OwnAffine(IntPtr m) { return Host.Own(m, Native.delete_FbxAMatrix); }
    static IntPtr OwnMatrix(IntPtr m) { return Host.Own(m, Native.delete_FbxMatrix); }
    static IntPtr OwnQuaternion(IntPtr q) { return Host.Own(q, Native.delete_FbxQuaternion); }

    [CheckGroup]
    static void AffineMatrices() {
        var t = new FbxVector4(1, 2, 3, 0);
        var r = new FbxVector4(0, 0, 90, 0);
        var s = new FbxVector4(2, 2, 2, 0);
        IntPtr m = OwnAffine(Native.new_FbxAMatrix(ref t, ref r, ref s));
        Check.Near("GetT by value", new double[] {1, 2, 3, 1}, Native.FbxAMatrix_GetT(m).ToArray());
        Check.Near("GetR by value", new double[] {0, 0, 90, 1}, Native.FbxAMatrix_GetR(m).ToArray(), 1e-9);
        Check.Near("GetS by value", new double[] {2, 2, 2, 1}, Native.FbxAMatrix_GetS(m).ToArray(), 1e-9);
        Check.Near("row 3 is the translation", new double[] {1, 2, 3, 1}, Native.FbxAMatrix_GetRow(m, 3).ToArray());
        Check.Near("element (3, 1)", 2.0, Native.FbxAMatrix_Get(m, 3, 1));

        // (1, 0, 0) scaled by 2, turned 90 degrees about Z, then moved.
        var point = new FbxVector4(1, 0, 0, 1);
        Check.Near("MultT of a point", new double[] {1, 4, 3}, Native.FbxAMatrix_MultT(m, ref point).Xyz(), 1e-9);
        Check.Near("MultT leaves its argument", new double[] {1, 0, 0, 1}, point.ToArray(), 0);

        IntPtr inverse = OwnAffine(Native.FbxAMatrix_Inverse(m));
        Check.Near("Inverse leaves this", new double[] {1, 2, 3, 1}, Native.FbxAMatrix_GetT(m).ToArray());
        Check.Near("the inverse undoes the translation", new double[] {-1, 0.5, -1.5, 1},
                   Native.FbxDouble4x4__get(inverse, 3).ToArray(), 1e-12);
        Check.Equal("m x inverse is the identity", 1, Native.FbxAMatrix_IsIdentity(OwnAffine(Native.FbxAMatrix_operator_Mul(m, inverse))));
        Check.Equal("m is not", 0, Native.FbxAMatrix_IsIdentity(m));

        IntPtr rotation = OwnQuaternion(Native.FbxAMatrix_GetQ(m));
        Check.Near("GetQ of 90 degrees about Z", new[] {0, 0, Math.Sqrt(0.5), Math.Sqrt(0.5)},
                   new[] {0, 1, 2, 3}.Select(i => Math.Abs(Native.FbxQuaternion_GetAtUnchecked(rotation, i))).ToArray(), 1e-9);

        IntPtr identity = OwnAffine(Native.new_FbxAMatrix());
        Check.Equal("identity hash", -1081139649, Native.FbxAMatrix_GetHashCode(identity));
        var zero = new FbxVector4(0, 0, 0, 0);
        var one = new FbxVector4(1, 1, 1, 0);
        IntPtr same = OwnAffine(Native.new_FbxAMatrix(ref zero, ref zero, ref one));
        Check.Equal("identity from T, R, S equals the default", 1, Native.FbxAMatrix__equals(identity, same));
        Check.Equal("equal matrices hash alike", Native.FbxAMatrix_GetHashCode(identity), Native.FbxAMatrix_GetHashCode(same));
        Native.FbxAMatrix_SetT(same, ref t);
        Check.Equal("SetT makes them differ", 0, Native.FbxAMatrix__equals(identity, same));

        // An affine matrix is a 4x4 storage: the cast is the identity and
        // the rows read through the storage's own export.
        Check.Equal("FbxAMatrix cast is the identity", m, Native.FbxAMatrix_SWIGUpcast(m));
        Check.Near("storage row 3 of an affine matrix", new double[] {1, 2, 3, 1},
                   Native.FbxDouble4x4__get(Native.FbxAMatrix_SWIGUpcast(m), 3).ToArray());
    }

    [CheckGroup]
    static void GeneralMatrices() {
        IntPtr m = OwnMatrix(Native.new_FbxMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
        Check.Near("sixteen doubles in row order", 7.0, Native.FbxMatrix_Get(m, 1, 2));
        Check.Near("GetRow by value", new double[] {5, 6, 7, 8}, Native.FbxMatrix_GetRow(m, 1).ToArray(), 0);
        Check.Near("GetColumn by value", new double[] {2, 6, 10, 14}, Native.FbxMatrix_GetColumn(m, 1).ToArray(), 0);
        IntPtr twice = OwnMatrix(Native.FbxMatrix_operator_Add(m, m));
        Check.Near("m + m", new double[] {26, 28, 30, 32}, Native.FbxMatrix_GetRow(twice, 3).ToArray(), 0);
        Check.Near("m + m leaves m", new double[] {13, 14, 15, 16}, Native.FbxMatrix_GetRow(m, 3).ToArray(), 0);

        var t = new FbxVector4(4, 5, 6, 0);
        var r = new FbxVector4(30, 0, 0, 0);
        var s = new FbxVector4(1, 3, 1, 0);
        IntPtr affine = OwnAffine(Native.new_FbxAMatrix(ref t, ref r, ref s));
        IntPtr general = OwnMatrix(Native.new_FbxMatrix(affine));
        Check.Equal("a matrix from an affine one hashes alike", Native.FbxAMatrix_GetHashCode(affine), Native.FbxMatrix_GetHashCode(general));
        FbxVector4 gotT, gotR, shearing, gotS;
        double sign;
        Native.FbxMatrix_GetElements(general, out gotT, out gotR, out shearing, out gotS, out sign);
        Check.Near("decomposed translation", new double[] {4, 5, 6}, gotT.Xyz(), 1e-9);
        Check.Near("decomposed rotation", new double[] {30, 0, 0}, gotR.Xyz(), 1e-9);
        Check.Near("decomposed scaling", new double[] {1, 3, 1}, gotS.Xyz(), 1e-9);
        Check.Near("decomposed shearing", new double[] {0, 0, 0}, shearing.Xyz(), 1e-9);
        Check.Near("decomposed sign", 1.0, sign);

        IntPtr q = OwnQuaternion(Native.new_FbxQuaternion(0, 0, 0, 1));
        FbxVector4 qT = new FbxVector4(), qShearing = new FbxVector4(), qS = new FbxVector4();
        double qSign = 0;
        Native.FbxMatrix_GetElements(general, ref qT, q, ref qShearing, ref qS, ref qSign);
        Check.Near("translation beside a quaternion", new double[] {4, 5, 6, 1}, qT.ToArray(), 1e-9);
        Check.Near("rotation in the quaternion", Math.Cos(Math.PI / 12), Math.Abs(Native.FbxQuaternion_GetAtUnchecked(q, 3)), 1e-9);
        qT = new FbxVector4(9, 9, 9, 9);
        Native.FbxMatrix_GetElements(general, ref qT, IntPtr.Zero, ref qShearing, ref qS, ref qSign);
        Check.Reported("a null quaternion reports", "FbxQuaternion & type is null");
        Check.Near("... and zeroes the translation", new double[] {0, 0, 0, 0}, qT.ToArray(), 0);
    }

    [CheckGroup]
    static void Quaternions() {
        IntPtr q = OwnQuaternion(Native.new_FbxQuaternion(1, 2, 3));
        Check.Near("three components and 1", new double[] {1, 2, 3, 1},
                   new[] {0, 1, 2, 3}.Select(i => Native.FbxQuaternion_GetAtUnchecked(q, i)).ToArray(), 0);
        Check.Near("length", Math.Sqrt(15), Native.FbxQuaternion_Length(q));
        Check.Equal("hash of (0, 0, 0, 0)", 0, Native.FbxQuaternion_GetHashCode(OwnQuaternion(Native.new_FbxQuaternion(0, 0, 0, 0))));
        Check.Equal("hash of (0, 0, 0, 1)", 1072693248, Native.FbxQuaternion_GetHashCode(OwnQuaternion(Native.new_FbxQuaternion(0, 0, 0, 1))));
        IntPtr quarter = OwnQuaternion(Native.new_FbxQuaternion(0, 0, Math.Sqrt(0.5), Math.Sqrt(0.5)));
        Check.Near("spherical XYZ by value", new double[] {0, 0, 90}, Native.FbxQuaternion_DecomposeSphericalXYZ(quarter).Xyz(), 1e-9);
    }

    [CheckGroup]
    static void Storage4x4() {
        var row = new FbxVector4(1, 2, 3, 4);
        IntPtr m = Host.Own(Native.new_FbxDouble4x4(ref row), Native.delete_FbxDouble4x4);
        Check.Near("every row set", new double[] {1, 2, 3, 4}, Native.FbxDouble4x4__get(m, 2).ToArray(), 0);
        IntPtr other = Host.Own(Native.new_FbxDouble4x4(ref row), Native.delete_FbxDouble4x4);
        Check.Equal("equal storages", 1, Native.FbxDouble4x4__equals(m, other));
        var holed = new FbxVector4(1, 2, double.NaN, 4);
        Native.FbxDouble4x4__set(other, 0, ref holed);
        Check.Near("row written", holed.ToArray(), Native.FbxDouble4x4__get(other, 0).ToArray(), 0);
        Check.Equal("a NaN is not equal to itself", 0, Native.FbxDouble4x4__equals(other, other));
    }

    [CheckGroup]
    static void NullValueObjects() {
        Check.Near("GetT of null is zeros", new double[] {0, 0, 0, 0}, Native.FbxAMatrix_GetT(IntPtr.Zero).ToArray(), 0);
        Check.Reported("GetT of null reports", "'this' is null (FbxAMatrix)", "this");
        Check.Equal("product with null", IntPtr.Zero, Native.FbxAMatrix_operator_Mul(OwnAffine(Native.new_FbxAMatrix()), IntPtr.Zero));
        Check.Reported("product with null reports", "FbxAMatrix const & type is null");
        Native.delete_FbxQuaternion(IntPtr.Zero);
        Check.Reported("deleting a null quaternion reports", "'this' is null (FbxQuaternion)", "this");
        Native.delete_FbxDouble4x4(IntPtr.Zero);
        Check.Reported("deleting a null storage reports", "'this' is null (FbxVectorTemplate4< FbxDouble4 >)", "this");
    }
}

}  // namespace VantrelHost
