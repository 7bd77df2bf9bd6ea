// A viewer's round trip: a corpus file imported through FbxImporter, its
// scene walked (node tree, local and global transforms, a mesh's control
// points and polygon vertices), exported through FbxExporter to a temporary
// file and imported again; the second scene must show the viewer the same
// tree and transforms.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxImporter_Import___")] public static extern int FbxImporter_Import(IntPtr self, IntPtr pDocument);
    [DllImport(Lib, EntryPoint = P + "FbxExporter_Export___")] public static extern int FbxExporter_Export(IntPtr self, IntPtr pDocument);
}

static class ImportExport {
    // What a viewer takes from one node, and its children depth first.
    sealed class SeenNode {
        public string Name;
        public double[] Local, Global;
        public int ControlPoints = -1, PolygonVertices = -1;
        public double[] FirstPoint;
        public List<SeenNode> Children = new List<SeenNode>();
    }

    static double[] Matrix(IntPtr matrix) {
        var values = new double[16];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) values[row * 4 + column] = Native.FbxAMatrix_Get(matrix, row, column);
        return values;
    }

    // Walks the tree without recursion: corpus trees may be deep.
    static SeenNode Walk(IntPtr root) {
        var top = new SeenNode();
        var pending = new Stack<Tuple<IntPtr, SeenNode>>();
        pending.Push(Tuple.Create(root, top));
        while (pending.Count > 0) {
            var at = pending.Pop();
            IntPtr node = at.Item1;
            SeenNode seen = at.Item2;
            seen.Name = Host.Text(Native.FbxObject_GetName(node));
            seen.Local = Matrix(Native.FbxNode_EvaluateLocalTransform(node));
            seen.Global = Matrix(Native.FbxNode_EvaluateGlobalTransform(node));
            IntPtr mesh = Native.FbxNode_GetMesh(node);
            if (mesh != IntPtr.Zero) {
                seen.ControlPoints = Native.FbxGeometryBase_GetControlPointsCount(mesh);
                if (seen.ControlPoints > 0) seen.FirstPoint = Native.FbxGeometryBase_GetControlPointAt(mesh, 0).ToArray();
                int vertices = 0;
                int polygons = Native.FbxMesh_GetPolygonCount(mesh);
                for (int p = 0; p < polygons; ++p) {
                    int size = Native.FbxMesh_GetPolygonSize(mesh, p);
                    for (int v = 0; v < size; ++v)
                        if (Native.FbxMesh_GetPolygonVertex(mesh, p, v) >= 0) ++vertices;
                }
                seen.PolygonVertices = vertices;
            }
            int count = Native.FbxNode_GetChildCount(node, 0);
            var children = new List<Tuple<IntPtr, SeenNode>>();
            for (int i = 0; i < count; ++i) {
                var child = new SeenNode();
                seen.Children.Add(child);
                children.Add(Tuple.Create(Native.FbxNode_GetChild(node, i), child));
            }
            for (int i = children.Count - 1; i >= 0; --i) pending.Push(children[i]);
        }
        return top;
    }

    static IEnumerable<KeyValuePair<string, SeenNode>> Flatten(SeenNode root) {
        var pending = new Stack<KeyValuePair<string, SeenNode>>();
        pending.Push(new KeyValuePair<string, SeenNode>(root.Name, root));
        while (pending.Count > 0) {
            var at = pending.Pop();
            yield return at;
            for (int i = at.Value.Children.Count - 1; i >= 0; --i)
                pending.Push(new KeyValuePair<string, SeenNode>(at.Key + "/" + at.Value.Children[i].Name, at.Value.Children[i]));
        }
    }

    // The scene imported from the file, or null; pScene receives it.
    static SeenNode Import(IntPtr manager, IntPtr settings, string file, string what, out IntPtr pScene) {
        pScene = IntPtr.Zero;
        IntPtr importer = Host.Keep(Native.FbxImporter_Create(manager, ""));
        if (!Check.Equal(what + " opens", 1, Native.FbxIOBase_Initialize(importer, file, -1, settings))) return null;
        IntPtr scene = Host.Keep(Native.FbxScene_Create(manager, ""));
        if (!Check.Equal(what + " imports", 1, Native.FbxImporter_Import(importer, scene))) {
            Console.WriteLine("     status: {0}", Host.Text(Native.FbxStatus_GetErrorString(Native.FbxIOBase_GetStatus(importer))));
            return null;
        }
        pScene = scene;
        return Walk(Native.FbxScene_GetRootNode(scene));
    }

    static readonly double[] identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // A binary 7400, an ASCII 7500 and a binary 7700 file, each with nodes
    // under nodes and transforms of their own.
    static readonly string[] files = {
        "d_nested_meshes_7400_binary.fbx", "a_parented_cubes_7500_ascii.fbx", "g_rotation_order_7500_ascii.fbx",
        "a_null_pivots_7700_binary.fbx",
    };

    [CheckGroup]
    static void CorpusFilesThroughImporterAndExporter() {
        if (!Check.True("corpus folder given", Corpus.Folder != null && Directory.Exists(Corpus.Folder), Corpus.Folder)) return;
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr settings = Host.Keep(Native.FbxIOSettings_Create(manager, "IOSRoot"));
        IntPtr registry = Native.FbxManager_GetIOPluginRegistry(manager);
        int binary = Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "FBX binary (*.fbx)");
        Check.True("the FBX binary writer", binary >= 0, "got " + binary);
        string written = Path.Combine(Path.GetTempPath(), "vantrel-round-trip-" + Guid.NewGuid().ToString("N") + ".fbx");
        try {
            foreach (string name in files) {
                IntPtr scene;
                SeenNode first = Import(manager, settings, Path.Combine(Corpus.Folder, name), name, out scene);
                if (first == null) continue;
                var nodes = Flatten(first).ToList();
                Check.True(name + " has nodes under its root", nodes.Count > 1, "got " + nodes.Count);
                Check.True(name + " has transforms to compare", nodes.Any(n => !Same(identity, n.Value.Local)));

                IntPtr exporter = Host.Keep(Native.FbxExporter_Create(manager, ""));
                Check.Equal(name + " exporter initialised", 1, Native.FbxIOBase_Initialize(exporter, written, binary, settings));
                if (!Check.Equal(name + " exports", 1, Native.FbxExporter_Export(exporter, scene))) {
                    Console.WriteLine("     status: {0}", Host.Text(Native.FbxStatus_GetErrorString(Native.FbxIOBase_GetStatus(exporter))));
                    continue;
                }

                IntPtr writtenScene;
                SeenNode second = Import(manager, settings, written, name + " written", out writtenScene);
                if (second == null) continue;
                var again = Flatten(second).ToList();
                Check.Equal(name + ": the same tree", string.Join("|", nodes.Select(n => n.Key)), string.Join("|", again.Select(n => n.Key)));
                int compared = Math.Min(nodes.Count, again.Count);
                bool local = true, global = true;
                string firstDifference = null;
                for (int i = 0; i < compared; ++i) {
                    bool sameLocal = Same(nodes[i].Value.Local, again[i].Value.Local);
                    bool sameGlobal = Same(nodes[i].Value.Global, again[i].Value.Global);
                    if ((!sameLocal || !sameGlobal) && firstDifference == null) firstDifference = nodes[i].Key;
                    local &= sameLocal;
                    global &= sameGlobal;
                }
                Check.True(name + ": the same local transforms", local, firstDifference);
                Check.True(name + ": the same global transforms", global, firstDifference);
                // Meshes the written file carries read back with the points
                // they had.
                for (int i = 0; i < compared; ++i) {
                    SeenNode before = nodes[i].Value, after = again[i].Value;
                    if (after.ControlPoints < 0) continue;
                    Check.Equal(nodes[i].Key + " control points", before.ControlPoints, after.ControlPoints);
                    Check.Equal(nodes[i].Key + " polygon vertices", before.PolygonVertices, after.PolygonVertices);
                    if (before.FirstPoint != null && after.FirstPoint != null)
                        Check.Near(nodes[i].Key + " first control point", before.FirstPoint, after.FirstPoint, 1e-9);
                }
            }
        } finally {
            File.Delete(written);
        }
        Native.FbxManager_Destroy(manager);
    }

    static bool Same(double[] a, double[] b) {
        for (int i = 0; i < a.Length; ++i)
            if (Math.Abs(a[i] - b[i]) > 1e-9 * Math.Max(1.0, Math.Abs(a[i]))) return false;
        return true;
    }
}

}  // namespace VantrelHost
