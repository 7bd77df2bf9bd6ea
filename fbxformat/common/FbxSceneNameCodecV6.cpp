/*
 * Walks a scene's named objects and changes their names, adding clash suffixes before a write and
 * taking them off after a read. Both directions go through ForEachNamedObject, which splits a name
 * into a record, lets the codec edit it and renames the object only if the text differs. Encoding
 * depends on counters kept in the codec, so the order of the walk decides which object keeps its
 * plain name.
 */
#include "fbxformat/common/FbxSceneNameCodecV6.h"

#include "kit/constraints/FbxConstraint.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// The order matters for encoding: the counts are shared by all classes, so a node and a texture
// both named "Box" clash, and the node, met first, keeps the plain name.
const FbxClassId* const kNamedClasses[] = {
    &FbxNode::ClassId,  &FbxNodeAttribute::ClassId, &FbxPose::ClassId,     &FbxGlobalSettings::ClassId,
    &FbxSurfaceMaterial::ClassId, &FbxTexture::ClassId, &FbxVideo::ClassId, &FbxDeformer::ClassId,
    &FbxSubDeformer::ClassId, &FbxConstraint::ClassId};

}  // namespace

// The result tells whether pCode changed a record, even if the joined name then equals the former
// one and no object is renamed.
template <class Code>
bool FbxSceneNameCodecV6::ForEachNamedObject(FbxScene& pScene, bool pSkipShapes, Code pCode) {
    bool changed = false;
    for (const FbxClassId* classId : kNamedClasses) {
        // The count is taken again after each object: renaming may not
        // change it, but the walk must stay in range if it does.
        for (int i = 0; i < pScene.RootProperty.GetSrcObjectCount(*classId); ++i) {
            FbxObject* object = pScene.RootProperty.GetSrcObject(*classId, i);
            if (!object) continue;
            // Shapes keep their names: blend-shape channels find them by it.
            if (pSkipShapes && classId == &FbxNodeAttribute::ClassId && object->Is<FbxShape>()) continue;
            FbxNameRecord record(object->GetNameWithoutNameSpacePrefix().Buffer());
            record.SetNameSpace(object->GetNameSpaceOnly());
            if (!pCode(record)) continue;
            changed = true;
            const FbxString former = object->GetName();
            FbxString name = record.CurrentName();
            if (!record.NameSpace().IsEmpty()) name = record.NameSpace() + FbxString(1, GetNameSpaceSeparator()) + name;
            if (name == former) continue;
            // Runs before SetName, while the object still bears the name that the hook is told.
            if (mRenameHook) mRenameHook(*object, former);
            object->SetName(name.Buffer());
        }
    }
    return changed;
}

// Shapes are decoded as well, although EncodeSceneNames passes them over.
bool FbxSceneNameCodecV6::DecodeSceneNames(FbxScene* pScene) {
    if (!pScene) return false;
    return ForEachNamedObject(*pScene, false, [&](FbxNameRecord& pRecord) { return DecodeName(pRecord); });
}

bool FbxSceneNameCodecV6::EncodeSceneNames(FbxScene* pScene) {
    if (!pScene) return false;
    return EncodeNamesOf(*pScene, true, false);
}

bool FbxSceneNameCodecV6::EncodeNamesOf(FbxScene& pScene, bool pSkipShapes, bool pSkipSceneCheck) {
    return ForEachNamedObject(pScene, pSkipShapes,
                              [&](FbxNameRecord& pRecord) { return EncodeName(pRecord, pSkipSceneCheck); });
}

bool FbxSceneNameCodecV6::DecodeName(FbxNameRecord& pRecord) {
    FbxString name = pRecord.CurrentName();
    // Both steps run on the same string, the second on what the first left, and each result is
    // kept apart so that neither step is skipped. "Box_ncl1_1" comes back as "Box".
    const bool clash = FbxNameEscapes::StripClashNumber(name);
    const bool caseMark = FbxNameEscapes::DecodeCaseMarks(name);
    if (!clash && !caseMark) return false;
    pRecord.SetCurrentName(name);
    return true;
}

// The first "Box" is not in the map, is entered with 0 and stays as it is. The second finds it,
// raises the count to 1 and becomes "Box_ncl1_1"; the third gets number 2.
bool FbxSceneNameCodecV6::EncodeName(FbxNameRecord& pRecord, bool pSkipSceneCheck) {
    bool changed = false;
    FbxString name = pRecord.CurrentName();
    if (!pSkipSceneCheck && name.Upper() == "SCENE") {
        FbxNameEscapes::AppendClashNumber(name, mSceneClashCounter++);
        changed = true;
    }
    const auto found = mNameCounts.find(name.Buffer());
    if (found != mNameCounts.end()) {
        FbxString unique(found->first.c_str());
        FbxNameEscapes::AppendClashNumber(unique, ++found->second);
        name = unique;
        changed = true;
    }
    const size_t separator = name.ReverseFind(GetNameSpaceSeparator());
    if (separator != FbxString::npos) pRecord.SetNameSpace(name.Left(separator));
    if (changed) pRecord.SetCurrentName(name);
    // Enters the final name, suffix included, so that a later object already bearing that suffixed
    // name is seen as a repeat. An existing entry keeps its count.
    mNameCounts.emplace(name.Buffer(), 0);
    return changed;
}
