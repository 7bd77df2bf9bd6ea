// Animation exports as the host calls them: stacks, layers, curve nodes,
// curves, detached keys, key constants, the unroll filter, and property
// values that follow their curves.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "HostFixture.h"

using host::Handle;
using host::Report;
using host::Text;

namespace {

using Obj = void*;
// Ticks of FbxTime in one second; half a second is 70560000 ticks. Times are compared as these
// whole counts, so they need no tolerance.
constexpr int64_t kSecond = 141120000;

// Exports are looked up by name in a string, so the compiler cannot check the argument and return
// types written at a call; each must be matched to the export by hand, which is why null arguments
// are often cast to the wanted pointer type. Every test starts with its own owner object,
// animation stack and layer, and reads what the library complained about from host::Reports().
class AnimationExports : public host::ManagerTest {
protected:
    // The base class goes first because the creations below already use its manager. The layer is
    // created in the stack, not in the manager, which makes it the stack's member; a later test
    // reads it back from there.
    void SetUp() override {
        ManagerTest::SetUp();
        owner = Call<Handle*>("FbxObject_Create__SWIG_0", manager, "owner");
        stack = Call<Handle*>("FbxAnimStack_Create__SWIG_0", manager, "take");
        layer = Call<Handle*>("FbxAnimLayer_Create__SWIG_1", stack, "base");
    }
    // The times are freed through the library before the base class tears down what it set up.
    void TearDown() override {
        for (Obj time : times) Call("delete_FbxTime", time);
        times.clear();
        ManagerTest::TearDown();
    }
    // Times live until the test ends.
    Obj Time(double pSeconds) {
        // emplace_back returns the stored element, so the pointer is recorded for TearDown and
        // handed to the caller in one step. A caller must not delete it as well. The product is a
        // double cut to whole ticks, exact for the small whole seconds used here.
        return times.emplace_back(Call<Obj>("FbxTime_FromRaw", static_cast<int64_t>(pSeconds * kSecond)));
    }
    // Reads a new time copy and frees it.
    static int64_t Raw(Obj pTime) {
        // The count is read before the delete, as the pointer is dead afterwards. Pass only times
        // the caller owns, such as a getter's new copy; one made by Time() would be deleted a
        // second time in TearDown.
        const int64_t raw = Call<int64_t>("FbxTime_GetRaw", pTime);
        Call<void>("delete_FbxTime", pTime);
        return raw;
    }
    // A curve node with one float channel and a curve on it.
    Handle* Node(const char* pName) {
        // The node belongs to the manager and to no layer or property. Its channel "X" has index 0
        // and starts at 0.0, so a test that counts channels from zero has to create its node
        // directly.
        Handle* node = Call<Handle*>("FbxAnimCurveNode_Create__SWIG_0", manager, pName);
        Call<int32_t>("FbxAnimCurveNode_AddChannel", node, "X", 0.0f);
        return node;
    }

    Handle* owner = nullptr;
    Handle* stack = nullptr;
    Handle* layer = nullptr;
    // Owned pointers, freed in TearDown; raw times that a test makes itself can be added here too.
    std::vector<Obj> times;
};

TEST_F(AnimationExports, EveryAnimationExportResolves) {
    std::ifstream reference(VANTREL_REFERENCE_EXPORTS);
    ASSERT_TRUE(reference.is_open()) << "missing reference list " VANTREL_REFERENCE_EXPORTS;
    int found = 0;
    for (std::string line; std::getline(reference, line);) {
        // A line is a name, a tab and a part number. Without a tab, find gives npos, and npos + 1
        // wraps to 0, so both strings become the whole line, which then fails the filter below
        // unless it is itself a wanted part number.
        const std::string name = line.substr(0, line.find('\t'));
        const std::string part = line.substr(line.find('\t') + 1);
        // Part 1.110 is taken whole; of part 1.106 only the names containing "_GetCurve" belong
        // here.
        if (part != "1.110" && !(part == "1.106" && name.find("_GetCurve") != std::string::npos)) continue;
        EXPECT_NE(Lib().Symbol(host::Vantrel::FullName(name)), nullptr) << name;
        ++found;
    }
    // Without the exact count, a shortened or reformatted list would pass while checking little or
    // nothing.
    EXPECT_EQ(found, 121);  // every animation export of the reference list, each walked
}

TEST_F(AnimationExports, KeyConstantsReturnTheirNumbers) {
    // Comparing bits allows no rounding difference at all: the three patterns are the floats
    // nearest to 1/3, 0.99 and 0.0001.
    EXPECT_EQ(std::bit_cast<uint32_t>(Call<float>("FbxAnimCurveDef_sDEFAULT_WEIGHT_get")), 0x3EAAAAABu);
    EXPECT_EQ(std::bit_cast<uint32_t>(Call<float>("FbxAnimCurveDef_sMAX_WEIGHT_get")), 0x3F7D70A4u);
    EXPECT_EQ(std::bit_cast<uint32_t>(Call<float>("FbxAnimCurveDef_sMIN_WEIGHT_get")), 0x38D1B717u);
    EXPECT_EQ(Call<float>("FbxAnimCurveDef_sDEFAULT_VELOCITY_get"), 0.0f);
}

TEST_F(AnimationExports, ShortestKeySetPassesTheDefaults) {
    Handle* node = Node("n");
    Handle* curve = Call<Handle*>("FbxAnimCurveNode_CreateCurve__SWIG_2", node, "n");
    ASSERT_NE(curve, nullptr);
    Obj zero = Time(0);
    ASSERT_EQ(Call<int32_t>("FbxAnimCurve_KeyAdd__SWIG_1", curve, zero), 0);
    // This overload names only index, time and value, leaving the library to fill in the rest of
    // the key.
    Call<void>("FbxAnimCurve_KeySet__SWIG_9", curve, 0, zero, 4.0f);
    // The key is copied out before the next KeySet overwrites index 0, so the loop at the end can
    // hold both results against the same numbers.
    Obj shortKey = Call<Obj>("FbxAnimCurve_KeyGet", curve, 0);
    const float third = Call<float>("FbxAnimCurveDef_sDEFAULT_WEIGHT_get");
    // Everything the short call left out is spelled out here: interpolation 8, tangent mode 256,
    // weight mode 0, both weights a third and the other four numbers zero.
    Call<void>("FbxAnimCurve_KeySet__SWIG_0", curve, 0, zero, 4.0f, 8, 256, 0.0f, 0.0f, 0, third, third, 0.0f, 0.0f);
    Obj fullKey = Call<Obj>("FbxAnimCurve_KeyGet", curve, 0);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurve_KeyGetInterpolation", curve, 0), 8);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurve_KeyGetTangentMode__SWIG_1", curve, 0), 256);
    // Data slots 2 and 3 carry the two weights, while 0, 1, 4 and 5 stay zero for both keys.
    for (Obj key : {shortKey, fullKey}) {
        EXPECT_EQ(Call<int32_t>("FbxAnimCurveKey_GetTangentWeightMode", key), 0);
        EXPECT_EQ(Call<float>("FbxAnimCurveKey_GetDataFloat", key, 0), 0.0f);
        EXPECT_EQ(Call<float>("FbxAnimCurveKey_GetDataFloat", key, 1), 0.0f);
        EXPECT_EQ(Call<float>("FbxAnimCurveKey_GetDataFloat", key, 2), third);
        EXPECT_EQ(Call<float>("FbxAnimCurveKey_GetDataFloat", key, 3), third);
        EXPECT_EQ(Call<float>("FbxAnimCurveKey_GetDataFloat", key, 4), 0.0f);
        EXPECT_EQ(Call<float>("FbxAnimCurveKey_GetDataFloat", key, 5), 0.0f);
    }
}

TEST_F(AnimationExports, KeySetChecksSelfThenTime) {
    Handle* node = Node("n");
    Handle* curve = Call<Handle*>("FbxAnimCurveNode_CreateCurve__SWIG_2", node, "n");
    Call<int32_t>("FbxAnimCurve_KeyAdd__SWIG_1", curve, Time(1));
    // The curve is good and only the time is null, so the report concerns the time. The next call
    // has both null, and its single report about "self" shows that the curve is checked first.
    Call<void>("FbxAnimCurve_KeySet__SWIG_7", curve, 0, static_cast<Obj>(nullptr), 9.0f, 4, 256);
    Call<void>("FbxAnimCurve_KeySet__SWIG_9", static_cast<Handle*>(nullptr), 0, static_cast<Obj>(nullptr), 9.0f);
    EXPECT_EQ(host::Reports(), (std::vector<Report>{{1, "Attempt to dereference null FbxTime", std::nullopt},
                                                    {1, "FbxAnimCurve is null", "self"}}));
    // Neither refused call touched the key: its value is not 9.0 and its time is still one second.
    EXPECT_EQ(Call<float>("FbxAnimCurve_KeyGetValue", curve, 0), 0.0f);
    EXPECT_EQ(Raw(Call<Obj>("FbxAnimCurveBase_KeyGetTime", curve, 0)), kSecond);
}

TEST_F(AnimationExports, ChannelsByNameAndIndex) {
    // Created without the Node helper, whose "X" channel would raise the count.
    Handle* node = Call<Handle*>("FbxAnimCurveNode_Create__SWIG_0", manager, "n");
    // The result is 1 when a channel is added; a name already taken and an empty name both give 0
    // and leave the count at 1.
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_AddChannel", node, "Amount", 2.5f), 1);
    // The last argument is the fallback for a missing channel, so 2.5 instead of 5.0 proves that
    // the channel was found.
    EXPECT_EQ(Call<float>("FbxAnimCurveNode_GetChannelValue__SWIG_2", node, "Amount", 5.0f), 2.5f);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_AddChannel", node, "Amount", 1.0f), 0);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_AddChannel", node, "", 1.0f), 0);
    const int32_t count = Call<int32_t>("FbxAnimCurveNode_GetChannelsCount", node);
    EXPECT_EQ(count, 1);
    // With one channel, index 1 is just past the end: reading returns the fallback and writing
    // does nothing. Neither counts as an error to report, as the empty list at the end confirms.
    EXPECT_EQ(Call<float>("FbxAnimCurveNode_GetChannelValue__SWIG_3", node, count, 5.0f), 5.0f);
    Call<void>("FbxAnimCurveNode_SetChannelValue__SWIG_3", node, count, 8.0f);
    Call<void>("FbxAnimCurveNode_SetChannelValue__SWIG_2", node, "Amount", 3.0f);
    EXPECT_EQ(Call<float>("FbxAnimCurveNode_GetChannelValue__SWIG_3", node, 0, 5.0f), 3.0f);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_GetChannelIndex", node, "None"), -1);
    EXPECT_EQ(Text(Call<void*>("FbxAnimCurveNode_GetChannelName", node, 0)), "Amount");
    EXPECT_EQ(Text(Call<void*>("FbxAnimCurveNode_GetChannelName", node, 3)), "");
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(AnimationExports, KeyRangesAndDetachedKeys) {
    Handle* node = Node("n");
    Handle* curve = Call<Handle*>("FbxAnimCurveNode_CreateCurve__SWIG_1", node, "n", 0);
    Handle* again = Call<Handle*>("FbxAnimCurveNode_GetCurve__SWIG_2", node, 0);
    EXPECT_EQ(again, curve);  // one handle per object
    int32_t hint = 0;
    // KeyAdd writes to the hint through the pointer; after three keys in rising time it holds 2,
    // the index of the last one.
    for (int i = 0; i < 3; ++i) Call<int32_t>("FbxAnimCurve_KeyAdd__SWIG_0", curve, Time(i), &hint);
    EXPECT_EQ(hint, 2);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveBase_KeyRemove__SWIG_1", curve, 1, 1), 1);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveBase_KeyGetCount", curve), 2);

    Call<void>("FbxAnimCurve_KeySetTangentMode", curve, 0, 0x400);
    // KeyGet gives a detached copy. Setting the break on it leaves the curve's own key unbroken,
    // which the two reads below compare.
    Obj key = Call<Obj>("FbxAnimCurve_KeyGet", curve, 0);
    Call<void>("FbxAnimCurveKey_SetBreak", key, 1);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveKey_GetBreak", key), 1);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurve_KeyGetBreak", curve, 0), 0);
    Call<void>("FbxAnimCurveKey_SetTangentWeightMode__SWIG_1", key, 0x1000000);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveKey_GetTangentWeightMode", key), 0x1000000);
    // The second number is a mask: 0x30000000 & 0x10000000 leaves 0x10000000, the mode read back.
    Call<void>("FbxAnimCurveKey_SetTangentVelocityMode__SWIG_0", key, 0x30000000, 0x10000000);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveKey_GetTangentVelocityMode", key), 0x10000000);
    // The copy outlives its curve.
    Call<void>("FbxObject_Destroy__SWIG_1", curve);
    // The break is a bit of the tangent mode: 0x400 set on the curve plus 0x800 from SetBreak
    // gives 0xC00. The weight and velocity modes set on the copy do not show in this number.
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveKey_GetTangentMode__SWIG_1", key), 0xC00);
}

// Keys at the far ends of the tick range, whose spans no 64-bit count
// holds, added in the order given: the slopes the host reads keep their size
// and sign. Time-independent automatic keys, values 0, 10 (and 30): the end
// keys take their segment's slope, a key inside the line through its
// neighbours.
TEST_F(AnimationExports, KeyDerivativesAtTheEndsOfTime) {
    // The least value has no positive counterpart in 64 bits, so the symmetrical case below starts
    // at -kMax.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* mName;
        std::vector<int64_t> mTimes;  // as added; the values rise with time
        std::vector<double> mSlopes;  // of the keys in time order, per second
    };
    const long double second = kSecond;
    const long double span = std::ldexp(1.0L, 64);  // from the least tick to the greatest, less one
    // From -kMax to kMax is 2^64 - 2 ticks, over which the value rises by 10. In the three-key
    // cases the first segment is 2^63 ticks long, the second 2^63 - 1, and the middle key's slope
    // spans both: 30 over 2^64 - 1. Should long double round away the small terms, the tolerance
    // below still covers it.
    const double twoEnds = static_cast<double>(10 * second / (span - 2));
    const double lower = static_cast<double>(10 * second / std::ldexp(1.0L, 63));
    const double upper = static_cast<double>(20 * second / (std::ldexp(1.0L, 63) - 1));
    const double through = static_cast<double>(30 * second / (span - 1));
    // The last two cases share their slopes, because the slopes are listed by time and the order
    // of adding must not matter.
    const Case cases[] = {
        {"one from each end", {-kMax, kMax}, {twoEnds, twoEnds}},
        {"the least, zero and the greatest", {kMin, 0, kMax}, {lower, through, upper}},
        {"added in descending order", {kMax, 0, kMin}, {lower, through, upper}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Handle* curve = Call<Handle*>("FbxAnimCurveNode_CreateCurve__SWIG_1", Node(c.mName), c.mName, 0);
        ASSERT_NE(curve, nullptr);
        for (const int64_t ticks : c.mTimes) {
            // Raw ticks are passed straight through: Time() goes by way of a double, which cannot
            // hold counts this large exactly.
            Obj time = times.emplace_back(Call<Obj>("FbxTime_FromRaw", ticks));
            // The returned index must be used, not a loop counter: when keys arrive in descending
            // time, each new one goes to the front.
            const int32_t key = Call<int32_t>("FbxAnimCurve_KeyAdd__SWIG_1", curve, time);
            // Values follow the sign of the time: 0 before zero, 10 at zero, and after it 10 with
            // two keys or 30 with three.
            const float value = ticks < 0 ? 0.0f : ticks == 0 ? 10.0f : c.mTimes.size() == 2 ? 10.0f : 30.0f;
            Call<void>("FbxAnimCurve_KeySet__SWIG_7", curve, key, time, value, 8, 0x2100);
        }
        for (int32_t k = 0; k < static_cast<int32_t>(c.mSlopes.size()); ++k) {
            const double expected = c.mSlopes[k];
            EXPECT_GT(expected, 0.0);
            // The slopes are tiny, about 7.6e-11 in the first case, so the tolerance is relative;
            // a fixed one would accept zero. A 64-bit difference would wrap there to -2 ticks and
            // turn the slope negative and huge.
            EXPECT_NEAR(Call<float>("FbxAnimCurve_KeyGetLeftDerivative", curve, k), expected, 1e-5 * expected) << "key " << k;
            EXPECT_NEAR(Call<float>("FbxAnimCurve_KeyGetRightDerivative", curve, k), expected, 1e-5 * expected) << "key " << k;
        }
    }
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(AnimationExports, StacksKeepTheirLocalSpanAndReportDestruction) {
    Obj span = Call<Obj>("new_FbxTimeSpan__SWIG_1", Time(1), Time(3));
    Call<void>("FbxAnimStack_SetLocalTimeSpan", stack, span);
    // The getter hands out a new span that the test owns, so both spans are deleted at the end,
    // even though the stack is gone by then.
    Obj copy = Call<Obj>("FbxAnimStack_GetLocalTimeSpan", stack);
    EXPECT_EQ(Raw(Call<Obj>("FbxTimeSpan_GetStop", copy)), 3 * kSecond);
    EXPECT_NE(Call<Obj>("FbxAnimStack_Description_get", stack), nullptr);
    Handle* member = Call<Handle*>("FbxCollection_GetAnimLayerMember__SWIG_1", stack);
    EXPECT_EQ(member, layer);
    Call<void>("FbxObject_Destroy__SWIG_1", stack);
    // The handle itself remains usable after the destruction: a call through it returns null and
    // reports the destroyed object.
    EXPECT_EQ(Call<Obj>("FbxAnimStack_GetLocalTimeSpan", stack), nullptr);
    EXPECT_EQ(host::Reports().back(), (Report{1, "Attempt to use destroyed FbxAnimStack self", std::nullopt}));
    Call<void>("delete_FbxTimeSpan", span);
    Call<void>("delete_FbxTimeSpan", copy);
}

TEST_F(AnimationExports, PropertyValuesFollowTheirCurves) {
    Obj weight = Lib().Call<Obj>("FbxProperty_Create__SWIG_7", owner, Lib().Call<Obj>("FbxDoubleDT_get"), "Weight");
    // Without the create flag a lookup makes nothing, so a property that has never been animated
    // gives null for both curve and node.
    EXPECT_EQ(Call<Handle*>("FbxProperty_GetCurve__SWIG_1", weight, layer), nullptr);
    EXPECT_EQ(Call<Handle*>("FbxProperty_GetCurveNode__SWIG_5", weight, layer), nullptr);
    // The final 1 asks for creation, which makes the curve node along with the curve; the lookup
    // with flag 0 further down finds it.
    Handle* curve = Call<Handle*>("FbxProperty_GetCurve__SWIG_0", weight, layer, 1);
    ASSERT_NE(curve, nullptr);
    // A null string as the fourth argument gives null even with the create flag set, and no
    // report.
    EXPECT_EQ(Call<Handle*>("FbxProperty_GetCurve__SWIG_4", weight, layer, "", static_cast<const char*>(nullptr), 1), nullptr);
    Handle* node = Call<Handle*>("FbxProperty_GetCurveNode__SWIG_4", weight, layer, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_GetCurveCount__SWIG_1", node, 0), 1);
    Call<int32_t>("FbxAnimCurve_KeyAdd__SWIG_1", curve, Time(0));
    Call<int32_t>("FbxAnimCurve_KeyAdd__SWIG_1", curve, Time(4));
    // Interpolation 4 runs straight between the keys: from 1 at 0 s to 9 at 4 s is 2 per second,
    // hence 3 at 1 s and 7 at 3 s.
    Call<void>("FbxAnimCurve_KeySet__SWIG_8", curve, 0, Time(0), 1.0f, 4);
    Call<void>("FbxAnimCurve_KeySet__SWIG_8", curve, 1, Time(4), 9.0f, 4);
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_IsAnimated__SWIG_1", node), 1);
    EXPECT_DOUBLE_EQ(Call<double>("FbxPropertyDouble_EvaluateValue__SWIG_1", weight, Time(1)), 3.0);
    EXPECT_DOUBLE_EQ(Call<double>("FbxPropertyDouble_EvaluateValue__SWIG_0", weight, Time(3), 1), 7.0);
    // Evaluated without a time, the property gives 0.0, not the 1.0 that its curve holds at time
    // zero.
    EXPECT_DOUBLE_EQ(Call<double>("FbxPropertyDouble_EvaluateValue__SWIG_2", weight), 0.0);
    Obj span = Call<Obj>("new_FbxTimeSpan__SWIG_0");
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveNode_GetAnimationInterval", node, span), 1);
    EXPECT_EQ(Raw(Call<Obj>("FbxTimeSpan_GetStop", span)), 4 * kSecond);
    Call<void>("delete_FbxTimeSpan", span);
    EXPECT_TRUE(host::Reports().empty());
}

TEST_F(AnimationExports, UnrollReportsThroughTheStatus) {
    Obj unroll = Call<Obj>("new_FbxAnimCurveFilterUnroll");
    Obj status = Call<Obj>("new_FbxStatus__SWIG_0");
    Handle* node = Node("R");
    // A node that exists but does not fit, here with its single "X" channel, is refused with 0 and
    // a text in the status. Null pointers, tried next, go to the host's reports instead.
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveFilterUnroll_NeedApply__SWIG_0", unroll, node, status), 0);
    EXPECT_EQ(Text(Call<void*>("FbxStatus_GetErrorString", status)), "Not an Euler rotation node");
    EXPECT_EQ(Call<int32_t>("FbxAnimCurveFilterUnroll_Apply__SWIG_1", unroll, static_cast<Handle*>(nullptr)), 0);
    // Reports pile up within a test, so back() picks the one from the latest call.
    EXPECT_EQ(host::Reports().back(), (Report{1, "FbxAnimCurveNode is null", "pCurveNode"}));
    Call<void>("FbxAnimCurveFilterUnroll_Reset", static_cast<Obj>(nullptr));
    EXPECT_EQ(host::Reports().back(), (Report{1, "'this' is null (FbxAnimCurveFilterUnroll)", "this"}));
    Call<void>("delete_FbxAnimCurveFilterUnroll", unroll);
    Call<void>("delete_FbxStatus", status);
}

TEST_F(AnimationExports, CurvesAndTypedNodesNeedAScene) {
    EXPECT_EQ(Call<Handle*>("FbxAnimCurve_Create", static_cast<Handle*>(nullptr), "c"), nullptr);
    EXPECT_EQ(host::Reports().back(), (Report{1, "FbxScene is null", "pContainer"}));
    Obj property = Lib().Call<Obj>("FbxProperty_Create__SWIG_7", owner, Lib().Call<Obj>("FbxDoubleDT_get"), "P");
    // The manager only fills the scene's place here; the report expected concerns the null
    // property. The last call turns this round, with a good property and a null scene.
    EXPECT_EQ(Call<Handle*>("FbxAnimCurveNode_CreateTypedCurveNode", static_cast<Obj>(nullptr), manager), nullptr);
    EXPECT_EQ(host::Reports().back(), (Report{1, "FbxProperty & type is null", std::nullopt}));
    EXPECT_EQ(Call<Handle*>("FbxAnimCurveNode_CreateTypedCurveNode", property, static_cast<Handle*>(nullptr)), nullptr);
    EXPECT_EQ(host::Reports().back(), (Report{1, "FbxScene is null", "pScene"}));
}

}  // namespace
