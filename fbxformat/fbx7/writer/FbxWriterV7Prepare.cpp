/*
 * Adapts a scene in place to the target file version and the export options, then puts it back
 * after the write. PrepareSceneForWrite runs a cumulative chain of version steps, then the option
 * steps. Each step edits or hides live scene objects and first notes the former state in a record
 * list of its own. RestoreSceneAfterWrite walks those lists backwards, so a new kind of change
 * needs both a record and a matching undo there. A non-null mScene marks a prepared scene, and the
 * two FbxWriterV7 methods at the end connect the writer to this pair of calls.
 */
#include "fbxformat/fbx7/writer/FbxWriterV7Prepare.h"

#include <algorithm>

#include "fbxformat/container/FbxVersionNames.h"
#include "fbxformat/common/FbxCameraSwitcherFields.h"
#include "fbxformat/common/FbxPropertyLinks.h"
#include "fbxformat/fbx7/FbxWriterV7.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"

#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAudioLayer.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxObject.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

using Flags = FbxPropertyFlags;

constexpr const char* kAudioOption = "Export|AdvOptGrp|Fbx|Audio";
constexpr const char* kAnimationOption = "Export|AdvOptGrp|Fbx|Animation";

// Classes the 2011 form does not write as objects of their own: shapes go
// inside their geometry, and lines and procedural textures it lacks.
constexpr const char* kClassesBefore2012[] = {"FbxBlendShape", "FbxBlendShapeChannel", "FbxShape", "FbxLine",
                                              "FbxProceduralTexture"};
constexpr const char* kAudioClasses[] = {"FbxAudio", "FbxAudioLayer"};

constexpr const char* kBarnDoorProperties[] = {"AreaLightShape", "LeftBarnDoor",   "RightBarnDoor",
                                               "TopBarnDoor",    "BottomBarnDoor", "EnableBarnDoor"};

// The class is looked up by name at run time. A name the class registry does not know gives an
// invalid id and so the answer false, which lets callers list classes without checking first that
// they are registered.
bool IsOfClass(const FbxObject* pObject, const char* pClassName) {
    const FbxClassId classId = FbxClassId::FindByName(pClassName);
    return classId.IsValid() && pObject->Is(classId);
}

}  // namespace

// Without settings the caller's default decides. The two options read here both default to true,
// so a write without settings leaves neither audio nor animation out on account of them.
bool FbxWriterV7ScenePreparation::Option(const char* pName, bool pDefault) const {
    return mSettings ? mSettings->GetBoolProp(pName, pDefault) : pDefault;
}

// Records the flags before clearing eSavable. Nothing here checks whether the object is already
// hidden: the callers in this code test eSavable first, so an object the user had hidden gets no
// record and GiveStacksAFirstLayer can tell the two cases apart.
void FbxWriterV7ScenePreparation::ExcludeObjectFromWrite(FbxObject& pObject) {
    mObjectFlags.push_back({&pObject, pObject.GetObjectFlags()});
    pObject.SetObjectFlags(FbxObject::eSavable, false);
}

void FbxWriterV7ScenePreparation::ExcludePropertyFromWrite(FbxObject& pObject, const char* pName) {
    FbxProperty property = pObject.FindProperty(pName);
    // A property already hidden gets no record, so the restoration leaves it hidden. The same test
    // makes a second exclusion of one property harmless: the first call has set the flag by then.
    if (!property.IsValid() || property.GetFlag(Flags::eNotSavable)) return;
    // The inherit type has to be read before ModifyFlag, which sets the flag on the property
    // itself and would hide that it came from the class.
    mHiddenProperties.push_back({&pObject, pName, property.GetFlagInheritType(Flags::eNotSavable)});
    property.ModifyFlag(Flags::eNotSavable, true);
}

void FbxWriterV7ScenePreparation::PrepareSceneForWrite(FbxScene& pScene, int pVersion, const FbxIOSettings* pSettings) {
    // A preparation still in place is undone first, since the record lists describe one scene at a
    // time and the new steps must start from its original state.
    RestoreSceneAfterWrite();
    mScene = &pScene;
    mVersion = pVersion;
    mSettings = pSettings;
    const bool versioned = pVersion > 0;
    // The version tests are cumulative, not exclusive. A target of 201100 passes all four of them,
    // 201200 skips only this first block, and 201400 gets just the constraint links and the audio
    // exclusion.
    if (versioned && pVersion <= 201100) {
        BlendShapeWeights2011();
        HideOlderFormClasses();
        ConvertLights2011();
    }
    if (versioned && pVersion <= 201200) {
        LegacyLightAngles();
        HideNewerCharacterProperties();
    }
    if (versioned && pVersion <= 201400) ReverseConstraintLinks();
    if (versioned && pVersion <= 201600) {
        for (int i = 0; i < pScene.GetSrcObjectCount(); ++i) {
            FbxObject* object = pScene.GetSrcObject(i);
            for (const char* name : kAudioClasses)
                if (IsOfClass(object, name) && object->GetObjectFlags(FbxObject::eSavable)) ExcludeObjectFromWrite(*object);
        }
    }
    if (!FbxWriterV7Engine::WritesNewestShapes(pVersion)) {
        const FbxClassId shape = FbxClassId::FindByName("FbxShape");
        // The validity test sits in the loop condition, so an unregistered shape class means no
        // pass at all.
        for (int i = 0; shape.IsValid() && i < pScene.GetSrcObjectCount(shape); ++i) {
            FbxObject* object = pScene.GetSrcObject(shape, i);
            ExcludePropertyFromWrite(*object, "AbsoluteMode");
            ExcludePropertyFromWrite(*object, "LegacyStyle");
        }
    }
    // These two calls must keep their order: GiveStacksAFirstLayer searches the exclusion records
    // to see which stacks and layers were hidden by this preparation, and so has to run after the
    // options have hidden theirs.
    ExcludeOptionalObjects();
    GiveStacksAFirstLayer();
    NumberSwitcherCamerasAsFile();
}

// ---- the 2011 form

// The 2011 form keeps a blend-shape channel's weight on its geometry, as a
// property named after the channel's first target. The channel's own
// percentage, curve node and curve are only kept out of the file and the
// weight property and its animation are made for the write alone, so that
// the restoration gives the caller's scene back unchanged.
void FbxWriterV7ScenePreparation::BlendShapeWeights2011() {
    FbxAnimStack* stack = mScene->GetSrcObjectCount<FbxAnimStack>() > 0 ? mScene->GetSrcObject<FbxAnimStack>(0) : nullptr;
    if (!stack) return;
    // Only the first layer of the first stack is consulted for weight animation. With no layer,
    // node and curve stay null below and only the static percentage is carried over.
    FbxAnimLayer* layer = stack->GetMemberCount<FbxAnimLayer>() > 0 ? stack->GetMember<FbxAnimLayer>(0) : nullptr;
    for (int g = 0; g < mScene->GetSrcObjectCount<FbxGeometry>(); ++g) {
        FbxGeometry* geometry = mScene->GetSrcObject<FbxGeometry>(g);
        for (int d = 0; d < geometry->GetDeformerCount(FbxDeformer::eBlendShape); ++d) {
            auto* blendShape = static_cast<FbxBlendShape*>(geometry->GetDeformer(d, FbxDeformer::eBlendShape));
            for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
                FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
                if (!channel) continue;
                FbxProperty percent = channel->DeformPercent;
                FbxAnimCurveNode* node = layer ? percent.GetCurveNode(layer, false) : nullptr;
                FbxAnimCurve* curve = layer ? percent.GetCurve(layer, false) : nullptr;
                FbxShape* shape = channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
                if (shape && shape->GetName() && *shape->GetName()) {
                    // The name is kept as a string of its own because it is the key by which the
                    // restoration finds the property again.
                    const FbxString name = shape->GetName();
                    // This lookup has to come before EnsureShapeWeightProperty, after which the
                    // property would be there in either case. Found now, its value and links are
                    // saved to be put back; missing now, it is recorded as created and destroyed
                    // afterwards.
                    FbxProperty existing = geometry->FindProperty(name);
                    if (existing.IsValid()) {
                        double value = 0.0;
                        existing.Get(&value, eFbxDouble);
                        mSavedDoubles.push_back({geometry, name, value, existing.HasOwnValue(), existing.GetFlags(),
                                                 FbxSourceObjectsOf(existing)});
                    }
                    // Two channels of one geometry whose first targets share a name end up at the
                    // same property. The first channel creates it; the second finds it, saves its
                    // value and overwrites it.
                    FbxProperty weight = geometry->EnsureShapeWeightProperty(shape);
                    if (weight.IsValid() && !existing.IsValid()) mCreatedProperties.push_back({geometry, name});
                    if (weight.IsValid()) {
                        double value = 0.0;
                        percent.Get(&value, eFbxDouble);
                        // The percentage is copied unscaled: a channel at 35 gives a weight of 35.
                        weight.Set(&value, eFbxDouble);
                        // Keys already on a weight property of that name
                        // are its own: they are left as they are.
                        const bool hadNode = weight.GetCurveNode(layer, false) != nullptr;
                        // Keys are copied only where the weight has no curve on this layer. The
                        // curve is then created on demand, and its node may be created with it,
                        // which is why hadNode was noted beforehand.
                        if (curve && !weight.GetCurve(layer, false)) {
                            if (FbxAnimCurve* copy = weight.GetCurve(layer, true)) {
                                copy->CopyKeysFrom(*curve);
                                // Undone last made first: the curve goes
                                // before its node.
                                FbxAnimCurveNode* made = weight.GetCurveNode(layer, false);
                                // Only a node that came into being with this curve is listed for
                                // destruction; one that was there before belongs to the scene.
                                if (!hadNode && made) mTemporaryObjects.push_back(made);
                                mTemporaryObjects.push_back(copy);
                            }
                        }
                    }
                }
                // The original curve and node are hidden along with DeformPercent, so the file
                // does not receive animation for a property that is not in it.
                if (curve && curve->GetObjectFlags(FbxObject::eSavable)) ExcludeObjectFromWrite(*curve);
                if (node && node->GetObjectFlags(FbxObject::eSavable)) ExcludeObjectFromWrite(*node);
                ExcludePropertyFromWrite(*channel, "DeformPercent");
            }
        }
    }
}

void FbxWriterV7ScenePreparation::HideOlderFormClasses() {
    for (int i = 0; i < mScene->GetSrcObjectCount(); ++i) {
        FbxObject* object = mScene->GetSrcObject(i);
        for (const char* name : kClassesBefore2012) {
            if (!IsOfClass(object, name)) continue;
            if (object->GetObjectFlags(FbxObject::eSavable)) ExcludeObjectFromWrite(*object);
            // One match is enough, and the property exclusions below still run for the object.
            break;
        }
        if (object->Is<FbxNode>()) ExcludePropertyFromWrite(*object, "Visibility Inheritance");
        if (IsOfClass(object, "FbxVideo")) {
            ExcludePropertyFromWrite(*object, "ImageSequence");
            ExcludePropertyFromWrite(*object, "ImageSequenceOffset");
        }
    }
}

// The 2011 form has no area lights: they go out as point lights.
void FbxWriterV7ScenePreparation::ConvertLights2011() {
    for (int i = 0; i < mScene->GetSrcObjectCount<FbxLight>(); ++i) {
        FbxLight* light = mScene->GetSrcObject<FbxLight>(i);
        if (light->LightType.Get() == FbxLight::eArea) {
            // HasOwnValue must be read before Set, because setting the type gives the light a
            // value of its own. A light that took its type from the class can then return to
            // inheriting it.
            mLightTypes.push_back({light, FbxLight::eArea, light->LightType.HasOwnValue()});
            light->LightType.Set(FbxLight::ePoint);
        }
        // Applies to all lights of the scene, not only those converted from area lights.
        for (const char* name : kBarnDoorProperties) ExcludePropertyFromWrite(*light, name);
    }
}

// ---- up to the 2012 form: spot cones under their older names

void FbxWriterV7ScenePreparation::CopyAngle(FbxObject& pLight, const char* pFrom, const char* pTo) {
    FbxProperty from = pLight.FindProperty(pFrom);
    // A light without the newer property is left entirely alone, including any value it has under
    // the older name.
    if (!from.IsValid()) return;
    FbxProperty to = pLight.FindProperty(pTo);
    if (to.IsValid()) {
        // A property of that name the light had already (read from an older
        // file) gets its value and links back afterwards.
        double value = 0.0;
        to.Get(&value, eFbxDouble);
        mSavedDoubles.push_back({&pLight, pTo, value, to.HasOwnValue(), to.GetFlags(), FbxSourceObjectsOf(to)});
    } else {
        to = FbxProperty::Create(&pLight, FbxDoubleDT, pTo);
        if (!to.IsValid()) return;
        // Recorded by name as soon as it exists, so the restoration removes it again.
        mCreatedProperties.push_back({&pLight, pTo});
        to.ModifyFlag(Flags::eAnimatable, true);
    }
    to.AssignValueFrom(from);
    // The same curves animate the older name on every layer.
    to.ShareAnimationFrom(from);
    // The newer name is hidden only when its value and curves have reached the older one. The
    // early returns above leave it visible, so the angle is not lost from the file when the copy
    // cannot be made.
    ExcludePropertyFromWrite(pLight, pFrom);
}

void FbxWriterV7ScenePreparation::LegacyLightAngles() {
    for (int i = 0; i < mScene->GetSrcObjectCount<FbxLight>(); ++i) {
        FbxLight* light = mScene->GetSrcObject<FbxLight>(i);
        CopyAngle(*light, "InnerAngle", "HotSpot");
        CopyAngle(*light, "OuterAngle", "Cone angle");
    }
}

void FbxWriterV7ScenePreparation::HideNewerCharacterProperties() {
    const FbxClassId character = FbxClassId::FindByName("FbxCharacter");
    for (int i = 0; character.IsValid() && i < mScene->GetSrcObjectCount(character); ++i) {
        FbxObject* object = mScene->GetSrcObject(character, i);
        // Each roll extraction ("...RollEx") goes with its mode and its link.
        for (const char* limb : FbxCharacter::kRollLimbs) {
            // Each limb prefix yields three names: for a prefix X these are XRollEx, XRollExMode
            // and, in the loop below, XRollExLink.
            const FbxString roll = FbxString(limb) + "RollEx";
            ExcludePropertyFromWrite(*object, roll);
            ExcludePropertyFromWrite(*object, roll + "Mode");
        }
        for (const char* limb : FbxCharacter::kRollLimbs) ExcludePropertyFromWrite(*object, FbxString(limb) + "RollExLink");
        for (const char* name : FbxCharacter::kPropertiesAfter2012) ExcludePropertyFromWrite(*object, name);
        // The older layout counts the limb roll modes from the other end;
        // the character's own version and modes come back exactly.
        auto* legacy = static_cast<FbxCharacter*>(object);
        // The state must be saved before the downgrade changes the version and modes it holds.
        mCharacters.emplace_back(legacy, legacy->SaveLegacyState());
        legacy->DowngradeToLegacyCharacter(0);
    }
}

// ---- up to the 2014 form: constrained objects link the other way

void FbxWriterV7ScenePreparation::ReverseConstraintLinks() {
    // The constraints are gathered first and relinked afterwards, so the walk over the scene is
    // finished before any connection changes. A single chain IK contributes two entries, one for
    // each joint.
    std::vector<std::pair<FbxObject*, const char*>> collected;
    for (int i = 0; i < mScene->GetSrcObjectCount<FbxConstraint>(); ++i) {
        FbxConstraint* constraint = mScene->GetSrcObject<FbxConstraint>(i);
        switch (constraint->GetConstraintType()) {
            case FbxConstraint::ePosition:
            case FbxConstraint::eRotation:
            case FbxConstraint::eScale:
            case FbxConstraint::eAim: collected.emplace_back(constraint, "Constrained Object"); break;
            case FbxConstraint::eParent: collected.emplace_back(constraint, "Constrained object (Child)"); break;
            case FbxConstraint::eSingleChainIK:
                collected.emplace_back(constraint, "First Joint");
                collected.emplace_back(constraint, "End Joint");
                break;
            default: break;
        }
    }
    for (const auto& [constraint, name] : collected) {
        FbxProperty property = constraint->FindProperty(name);
        FbxObject* object = property.IsValid() ? property.GetSrcObject(0) : nullptr;
        if (!object) continue;
        // Both link lists are saved in full before the three calls below, since all destinations
        // are dropped and not just the one being replaced.
        mLinks.push_back({constraint, name, FbxSourceObjectsOf(property), FbxDestinationObjectsOf(property)});
        property.DisconnectSrcObject(object);
        property.DisconnectAllDstObject();
        // The object changes sides. With sources {A} and no destinations, the property ends with
        // no sources and destinations {A}.
        property.ConnectDstObject(object);
    }
}

// ---- what the options leave out

void FbxWriterV7ScenePreparation::ExcludeOptionalObjects() {
    // Hides the savable objects of one class. Only flags change, so the indices stay valid during
    // the loop, and an invalid class id makes it do nothing.
    auto excludeAll = [&](const FbxClassId& pClass) {
        for (int i = 0; pClass.IsValid() && i < mScene->GetSrcObjectCount(pClass); ++i) {
            FbxObject* object = mScene->GetSrcObject(pClass, i);
            if (object->GetObjectFlags(FbxObject::eSavable)) ExcludeObjectFromWrite(*object);
        }
    };
    if (!Option(kAudioOption, true)) {
        excludeAll(FbxAudioLayer::ClassId);
        excludeAll(FbxClassId::FindByName("FbxAudio"));
    }
    // Stacks and layers are hidden here as well, but the next step may bring some back for the
    // sake of audio.
    if (!Option(kAnimationOption, true)) {
        for (const char* name : {"FbxAnimStack", "FbxAnimLayer", "FbxAnimCurveNode", "FbxAnimCurve"})
            excludeAll(FbxClassId::FindByName(name));
    }
}

// Every stack written goes out with a first layer that is written too.
void FbxWriterV7ScenePreparation::GiveStacksAFirstLayer() {
    // Finds this preparation's exclusion record for an object. The end iterator means the object
    // is either visible or was hidden by the caller, whose choice is respected.
    auto excluded = [&](FbxObject* pObject) {
        return std::find_if(mObjectFlags.begin(), mObjectFlags.end(),
                            [&](const ObjectFlags& pRecord) { return pRecord.mObject == pObject; });
    };
    // Hidden by this preparation, the object is written after all.
    auto include = [&](FbxObject* pObject) {
        // Erasing invalidates the iterator, so the search starts again after each removal.
        // Dropping the record also keeps the restoration from handling the object a second time.
        for (auto at = excluded(pObject); at != mObjectFlags.end(); at = excluded(pObject)) {
            pObject->SetObjectFlags(FbxObject::eSavable, (at->mFlags & FbxObject::eSavable) != 0);
            mObjectFlags.erase(at);
        }
    };
    for (int i = 0; i < mScene->GetSrcObjectCount<FbxAnimStack>(); ++i) {
        FbxAnimStack* stack = mScene->GetSrcObject<FbxAnimStack>(i);
        // With animation off but audio on, a hidden stack that holds audio layers is written after
        // all, because the stack is what the audio layers hang from.
        if (excluded(stack) != mObjectFlags.end() && Option(kAudioOption, true) &&
            stack->GetMemberCount<FbxAudioLayer>() > 0)
            include(stack);
        // Stacks still hidden at this point, by the options or by the caller, need no layer.
        if (!stack->GetObjectFlags(FbxObject::eSavable)) continue;
        FbxAnimLayer* first = stack->GetMemberCount<FbxAnimLayer>() > 0 ? stack->GetMember<FbxAnimLayer>(0) : nullptr;
        // A first layer hidden by this preparation is simply shown again. Later layers of the
        // stack remain hidden.
        if (first && excluded(first) != mObjectFlags.end()) {
            include(first);
            continue;
        }
        if (first && first->GetObjectFlags(FbxObject::eSavable)) continue;
        // Reached when the stack has no animation layer, or when its first one was hidden by the
        // caller. That layer stays hidden and a temporary one takes the first place.
        FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "Base Layer");
        if (!layer) continue;
        mTemporaryObjects.push_back(layer);
        std::vector<FbxAnimLayer*> layers;
        // Members are only appended, so the stack is emptied and refilled to get the new layer in
        // front: [A, B] becomes [Base Layer, A, B]. Destroying the temporary layer later leaves
        // [A, B] in the former order.
        while (stack->GetMemberCount<FbxAnimLayer>() > 0) {
            layers.push_back(stack->GetMember<FbxAnimLayer>(0));
            stack->RemoveMember(layers.back());
        }
        stack->AddMember(layer);
        for (FbxAnimLayer* former : layers) stack->AddMember(former);
    }
}

// The scene's switcher counts through the scene's cameras, its file through
// the switcher's own camera names (the reader maps them back): the values
// and keys go out in the file's numbering. A number naming no listed camera
// stays as it is.
void FbxWriterV7ScenePreparation::NumberSwitcherCamerasAsFile() {
    FbxCameraSwitcher* settingsSwitcher = mScene->GetProducerCameraSettings().CameraSwitcher();
    FbxNode* node = settingsSwitcher ? settingsSwitcher->GetNode() : nullptr;
    FbxCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
    // Without a switcher or without camera names there is no file numbering to convert to, and the
    // values stay as they are.
    if (!switcher || switcher->CameraNameCount() == 0) return;
    const std::vector<int> numbers = SwitcherFileNumbers(*mScene, *switcher);
    // Positions count from 1 while the table counts from 0. With numbers {3, -1, 1}, position 1
    // becomes 3, position 2 stays 2 because -1 marks an unlisted camera, 3 becomes 1, and 4 lies
    // outside the table and stays 4.
    auto renumber = [&](int pPosition) {
        if (pPosition < 1 || pPosition > static_cast<int>(numbers.size())) return pPosition;
        const int number = numbers[static_cast<size_t>(pPosition - 1)];
        return number == -1 ? pPosition : number;
    };
    for (int s = 0; s < mScene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = mScene->GetSrcObject<FbxAnimStack>(s);
        for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
            // Passing false avoids creating a curve node, so layers that do not animate the camera
            // index are skipped and not altered.
            FbxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNode(stack->GetMember<FbxAnimLayer>(l), false);
            if (!curveNode) continue;
            FbxAnimCurve* curve = curveNode->GetCurve(0);
            // The channel value is saved even when there is no curve, as it is renumbered in both
            // cases.
            SwitcherNumbers saved{curveNode, curveNode->GetChannelValue<int>(0, 0), curve, {}};
            curveNode->SetChannelValue<int>(0, renumber(saved.mValue));
            for (int k = 0; curve && k < curve->KeyGetCount(); ++k) {
                // The raw float is saved before the key is overwritten. The renumbering truncates
                // to a whole number, so the old value could not be worked out from the new one.
                saved.mKeys.push_back(curve->KeyGetValue(k));
                curve->KeySetValue(k, static_cast<float>(renumber(static_cast<int>(curve->KeyGetValue(k)))));
            }
            mSwitcherNumbers.push_back(std::move(saved));
        }
    }
}

// ---- the restoration

void FbxWriterV7ScenePreparation::RestoreSceneAfterWrite() {
    // Makes repeated calls harmless: after a restoration mScene is null, so the destructor or the
    // next preparation finds nothing to undo.
    if (!mScene) return;
    // Later changes first, each undone exactly.
    for (auto it = mSwitcherNumbers.rbegin(); it != mSwitcherNumbers.rend(); ++it) {
        it->mNode->SetChannelValue<int>(0, it->mValue);
        // The index is held below both the current key count and the saved one, in case the
        // curve's number of keys changed in between.
        for (int k = 0; it->mCurve && k < it->mCurve->KeyGetCount() && k < static_cast<int>(it->mKeys.size()); ++k)
            it->mCurve->KeySetValue(k, it->mKeys[size_t(k)]);
    }
    mSwitcherNumbers.clear();
    // Temporary curves and nodes go before the created properties they animate are destroyed
    // further down.
    for (auto it = mTemporaryObjects.rbegin(); it != mTemporaryObjects.rend(); ++it) (*it)->Destroy();
    for (auto it = mLinks.rbegin(); it != mLinks.rend(); ++it) {
        FbxProperty property = it->mObject->FindProperty(it->mName);
        if (property.IsValid()) FbxRelinkObjects(property, it->mSources, it->mDestinations);
    }
    for (auto it = mCreatedProperties.rbegin(); it != mCreatedProperties.rend(); ++it) {
        FbxProperty property = it->mObject->FindProperty(it->mName);
        if (property.IsValid()) {
            // The sources are detached before the property is destroyed. For a light angle they
            // are shared with the newer property, which still needs them.
            property.DisconnectAllSrcObject();
            property.Destroy();
        }
    }
    for (auto it = mSavedDoubles.rbegin(); it != mSavedDoubles.rend(); ++it) {
        FbxProperty property = it->mObject->FindProperty(it->mName);
        // The property can be gone by now: if two channels shared a target name, it was created
        // for the first and saved for the second, and the loop above has just destroyed it.
        if (!property.IsValid()) continue;
        // Whatever the preparation attached is dropped, then the saved sources are connected again
        // in their saved order.
        property.DisconnectAllSrcObject();
        for (FbxObject* source : it->mSources) property.ConnectSrcObject(source);
        property.Set(&it->mValue, eFbxDouble);
        // Set has just given the property a value of its own, so inheriting has to be switched
        // back on after it, not before.
        if (!it->mOwn) property.SetValueInheritType(Flags::eInherit);
        // The animated flag is put back explicitly from the saved flags, after the links have been
        // rebuilt.
        property.ModifyFlag(Flags::eAnimated, (it->mFlags & Flags::eAnimated) != 0);
    }
    for (auto it = mCharacters.rbegin(); it != mCharacters.rend(); ++it) it->first->RestoreLegacyState(it->second);
    for (auto it = mLightTypes.rbegin(); it != mLightTypes.rend(); ++it) {
        auto* light = static_cast<FbxLight*>(it->mLight);
        light->LightType.Set(static_cast<FbxLight::EType>(it->mType));
        if (!it->mOwn) light->LightType.SetValueInheritType(Flags::eInherit);
    }
    for (auto it = mHiddenProperties.rbegin(); it != mHiddenProperties.rend(); ++it) {
        FbxProperty property = it->mObject->FindProperty(it->mName);
        if (!property.IsValid()) continue;
        // The property lacked the flag; one that took it from its class
        // takes it from there again.
        property.ModifyFlag(Flags::eNotSavable, false);
        if (it->mInherit == Flags::eInherit) property.SetFlagInheritType(Flags::eNotSavable, Flags::eInherit);
    }
    // Only the eSavable bit is put back, so other flags that changed during the write keep their
    // new state.
    for (auto it = mObjectFlags.rbegin(); it != mObjectFlags.rend(); ++it)
        it->mObject->SetObjectFlags(FbxObject::eSavable, (it->mFlags & FbxObject::eSavable) != 0);
    mObjectFlags.clear();
    mHiddenProperties.clear();
    mLightTypes.clear();
    mSavedDoubles.clear();
    mCharacters.clear();
    mCreatedProperties.clear();
    mLinks.clear();
    mTemporaryObjects.clear();
    // Cleared last, when all records are gone; from here on the scene counts as not prepared.
    mScene = nullptr;
}

// ---- the writer's slots

bool FbxWriterV7::PrepareSceneForWrite(FbxScene* pScene) {
    // A null scene skips the preparation. The target's version name is turned into the number that
    // the version tests compare.
    if (pScene) mPreparation.PrepareSceneForWrite(*pScene, FbxVersionFromString(GetTargetVersion().Buffer()),
                                                  GetOptionSettings());
    return false;
}

// The scene argument is not used: the preparation remembers the scene it changed and restores that
// one.
bool FbxWriterV7::RestoreSceneAfterWrite(FbxScene*) {
    mPreparation.RestoreSceneAfterWrite();
    return false;
}
