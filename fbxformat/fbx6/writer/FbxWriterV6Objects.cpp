// The "Objects" section: which objects of the written document go out, in
// which order, under which type word and through which object writer.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxGenericObjectClasses.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObject.h"
#include "kit/deformers/FbxCache.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/scene/FbxContainer.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

// One row per kit class with an object writer of its own, in the order the
// objects stand in a scene's file. An object goes to the row of the most
// derived class it is of whose filter (when the row has one) takes it; a
// filter that refuses leaves the object to the rows of its base classes.
// Rows without a class are steps of the section, run once with the
// document. Documents other than scenes write only the rows with an order
// of their own, in that order.
struct FbxWriterV6Engine::Kind {
    const FbxClassId* mClass;                   // null: a step
    // Null: every object of the class; the engine answers the export
    // options that gate a kind.
    bool (*mTakes)(const FbxWriterV6Engine& pEngine, const FbxObject& pObject);
    bool (*mWrite)(FbxWriterV6Engine& pEngine, FbxObject& pObject);
    const char* mTypeWord;  // the field name; null: the class's file type name
    bool mInScenes;
    int mOtherOrder;  // place in documents other than scenes; 0: not there
};

namespace {

using Kind = FbxWriterV6Engine::Kind;
using Engine = FbxWriterV6Engine;

template <bool (FbxWriterV6Engine::*Write)(FbxObject&)>
bool Row(FbxWriterV6Engine& pEngine, FbxObject& pObject) {
    return (pEngine.*Write)(pObject);
}

bool IsPlainCollection(const FbxWriterV6Engine&, const FbxObject& pObject) { return pObject.GetClassTag() == FbxCollection::ClassId; }

bool IsModelNode(const FbxWriterV6Engine&, const FbxObject& pObject) {
    // The scene's root node stands in the file as "Model::Scene" only.
    const auto* scene = FbxCast<FbxScene>(pObject.OwningDocument());
    return !scene || scene->GetRootNode() != &pObject;
}

bool PluginParametersStep(FbxWriterV6Engine& pEngine, FbxObject&) {
    return pEngine.EmitPluginParameters();
}

bool SceneInfoStep(FbxWriterV6Engine& pEngine, FbxObject& pDocument) {
    pEngine.EmitSceneInfo(static_cast<FbxDocument&>(pDocument).GetDocumentInfo());
    return true;
}

bool GlobalSettingsStep(FbxWriterV6Engine& pEngine, FbxObject& pDocument) {
    auto* scene = FbxCast<FbxScene>(&pDocument);
    if (!scene) return true;
    FbxFieldContainer& c = pEngine.Container();
    FbxFieldWriteScope globalSettingsField(c, "GlobalSettings");
    FbxBlockWriteScope globalSettingsBlock(c);
    c.WriteIntField("Version", 1000);
    pEngine.EmitObjectProperties(scene->GetGlobalSettings());
    return true;
}

// The rows, in the order of the objects in a scene's file; the comments
// mark where the other kinds' rows belong. In other documents the order is
// by the last number: documents 1, scene information 2, materials 3, videos
// 4, textures 5, implementations 6, binding tables 7, binding operators 8,
// layered textures 9, plain collections 15, thumbnails 16, models 20,
// geometry written on its own 21.
const Kind kObjectKinds[] = {
    {&FbxDocument::ClassId, nullptr, &Row<&Engine::EmitVersionedObject>, "Document", true, 1},
    {nullptr, nullptr, &PluginParametersStep, nullptr, true, 0},
    {&FbxNode::ClassId, &IsModelNode, &Row<&Engine::EmitModel>, "Model", true, 20},
    // Node attributes written as objects of their own, separate geometry
    // and weighted maps.
    {&FbxNodeAttribute::ClassId, &Engine::WritesNodeAttributeObject, &Row<&Engine::EmitNodeAttributeObject>,
     "NodeAttribute", true, 21},
    {&FbxGeometryBase::ClassId, &Engine::WritesNodeAttributeObject, &Row<&Engine::EmitNodeAttributeObject>, "Geometry",
     true, 21},
    {&FbxNurbs::ClassId, &Engine::TakesParametricObject, &Row<&Engine::EmitParametricObject>, "Geometry", true, 21},
    {&FbxNurbsSurface::ClassId, &Engine::TakesParametricObject, &Row<&Engine::EmitParametricObject>, "Geometry", true, 21},
    {&FbxPatch::ClassId, &Engine::TakesParametricObject, &Row<&Engine::EmitParametricObject>, "Geometry", true, 21},
    {&FbxNurbsCurve::ClassId, &Engine::TakesParametricObject, &Row<&Engine::EmitParametricObject>, "Geometry", true, 21},
    {&FbxTrimNurbsSurface::ClassId, &Engine::TakesParametricObject, &Row<&Engine::EmitParametricObject>, "Geometry", true, 21},
    {&FbxBoundary::ClassId, &Engine::TakesParametricObject, &Row<&Engine::EmitParametricObject>, "Geometry", true, 21},
    {&FbxGeometryWeightedMap::ClassId, nullptr, &Row<&Engine::EmitGeometryWeightedMap>, "GeometryWeightedMap", true, 0},
    {&FbxGenericNode::ClassId, nullptr, &Row<&Engine::EmitVersionedObject>, "GenericNode", true, 0},
    {&FbxContainer::ClassId, nullptr, &Row<&Engine::EmitContainer>, "Container", true, 0},
    {nullptr, nullptr, &SceneInfoStep, "SceneInfo", true, 2},
    // Poses, selection nodes and selection sets.
    {&FbxPose::ClassId, nullptr, &Row<&Engine::EmitPose>, "Pose", true, 0},
    {&FbxSelectionNode::ClassId, nullptr, &Row<&Engine::EmitSelectionNode>, "SelectionNode", true, 0},
    {&FbxSelectionSet::ClassId, nullptr, &Row<&Engine::EmitSelectionSet>, "Collection", true, 0},
    {&FbxCollection::ClassId, &IsPlainCollection, &Row<&Engine::EmitVersionedObject>, "Collection", true, 15},
    // Materials, deformers, videos, textures (the kinds whose instances
    // follow their referenced objects are ordered so by CollectObjects).
    {&FbxSurfaceMaterial::ClassId, nullptr, &Row<&Engine::EmitMaterial>, "Material", true, 3},
    {&FbxSkin::ClassId, nullptr, &Row<&Engine::EmitDeformer>, "Deformer", true, 0},
    {&FbxCluster::ClassId, nullptr, &Row<&Engine::EmitCluster>, "Deformer", true, 0},
    {&FbxVertexCacheDeformer::ClassId, nullptr, &Row<&Engine::EmitDeformer>, "Deformer", true, 0},
    {&FbxVideo::ClassId, nullptr, &Row<&Engine::EmitVideo>, "Video", true, 4},
    {&FbxFileTexture::ClassId, nullptr, &Row<&Engine::EmitTexture>, "Texture", true, 5},
    {&FbxCache::ClassId, nullptr, &Row<&Engine::EmitVersionedObject>, "Cache", true, 0},
    // Implementations, binding tables and operators, layered textures;
    // character poses, control set plugs and constraints.
    {&FbxImplementation::ClassId, nullptr, &Row<&Engine::EmitImplementation>, "Implementation", true, 6},
    {&FbxBindingTable::ClassId, nullptr, &Row<&Engine::EmitBindingTable>, "BindingTable", true, 7},
    {&FbxBindingOperator::ClassId, nullptr, &Row<&Engine::EmitBindingOperator>, "BindingOperator", true, 8},
    {&FbxLayeredTexture::ClassId, nullptr, &Row<&Engine::EmitLayeredTexture>, "LayeredTexture", true, 9},
    // Character poses, control set plugs and constraints.
    {&FbxCharacterPose::ClassId, nullptr, &Row<&Engine::EmitCharacterPoseObject>, "Pose", true, 0},
    {&FbxControlSetPlug::ClassId, nullptr, &Row<&Engine::EmitControlSetPlug>, "ControlSetPlug", true, 0},
    {&FbxConstraint::ClassId, nullptr, &Row<&Engine::EmitConstraint>, "Constraint", true, 0},
    {&FbxThumbnail::ClassId, &Engine::WritesThumbnail, &Row<&Engine::EmitThumbnail>, "Thumbnail", false, 16},
    {nullptr, nullptr, &GlobalSettingsStep, "GlobalSettings", true, 0},
};
constexpr size_t kKindCount = sizeof(kObjectKinds) / sizeof(kObjectKinds[0]);

int ClassDepth(const FbxClassId& pClass) {
    int depth = 0;
    for (FbxClassId at = pClass; at.IsValid(); at = at.GetParent()) ++depth;
    return depth;
}

const Kind* KindOf(const FbxWriterV6Engine& pEngine, const FbxObject& pObject, bool pScene, size_t* pRow) {
    const Kind* best = nullptr;
    int bestDepth = -1;
    for (size_t i = 0; i < kKindCount; ++i) {
        const Kind& kind = kObjectKinds[i];
        if (!kind.mClass || !pObject.Is(*kind.mClass) || (kind.mTakes && !kind.mTakes(pEngine, pObject))) continue;
        if (pScene ? !kind.mInScenes : kind.mOtherOrder == 0) continue;
        const int depth = ClassDepth(*kind.mClass);
        if (depth > bestDepth) {
            best = &kind;
            bestDepth = depth;
            *pRow = i;
        }
    }
    return best;
}

// Referenced objects before their instances, otherwise in the order met.
void InsertByDepth(std::vector<FbxObject*>& pList, std::vector<int>& pDepths, FbxObject* pObject) {
    const int depth = FbxWriterV6Engine::ReferenceChainLength(pObject);
    size_t at = pList.size();
    while (at > 0 && pDepths[at - 1] > depth) --at;
    pList.insert(pList.begin() + static_cast<std::ptrdiff_t>(at), pObject);
    pDepths.insert(pDepths.begin() + static_cast<std::ptrdiff_t>(at), depth);
}

// The classes readers make back only from what their own writer writes: a
// plain object would lose the rest, so they never go out as one.
const char* const kOwnWriterClasses[] = {
    "FbxSurfaceMaterial", "FbxVideo", "FbxTexture", "FbxImplementation", "FbxBindingTable", "FbxLayeredTexture",
    "FbxCollection", "FbxThumbnail", "FbxCache", "FbxDocument", "FbxGeometry", "FbxMesh", "FbxNurbs", "FbxPatch",
    "FbxNurbsCurve", "FbxBoundary", "FbxNurbsSurface", "FbxGeometryWeightedMap", "FbxSkin", "FbxCluster",
    "FbxVertexCacheDeformer", "FbxConstraint", "FbxNode", "FbxCharacter", "FbxCharacterPose", "FbxControlSetPlug",
    "FbxPose", "FbxNodeAttribute", "FbxLayerContainer", "FbxGenericNode", "FbxGlobalSettings", "FbxContainer",
    "FbxSelectionNode", "FbxDocumentInfo",
    // Animation goes out in the takes.
    "FbxAnimCurveNode", "FbxAnimCurveBase",
    // Shapes go out inside their geometry's block, which is all a reader
    // makes blend shapes from: objects of their own would come back as a
    // second, empty blend shape.
    "FbxBlendShape", "FbxBlendShapeChannel", "FbxShape",
};

}  // namespace

bool FbxWriterV6Engine::IsGenericClass(const FbxObject& pObject) const {
    static const std::vector<FbxClassId> own = FbxClassIdsNamed(kOwnWriterClasses);
    return FbxIsGenericObjectClass(pObject, own);
}

const char* FbxWriterV6Engine::TypeWordOf(const FbxObject& pObject) const {
    if (const char* const* found = mTypeWords.Find(&pObject)) return *found;
    return pObject.GetClassTag().FileTypeName(true);
}

void FbxWriterV6Engine::CollectObjects() {
    mRowObjects.assign(kKindCount, {});
    std::vector<std::vector<int>> rowDepths(kKindCount);
    std::vector<int> genericDepths;
    mGenericObjects.clear();
    mWritten.Clear();
    mTypeWords.Clear();
    mTypes.Clear();
    FbxDocument& document = *mDocument;
    auto markWritten = [&](const FbxObject* pObject) {
        if (pObject) mWritten.Insert(pObject, true);
    };
    markWritten(&document);
    FbxNode* root = mScene ? mScene->GetRootNode() : nullptr;
    if (root) markWritten(root);
    const bool models = !mScene || ExportOption("Export|AdvOptGrp|Fbx|Model", true);

    if (document.GetDocumentInfo()) {
        markWritten(document.GetDocumentInfo());
        mTypes.AddType("SceneInfo", document.GetDocumentInfo()->GetClassTag(), true);
    }
    std::vector<FbxObject*> inline_attributes;
    const int count = document.GetMemberCount();
    mWritten.Reserve(size_t(std::max(0, count)) + 4);
    mTypeWords.Reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        FbxObject* object = document.GetMember(i);
        if (!object || object == root || mWritten.Contains(object)) continue;
        if (mScene && object == &mScene->GetGlobalSettings()) continue;
        if (!object->GetObjectFlags(FbxObject::eSavable)) continue;
        if (!IsWrittenAsOwnObject(*object)) {
            // Written inside its node's "Model" block.
            inline_attributes.push_back(object);
            continue;
        }
        if (!models && object->Is(FbxNodeAttribute::ClassId)) continue;
        if (LeftOutByOptions(*object)) continue;
        size_t row = 0;
        const char* word = nullptr;
        if (const Kind* kind = KindOf(*this, *object, mScene != nullptr, &row)) {
            InsertByDepth(mRowObjects[row], rowDepths[row], object);
            word = kind->mTypeWord;
        } else if (IsGenericClass(*object)) {
            InsertByDepth(mGenericObjects, genericDepths, object);
        } else {
            continue;
        }
        if (!word) word = object->GetClassTag().FileTypeName(true);
        mTypeWords[object] = word;
        markWritten(object);
        mTypes.AddType(word, object->GetClassTag(), object->HasOwnClassTag());
    }
    for (FbxObject* attribute : inline_attributes)
        if (mWritten.Contains(static_cast<FbxNodeAttribute*>(attribute)->GetNode())) markWritten(attribute);
    if (mScene) mTypes.AddType("GlobalSettings", mScene->GetGlobalSettings().GetClassTag(), true);

    // The readers take the types in this order.
    mTypes.Move("Model", 0);
    mTypes.Move("Material", 1);
    mTypes.Move("Texture", 2);
    mTypes.Move("Video", 3);
    for (const char* last : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) mTypes.Move(last, -1);
}

bool FbxWriterV6Engine::EmitPluginParameters() {
    if (PluginCount() > 0) WritePluginParameters(*mSettings.mWriter, mContainer, false);
    return true;
}

bool FbxWriterV6Engine::EmitObjectsSection() {
    FbxFieldContainer& c = mContainer;
    mObjectsSectionDone = false;
    EmitSectionComment(" Object properties");
    {
        FbxFieldWriteScope objectsField(c, "Objects");
        {
            FbxBlockWriteScope objectsBlock(c);
            std::vector<size_t> rows;
            for (size_t row = 0; row < kKindCount; ++row)
                if (mScene ? kObjectKinds[row].mInScenes : kObjectKinds[row].mOtherOrder > 0) rows.push_back(row);
            if (!mScene)
                std::stable_sort(rows.begin(), rows.end(), [](size_t pA, size_t pB) {
                    return kObjectKinds[pA].mOtherOrder < kObjectKinds[pB].mOtherOrder;
                });
            for (size_t row : rows) {
                if (mCancelled || mContainer.GetStatus().Error() || mStatus.Error()) break;
                const Kind& kind = kObjectKinds[row];
                if (!kind.mClass) {
                    kind.mWrite(*this, *mDocument);
                    continue;
                }
                for (FbxObject* object : mRowObjects[row]) {
                    if (mCancelled || mStatus.Error()) break;
                    kind.mWrite(*this, *object);
                }
            }
            for (FbxObject* object : mGenericObjects) {
                if (mCancelled || mStatus.Error()) break;
                EmitPlainObject(*object);
            }
        }
    }
    mObjectsSectionDone = true;
    return Check();
}

// ---------------------------------------------------------------- headers

FbxFieldWriteScope FbxWriterV6Engine::EmitObjectHeader(FbxObject& pObject, const char* pTypeWord,
                                                       const char* pSubType) {
    if (!pTypeWord) return {};
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope field(c, pTypeWord);
    c.PutString(pObject.GetTypePrefixedName().Buffer());
    if (pSubType)
        c.PutString(pSubType);
    else
        c.PutString(pObject.TypeNameText().Buffer());
    if (const FbxObject* referenced = pObject.GetReferencedObject()) {
        // Without a name to refer by, the object goes out whole: its
        // properties all stand in its own block.
        if (const char* name = mReferenceNames.Find(referenced)) {
            c.PutString("ReferenceTo");
            c.PutString(name);
        }
    }
    return field;
}

bool FbxWriterV6Engine::EmitVersionedObject(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pObject, TypeWordOf(pObject))) {
        {
            FbxBlockWriteScope block(c);
            c.WriteIntField("Version", 100);
            EmitObjectProperties(pObject);
        }
    }
    return true;
}

bool FbxWriterV6Engine::EmitPlainObject(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pObject, TypeWordOf(pObject))) {
        {
            FbxBlockWriteScope block(c);
            EmitObjectProperties(pObject);
        }
    }
    return true;
}
