// The "Objects" section: which objects of the written documents go out,
// in which order, and through which record writer.

#include <cstring>
#include <unordered_map>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxExportOptionFilter.h"
#include "fbxformat/common/FbxGenericObjectClasses.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAudioLayer.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxCollection.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxSelectionNode.h"
#include "kit/scene/FbxSelectionSet.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxObject.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxSceneReference.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"

// One row per kit class with a record writer of its own, in the order the
// records stand in the file. An object goes to the row of the most derived
// class it is of whose filter (when the row has one) takes it; a filter
// that refuses leaves the object to the rows of its base classes.
struct FbxWriterV7Engine::Kind {
    const FbxClassId* mClass;
    bool (*mTakes)(const FbxObject& pObject);  // null: every object of the class
    bool (*mWrite)(FbxWriterV7Engine& pEngine, FbxObject& pObject);
    const char* mTypeName;  // the record's field name; null: the class's file type name
};

namespace {

using Kind = FbxWriterV7Engine::Kind;

// A row's writer: the engine member that writes the record.
template <bool (FbxWriterV7Engine::*Write)(FbxObject&)>
bool Row(FbxWriterV7Engine& pEngine, FbxObject& pObject) {
    return (pEngine.*Write)(pObject);
}

using Engine = FbxWriterV7Engine;

bool IsPlainCollection(const FbxObject& pObject) { return pObject.GetClassTag() == FbxCollection::ClassId; }

// The rows, in the order of the records in the file: what others link to
// comes first. The comments mark where the other kinds' rows belong.
const Kind kObjectKinds[] = {
    // Node attributes, then geometry.
    {&FbxNodeAttribute::ClassId, &Engine::WritesNodeAttribute, &Row<&Engine::EmitGeometry>, nullptr},
    {&FbxMesh::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxNurbs::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxNurbsSurface::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxPatch::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxNurbsCurve::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxTrimNurbsSurface::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxBoundary::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxLine::ClassId, nullptr, &Row<&Engine::EmitGeometryRecord>, "Geometry"},
    {&FbxGeometryWeightedMap::ClassId, nullptr, &Row<&Engine::EmitGeometryWeightedMap>, "GeometryWeightedMap"},
    {&FbxNode::ClassId, &Engine::WritesModel, &Row<&Engine::EmitModel>, "Model"},
    {&FbxGenericNode::ClassId, nullptr, &Row<&Engine::EmitVersionedObject>, nullptr},
    {&FbxPose::ClassId, nullptr, &Row<&Engine::EmitPose>, "Pose"},
    // Materials, deformers, videos, textures, caches.
    {&FbxSurfaceMaterial::ClassId, nullptr, &Row<&Engine::EmitMaterial>, "Material"},
    {&FbxShape::ClassId, nullptr, &Row<&Engine::EmitShapeRecord>, "Geometry"},
    {&FbxSkin::ClassId, nullptr, &Row<&Engine::EmitSkin>, "Deformer"},
    {&FbxCluster::ClassId, nullptr, &Row<&Engine::EmitCluster>, "Deformer"},
    {&FbxVertexCacheDeformer::ClassId, nullptr, &Row<&Engine::EmitVersionedDeformer>, "Deformer"},
    {&FbxBlendShape::ClassId, nullptr, &Row<&Engine::EmitVersionedDeformer>, "Deformer"},
    {&FbxBlendShapeChannel::ClassId, nullptr, &Row<&Engine::EmitBlendShapeChannel>, "Deformer"},
    {&FbxVideo::ClassId, nullptr, &Row<&Engine::EmitVideo>, "Video"},
    {&FbxAudio::ClassId, nullptr, &Row<&Engine::EmitAudio>, "Audio"},
    {&FbxFileTexture::ClassId, nullptr, &Row<&Engine::EmitTexture>, "Texture"},
    {&FbxThumbnail::ClassId, &Engine::WritesThumbnail, &Row<&Engine::EmitThumbnailObject>, "Thumbnail"},
    {&FbxCache::ClassId, nullptr, &Row<&Engine::EmitCache>, "Cache"},
    {&FbxImplementation::ClassId, nullptr, &Row<&Engine::EmitVersionedObject>, nullptr},
    {&FbxBindingTable::ClassId, nullptr, &Row<&Engine::EmitBindingTable>, nullptr},
    {&FbxBindingOperator::ClassId, nullptr, &Row<&Engine::EmitBindingTable>, nullptr},
    // Layered and procedural textures.
    {&FbxLayeredTexture::ClassId, nullptr, &Row<&Engine::EmitLayeredTexture>, "LayeredTexture"},
    {&FbxProceduralTexture::ClassId, nullptr, &Row<&Engine::EmitProceduralTexture>, "ProceduralTexture"},
    {&FbxCharacterPose::ClassId, nullptr, &Row<&Engine::EmitCharacterPoseRecord>, "Pose"},
    {&FbxControlSetPlug::ClassId, nullptr, &Row<&Engine::EmitControlSetPlug>, "ControlSetPlug"},
    // Containers.
    {&FbxContainer::ClassId, nullptr, &Row<&Engine::EmitContainer>, "Container"},
    {&FbxSelectionNode::ClassId, nullptr, &Row<&Engine::EmitSelectionNode>, "SelectionNode"},
    {&FbxSelectionSet::ClassId, nullptr, &Row<&Engine::EmitSelectionSet>, "Collection"},
    {&FbxCollection::ClassId, &IsPlainCollection, &Row<&Engine::EmitVersionedObject>, nullptr},
    // Scene references.
    {&FbxSceneReference::ClassId, nullptr, &Row<&Engine::EmitVersionedObject>, "SceneReference"},
    {&FbxConstraint::ClassId, nullptr, &Row<&Engine::EmitConstraint>, "Constraint"},
    {&FbxAnimStack::ClassId, nullptr, &Row<&Engine::EmitPlainAnimationObject>, "AnimationStack"},
    {&FbxAnimCurve::ClassId, nullptr, &Row<&Engine::EmitAnimationCurve>, "AnimationCurve"},
    {&FbxAnimCurveNode::ClassId, nullptr, &Row<&Engine::EmitPlainAnimationObject>, "AnimationCurveNode"},
    {&FbxAnimLayer::ClassId, nullptr, &Row<&Engine::EmitPlainAnimationObject>, "AnimationLayer"},
    {&FbxAudioLayer::ClassId, nullptr, &Row<&Engine::EmitPlainAnimationObject>, "AudioLayer"},
};
constexpr size_t kKindCount = sizeof(kObjectKinds) / sizeof(kObjectKinds[0]);

// How deep an instance is: 0 for an object that refers to none, one more
// per referenced object up the chain.
int InstanceDepth(const FbxObject& pObject) {
    int depth = 0;
    for (const FbxObject* at = pObject.GetReferencedObject(); at && depth < 1 << 20; at = at->GetReferencedObject())
        ++depth;
    return depth;
}

// Referenced objects before their instances, otherwise in the order met.
void InsertByDepth(std::vector<FbxObject*>& pList, std::vector<int>& pDepths, FbxObject* pObject) {
    const int depth = InstanceDepth(*pObject);
    size_t at = pList.size();
    while (at > 0 && pDepths[at - 1] > depth) --at;
    pList.insert(pList.begin() + static_cast<std::ptrdiff_t>(at), pObject);
    pDepths.insert(pDepths.begin() + static_cast<std::ptrdiff_t>(at), depth);
}

int ClassDepth(const FbxClassId& pClass) {
    int depth = 0;
    for (FbxClassId at = pClass; at.IsValid(); at = at.GetParent()) ++depth;
    return depth;
}

const Kind* KindOf(const FbxObject& pObject, size_t* pRow) {
    const Kind* best = nullptr;
    int bestDepth = -1;
    for (size_t i = 0; i < kKindCount; ++i) {
        const Kind& kind = kObjectKinds[i];
        if (!pObject.Is(*kind.mClass) || (kind.mTakes && !kind.mTakes(pObject))) continue;
        const int depth = ClassDepth(*kind.mClass);
        if (depth > bestDepth) {
            best = &kind;
            bestDepth = depth;
            *pRow = i;
        }
    }
    return best;
}

// The classes a reader makes back from a plain record only when their
// own writer wrote them: a plain record would lose the rest.
const char* const kOwnWriterClasses[] = {
    "FbxSurfaceMaterial", "FbxVideo", "FbxTexture", "FbxImplementation", "FbxBindingTable", "FbxBindingOperator",
    "FbxFileTexture", "FbxLayeredTexture", "FbxProceduralTexture", "FbxCollection", "FbxSelectionNode",
    "FbxSelectionSet", "FbxThumbnail", "FbxCache", "FbxDocument", "FbxGeometry", "FbxMesh", "FbxNurbs", "FbxPatch",
    "FbxNurbsCurve", "FbxBoundary", "FbxNurbsSurface", "FbxGeometryWeightedMap", "FbxSkin", "FbxBlendShape",
    "FbxBlendShapeChannel", "FbxCluster", "FbxVertexCacheDeformer", "FbxConstraint", "FbxNode", "FbxCharacter",
    "FbxCharacterPose", "FbxControlSetPlug", "FbxPose", "FbxNodeAttribute", "FbxLayerContainer", "FbxGenericNode",
    "FbxGlobalSettings", "FbxDocumentInfo", "FbxAnimCurve", "FbxAnimCurveNode", "FbxAnimLayer", "FbxAnimStack",
    "FbxAudio", "FbxAudioLayer", "FbxContainer", "FbxSceneReference",
};

}  // namespace

bool FbxWriterV7Engine::IsFlaggedGeneric(const FbxObject& pObject) const {
    static const std::vector<FbxClassId> own = FbxClassIdsNamed(kOwnWriterClasses);
    return FbxIsGenericObjectClass(pObject, own);
}

bool FbxWriterV7Engine::Writable(const FbxObject& pObject) const {
    return pObject.GetObjectFlags(FbxObject::eSavable);
}

void FbxWriterV7Engine::CollectDocuments(FbxDocument& pDocument, std::vector<FbxDocument*>& pList) const {
    // Depth first in member order, each document once, without recursion.
    std::vector<FbxDocument*> pending{&pDocument};
    std::unordered_set<const FbxDocument*> seen;
    while (!pending.empty()) {
        FbxDocument* document = pending.back();
        pending.pop_back();
        if (!seen.insert(document).second) continue;
        pList.push_back(document);
        const int count = document->GetMemberCount(FbxDocument::ClassId);
        for (int i = count - 1; i >= 0; --i) {
            auto* nested = static_cast<FbxDocument*>(document->GetMember(FbxDocument::ClassId, i));
            if (nested && Writable(*nested) && !seen.count(nested)) pending.push_back(nested);
        }
    }
}

void FbxWriterV7Engine::CollectObjects() {
    mRowObjects.assign(kKindCount, {});
    std::vector<std::vector<int>> rowDepths(kKindCount);
    std::vector<int> genericDepths;
    mGenericObjects.clear();
    mTally.Clear();
    if (mScene && mScene->GetRootNode()) {
        mObjects[mScene->GetRootNode()] = {0, true};
    }
    for (FbxDocument* document : mDocuments) mObjects[document].mWritten = true;
    // Without models, a scene's attributes and geometry stay out; its nodes go.
    const bool attributes = !mScene || ExportOption("Export|AdvOptGrp|Fbx|Model", true);
    FbxObjectMap<int8_t> branchSavable;
    std::vector<const FbxNode*> branchChain;
    for (FbxDocument* document : mDocuments) {
        auto* scene = FbxCast<FbxScene>(document);
        const FbxObject* root = scene ? scene->GetRootNode() : nullptr;
        const int count = document->GetMemberCount();
        for (int i = 0; i < count; ++i) {
            FbxObject* object = document->GetMember(i);
            if (!object || object == root || FbxCast<FbxDocument>(object) || !Writable(*object)) continue;
            if (IsWritten(object)) continue;  // a member of two documents
            if (!attributes && (object->Is(FbxNodeAttribute::ClassId) || object->Is(FbxGeometryWeightedMap::ClassId)))
                continue;
            if (mScene && fbxexportoptions::LeftOutOfScene(*object, mSettings.mIOSettings)) continue;
            if (const auto* node = FbxCast<FbxNode>(object);
                node && !BranchSavable(*node, branchSavable, branchChain))
                continue;
            size_t row = 0;
            if (KindOf(*object, &row)) {
                InsertByDepth(mRowObjects[row], rowDepths[row], object);
            } else if (IsFlaggedGeneric(*object)) {
                InsertByDepth(mGenericObjects, genericDepths, object);
            } else {
                continue;
            }
            mObjects[object].mWritten = true;
        }
    }
    // Definitions list the types in the order their records come.
    for (size_t row = 0; row < kKindCount; ++row) {
        for (FbxObject* object : mRowObjects[row]) {
            const char* typeName = kObjectKinds[row].mTypeName;
            if (!typeName) typeName = object->GetClassTag().FileTypeName(true);
            mTally.Add(typeName, object->GetClassTag());
        }
    }
    for (FbxObject* object : mGenericObjects)
        mTally.Add(object->GetClassTag().FileTypeName(true), object->GetClassTag());
    SetDefinitionFlags();
}

bool FbxWriterV7Engine::EmitObjectsSection() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Object properties");
    {
        FbxFieldWriteScope objectsField(c, "Objects");
        {
            FbxBlockWriteScope objectsBlock(c);
            if (PluginCount() > 0) {
                // Parameter objects live for this write only: each gets an id of
                // its own rather than one an object of the scene could come to.
                WritePluginParameters(*mSettings.mWriter, c, true, [this](FbxObject*) { return mNextId++; });
            }
            for (size_t row = 0; row < kKindCount && !mCancelled; ++row) {
                for (FbxObject* object : mRowObjects[row]) {
                    if (mCancelled) break;
                    kObjectKinds[row].mWrite(*this, *object);
                }
            }
            for (FbxObject* object : mGenericObjects) {
                if (mCancelled) break;
                EmitGenericObject(*object);
            }
        }
    }
    return Check("out of disk space");
}

void FbxWriterV7Engine::EmitGenericObject(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeaderWithTypeName(pObject, pObject.GetClassTag().FileTypeName(true))) {
        FbxBlockWriteScope block(c);
        EmitObjectPropertiesWithProgress(pObject);
    }
}

bool FbxWriterV7Engine::EmitVersionedObject(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeaderWithTypeName(pObject, pObject.GetClassTag().FileTypeName(true))) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(pObject);
    }
    return true;
}

// Binding tables and operators: their properties, then one "Entry" per
// entry with its source, the source side's kind, its destination and the
// destination side's kind.
bool FbxWriterV7Engine::EmitBindingTable(FbxObject& pObject) {
    auto& table = static_cast<FbxBindingTableBase&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeaderWithTypeName(table, table.GetClassTag().FileTypeName(true))) {
        FbxBlockWriteScope block(c);
        c.WriteIntField("Version", 100);
        EmitObjectPropertiesWithProgress(table);
        WriteBindingEntries(c, table);
    }
    return true;
}
