// Constraints as a viewer reads them to drive its own rig: a prop held in a
// hand by a parent constraint with per-source offsets (FbxVector4 by address
// in, by value out), an aim constraint with its up object and vectors, and
// a position constraint that loses a source.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_Create__SWIG_1___")] public static extern IntPtr FbxConstraintParent_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_AddConstraintSource__SWIG_0___")] public static extern void FbxConstraintParent_AddConstraintSource(IntPtr self, IntPtr pObject, double weight);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_SetConstrainedObject___")] public static extern void FbxConstraintParent_SetConstrainedObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_SetTranslationOffset___")] public static extern void FbxConstraintParent_SetTranslationOffset(IntPtr self, IntPtr pObject, ref FbxVector4 offset);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_GetTranslationOffset___")] public static extern FbxVector4 FbxConstraintParent_GetTranslationOffset(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_SetRotationOffset___")] public static extern void FbxConstraintParent_SetRotationOffset(IntPtr self, IntPtr pObject, ref FbxVector4 offset);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_GetRotationOffset___")] public static extern FbxVector4 FbxConstraintParent_GetRotationOffset(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintParent_AffectRotationY_get___")] public static extern IntPtr FbxConstraintParent_AffectRotationY_get(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxConstraintAim_Create__SWIG_1___")] public static extern IntPtr FbxConstraintAim_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintAim_AddConstraintSource__SWIG_1___")] public static extern void FbxConstraintAim_AddConstraintSource(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintAim_SetConstrainedObject___")] public static extern void FbxConstraintAim_SetConstrainedObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintAim_SetWorldUpObject___")] public static extern void FbxConstraintAim_SetWorldUpObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintAim_GetWorldUpObject___")] public static extern IntPtr FbxConstraintAim_GetWorldUpObject(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintAim_AimVector_get___")] public static extern IntPtr FbxConstraintAim_AimVector_get(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxConstraintPosition_Create__SWIG_1___")] public static extern IntPtr FbxConstraintPosition_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintPosition_AddConstraintSource__SWIG_1___")] public static extern void FbxConstraintPosition_AddConstraintSource(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraintPosition_RemoveConstraintSource___")] public static extern int FbxConstraintPosition_RemoveConstraintSource(IntPtr self, IntPtr pObject);

    [DllImport(Lib, EntryPoint = P + "FbxConstraint_GetConstraintType___")] public static extern int FbxConstraint_GetConstraintType(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxConstraint_GetConstrainedObject___")] public static extern IntPtr FbxConstraint_GetConstrainedObject(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxConstraint_GetConstraintSourceCount___")] public static extern int FbxConstraint_GetConstraintSourceCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxConstraint_GetConstraintSource___")] public static extern IntPtr FbxConstraint_GetConstraintSource(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxConstraint_GetSourceWeight___")] public static extern double FbxConstraint_GetSourceWeight(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxConstraint_Active_get___")] public static extern IntPtr FbxConstraint_Active_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxConstraint_Weight_get___")] public static extern IntPtr FbxConstraint_Weight_get(IntPtr self);
}

static class Constraints {
    const int PositionKind = 1, ParentKind = 4, AimKind = 6;

    // A scene whose root holds hand, prop, target and up.
    static IntPtr Rig(out IntPtr hand, out IntPtr prop, out IntPtr target, out IntPtr up) {
        IntPtr scene = Build.Scene();
        hand = Build.Node(scene, "hand");
        prop = Build.Node(scene, "prop");
        target = Build.Node(scene, "target");
        up = Build.Node(scene, "up");
        return scene;
    }

    [CheckGroup]
    static void PropInHand() {
        IntPtr hand, prop, target, up;
        IntPtr scene = Rig(out hand, out prop, out target, out up);
        IntPtr grip = Host.Keep(Native.FbxConstraintParent_Create(scene, "grip"));
        Native.FbxConstraintParent_AddConstraintSource(grip, hand, 75);
        Native.FbxConstraintParent_SetConstrainedObject(grip, prop);
        Check.Equal("a parent constraint", ParentKind, Native.FbxConstraint_GetConstraintType(grip));
        Check.Equal("one source", 1, Native.FbxConstraint_GetConstraintSourceCount(grip));
        Check.Equal("the source is the hand's handle", hand, Host.Keep(Native.FbxConstraint_GetConstraintSource(grip, 0)));
        Check.Equal("the constrained object is the prop's handle", prop, Host.Keep(Native.FbxConstraint_GetConstrainedObject(grip)));
        Check.Near("the source's weight", 75, Native.FbxConstraint_GetSourceWeight(grip, hand));
        Check.Near("the constraint's own weight", 100, Native.FbxPropertyDouble_Get(Native.FbxConstraint_Weight_get(grip)));
        Check.Equal("active", 1, Native.FbxPropertyBool_Get(Native.FbxConstraint_Active_get(grip)));

        var shift = new FbxVector4(0, 5, -2, 0);
        var turn = new FbxVector4(90, 0, 0, 0);
        Native.FbxConstraintParent_SetTranslationOffset(grip, hand, ref shift);
        Native.FbxConstraintParent_SetRotationOffset(grip, hand, ref turn);
        Check.Near("translation offset by value", shift.ToArray(), Native.FbxConstraintParent_GetTranslationOffset(grip, hand).ToArray(), 0);
        Check.Near("rotation offset by value", turn.ToArray(), Native.FbxConstraintParent_GetRotationOffset(grip, hand).ToArray(), 0);
        Check.Near("no offset for a node that is no source", new double[] {0, 0, 0, 0},
                   Native.FbxConstraintParent_GetTranslationOffset(grip, target).ToArray(), 0);
        Native.FbxPropertyBool_Set(Native.FbxConstraintParent_AffectRotationY_get(grip), 0);
        Check.Equal("rotation about Y left free", 0, Native.FbxPropertyBool_Get(Native.FbxConstraintParent_AffectRotationY_get(grip)));
        Check.Reports("rigging reports nothing");

        Check.Near("the offset of no object", new double[] {0, 0, 0, 0},
                   Native.FbxConstraintParent_GetTranslationOffset(grip, IntPtr.Zero).ToArray(), 0);
        Check.Reported("... reports", "FbxObject is null", "pObject");
        Check.Equal("no source past the end", IntPtr.Zero, Native.FbxConstraint_GetConstraintSource(grip, 1));
        Native.FbxManager_Destroy(Build.ManagerOf(scene));
        Check.Equal("a destroyed constraint's sources", 0, Native.FbxConstraint_GetConstraintSourceCount(grip));
        Check.Reported("... report", "Attempt to use destroyed FbxConstraint self");
    }

    [CheckGroup]
    static void AimAndPosition() {
        IntPtr hand, prop, target, up;
        IntPtr scene = Rig(out hand, out prop, out target, out up);
        IntPtr look = Host.Keep(Native.FbxConstraintAim_Create(scene, "look"));
        Native.FbxConstraintAim_AddConstraintSource(look, target);
        Native.FbxConstraintAim_SetConstrainedObject(look, prop);
        Check.Equal("an aim constraint", AimKind, Native.FbxConstraint_GetConstraintType(look));
        Check.Equal("no up object at first", IntPtr.Zero, Native.FbxConstraintAim_GetWorldUpObject(look));
        Native.FbxConstraintAim_SetWorldUpObject(look, up);
        Check.Equal("the up object is the same handle", up, Host.Keep(Native.FbxConstraintAim_GetWorldUpObject(look)));
        var along = new FbxDouble3(0, 0, 1);
        Native.FbxPropertyDouble3_Set(Native.FbxConstraintAim_AimVector_get(look), ref along);
        Check.Near("aim vector by value", along.ToArray(), Native.FbxPropertyDouble3_Get(Native.FbxConstraintAim_AimVector_get(look)).ToArray(), 0);
        Check.Near("a source added without a weight has 100", 100, Native.FbxConstraint_GetSourceWeight(look, target));

        IntPtr follow = Host.Keep(Native.FbxConstraintPosition_Create(scene, "follow"));
        Native.FbxConstraintPosition_AddConstraintSource(follow, hand);
        Native.FbxConstraintPosition_AddConstraintSource(follow, target);
        Check.Equal("a position constraint", PositionKind, Native.FbxConstraint_GetConstraintType(follow));
        Check.Equal("two sources", 2, Native.FbxConstraint_GetConstraintSourceCount(follow));
        Check.Equal("the hand removed", 1, Native.FbxConstraintPosition_RemoveConstraintSource(follow, hand));
        Check.Equal("one source left", 1, Native.FbxConstraint_GetConstraintSourceCount(follow));
        Check.Equal("... the target", target, Host.Keep(Native.FbxConstraint_GetConstraintSource(follow, 0)));
        Check.Equal("removing it again", 0, Native.FbxConstraintPosition_RemoveConstraintSource(follow, hand));
        Check.Reports("rigging reports nothing");

        Native.FbxConstraintPosition_AddConstraintSource(follow, IntPtr.Zero);
        Check.Reported("a null source reports", "FbxObject is null", "pObject");
        Native.FbxManager_Destroy(Build.ManagerOf(scene));
    }
}

}  // namespace VantrelHost
