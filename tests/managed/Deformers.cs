// Skinning, blend shapes and bind poses as a viewer reads them off a mesh:
// the skin's clusters with their bones, weights and the link matrices they
// fill into the host's own matrix; a blend shape channel with its target
// and percentage; and the bind pose pairing bones with matrices.
using System;
using System.Linq;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxSkin_Create__SWIG_0___")] public static extern IntPtr FbxSkin_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxSkin_AddCluster___")] public static extern int FbxSkin_AddCluster(IntPtr self, IntPtr pCluster);
    [DllImport(Lib, EntryPoint = P + "FbxSkin_GetCluster___")] public static extern IntPtr FbxSkin_GetCluster(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_Create__SWIG_0___")] public static extern IntPtr FbxCluster_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_SetLink___")] public static extern void FbxCluster_SetLink(IntPtr self, IntPtr pNode);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_GetLink___")] public static extern IntPtr FbxCluster_GetLink(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_AddControlPointIndex___")] public static extern void FbxCluster_AddControlPointIndex(IntPtr self, int index, double weight);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_GetControlPointIndicesCount___")] public static extern int FbxCluster_GetControlPointIndicesCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_GetControlPointIndexAt___")] public static extern int FbxCluster_GetControlPointIndexAt(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_GetControlPointWeightAt___")] public static extern double FbxCluster_GetControlPointWeightAt(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_SetTransformLinkMatrix___")] public static extern void FbxCluster_SetTransformLinkMatrix(IntPtr self, IntPtr matrix);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_GetTransformLinkMatrix___")] public static extern IntPtr FbxCluster_GetTransformLinkMatrix(IntPtr self, IntPtr matrix);
    [DllImport(Lib, EntryPoint = P + "FbxCluster_GetTransformMatrix___")] public static extern IntPtr FbxCluster_GetTransformMatrix(IntPtr self, IntPtr matrix);

    [DllImport(Lib, EntryPoint = P + "FbxBlendShape_Create__SWIG_0___")] public static extern IntPtr FbxBlendShape_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShape_AddBlendShapeChannel___")] public static extern int FbxBlendShape_AddBlendShapeChannel(IntPtr self, IntPtr channel);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShape_GetBlendShapeChannelCount___")] public static extern int FbxBlendShape_GetBlendShapeChannelCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShape_GetBlendShapeChannel___")] public static extern IntPtr FbxBlendShape_GetBlendShapeChannel(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShapeChannel_Create__SWIG_0___")] public static extern IntPtr FbxBlendShapeChannel_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShapeChannel_AddTargetShape__SWIG_1___")] public static extern int FbxBlendShapeChannel_AddTargetShape(IntPtr self, IntPtr shape);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShapeChannel_GetTargetShapeCount___")] public static extern int FbxBlendShapeChannel_GetTargetShapeCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShapeChannel_GetTargetShape___")] public static extern IntPtr FbxBlendShapeChannel_GetTargetShape(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxBlendShapeChannel_DeformPercent_get___")] public static extern IntPtr FbxBlendShapeChannel_DeformPercent_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxShape_Create__SWIG_0___")] public static extern IntPtr FbxShape_Create(IntPtr pManager, string name);

    [DllImport(Lib, EntryPoint = P + "FbxGeometry_AddDeformer___")] public static extern int FbxGeometry_AddDeformer(IntPtr self, IntPtr deformer);
    [DllImport(Lib, EntryPoint = P + "FbxGeometry_GetDeformerCount__SWIG_1___")] public static extern int FbxGeometry_GetDeformerCount(IntPtr self, int type);
    [DllImport(Lib, EntryPoint = P + "FbxGeometry_GetDeformer__SWIG_3___")] public static extern IntPtr FbxGeometry_GetDeformer(IntPtr self, int index, int type);
    [DllImport(Lib, EntryPoint = P + "FbxGeometry_GetDeformer__SWIG_0___")] public static extern IntPtr FbxGeometry_GetDeformer(IntPtr self, int index, IntPtr status);
    [DllImport(Lib, EntryPoint = P + "FbxDeformer_GetDeformerType___")] public static extern int FbxDeformer_GetDeformerType(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "new_FbxStatus__SWIG_0___")] public static extern IntPtr new_FbxStatus();

    [DllImport(Lib, EntryPoint = P + "FbxPose_Create__SWIG_1___")] public static extern IntPtr FbxPose_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxPose_Add__SWIG_2___")] public static extern int FbxPose_Add(IntPtr self, IntPtr pNode, IntPtr matrix);
    [DllImport(Lib, EntryPoint = P + "FbxPose_GetCount___")] public static extern int FbxPose_GetCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxPose_GetNode___")] public static extern IntPtr FbxPose_GetNode(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxPose_GetMatrix___")] public static extern IntPtr FbxPose_GetMatrix(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxPose_IsBindPose___")] public static extern int FbxPose_IsBindPose(IntPtr self);
}

static class Deformers {
    const int SkinType = 1, BlendShapeType = 2;
    const int IndexOutOfRange = 4;

    static readonly FbxVector4[] square = {
        new FbxVector4(0, 0, 0, 1), new FbxVector4(1, 0, 0, 1), new FbxVector4(1, 1, 0, 1), new FbxVector4(0, 1, 0, 1),
    };

    // A scene with a square mesh on a node and two bones under the root.
    static IntPtr Flag(out IntPtr mesh, out IntPtr[] bones) {
        IntPtr manager;
        IntPtr scene = Build.Scene(out manager);
        IntPtr node = Build.Node(scene, "flag");
        mesh = Host.Keep(Native.FbxMesh_Create(manager, "flagMesh"));
        Native.FbxNode_SetNodeAttribute(node, mesh);
        Native.FbxGeometryBase_InitControlPoints(mesh, square.Length);
        for (int i = 0; i < square.Length; ++i) Native.FbxGeometryBase_SetControlPointAt(mesh, ref square[i], i);
        IntPtr pole = Build.Node(scene, "pole");
        bones = new[] {pole, Build.Node(scene, "tip", pole)};
        return scene;
    }

    [CheckGroup]
    static void SkinnedMesh() {
        IntPtr mesh;
        IntPtr[] bones;
        IntPtr scene = Flag(out mesh, out bones);
        IntPtr manager = Build.ManagerOf(scene);
        IntPtr skin = Host.Keep(Native.FbxSkin_Create(manager, "skin"));
        Check.Equal("the skin joins the mesh first", 0, Native.FbxGeometry_AddDeformer(mesh, skin));

        // The pole holds the left edge fully and the right edge by a quarter;
        // the tip holds the rest of the right edge.
        var weights = new[] {new[] {1.0, 0.25, 0.25, 1.0}, new[] {0.0, 0.75, 0.75, 0.0}};
        for (int b = 0; b < bones.Length; ++b) {
            IntPtr cluster = Host.Keep(Native.FbxCluster_Create(manager, "cluster" + b));
            Native.FbxCluster_SetLink(cluster, bones[b]);
            for (int i = 0; i < square.Length; ++i)
                if (weights[b][i] > 0) Native.FbxCluster_AddControlPointIndex(cluster, i, weights[b][i]);
            IntPtr link = Host.Own(Native.new_FbxAMatrix(), Native.delete_FbxAMatrix);
            var at = new FbxVector4(b, 0, 0, 1);
            Native.FbxAMatrix_SetT(link, ref at);
            Native.FbxCluster_SetTransformLinkMatrix(cluster, link);
            Check.Equal("cluster " + b + " added", 1, Native.FbxSkin_AddCluster(skin, cluster));
        }

        Check.Equal("one skin on the mesh", 1, Native.FbxGeometry_GetDeformerCount(mesh, SkinType));
        IntPtr found = Host.Keep(Native.FbxGeometry_GetDeformer(mesh, 0, SkinType));
        Check.Equal("the skin is the same handle", skin, found);
        Check.Equal("... and says it is a skin", SkinType, Native.FbxDeformer_GetDeformerType(found));

        // The viewer's weight table, control point by control point.
        var table = new double[square.Length];
        IntPtr matrix = Host.Own(Native.new_FbxAMatrix(), Native.delete_FbxAMatrix);
        for (int b = 0; b < bones.Length; ++b) {
            IntPtr cluster = Host.Keep(Native.FbxSkin_GetCluster(skin, b));
            Check.Equal("cluster " + b + "'s bone", bones[b], Host.Keep(Native.FbxCluster_GetLink(cluster)));
            for (int k = 0; k < Native.FbxCluster_GetControlPointIndicesCount(cluster); ++k)
                table[Native.FbxCluster_GetControlPointIndexAt(cluster, k)] += Native.FbxCluster_GetControlPointWeightAt(cluster, k);
            Check.Equal("the link matrix fills the host's matrix", matrix, Native.FbxCluster_GetTransformLinkMatrix(cluster, matrix));
            Check.Near("cluster " + b + "'s link translation", new double[] {b, 0, 0, 1}, Native.FbxAMatrix_GetT(matrix).ToArray(), 0);
        }
        Check.Near("weights sum to one everywhere", new double[] {1, 1, 1, 1}, table, 1e-12);
        Check.Equal("no third cluster", IntPtr.Zero, Native.FbxSkin_GetCluster(skin, 2));
        Check.Reports("skinning reports nothing");

        IntPtr status = Host.Own(Native.new_FbxStatus(), Native.delete_FbxStatus);
        Check.Equal("no second deformer", IntPtr.Zero, Native.FbxGeometry_GetDeformer(mesh, 1, status));
        Check.Equal("... the status says why", IndexOutOfRange, Native.FbxStatus_GetCode(status));
        Check.Equal("a cluster index past the end", -1, Native.FbxCluster_GetControlPointIndexAt(Host.Keep(Native.FbxSkin_GetCluster(skin, 0)), 9));
        Check.Reports("... reports a bad index", new Report(2, "Index out of range", "index"));
        Check.Equal("filling no matrix", IntPtr.Zero, Native.FbxCluster_GetTransformMatrix(Host.Keep(Native.FbxSkin_GetCluster(skin, 0)), IntPtr.Zero));
        Check.Reported("... reports", "FbxAMatrix & type is null");
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void BlendShapeAndBindPose() {
        IntPtr mesh;
        IntPtr[] bones;
        IntPtr scene = Flag(out mesh, out bones);
        IntPtr manager = Build.ManagerOf(scene);
        IntPtr blend = Host.Keep(Native.FbxBlendShape_Create(manager, "faces"));
        IntPtr smile = Host.Keep(Native.FbxBlendShapeChannel_Create(manager, "smile"));
        IntPtr target = Host.Keep(Native.FbxShape_Create(manager, "smileShape"));
        Native.FbxGeometry_AddDeformer(mesh, blend);
        Check.Equal("channel added", 1, Native.FbxBlendShape_AddBlendShapeChannel(blend, smile));
        Check.Equal("target added", 1, Native.FbxBlendShapeChannel_AddTargetShape(smile, target));
        Check.Equal("the mesh's blend shape", blend, Host.Keep(Native.FbxGeometry_GetDeformer(mesh, 0, BlendShapeType)));
        Check.Equal("one channel", 1, Native.FbxBlendShape_GetBlendShapeChannelCount(blend));
        IntPtr channel = Host.Keep(Native.FbxBlendShape_GetBlendShapeChannel(blend, 0));
        Check.Equal("the channel's target", target, Host.Keep(Native.FbxBlendShapeChannel_GetTargetShape(channel, 0)));
        IntPtr percent = Native.FbxBlendShapeChannel_DeformPercent_get(channel);
        Native.FbxPropertyDouble_Set(percent, 40);
        Check.Near("the channel applies by 40 percent", 40, Native.FbxPropertyDouble_Get(Native.FbxBlendShapeChannel_DeformPercent_get(smile)));

        IntPtr pose = Host.Keep(Native.FbxPose_Create(scene, "bind"));
        Check.Equal("a new pose is a bind pose", 1, Native.FbxPose_IsBindPose(pose));
        for (int b = 0; b < bones.Length; ++b) {
            IntPtr m = Host.Own(Native.new_FbxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, b * 10, 0, 0, 1), Native.delete_FbxMatrix);
            Check.Equal("bone " + b + "'s entry", b, Native.FbxPose_Add(pose, bones[b], m));
        }
        Check.Equal("two entries", 2, Native.FbxPose_GetCount(pose));
        Check.Equal("entries name their bones", string.Join(" ", bones),
                    string.Join(" ", Enumerable.Range(0, 2).Select(i => Host.Keep(Native.FbxPose_GetNode(pose, i)))));
        Check.Near("the tip's bind translation by value", new double[] {10, 0, 0, 1},
                   Native.FbxMatrix_GetRow(Native.FbxPose_GetMatrix(pose, 1), 3).ToArray(), 0);
        Check.Reports("blend shapes and poses report nothing");

        Check.Equal("a bone without a matrix", 0, Native.FbxPose_Add(pose, bones[0], IntPtr.Zero));
        Check.Reported("... reports", "FbxMatrix const & type is null");
        Native.FbxManager_Destroy(manager);
        Check.Equal("a destroyed pose has no entries", 0, Native.FbxPose_GetCount(pose));
        Check.Reported("... and reports", "Attempt to use destroyed FbxPose self");
    }
}

}  // namespace VantrelHost
