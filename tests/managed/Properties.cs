// Properties through their value copies and typed members, data types,
// status objects and material properties: booleans, floats, doubles and
// FbxDouble3/FbxColor values crossing in both directions.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

[StructLayout(LayoutKind.Sequential)]
struct FbxDouble3 {
    public double X, Y, Z;
    public FbxDouble3(double x, double y, double z) {
        X = x;
        Y = y;
        Z = z;
    }
    public double[] ToArray() { return new[] {X, Y, Z}; }
}

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxDocument_Create__SWIG_0___")] public static extern IntPtr FbxDocument_Create__SWIG_0(IntPtr pManager, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_Create__SWIG_1___")] public static extern IntPtr FbxDocumentInfo_Create__SWIG_1(IntPtr pContainer, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_Original_ApplicationName_get___")] public static extern IntPtr FbxDocumentInfo_Original_ApplicationName_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_FindPropertyHierarchical__SWIG_1___")] public static extern IntPtr FbxObject_FindPropertyHierarchical__SWIG_1(IntPtr self, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxObject_FindProperty__SWIG_1___")] public static extern IntPtr FbxObject_FindProperty__SWIG_1(IntPtr self, string pName);

    [DllImport(Lib, EntryPoint = P + "FbxProperty_Create__SWIG_4___")] public static extern IntPtr FbxProperty_Create__SWIG_4(IntPtr pObject, IntPtr pDataType, string pName, string pLabel, int pCheckForDup, out int pWasFound);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_IsValid___")] public static extern int FbxProperty_IsValid(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxProperty__equals___")] public static extern int FbxProperty__equals(IntPtr self, IntPtr other);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_GetHierarchicalName___")] public static extern IntPtr FbxProperty_GetHierarchicalName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_GetFbxColor___")] public static extern FbxColor FbxProperty_GetFbxColor(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_Set__SWIG_1___")] public static extern int FbxProperty_Set__SWIG_1(IntPtr self, ref FbxColor value);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_GetString___")] public static extern IntPtr FbxProperty_GetString(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyString_SWIGUpcast___")] public static extern IntPtr FbxPropertyString_SWIGUpcast(IntPtr p);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyString_Set___")] public static extern IntPtr FbxPropertyString_Set(IntPtr self, string value);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble3_Set___")] public static extern IntPtr FbxPropertyDouble3_Set(IntPtr self, ref FbxDouble3 value);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble3_Get___")] public static extern FbxDouble3 FbxPropertyDouble3_Get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyBool_Set___")] public static extern IntPtr FbxPropertyBool_Set(IntPtr self, int value);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyBool_Get___")] public static extern int FbxPropertyBool_Get(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble3_EvaluateValue__SWIG_1___")] public static extern FbxDouble3 FbxPropertyDouble3_EvaluateValue__SWIG_1(IntPtr self, IntPtr time);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble3_EvaluateValue__SWIG_2___")] public static extern FbxDouble3 FbxPropertyDouble3_EvaluateValue__SWIG_2(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble_Set___")] public static extern IntPtr FbxPropertyDouble_Set(IntPtr self, double value);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble_Get___")] public static extern double FbxPropertyDouble_Get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPropertyString_Get___")] public static extern IntPtr FbxPropertyString_Get(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxSurfacePhong_Create__SWIG_0___")] public static extern IntPtr FbxSurfacePhong_Create__SWIG_0(IntPtr pManager, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxSurfaceMaterial_sDiffuse_get___")] public static extern IntPtr FbxSurfaceMaterial_sDiffuse_get();
    [DllImport(Lib, EntryPoint = P + "FbxSurfaceLambert_Diffuse_get___")] public static extern IntPtr FbxSurfaceLambert_Diffuse_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxSurfacePhong_Shininess_get___")] public static extern IntPtr FbxSurfacePhong_Shininess_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxSurfaceMaterial_ShadingModel_get___")] public static extern IntPtr FbxSurfaceMaterial_ShadingModel_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxSurfaceMaterial_MultiLayer_get___")] public static extern IntPtr FbxSurfaceMaterial_MultiLayer_get(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxColor4DT_get___")] public static extern IntPtr FbxColor4DT_get();
    [DllImport(Lib, EntryPoint = P + "FbxLocalTranslationDT_get___")] public static extern IntPtr FbxLocalTranslationDT_get();
    [DllImport(Lib, EntryPoint = P + "FbxBoolDT_get___")] public static extern IntPtr FbxBoolDT_get();
    [DllImport(Lib, EntryPoint = P + "FbxDouble3DT_get___")] public static extern IntPtr FbxDouble3DT_get();
    [DllImport(Lib, EntryPoint = P + "FbxDataType_GetName___")] public static extern IntPtr FbxDataType_GetName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxDataType_Is___")] public static extern int FbxDataType_Is(IntPtr self, IntPtr other);

    [DllImport(Lib, EntryPoint = P + "new_FbxStatus__SWIG_1___")] public static extern IntPtr new_FbxStatus__SWIG_1(int code);
    [DllImport(Lib, EntryPoint = P + "FbxStatus_GetErrorString___")] public static extern IntPtr FbxStatus_GetErrorString(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxStatus_SetCode__SWIG_1___")] public static extern void FbxStatus_SetCode__SWIG_1(IntPtr self, int code, string message);
    [DllImport(Lib, EntryPoint = P + "delete_FbxStatus___")] public static extern void delete_FbxStatus(IntPtr self);
}

static class Properties {
    [CheckGroup]
    static void DocumentsAndTheirInformation() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr document = Host.Keep(Native.FbxDocument_Create__SWIG_0(manager, "doc"));
        IntPtr first = Host.Keep(Native.FbxDocumentInfo_Create__SWIG_1(document, "first"));
        Native.FbxDocument_SetDocumentInfo(document, first);
        Native.FbxDocumentInfo_mTitle_set(first, "Title");
        Check.Equal("title", "Title", Host.Text(Native.FbxDocumentInfo_mTitle_get(first)));
        Check.Equal("made in the document: a member", 1, Native.FbxCollection_GetMemberCount(document));

        IntPtr second = Host.Keep(Native.FbxDocumentInfo_Create__SWIG_1(document, "second"));
        Native.FbxDocument_SetDocumentInfo(document, second);
        Check.True("the replaced information is destroyed", Host.ObjectOf(first) == IntPtr.Zero);
        Check.Equal("the new one is the document's", second, Host.Keep(Native.FbxDocument_GetDocumentInfo(document)));
        Native.FbxDocumentInfo_mTitle_get(first);
        Check.Reported("destroyed self", "Attempt to use destroyed FbxDocumentInfo self");

        IntPtr name = Native.FbxDocumentInfo_Original_ApplicationName_get(second);
        Native.FbxPropertyString_Set(name, "Viewer");
        IntPtr found = Native.FbxObject_FindPropertyHierarchical__SWIG_1(second, "Original|ApplicationName");
        Check.True("member and look-up name one property", Native.FbxProperty__equals(Native.FbxPropertyString_SWIGUpcast(name), found) != 0);
        Check.Equal("value through the copy", "Viewer", Host.Text(Native.FbxProperty_GetString(found)));
        Check.Equal("hierarchical name", "Original|ApplicationName", Host.Text(Native.FbxProperty_GetHierarchicalName(found)));
        Check.Equal("a miss is an invalid copy", 0, Native.FbxProperty_IsValid(Native.FbxObject_FindProperty__SWIG_1(second, "Nope")));
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void PropertiesOfAnObject() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr owner = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "owner"));
        int wasFound;
        IntPtr color = Native.FbxProperty_Create__SWIG_4(owner, Native.FbxColor4DT_get(), "Color", "", 1, out wasFound);
        Check.Equal("new property", 0, wasFound);
        var value = new FbxColor(2, -1, 0.5, 1);
        Check.Equal("set", 1, Native.FbxProperty_Set__SWIG_1(color, ref value));
        Check.Near("read clamped", new double[] {1, 0, 0.5, 1}, Native.FbxProperty_GetFbxColor(color).ToArray());
        Native.FbxProperty_Create__SWIG_4(owner, Native.FbxBoolDT_get(), "Color", "", 1, out wasFound);
        Check.Equal("same name again is found", 1, wasFound);

        IntPtr translation = Native.FbxProperty_Create__SWIG_4(owner, Native.FbxLocalTranslationDT_get(), "Lcl Translation", "", 1, out wasFound);
        var offset = new FbxDouble3(1, 2, 3);
        Check.Equal("typed set answers its address", translation, Native.FbxPropertyDouble3_Set(translation, ref offset));
        Check.Near("typed get", new double[] {1, 2, 3}, Native.FbxPropertyDouble3_Get(translation).ToArray());
        IntPtr flag = Native.FbxProperty_Create__SWIG_4(owner, Native.FbxBoolDT_get(), "Flag", "", 1, out wasFound);
        Native.FbxPropertyBool_Set(flag, 2);
        Check.Equal("bool stored as one", 1, Native.FbxPropertyBool_Get(flag));
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void DataTypesAndStatus() {
        Check.Equal("name as files write it", "Lcl Translation", Host.Text(Native.FbxDataType_GetName(Native.FbxLocalTranslationDT_get())));
        Check.Equal("derivation", 1, Native.FbxDataType_Is(Native.FbxLocalTranslationDT_get(), Native.FbxDouble3DT_get()));
        Check.Equal("one global, one address", Native.FbxBoolDT_get(), Native.FbxBoolDT_get());
        IntPtr status = Native.new_FbxStatus__SWIG_1(7);
        Check.Equal("default text", "Invalid file", Host.Text(Native.FbxStatus_GetErrorString(status)));
        Native.FbxStatus_SetCode__SWIG_1(status, 1, "50% %s");
        Check.Equal("message kept as it is", "50% %s", Host.Text(Native.FbxStatus_GetErrorString(status)));
        Native.delete_FbxStatus(status);
    }

    [CheckGroup]
    static void MaterialProperties() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr phong = Host.Keep(Native.FbxSurfacePhong_Create__SWIG_0(manager, "shiny"));
        Check.Equal("diffuse property name", "DiffuseColor", Host.Text(Native.FbxSurfaceMaterial_sDiffuse_get()));

        IntPtr diffuse = Native.FbxSurfaceLambert_Diffuse_get(phong);
        var red = new FbxDouble3(0.8, 0.1, 0.05);
        Native.FbxPropertyDouble3_Set(diffuse, ref red);
        Check.Near("colour by value", red.ToArray(), Native.FbxPropertyDouble3_Get(diffuse).ToArray(), 0);
        IntPtr now = Host.Own(Native.FbxTime_FromSecondDouble(2.0), Native.delete_FbxTime);
        Check.Near("unanimated colour at a time", red.ToArray(), Native.FbxPropertyDouble3_EvaluateValue__SWIG_1(diffuse, now).ToArray(), 0);
        Check.Near("... and at infinity", red.ToArray(), Native.FbxPropertyDouble3_EvaluateValue__SWIG_2(diffuse).ToArray(), 0);
        Check.Near("evaluating at no time", new double[] {0, 0, 0}, Native.FbxPropertyDouble3_EvaluateValue__SWIG_1(diffuse, IntPtr.Zero).ToArray(), 0);
        Check.Reported("evaluating at no time reports", "FbxTime const & type is null");

        IntPtr shininess = Native.FbxSurfacePhong_Shininess_get(phong);
        Native.FbxPropertyDouble_Set(shininess, 32.5);
        Check.Near("double property", 32.5, Native.FbxPropertyDouble_Get(shininess), 0);
        IntPtr model = Native.FbxSurfaceMaterial_ShadingModel_get(phong);
        Check.Equal("shading model", "Phong", Host.Text(Native.FbxPropertyString_Get(model)));
        IntPtr multiLayer = Native.FbxSurfaceMaterial_MultiLayer_get(phong);
        Native.FbxPropertyBool_Set(multiLayer, 1);
        Check.Equal("bool property", 1, Native.FbxPropertyBool_Get(multiLayer));
        Native.FbxPropertyBool_Set(multiLayer, 0);
        Check.Equal("bool property cleared", 0, Native.FbxPropertyBool_Get(multiLayer));

        Check.Near("colour of no property", new double[] {0, 0, 0}, Native.FbxPropertyDouble3_Get(IntPtr.Zero).ToArray(), 0);
        Check.Reported("colour of no property reports", "'this' is null (FbxPropertyT< FbxDouble3 >)", "this");
        Native.FbxManager_Destroy(manager);
        Native.FbxSurfaceLambert_Diffuse_get(phong);
        Check.Reported("a destroyed material reports", "Attempt to use destroyed FbxSurfaceLambert self");
    }
}

}  // namespace VantrelHost
