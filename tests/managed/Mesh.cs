// A mesh built through the exports as the viewer builds one: control points,
// polygons, a normal layer element filled through its direct array, and a
// material element, read back with FbxVector4 results by value.
using System;
using System.Linq;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxMesh_Create__SWIG_0___")] public static extern IntPtr FbxMesh_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxGeometryBase_InitControlPoints___")] public static extern void FbxGeometryBase_InitControlPoints(IntPtr self, int count);
    [DllImport(Lib, EntryPoint = P + "FbxGeometryBase_GetControlPointsCount___")] public static extern int FbxGeometryBase_GetControlPointsCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxGeometryBase_GetControlPointAt___")] public static extern FbxVector4 FbxGeometryBase_GetControlPointAt(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxGeometryBase_SetControlPointAt___")] public static extern void FbxGeometryBase_SetControlPointAt(IntPtr self, ref FbxVector4 point, int pIndex);
    [DllImport(Lib, EntryPoint = P + "FbxGeometryBase_CreateElementNormal___")] public static extern IntPtr FbxGeometryBase_CreateElementNormal(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxGeometryBase_CreateElementMaterial___")] public static extern IntPtr FbxGeometryBase_CreateElementMaterial(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_BeginPolygonUnchecked___")] public static extern void FbxMesh_BeginPolygonUnchecked(IntPtr self, int material, int texture, int group, int legacy);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_AddPolygonUnchecked___")] public static extern void FbxMesh_AddPolygonUnchecked(IntPtr self, int index, int textureUVIndex);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_EndPolygonUnchecked___")] public static extern void FbxMesh_EndPolygonUnchecked(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_GetPolygonCount___")] public static extern int FbxMesh_GetPolygonCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_GetPolygonSize___")] public static extern int FbxMesh_GetPolygonSize(IntPtr self, int polygon);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_GetPolygonVertexCount___")] public static extern int FbxMesh_GetPolygonVertexCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_GetPolygonVertex___")] public static extern int FbxMesh_GetPolygonVertex(IntPtr self, int polygon, int position);
    [DllImport(Lib, EntryPoint = P + "FbxMesh_GetPolygonVertexNormal___")] public static extern int FbxMesh_GetPolygonVertexNormal(IntPtr self, int polygon, int vertex, out FbxVector4 normal);
    [DllImport(Lib, EntryPoint = P + "FbxLayerContainer_GetLayerCount__SWIG_0___")] public static extern int FbxLayerContainer_GetLayerCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayerContainer_GetLayer___")] public static extern IntPtr FbxLayerContainer_GetLayer(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxLayer_GetNormals___")] public static extern IntPtr FbxLayer_GetNormals(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayer_GetMaterials___")] public static extern IntPtr FbxLayer_GetMaterials(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElement_SetMappingMode___")] public static extern void FbxLayerElement_SetMappingMode(IntPtr self, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElement_GetMappingMode___")] public static extern int FbxLayerElement_GetMappingMode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElement_SetReferenceMode___")] public static extern void FbxLayerElement_SetReferenceMode(IntPtr self, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementTemplateFbxVector4_GetDirectArray___")] public static extern IntPtr FbxLayerElementTemplateFbxVector4_GetDirectArray(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementTemplateFbxSurfaceMaterial_GetIndexArray___")] public static extern IntPtr FbxLayerElementTemplateFbxSurfaceMaterial_GetIndexArray(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementArray_GetCount___")] public static extern int FbxLayerElementArray_GetCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementArray_Add__SWIG_1___")] public static extern int FbxLayerElementArray_Add(IntPtr self, int value);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementArray_Add__SWIG_4___")] public static extern int FbxLayerElementArray_Add(IntPtr self, ref FbxVector4 value);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementArrayTemplateFbxVector4_GetAtUnchecked___")] public static extern FbxVector4 FbxLayerElementArrayTemplateFbxVector4_GetAtUnchecked(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxLayerElementArrayTemplateInt_GetAtUnchecked___")] public static extern int FbxLayerElementArrayTemplateInt_GetAtUnchecked(IntPtr self, int index);
}

static class Mesh {
    const int ByControlPoint = 1, AllSame = 5;
    const int Direct = 0, IndexToDirect = 2;

    static readonly FbxVector4[] square = {
        new FbxVector4(0, 0, 0, 1), new FbxVector4(1, 0, 0, 1), new FbxVector4(1, 1, 0, 1), new FbxVector4(0, 1, 0, 1),
    };
    static readonly int[][] triangles = {new[] {0, 1, 2}, new[] {0, 2, 3}};

    [CheckGroup]
    static void SquareWithNormalsAndMaterial() {
        IntPtr manager;
        IntPtr scene = Build.Scene(out manager);
        IntPtr node = Build.Node(scene, "square");
        IntPtr mesh = Host.Keep(Native.FbxMesh_Create(manager, "squareMesh"));
        Native.FbxNode_SetNodeAttribute(node, mesh);
        Check.Equal("the node's mesh is the same handle", mesh, Host.Keep(Native.FbxNode_GetMesh(node)));

        Native.FbxGeometryBase_InitControlPoints(mesh, square.Length);
        for (int i = 0; i < square.Length; ++i) Native.FbxGeometryBase_SetControlPointAt(mesh, ref square[i], i);
        Check.Equal("control points", 4, Native.FbxGeometryBase_GetControlPointsCount(mesh));
        Check.Near("control point by value", square[2].ToArray(), Native.FbxGeometryBase_GetControlPointAt(mesh, 2).ToArray(), 0);
        Check.Near("a negative index reads (0, 0, 0, 1)", new double[] {0, 0, 0, 1}, Native.FbxGeometryBase_GetControlPointAt(mesh, -1).ToArray(), 0);
        Check.Near("past the end reads zeros", new double[] {0, 0, 0, 0}, Native.FbxGeometryBase_GetControlPointAt(mesh, 4).ToArray(), 0);
        Check.Reports("reading control points reports nothing");
        var far = new FbxVector4(9, 9, 9, 1);
        Native.FbxGeometryBase_SetControlPointAt(mesh, ref far, -1);
        Check.Reports("a negative control point index reports as a bad index", new Report(2, "", "pIndex"));

        foreach (int[] triangle in triangles) {
            Native.FbxMesh_BeginPolygonUnchecked(mesh, -1, -1, -1, 1);
            foreach (int index in triangle) Native.FbxMesh_AddPolygonUnchecked(mesh, index, -1);
            Native.FbxMesh_EndPolygonUnchecked(mesh);
        }
        Check.Equal("polygons", 2, Native.FbxMesh_GetPolygonCount(mesh));
        Check.Equal("polygon size", 3, Native.FbxMesh_GetPolygonSize(mesh, 1));
        Check.Equal("polygon vertices", 6, Native.FbxMesh_GetPolygonVertexCount(mesh));
        Check.Equal("vertices of the second triangle", "0 2 3",
                    string.Join(" ", Enumerable.Range(0, 3).Select(i => Native.FbxMesh_GetPolygonVertex(mesh, 1, i))));
        Check.Equal("no such polygon", -1, Native.FbxMesh_GetPolygonVertex(mesh, 2, 0));

        IntPtr normals = Native.FbxGeometryBase_CreateElementNormal(mesh);
        Check.NotNull("a normal element", normals);
        Native.FbxLayerElement_SetMappingMode(normals, ByControlPoint);
        Native.FbxLayerElement_SetReferenceMode(normals, Direct);
        Check.Equal("mapping mode kept", ByControlPoint, Native.FbxLayerElement_GetMappingMode(normals));
        IntPtr direct = Native.FbxLayerElementTemplateFbxVector4_GetDirectArray(normals);
        var up = new FbxVector4(0, 0, 1, 0);
        for (int i = 0; i < square.Length; ++i) Native.FbxLayerElementArray_Add(direct, ref up);
        Check.Equal("normals stored", 4, Native.FbxLayerElementArray_GetCount(direct));
        Check.Near("normal by value", up.ToArray(), Native.FbxLayerElementArrayTemplateFbxVector4_GetAtUnchecked(direct, 3).ToArray(), 0);
        FbxVector4 normal;
        Check.Equal("a polygon vertex has a normal", 1, Native.FbxMesh_GetPolygonVertexNormal(mesh, 1, 2, out normal));
        Check.Near("the polygon vertex normal", up.ToArray(), normal.ToArray(), 0);

        IntPtr red = Host.Keep(Native.FbxSurfacePhong_Create__SWIG_0(manager, "red"));
        Native.FbxNode_AddMaterial(node, red);
        IntPtr materials = Native.FbxGeometryBase_CreateElementMaterial(mesh);
        Native.FbxLayerElement_SetMappingMode(materials, AllSame);
        Native.FbxLayerElement_SetReferenceMode(materials, IndexToDirect);
        IntPtr indexes = Native.FbxLayerElementTemplateFbxSurfaceMaterial_GetIndexArray(materials);
        Check.Equal("material index added", 0, Native.FbxLayerElementArray_Add(indexes, 0));
        Check.Equal("material index read", 0, Native.FbxLayerElementArrayTemplateInt_GetAtUnchecked(indexes, 0));

        Check.Equal("one layer holds both", 1, Native.FbxLayerContainer_GetLayerCount(mesh));
        IntPtr layer = Native.FbxLayerContainer_GetLayer(mesh, 0);
        Check.Equal("the layer's normals", normals, Native.FbxLayer_GetNormals(layer));
        Check.Equal("the layer's materials", materials, Native.FbxLayer_GetMaterials(layer));
        Check.Equal("no second layer", IntPtr.Zero, Native.FbxLayerContainer_GetLayer(mesh, 1));
        Check.Reports("building the mesh reports nothing");

        Native.FbxManager_Destroy(manager);
        Check.Equal("a destroyed mesh has no polygons", 0, Native.FbxMesh_GetPolygonCount(mesh));
        Check.Reported("... and reports", "Attempt to use destroyed FbxMesh self");
    }
}

}  // namespace VantrelHost
