// Animation as a viewer plays it: a stack made current with its local time
// span, a layer, the curve node behind a node's translation, a curve keyed
// through the key-index out-parameter, and values evaluated at times between
// the keys, read back by value.
using System;
using System.Linq;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxAnimStack_Create__SWIG_1___")] public static extern IntPtr FbxAnimStack_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxAnimStack_GetLocalTimeSpan___")] public static extern IntPtr FbxAnimStack_GetLocalTimeSpan(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAnimStack_SetLocalTimeSpan___")] public static extern void FbxAnimStack_SetLocalTimeSpan(IntPtr self, IntPtr span);
    [DllImport(Lib, EntryPoint = P + "FbxAnimLayer_Create__SWIG_1___")] public static extern IntPtr FbxAnimLayer_Create(IntPtr pContainer, string name);
    [DllImport(Lib, EntryPoint = P + "FbxCollection_GetAnimLayerMember__SWIG_0___")] public static extern IntPtr FbxCollection_GetAnimLayerMember(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxScene_GetCurrentAnimationStack___")] public static extern IntPtr FbxScene_GetCurrentAnimationStack(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxScene_SetCurrentAnimationStack___")] public static extern void FbxScene_SetCurrentAnimationStack(IntPtr self, IntPtr stack);

    [DllImport(Lib, EntryPoint = P + "FbxPropertyDouble3_SWIGUpcast___")] public static extern IntPtr FbxPropertyDouble3_SWIGUpcast(IntPtr p);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_GetCurveNode__SWIG_4___")] public static extern IntPtr FbxProperty_GetCurveNode(IntPtr self, IntPtr layer, int create);
    [DllImport(Lib, EntryPoint = P + "FbxProperty_GetCurve__SWIG_2___")] public static extern IntPtr FbxProperty_GetCurve(IntPtr self, IntPtr layer, string channel, int create);

    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_GetChannelsCount___")] public static extern int FbxAnimCurveNode_GetChannelsCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_GetChannelName___")] public static extern IntPtr FbxAnimCurveNode_GetChannelName(IntPtr self, int channel);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_GetChannelValue__SWIG_3___")] public static extern float FbxAnimCurveNode_GetChannelValue(IntPtr self, int channel, float fallback);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_GetCurveCount__SWIG_1___")] public static extern int FbxAnimCurveNode_GetCurveCount(IntPtr self, int channel);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_GetCurve__SWIG_2___")] public static extern IntPtr FbxAnimCurveNode_GetCurve(IntPtr self, int channel);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_IsAnimated__SWIG_1___")] public static extern int FbxAnimCurveNode_IsAnimated(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveNode_GetAnimationInterval___")] public static extern int FbxAnimCurveNode_GetAnimationInterval(IntPtr self, IntPtr span);

    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeyModifyBegin___")] public static extern void FbxAnimCurve_KeyModifyBegin(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeyModifyEnd___")] public static extern void FbxAnimCurve_KeyModifyEnd(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeyAdd__SWIG_0___")] public static extern int FbxAnimCurve_KeyAdd(IntPtr self, IntPtr time, ref int last);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeySet__SWIG_8___")] public static extern void FbxAnimCurve_KeySet(IntPtr self, int index, IntPtr time, float value, int interpolation);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeyGetValue___")] public static extern float FbxAnimCurve_KeyGetValue(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeyGetInterpolation___")] public static extern int FbxAnimCurve_KeyGetInterpolation(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurve_KeyGet___")] public static extern IntPtr FbxAnimCurve_KeyGet(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveBase_KeyGetCount___")] public static extern int FbxAnimCurveBase_KeyGetCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveBase_KeyGetTime___")] public static extern IntPtr FbxAnimCurveBase_KeyGetTime(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveKey_GetDataFloat___")] public static extern float FbxAnimCurveKey_GetDataFloat(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxAnimCurveDef_sDEFAULT_WEIGHT_get___")] public static extern float FbxAnimCurveDef_sDEFAULT_WEIGHT_get();
}

static class Animation {
    const int Linear = 0x04, Constant = 0x02;
    const int RightWeight = 2;

    static IntPtr Seconds(double seconds) { return Host.Own(Native.FbxTime_FromSecondDouble(seconds), Native.delete_FbxTime); }
    // Reads a time copy an export made, and frees it.
    static double SecondsOf(IntPtr time) {
        double seconds = Native.FbxTime_GetSecondDouble(time);
        Native.delete_FbxTime(time);
        return seconds;
    }

    // Two keys on X, from 0 at 1 s to 10 at 3 s, linear; Y holds 4 from 1 s.
    [CheckGroup]
    static void KeyedTranslation() {
        IntPtr manager;
        IntPtr scene = Build.Scene(out manager);
        IntPtr node = Build.Node(scene, "mover");
        IntPtr stack = Host.Keep(Native.FbxAnimStack_Create(scene, "Take 001"));
        IntPtr layer = Host.Keep(Native.FbxAnimLayer_Create(stack, "Base Layer"));
        Native.FbxScene_SetCurrentAnimationStack(scene, stack);
        Check.Equal("the current stack is the same handle", stack, Host.Keep(Native.FbxScene_GetCurrentAnimationStack(scene)));
        Check.Equal("the stack's first layer is the same handle", layer, Host.Keep(Native.FbxCollection_GetAnimLayerMember(stack, 0)));

        IntPtr span = Host.Own(Native.new_FbxTimeSpan(Seconds(1), Seconds(3)), Native.delete_FbxTimeSpan);
        Native.FbxAnimStack_SetLocalTimeSpan(stack, span);
        IntPtr kept = Native.FbxAnimStack_GetLocalTimeSpan(stack);
        Check.Near("the local span starts at 1 s", 1, SecondsOf(Native.FbxTimeSpan_GetStart(kept)));
        Check.Near("... and stops at 3 s", 3, SecondsOf(Native.FbxTimeSpan_GetStop(kept)));
        Native.delete_FbxTimeSpan(kept);

        IntPtr translation = Native.FbxPropertyDouble3_SWIGUpcast(Native.FbxNode_LclTranslation_get(node));
        Check.Equal("no curve node before one is asked for", IntPtr.Zero, Native.FbxProperty_GetCurveNode(translation, layer, 0));
        IntPtr curveNode = Host.Keep(Native.FbxProperty_GetCurveNode(translation, layer, 1));
        Check.NotNull("a curve node made on request", curveNode);
        Check.Equal("three channels", 3, Native.FbxAnimCurveNode_GetChannelsCount(curveNode));
        Check.Equal("channel names", "X Y Z",
                    string.Join(" ", Enumerable.Range(0, 3).Select(i => Host.Text(Native.FbxAnimCurveNode_GetChannelName(curveNode, i)))));
        Check.Equal("not animated without curves", 0, Native.FbxAnimCurveNode_IsAnimated(curveNode));

        string x = Host.Text(Native.FBXSDK_CURVENODE_COMPONENT_X_get());
        IntPtr curveX = Host.Keep(Native.FbxProperty_GetCurve(translation, layer, x, 1));
        IntPtr curveY = Host.Keep(Native.FbxProperty_GetCurve(translation, layer, "Y", 1));
        Check.Equal("the X curve sits on channel 0", curveX, Host.Keep(Native.FbxAnimCurveNode_GetCurve(curveNode, 0)));
        Check.Equal("one curve on channel 1", 1, Native.FbxAnimCurveNode_GetCurveCount(curveNode, 1));
        Check.Equal("none on channel 2", 0, Native.FbxAnimCurveNode_GetCurveCount(curveNode, 2));

        Native.FbxAnimCurve_KeyModifyBegin(curveX);
        int last = -1;
        int first = Native.FbxAnimCurve_KeyAdd(curveX, Seconds(3), ref last);
        Check.Equal("the first key's index", 0, first);
        Check.Equal("the out-parameter names the key added", 0, last);
        int second = Native.FbxAnimCurve_KeyAdd(curveX, Seconds(1), ref last);
        Check.Equal("a key before it goes first", 0, second);
        Check.Equal("... and the out-parameter says so", 0, last);
        Native.FbxAnimCurve_KeySet(curveX, 0, Seconds(1), 0f, Linear);
        Native.FbxAnimCurve_KeySet(curveX, 1, Seconds(3), 10f, Linear);
        Native.FbxAnimCurve_KeyModifyEnd(curveX);
        Native.FbxAnimCurve_KeyModifyBegin(curveY);
        Native.FbxAnimCurve_KeySet(curveY, Native.FbxAnimCurve_KeyAdd(curveY, Seconds(1), ref last), Seconds(1), 4f, Constant);
        Native.FbxAnimCurve_KeyModifyEnd(curveY);

        Check.Equal("keys on X", 2, Native.FbxAnimCurveBase_KeyGetCount(curveX));
        Check.Near("the later key's time", 3, SecondsOf(Native.FbxAnimCurveBase_KeyGetTime(curveX, 1)));
        Check.Near("the later key's value", 10, Native.FbxAnimCurve_KeyGetValue(curveX, 1));
        Check.Equal("linear interpolation kept", Linear, Native.FbxAnimCurve_KeyGetInterpolation(curveX, 0));
        IntPtr key = Native.FbxAnimCurve_KeyGet(curveX, 0);
        Check.Near("a detached key keeps the default weight", Native.FbxAnimCurveDef_sDEFAULT_WEIGHT_get(),
                   Native.FbxAnimCurveKey_GetDataFloat(key, RightWeight));
        Check.Equal("animated now", 1, Native.FbxAnimCurveNode_IsAnimated(curveNode));
        // The node widens the span it is given to cover every key.
        IntPtr interval = Host.Own(Native.new_FbxTimeSpan(Seconds(2), Seconds(2)), Native.delete_FbxTimeSpan);
        Check.Equal("the node has keys", 1, Native.FbxAnimCurveNode_GetAnimationInterval(curveNode, interval));
        Check.Near("... from the first key", 1, SecondsOf(Native.FbxTimeSpan_GetStart(interval)));
        Check.Near("... to the last", 3, SecondsOf(Native.FbxTimeSpan_GetStop(interval)));
        Check.Reports("keying reports nothing");

        // Halfway along X's linear segment, and Y's held value.
        Check.Near("translation at 2 s by value", new double[] {5, 4, 0},
                   Native.FbxPropertyDouble3_EvaluateValue__SWIG_1(Native.FbxNode_LclTranslation_get(node), Seconds(2)).ToArray(), 1e-6);
        Check.Near("before the first key, its value", new double[] {0, 4, 0},
                   Native.FbxPropertyDouble3_EvaluateValue__SWIG_1(Native.FbxNode_LclTranslation_get(node), Seconds(0)).ToArray(), 1e-6);
        Check.Near("the global translation follows", new double[] {7.5, 4, 0, 1},
                   Native.FbxAMatrix_GetT(Native.FbxNode_EvaluateGlobalTransform(node, Seconds(2.5))).ToArray(), 1e-6);

        Native.FbxObject_Destroy__SWIG_1(stack);
        Check.Equal("a destroyed stack has no span", IntPtr.Zero, Native.FbxAnimStack_GetLocalTimeSpan(stack));
        Check.Reported("... and reports", "Attempt to use destroyed FbxAnimStack self");
        Check.Equal("keying no time", 0, Native.FbxAnimCurve_KeyAdd(curveX, IntPtr.Zero, ref last));
        Check.Reported("... reports", "Attempt to dereference null FbxTime");
        Native.FbxManager_Destroy(manager);
    }
}

}  // namespace VantrelHost
