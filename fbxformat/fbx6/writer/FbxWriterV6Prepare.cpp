/*
 * Changes a scene in place so that an FBX 6 writer can go through it as it stands, and puts it
 * back after the write. Each step walks the scene's objects of one kind and hides, renames,
 * converts or relinks them, pushing a closure that takes the change back onto one shared undo
 * list. Restore runs that list backwards, so a later change is undone before the one it was built
 * on. The records hold plain object pointers, so the objects touched must live until Restore.
 * FbxWriterV6 calls the two halves from its hooks before and after the write.
 */
#include "fbxformat/fbx6/writer/FbxWriterV6Prepare.h"

#include <cstring>
#include <memory>
#include <utility>

#include "fbxformat/common/FbxSceneNameCodecV6.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "fbxformat/common/FbxPropertyLinks.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAudioLayer.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/geometry/FbxLine.h"
#include "kit/scene/FbxCachedEffect.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMaterialConnectionConverter.h"
#include "kit/shading/FbxMediaClip.h"

namespace {

using Flags = FbxPropertyFlags;

// Texture channels run from the diffuse one to this.
constexpr int kLastTextureChannel = 30;

// The target names that bring their own hiding, with their numbers.
struct Target {
    const char* mName;
    // Compared with 201000 and 200900 in HideForTarget and nothing else, so 6000 and 2005 simply
    // count as older than both.
    int mVersion;
};
// Searched by exact name. A target that is not listed here skips HideForTarget altogether.
constexpr Target kTargets[] = {{"FBX201000", 201000}, {"FBX200900", 200900},      {"FBX200611", 200611},
                               {"FBX200608", 200608}, {"FBX200602_MB75", 200602}, {"FBX60_MB60", 6000},
                               {"FBX200508_MB70", 2005}};

// Character properties the older targets do not know, besides those of
// FbxCharacter::kPropertiesAfter2012.
constexpr const char* kFullRollExtractions[] = {"LeftLegFullRollExtraction", "RightLegFullRollExtraction",
                                                "LeftArmFullRollExtraction", "RightArmFullRollExtraction"};
// Hidden for each target in kTargets, 201000 included, since HideForTarget does not check the
// version for them.
constexpr const char* kLightPropertiesBefore201100[] = {"InnerAngle",    "OuterAngle",     "AreaLightShape",
                                                        "LeftBarnDoor",  "RightBarnDoor",  "TopBarnDoor",
                                                        "BottomBarnDoor", "EnableBarnDoor"};

// "Leaf<limb>Roll<k>" for k from 1 to 5, all limbs of one k first.
template <class Visit>
void ForEachLeafRoll(Visit pVisit) {
    for (int k = 1; k <= 5; ++k)
        for (const char* limb : FbxCharacter::kRollLimbs) pVisit(FbxString("Leaf") + limb + "Roll" + FbxString(std::to_string(k).c_str()));
}

// The cast is unchecked: T must be the class of pClassId or a base of it. The count is read again
// on each pass and objects are found by index, so a visit must not connect or disconnect objects
// of that class to the scene, or some would be passed over.
template <class T, class Visit>
void ForEachOf(FbxScene& pScene, const FbxClassId& pClassId, Visit pVisit) {
    for (int i = 0; i < pScene.RootProperty.GetSrcObjectCount(pClassId); ++i)
        pVisit(*static_cast<T*>(pScene.RootProperty.GetSrcObject(pClassId, i)));
}

}  // namespace

bool FbxWriterV6ScenePreparation::IsLeafRollName(const char* pName) {
    // A null name is no leaf roll, and strstr could not take it.
    if (!pName) return false;
    bool found = false;
    ForEachLeafRoll([&](const FbxString& pRoll) {
        // The roll name counts only right after a colon, but anywhere in the text, so trailing
        // characters do not prevent a match. Once one is found the remaining names are no longer
        // searched for.
        found = found || std::strstr(pName, (FbxString(":") + pRoll).Buffer()) != nullptr;
    });
    return found;
}

// ---- records

void FbxWriterV6ScenePreparation::HideObject(FbxObject& pObject) {
    // An object the host had already made unsavable gets no record; otherwise Restore would turn
    // it savable. This also makes a second call for the same object harmless to the undo list.
    if (!pObject.GetObjectFlags(FbxObject::eSavable)) return;
    pObject.SetObjectFlags(FbxObject::eSavable, false);
    mUndo.push_back([object = &pObject] { object->SetObjectFlags(FbxObject::eSavable, true); });
}

void FbxWriterV6ScenePreparation::HideProperty(FbxObject& pObject, const FbxProperty& pProperty) {
    // Accepts an invalid property, so callers can pass on a failed lookup unchecked. One that was
    // hidden before gets no record and stays hidden after Restore.
    if (!pProperty.IsValid() || pProperty.GetFlag(Flags::eNotSavable)) return;
    // Read before the flag changes, because afterwards the property holds a setting of its own and
    // the inheritance could no longer be told.
    const Flags::EInheritType inherit = pProperty.GetFlagInheritType(Flags::eNotSavable);
    // The parameter is const; the temporary copy is a handle to the same property, so the flag
    // lands on the real one.
    FbxProperty(pProperty).ModifyFlag(Flags::eNotSavable, true);
    // Found again by name: the property's handle may not outlive the write.
    mUndo.push_back([object = &pObject, leaf = FbxString(pProperty.GetName()), inherit, parent = pProperty.GetParent()] {
        // A nested property is looked up under its own parent, so another one with the same leaf
        // name elsewhere in the object is not taken for it.
        FbxProperty property = parent.IsValid() ? parent.FindChild(leaf.Buffer()) : object->FindProperty(leaf.Buffer());
        if (!property.IsValid()) return;
        property.ModifyFlag(Flags::eNotSavable, false);
        // Has to follow the clearing of the flag, which by itself would leave an explicit
        // "savable" where there was an inherited one.
        if (inherit == Flags::eInherit) property.SetFlagInheritType(Flags::eNotSavable, Flags::eInherit);
    });
}

// Names the object does not have are ignored by HideProperty, which lets callers go through fixed
// lists of names.
void FbxWriterV6ScenePreparation::HidePropertyNamed(FbxObject& pObject, const char* pName) {
    HideProperty(pObject, pObject.RootProperty.FindChild(pName));
}

void FbxWriterV6ScenePreparation::Rename(FbxObject& pObject, const FbxString& pName) {
    // The former name is copied before SetName replaces it. Renames stack: an attribute that went
    // from "" to "Cube" and then to an encoded form returns to "Cube" first and to "" last.
    mUndo.push_back([object = &pObject, former = FbxString(pObject.GetName())] { object->SetName(former.Buffer()); });
    pObject.SetName(pName.Buffer());
}

// Takes a snapshot of a double property that is about to be overwritten: value, whether that value
// was its own, flags and connections. It must be called before the first change, with a valid
// property.
void FbxWriterV6ScenePreparation::KeepDoubleProperty(FbxObject& pObject, const FbxProperty& pProperty) {
    double value = 0.0;
    pProperty.Get(&value, eFbxDouble);
    mUndo.push_back([object = &pObject, name = FbxString(pProperty.GetName()), value, own = pProperty.HasOwnValue(),
                     flags = pProperty.GetFlags(), sources = FbxSourceObjectsOf(pProperty),
                     destinations = FbxDestinationObjectsOf(pProperty)] {
        FbxProperty property = object->FindProperty(name);
        if (!property.IsValid()) return;
        // Links go back first, which drops the animation connected in the meantime, and the stored
        // value is set on the property after that.
        FbxRelinkObjects(property, sources, destinations);
        property.Set(&value, eFbxDouble);
        // Setting the value makes it the property's own, so inheritance can be given back only
        // after Set.
        if (!own) property.SetValueInheritType(Flags::eInherit);
        // CopyDoubleProperty turns this flag on whatever it was; the animated flag below is put
        // back with it. Other flags are left alone.
        property.ModifyFlag(Flags::eAnimatable, (flags & Flags::eAnimatable) != 0);
        property.ModifyFlag(Flags::eAnimated, (flags & Flags::eAnimated) != 0);
    });
}

// The counterpart of KeepDoubleProperty for a property that the preparation itself created:
// undoing means removing it. Never use it for one the host had, as it would be destroyed.
void FbxWriterV6ScenePreparation::DropAfterWrite(FbxObject& pObject, const char* pName) {
    mUndo.push_back([object = &pObject, name = FbxString(pName)] {
        FbxProperty property = object->FindProperty(name);
        if (!property.IsValid()) return;
        // The shared animation is unlinked before the property goes.
        property.DisconnectAllSrcObject();
        property.Destroy();
    });
}

void FbxWriterV6ScenePreparation::CopyDoubleProperty(FbxObject& pObject, const FbxProperty& pFrom, const char* pTo) {
    // Nothing is created or recorded when the source is missing, so an object without it stays
    // untouched.
    if (!pFrom.IsValid()) return;
    FbxProperty to = pObject.FindProperty(pTo);
    if (to.IsValid()) {
        // An existing target property is overwritten and later given its old state; a new one is
        // removed again by the other branch.
        KeepDoubleProperty(pObject, to);
    } else {
        to = FbxProperty::Create(&pObject, FbxDoubleDT, pTo);
        if (!to.IsValid()) return;
        DropAfterWrite(pObject, pTo);
    }
    // Stands after KeepDoubleProperty, whose record must hold the flag as it was before.
    to.ModifyFlag(Flags::eAnimatable, true);
    to.AssignValueFrom(pFrom);
    // The same curves animate both names on every layer.
    to.ShareAnimationFrom(pFrom);
}

// ---- the steps

void FbxWriterV6ScenePreparation::Prepare(FbxScene& pScene, const FbxString& pTarget) {
    // Takes back a preparation that was not restored yet, so records of two writes never mix and
    // the new steps start from the host's own scene.
    Restore();
    mScene = &pScene;
    // Runs while shapes still have their plain names, because the weight properties are named
    // after them.
    ConvertBlendShapesToShapes();
    HideObjectsOfClasses();
    HideLeafRollEffectors();
    HideCaches();
    GiveDefaultNames();
    ConvertLights();
    TurnConstraintLinks();
    // The names in the table differ, so at most one entry matches. ConvertLights has run by now
    // and copied the spot angles that this step hides.
    for (const Target& target : kTargets)
        if (pTarget == target.mName) HideForTarget(target.mVersion);
    HideCharacterProperties();
    HideAnimationObjects();
    // Last, so that the default names given above are encoded too and the steps that look at names
    // see the plain ones.
    EncodeNames();
}

void FbxWriterV6ScenePreparation::Restore() {
    // Backwards, because records build on each other. If two channels write the same weight, the
    // first record may hold 0 and the second the 50 set by the first; undoing them in reverse
    // gives 50, then 0. In forward order the weight would end at 50.
    for (auto it = mUndo.rbegin(); it != mUndo.rend(); ++it) (*it)();
    // Emptying the list makes a further call without a new Prepare do nothing.
    mUndo.clear();
    mScene = nullptr;
}

// Blend-shape channels go out as a double property of their geometry named
// after the shape the channel stands for, with the channel's value and
// curves.
void FbxWriterV6ScenePreparation::ConvertBlendShapesToShapes() {
    ForEachOf<FbxGeometry>(*mScene, FbxGeometry::ClassId, [&](FbxGeometry& pGeometry) {
        for (int d = 0; d < pGeometry.GetDeformerCount(FbxDeformer::eBlendShape); ++d) {
            auto* blendShape = static_cast<FbxBlendShape*>(pGeometry.GetDeformer(d, FbxDeformer::eBlendShape));
            // A null blend shape ends the loop before its first pass.
            for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
                FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
                FbxShape* shape = channel ? FbxGeometryWriting::ChannelFullShape(*channel) : nullptr;
                // The shape's name becomes the property's name, so a channel without a shape or
                // with an unnamed one gets no weight.
                if (!shape || !shape->GetName() || !*shape->GetName()) continue;
                // Can already exist, from the host or from an earlier channel with a shape of the
                // same name; it is then reused and its state recorded.
                FbxProperty weight = pGeometry.FindProperty(shape->GetName());
                if (weight.IsValid()) {
                    KeepDoubleProperty(pGeometry, weight);
                } else {
                    weight = pGeometry.EnsureShapeWeightProperty(shape);
                    if (!weight.IsValid()) continue;
                    DropAfterWrite(pGeometry, shape->GetName());
                }
                // Overwrites the value in both cases; the record made just above is what allows
                // it.
                weight.AssignValueFrom(channel->DeformPercent);
                // The channel's curves animate the weight on every layer of
                // every take, unless it has curves of its own.
                if (weight.GetSrcObjectCount<FbxAnimCurveNode>() == 0) weight.ShareAnimationFrom(channel->DeformPercent);
            }
        }
    });
}

// FBX 6 has no objects of these kinds: blend shapes travel as shape fields
// and weight properties of their geometry. (Lines go out inside their
// node's "Model" block, as meshes do.)
void FbxWriterV6ScenePreparation::HideObjectsOfClasses() {
    // Clearing the flag keeps CollectObjects from listing them. They stay connected to their
    // geometry, so its block can still reach the shapes through the deformers.
    for (const FbxClassId* classId : {&FbxBlendShape::ClassId, &FbxBlendShapeChannel::ClassId, &FbxShape::ClassId,
                                      &FbxProceduralTexture::ClassId})
        ForEachOf<FbxObject>(*mScene, *classId, [&](FbxObject& pObject) { HideObject(pObject); });
}

// Leaf roll nodes of FK effectors are unknown to the older readers; an
// effector left with no node it could show goes too.
void FbxWriterV6ScenePreparation::HideLeafRollEffectors() {
    ForEachOf<FbxMarker>(*mScene, FbxMarker::ClassId, [&](FbxMarker& pMarker) {
        if (pMarker.GetType() != FbxMarker::eEffectorFK) return;
        // Stays true when the marker has no nodes at all, so such an FK effector is hidden as
        // well.
        bool all = true;
        for (int i = 0; i < pMarker.GetNodeCount(); ++i) {
            FbxNode* node = pMarker.GetNode(i);
            // An empty slot counts as a node that remains. With one leaf roll node and one other,
            // the first is hidden and the marker stays.
            if (node && IsLeafRollName(node->GetNameWithoutNameSpacePrefix().Buffer())) HideObject(*node);
            else all = false;
        }
        if (all) HideObject(pMarker);
    });
}

void FbxWriterV6ScenePreparation::HideCaches() {
    ForEachOf<FbxObject>(*mScene, FbxCachedEffect::ClassId, [&](FbxObject& pObject) { HideObject(pObject); });
    ForEachOf<FbxObject>(*mScene, FbxCache::ClassId, [&](FbxObject& pCache) {
        // True when exactly one destination is something other than a cached effect. Two effects
        // and one other make 3 == 2 + 1 and the cache is hidden; with a further user, such as a
        // deformer, 4 != 3 and it still goes out.
        if (pCache.RootProperty.GetDstObjectCount() == pCache.RootProperty.GetDstObjectCount(FbxCachedEffect::ClassId) + 1)
            HideObject(pCache);
    });
}

void FbxWriterV6ScenePreparation::GiveDefaultNames() {
    int index = 0;
    ForEachOf<FbxNodeAttribute>(*mScene, FbxNodeAttribute::ClassId, [&](FbxNodeAttribute& pAttribute) {
        // Named attributes are counted too, so the number is the place among all attributes: the
        // third one, if it has neither name nor node, becomes "NodeAttribute 2".
        const int j = index++;
        if (*pAttribute.GetName()) return;
        // An attribute shared by several nodes takes the name of the first.
        FbxNode* node = pAttribute.RootProperty.GetDstObject<FbxNode>(0);
        Rename(pAttribute, node ? FbxString(node->GetName()) : FbxString("NodeAttribute ") + std::to_string(j).c_str());
    });
    ForEachOf<FbxDeformer>(*mScene, FbxDeformer::ClassId, [&](FbxDeformer& pDeformer) {
        if (*pDeformer.GetName()) return;
        // A deformer reaches its node through the geometry it is connected to; if either is
        // missing it stays unnamed.
        auto* geometry = pDeformer.RootProperty.GetDstObject<FbxNodeAttribute>(0);
        FbxNode* node = geometry ? geometry->RootProperty.GetDstObject<FbxNode>(0) : nullptr;
        if (!node) return;
        const int type = pDeformer.GetDeformerType();
        // Types other than skin and vertex cache get a single space, so a blend shape on "Cube" is
        // named " Cube".
        const char* prefix = type == FbxDeformer::eSkin ? "Skin " : type == FbxDeformer::eVertexCache ? "VertexCache " : " ";
        Rename(pDeformer, FbxString(prefix) + node->GetName());
    });
    ForEachOf<FbxSubDeformer>(*mScene, FbxSubDeformer::ClassId, [&](FbxSubDeformer& pSubDeformer) {
        if (*pSubDeformer.GetName()) return;
        // The name comes from the first node among the sources. A subdeformer without one keeps
        // its empty name.
        if (FbxNode* link = pSubDeformer.RootProperty.GetSrcObject<FbxNode>(0))
            Rename(pSubDeformer, FbxString("Cluster ") + link->GetName());
    });
}

// Area lights go out as point lights; the spot angles also under the
// older names "HotSpot" and "Cone angle", animated alike.
void FbxWriterV6ScenePreparation::ConvertLights() {
    ForEachOf<FbxLight>(*mScene, FbxLight::ClassId, [&](FbxLight& pLight) {
        if (pLight.LightType.Get() == FbxLight::eArea) {
            // Whether the type was the light's own value is evaluated here, before the Set below
            // makes it so.
            mUndo.push_back([light = &pLight, own = pLight.LightType.HasOwnValue()] {
                light->LightType.Set(FbxLight::eArea);
                if (!own) light->LightType.SetValueInheritType(Flags::eInherit);
            });
            pLight.LightType.Set(FbxLight::ePoint);
        }
        // Done for lights of every type, not for spots alone; one without the angle is left as it
        // is by CopyDoubleProperty.
        CopyDoubleProperty(pLight, pLight.FindProperty("InnerAngle"), "HotSpot");
        CopyDoubleProperty(pLight, pLight.FindProperty("OuterAngle"), "Cone angle");
    });
}

// Older files link a constrained object the other way round.
void FbxWriterV6ScenePreparation::TurnConstraintLinks() {
    // Links are first collected and then turned in a second loop, so that no connection changes
    // while ForEachOf walks the scene by index.
    std::vector<std::pair<FbxConstraint*, const char*>> collected;
    ForEachOf<FbxConstraint>(*mScene, FbxConstraint::ClassId, [&](FbxConstraint& pConstraint) {
        switch (pConstraint.GetConstraintType()) {
            case FbxConstraint::ePosition:
            case FbxConstraint::eRotation:
            case FbxConstraint::eScale:
            case FbxConstraint::eAim: collected.emplace_back(&pConstraint, "Constrained Object"); break;
            case FbxConstraint::eParent: collected.emplace_back(&pConstraint, "Constrained object (Child)"); break;
            case FbxConstraint::eSingleChainIK:
                // Both joints are turned separately, each with its own undo record.
                collected.emplace_back(&pConstraint, "First Joint");
                collected.emplace_back(&pConstraint, "End Joint");
                break;
            default: break;
        }
    });
    for (const auto& [constraint, name] : collected) {
        FbxProperty property = constraint->FindProperty(name);
        // Only the first source is turned; an empty link gives null and is skipped.
        FbxObject* object = property.IsValid() ? property.GetSrcObject(0) : nullptr;
        if (!object) continue;
        // The record takes the complete lists of sources and destinations before anything is cut,
        // since the lines below also drop destinations unrelated to the object. The constraint is
        // captured by an initializer because C++17 lambdas cannot capture a structured binding
        // directly.
        mUndo.push_back([constraint = constraint, name = FbxString(name), sources = FbxSourceObjectsOf(property),
                         destinations = FbxDestinationObjectsOf(property)] {
            FbxProperty link = constraint->FindProperty(name);
            if (link.IsValid()) FbxRelinkObjects(link, sources, destinations);
        });
        // The object was a source of the property and becomes its destination. Clearing the old
        // destinations first leaves it as the only one.
        property.DisconnectSrcObject(object);
        property.DisconnectAllDstObject();
        property.ConnectDstObject(object);
    }
}

void FbxWriterV6ScenePreparation::HideForTarget(int pVersion) {
    for (int i = 0; i < mScene->GetSrcObjectCount(); ++i) {
        FbxObject* object = mScene->GetSrcObject(i);
        // Filled during the walk through the tree and used after it, so no property is changed
        // while the iteration still depends on it.
        std::vector<FbxProperty> hidden;
        for (FbxProperty property = object->RootProperty.FirstInTree(); property.IsValid();
             property = property.NextInTree()) {
            const FbxDataType type = property.GetPropertyDataType();
            const int code = type.ToEnum();
            // Two groups of types with separate limits. Target 201000 hides neither, 200900 hides
            // codes 1 to 8 only (200900 < 201000, but not < 200900), and 200611 hides both.
            bool older = false;
            if (code >= 1 && code <= 8) older = pVersion < 201000;
            else if (code == 13 || code == 21 || code == 22 || code == 23 || type == FbxCompoundDT)
                older = pVersion < 200900;
            if (older) hidden.push_back(property);
        }
        for (const FbxProperty& property : hidden) HideProperty(*object, property);
        // From here on the choice is by name and applies to each target in the table.
        if (object->Is<FbxNode>()) HidePropertyNamed(*object, "Visibility Inheritance");
        if (object->Is<FbxVideo>()) {
            HidePropertyNamed(*object, "ImageSequence");
            HidePropertyNamed(*object, "ImageSequenceOffset");
        }
        if (object->Is<FbxLight>())
            for (const char* name : kLightPropertiesBefore201100) HidePropertyNamed(*object, name);
    }
    // The time markers go out in the settings' older block instead.
    FbxGlobalSettings& settings = mScene->GetGlobalSettings();
    HidePropertyNamed(settings, "CurrentTimeMarker");
    const FbxProperty markers = settings.RootProperty.FindChild("TimeMarker");
    HideProperty(settings, markers);
    // The direct children are hidden one by one as well as their parent. When there is no marker
    // property the loop starts with an invalid one and ends at once.
    for (FbxProperty child = markers.IsValid() ? markers.GetChild() : FbxProperty(); child.IsValid();
         child = child.GetSibling())
        HideProperty(settings, child);
    // Textures on material properties go back into the layer elements. The
    // material and texture slots the layers had come back after the
    // connections are made again, so the host's geometry keeps its layers.
    struct Slots {
        // Layers, materials and textures are held as plain pointers and must still exist when the
        // record is run.
        FbxLayer* mLayer;
        FbxLayerElementMaterial* mMaterials;
        // Indexed by channel minus eTextureDiffuse; channels without a texture element keep their
        // place as whatever GetTextures gave.
        std::vector<FbxLayerElementTexture*> mTextures;
    };
    std::vector<Slots> slots;
    std::vector<std::pair<FbxLayerContainer*, int>> layerCounts;
    ForEachOf<FbxLayerContainer>(*mScene, FbxLayerContainer::ClassId, [&](FbxLayerContainer& pGeometry) {
        // The conversion may add layers; this count tells Restore where to cut.
        layerCounts.emplace_back(&pGeometry, pGeometry.GetLayerCount());
        for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
            FbxLayer* layer = pGeometry.GetLayer(l);
            Slots kept{layer, layer->GetMaterials(), {}};
            for (int type = FbxLayerElement::eTextureDiffuse; type <= kLastTextureChannel; ++type)
                kept.mTextures.push_back(layer->GetTextures(type));
            slots.push_back(std::move(kept));
        }
    });
    // Must follow the loop above, which has to see the slots before the converter fills them.
    FbxMaterialConnectionConverter(*mScene->GetFbxManager()).ConnectionsToLayers(mScene);
    mUndo.push_back([scene = mScene, slots = std::move(slots), layerCounts = std::move(layerCounts)] {
        FbxMaterialConnectionConverter(*scene->GetFbxManager()).LayersToConnections(scene);
        // Cuts added layers before the slots are refilled. The recorded layers all lie below the
        // count, so their pointers are not affected.
        for (const auto& [geometry, count] : layerCounts) geometry->TruncateLayers(count);
        for (const Slots& kept : slots) {
            kept.mLayer->SetMaterials(kept.mMaterials);
            for (int type = FbxLayerElement::eTextureDiffuse; type <= kLastTextureChannel; ++type)
                kept.mLayer->SetTextures(type, kept.mTextures[size_t(type - FbxLayerElement::eTextureDiffuse)]);
        }
    });
}

void FbxWriterV6ScenePreparation::HideCharacterProperties() {
    ForEachOf<FbxCharacter>(*mScene, FbxCharacter::ClassId, [&](FbxCharacter& pCharacter) {
        // A name the character lacks is passed over by HideProperty, so the lists below need not
        // fit each character.
        auto hide = [&](const FbxString& pName) { HideProperty(pCharacter, pCharacter.RootProperty.FindChild(pName.Buffer())); };
        // Each limb has three properties: the roll itself and the same name with "Link" and "Mode"
        // added.
        for (const char* limb : FbxCharacter::kRollLimbs) {
            const FbxString roll = FbxString(limb) + "RollEx";
            hide(roll);
            hide(roll + "Link");
            hide(roll + "Mode");
        }
        for (const char* name : FbxCharacter::kPropertiesAfter2012) hide(name);
        ForEachLeafRoll([&](const FbxString& pRoll) {
            hide(pRoll);
            hide(pRoll + "Link");
            hide(pRoll + "Mode");
        });
        for (const char* name : kFullRollExtractions) hide(name);
        // The roll modes' values and keys come back exactly, not flipped
        // twice; the version the character had comes back too.
        mUndo.push_back([character = &pCharacter, state = pCharacter.SaveLegacyState()] {
            character->RestoreLegacyState(state);
        });
        // Comes after SaveLegacyState in the record above, because it changes the version and the
        // roll modes that state has to preserve.
        pCharacter.SetVersionAndFlipRollModes(0);
    });
    ForEachOf<FbxControlSetPlug>(*mScene, FbxControlSetPlug::ClassId, [&](FbxControlSetPlug& pPlug) {
        // For plugs the bare roll names are hidden, without the "Link" and "Mode" forms that
        // characters have.
        ForEachLeafRoll([&](const FbxString& pRoll) { HideProperty(pPlug, pPlug.RootProperty.FindChild(pRoll.Buffer())); });
    });
}

// Animation goes out in the takes only.
void FbxWriterV6ScenePreparation::HideAnimationObjects() {
    // Only the savable flag changes. The curves stay connected to their properties, including the
    // weights and light angles that earlier steps gave shared animation.
    for (const FbxClassId* classId : {&FbxAnimStack::ClassId, &FbxAnimLayer::ClassId, &FbxAnimCurveNode::ClassId,
                                      &FbxAnimCurve::ClassId, &FbxAudioLayer::ClassId, &FbxAudio::ClassId})
        ForEachOf<FbxObject>(*mScene, *classId, [&](FbxObject& pObject) { HideObject(pObject); });
}

void FbxWriterV6ScenePreparation::EncodeNames() {
    FbxSceneNameCodecV6 codec;
    // Set before the encoding starts, so that each rename the codec reports leaves its former name
    // on the undo list. The hook refers to this object and is used only while the local codec
    // lives.
    codec.SetRenameHook([&](FbxObject& pObject, const FbxString& pFormer) {
        mUndo.push_back([object = &pObject, former = pFormer] { object->SetName(former.Buffer()); });
    });
    codec.EncodeSceneNames(mScene);
}

// ---- the writer's hooks

bool FbxWriterV6::PrepareSceneForWrite(FbxScene* pScene) {
    // Without a scene there is nothing to prepare, and this does not count as a failure.
    if (!pScene) return true;
    // Kept from one write to the next, since it holds the undo records that RestoreSceneAfterWrite
    // needs.
    if (!mPreparation) mPreparation = std::make_unique<FbxWriterV6ScenePreparation>();
    mPreparation->Prepare(*pScene, GetTargetVersion());
    return true;
}

bool FbxWriterV6::RestoreSceneAfterWrite(FbxScene*) {
    // The scene argument is not used: the records know their objects. Without an earlier
    // preparation nothing happens, and a repeated call finds an empty list.
    if (mPreparation) mPreparation->Restore();
    return true;
}
