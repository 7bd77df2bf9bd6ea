// Checks of an imported FBX 6 scene against what the file states: the
// curves of its takes and its "Version5" settings.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TakesStated.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneLightSettings.h"

namespace takecheck {

// Scans the stacks in the scene's own order and answers the first whose name matches exactly, so
// of two stacks with one name only the first can be found. Answers nullptr when no name matches,
// which callers have to test before use.
inline FbxAnimStack* StackNamed(const FbxScene& pScene, const std::string& pName) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxAnimStack>(); ++i)
        if (pName == pScene.GetSrcObject<FbxAnimStack>(i)->GetName()) return pScene.GetSrcObject<FbxAnimStack>(i);
    return nullptr;
}

// Same search over nodes: exact, case-sensitive names, first match wins, nullptr if there is none.
// The names carry no "Model::" prefix here, so stated names must have it removed beforehand.
inline FbxNode* NodeNamed(const FbxScene& pScene, const std::string& pName) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNode>(); ++i)
        if (pName == pScene.GetSrcObject<FbxNode>(i)->GetName()) return pScene.GetSrcObject<FbxNode>(i);
    return nullptr;
}

// Every keyed curve the takes state is on its node's property in the first
// layer of the take's stack, with the same keys; answers the curves compared.
inline int ExpectTakesAsStated(const std::filesystem::path& pPath, const FbxScene& pScene, const std::string& pName) {
    // Counts the curves that got as far as the key comparison. Several cases below are skipped
    // without a failure, so a caller can use the count to make sure that something was compared.
    int compared = 0;
    for (const auto& [take, curves] : stated6::ReadTakeCurves(pPath)) {
        const FbxAnimStack* stack = StackNamed(pScene, take);
        bool keyed = false;
        // A take in which no curve has a key asks nothing of the scene, and its stack may be
        // missing. One keyed curve is enough to make the stack required.
        for (const auto& stated : curves) keyed = keyed || stated.mCurve->KeyGetCount() > 0;
        if (!keyed) continue;
        // The ASSERT macros of gtest return without a value and so can't be used in a function
        // that answers an int. Each EXPECT on a pointer is therefore followed by a test of its own
        // that skips what would dereference it.
        EXPECT_NE(stack, nullptr) << pName << " take " << take;
        if (!stack) continue;
        FbxAnimLayer* layer = stack->GetLayer(0);
        for (const auto& stated : curves) {
            const FbxNode* node = NodeNamed(pScene, stated.mNode);
            // A node the scene doesn't have, or a channel with only a default value, is passed
            // over and not counted.
            if (!node || stated.mCurve->KeyGetCount() == 0) continue;
            // The take names just a node and a property, but some properties, such as a light's
            // intensity, belong to the node's attribute. The node is asked first, so its own
            // property wins if both have the name.
            FbxProperty property = node->FindProperty(stated.mProperty.c_str());
            if (!property.IsValid() && node->GetNodeAttribute())
                property = node->GetNodeAttribute()->FindProperty(stated.mProperty.c_str());
            if (!property.IsValid()) continue;
            const std::string where = pName + " " + take + " " + stated.mNode + "." + stated.mProperty + "[" +
                                      std::to_string(stated.mChannel) + "]";
            const FbxAnimCurveNode* curveNode = property.GetCurveNode(layer);
            EXPECT_NE(curveNode, nullptr) << where;
            // The channel index picks the component: for "Lcl Translation" with X, Y and Z
            // children, 1 is Y. A property whose keys sit in its own block has just channel 0.
            const FbxAnimCurve* curve = curveNode ? curveNode->GetCurve(stated.mChannel) : nullptr;
            EXPECT_NE(curve, nullptr) << where;
            if (!curve) continue;
            const KFCurve& read = *curve->GetKFCurve();
            EXPECT_EQ(read.KeyGetCount(), stated.mCurve->KeyGetCount()) << where;
            // With different key counts the loop below would index past the end of the shorter
            // curve, so the curve is given up after the one failure and isn't counted.
            if (read.KeyGetCount() != stated.mCurve->KeyGetCount()) continue;
            for (int k = 0; k < read.KeyGetCount(); ++k) {
                // Times, values and flags are compared without a tolerance: both sides are meant
                // to come from the same file, so nothing should have been rounded on one side
                // only.
                EXPECT_EQ(read.KeyGetTime(k), stated.mCurve->KeyGetTime(k)) << where << " key " << k;
                EXPECT_EQ(read.KeyGetValue(k), stated.mCurve->KeyGetValue(k)) << where << " key " << k;
                EXPECT_EQ(read.KeyGetFlags(k), stated.mCurve->KeyGetFlags(k)) << where << " key " << k;
            }
            EXPECT_EQ(read.GetPreExtrapolation(), stated.mCurve->GetPreExtrapolation()) << where;
            EXPECT_EQ(read.GetPostExtrapolation(), stated.mCurve->GetPostExtrapolation()) << where;
            ++compared;
        }
    }
    return compared;
}

// Every curve of every node property in every layer of every stack: the
// same keys, with the same settings, in the converted scene.
inline int ExpectSameAnimation(const FbxScene& pRead, const FbxScene& pBack, const std::string& pName) {
    int compared = 0;
    for (int s = 0; s < pRead.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = pRead.GetSrcObject<FbxAnimStack>(s);
        // Stacks are matched by name and layers by index, so the converted scene may hold its
        // stacks in another order but not its layers.
        const FbxAnimStack* backStack = StackNamed(pBack, stack->GetName());
        EXPECT_NE(backStack, nullptr) << pName << " " << stack->GetName();
        if (!backStack) continue;
        EXPECT_EQ(backStack->GetLocalTimeSpan(), stack->GetLocalTimeSpan()) << pName;
        EXPECT_EQ(backStack->GetLayerCount(), stack->GetLayerCount()) << pName;
        // Both counts bound the loop. If they differ, the check above has reported it, and the
        // layers present on both sides are still compared.
        for (int l = 0; l < stack->GetLayerCount() && l < backStack->GetLayerCount(); ++l) {
            for (int i = 0; i < pRead.GetSrcObjectCount<FbxNode>(); ++i) {
                const FbxNode* node = pRead.GetSrcObject<FbxNode>(i);
                const FbxNode* backNode = NodeNamed(pBack, node->GetName());
                if (!backNode) continue;
                // This walks the properties of the node itself; those of its attribute are not
                // visited.
                for (FbxProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p)) {
                    const FbxAnimCurveNode* curves = p.GetCurveNode(stack->GetLayer(l));
                    // A curve node that isn't animated holds only static values, so no counterpart
                    // is asked for.
                    if (!curves || !curves->IsAnimated()) continue;
                    const std::string where = pName + " " + node->GetName() + "." + p.GetName();
                    const FbxAnimCurveNode* backCurves = backNode->FindProperty(p.GetName()).GetCurveNode(backStack->GetLayer(l));
                    EXPECT_NE(backCurves, nullptr) << where;
                    if (!backCurves) continue;
                    for (int channel = 0; channel < int(curves->GetChannelsCount()); ++channel) {
                        const FbxAnimCurve* curve = curves->GetCurve(channel);
                        // A channel without a curve in the read scene demands nothing of the
                        // converted one, even if that one has a curve there.
                        if (!curve) continue;
                        const FbxAnimCurve* back = backCurves->GetCurve(channel);
                        EXPECT_NE(back, nullptr) << where << "[" << channel << "]";
                        if (!back) continue;
                        const KFCurve& a = *curve->GetKFCurve();
                        const KFCurve& b = *back->GetKFCurve();
                        EXPECT_EQ(b.KeyGetCount(), a.KeyGetCount()) << where;
                        // Compares the keys both curves have: with 3 keys against 2, the count
                        // check fails once and keys 0 and 1 are still compared.
                        for (int k = 0; k < a.KeyGetCount() && k < b.KeyGetCount(); ++k) {
                            EXPECT_EQ(b.KeyGetTime(k), a.KeyGetTime(k)) << where << " key " << k;
                            EXPECT_EQ(b.KeyGetValue(k), a.KeyGetValue(k)) << where << " key " << k;
                            EXPECT_EQ(b.KeyGetFlags(k), a.KeyGetFlags(k)) << where << " key " << k;
                            // The slopes on either side of a key are compared as well, because two
                            // curves can agree in time, value and flags and still run differently
                            // between the keys.
                            EXPECT_EQ(b.LeftDerivativeAt(k), a.LeftDerivativeAt(k)) << where << " key " << k;
                            EXPECT_EQ(b.RightDerivativeAt(k), a.RightDerivativeAt(k)) << where << " key " << k;
                        }
                        ++compared;
                    }
                }
            }
        }
    }
    return compared;
}

// The frame-rate names files write, by hand, with the modes they stand for.
inline int ModeOfFrameRate(const std::string& pText) {
    static const std::map<std::string, int> modes = {{"24", 11}, {"30", 6}, {"25", 10}, {"60", 3},
                                                     {"29.97", 9}, {"29.97 drop", 8}, {"48", 5}, {"120", 1}};
    const auto found = modes.find(pText);
    // The text has to match in full: "29.97" gives 9 and "29.97 drop" gives 8. An unlisted name
    // gives -1, which is no mode in the table, so the caller's comparison fails instead of passing
    // by chance.
    return found == modes.end() ? -1 : found->second;
}

// Frame rate, time format, snapping, timeline span, ambient colour, fog,
// default camera and viewing mode as the "Version5" block states them;
// answers the values compared.
inline int ExpectVersion5AsStated(const stated6::Version5& pStated, const FbxScene& pScene, const std::string& pName) {
    if (!pStated.mPresent) return 0;
    int compared = 0;
    const FbxGlobalSettings& settings = pScene.GetGlobalSettings();
    const FbxSceneLightSettings& light = pScene.GetSceneLightSettings();
    // Answers a pointer into pStated, or nullptr if the key is absent or its list is too short:
    // with three stated numbers, index 3 gives nullptr. The pointer lets callers tell "not stated"
    // from a stated 0.
    auto number = [&](const char* pKey, int pIndex = 0) -> const double* {
        const auto found = pStated.mNumbers.find(pKey);
        return found != pStated.mNumbers.end() && int(found->second.size()) > pIndex ? &found->second[size_t(pIndex)]
                                                                                      : nullptr;
    };
    // Compares and counts only what the file states. A key that isn't found skips its check
    // silently, so the key strings must match those in the map letter for letter.
    auto expect = [&](const char* pKey, double pRead, int pIndex = 0) {
        if (const double* value = number(pKey, pIndex)) {
            EXPECT_DOUBLE_EQ(pRead, *value) << pName << " " << pKey << "[" << pIndex << "]";
            ++compared;
        }
    };
    if (const auto rate = pStated.mTexts.find("FrameRate"); rate != pStated.mTexts.end()) {
        EXPECT_EQ(int(settings.GetTimeMode()), ModeOfFrameRate(rate->second)) << pName << " FrameRate " << rate->second;
        ++compared;
    }
    expect("Settings|TimeFormat", settings.GetTimeProtocol());
    expect("Settings|SnapOnFrames", settings.GetSnapOnFrameMode());
    FbxTimeSpan timeline;
    settings.GetTimelineDefaultTimeSpan(timeline);
    // The spans hold integer ticks while the stated numbers are doubles, hence the conversion; it
    // is exact up to 2 to the power of 53.
    expect("Settings|TimeLineStartTime", double(timeline.GetStart().Get()));
    expect("Settings|TimeLineStopTime", double(timeline.GetStop().Get()));
    const FbxColor& ambient = light.AmbientLightColor();
    const double ambientRead[] = {ambient.mRed, ambient.mGreen, ambient.mBlue, ambient.mAlpha};
    // The one stated colour must arrive in two places, the light settings with alpha and the
    // global settings without it. A colour stated with four numbers therefore adds 4 + 3 = 7 to
    // the count.
    for (int i = 0; i < 4; ++i) expect("AmbientRenderSettings|AmbientLightColor", ambientRead[i], i);
    for (int i = 0; i < 3; ++i)
        expect("AmbientRenderSettings|AmbientLightColor", settings.AmbientColor.Get()[size_t(i)], i);
    expect("FogOptions|FlogEnable", light.FogEnable() ? 1 : 0);
    expect("FogOptions|FogMode", light.FogMode());
    expect("FogOptions|FogDensity", light.FogDensity());
    expect("FogOptions|FogStart", light.FogStart());
    if (const double* end = number("FogOptions|FogEnd")) {
        const double* start = number("FogOptions|FogStart");
        // The end is expected to be no lower than the start: a stated end of 100 with a start of
        // 200 must read as 200. A start that isn't stated counts as 0.
        EXPECT_DOUBLE_EQ(light.FogEnd(), std::max(*end, start ? *start : 0.0)) << pName << " FogEnd";
        ++compared;
    }
    const FbxColor& fog = light.FogColor();
    const double fogRead[] = {fog.mRed, fog.mGreen, fog.mBlue};
    for (int i = 0; i < 3; ++i) expect("FogOptions|FogColor", fogRead[i], i);
    // Alpha isn't among the compared numbers but must be 1 once a fog colour is stated. It doesn't
    // add to the count.
    if (number("FogOptions|FogColor")) { EXPECT_EQ(fog.mAlpha, 1.0) << pName; }
    if (const auto camera = pStated.mTexts.find("DefaultCamera"); camera != pStated.mTexts.end()) {
        std::string expected = stated6::AfterPrefix(camera->second);
        // The scene keeps the bare camera name, so a remaining "Model::", 7 characters long, is
        // cut off.
        if (expected.rfind("Model::", 0) == 0) expected = expected.substr(7);
        EXPECT_EQ(std::string(settings.GetDefaultCamera().Buffer()), expected) << pName;
        ++compared;
    }
    expect("RendererSetting|DefaultViewingMode", pScene.GetProducerCameraSettings().DefaultViewingMode());
    // Checked even when no marker is stated, in which case the scene must have none. It doesn't
    // add to the count either.
    EXPECT_EQ(settings.GetTimeMarkerCount(), int(pStated.mMarkers.size())) << pName;
    return compared;
}

}  // namespace takecheck
