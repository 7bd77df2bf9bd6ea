// Takes of an FBX 5 file: one animation stack per take with its layer
// "Layer0"; each entry's channels are read into a legacy tree and handed to
// the properties of their names.

#include <cstring>
#include <memory>
#include <string>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxTakeFields.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAnimUtilities.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/animation/FbxTakeTimeWarpSet.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// The same path under which ParseTakeSummaries stores the current take's name.
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";
constexpr const char* kMergeLayersOption = "Import|AdvOptGrp|FileFormat|Fbx|Merge_Layer_and_Timewarp";

// The scene's object of that class and name.
template <class T>
T* FindNamed(const FbxScene& pScene, const FbxString& pName) {
    // The first match wins when several objects share a name, and no match gives null. Object
    // names are compared whole, so callers strip the class prefix from a written name first.
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i)
        if (pName == pScene.GetSrcObject<T>(i)->GetName()) return pScene.GetSrcObject<T>(i);
    return nullptr;
}

// Legacy nodes are released through Destroy, so the unique_ptr needs this in place of a plain
// delete.
struct LegacyTreeDeleter {
    void operator()(KeyCurveNode* pNode) const { pNode->Destroy(); }
};
using LegacyTree = std::unique_ptr<KeyCurveNode, LegacyTreeDeleter>;

// The entry's "Channel" fields, one after another, under one node.
LegacyTree ReadEntryChannels(FbxFieldContainer& c) {
    // The loop ends at the first null channel, so an entry without channels gives a bare "temp"
    // node, on which the lookups by name find nothing.
    LegacyTree channels(KeyCurveNode::Create("temp"));
    while (KeyCurveNode* channel = CurveNodeCreateFromChannel(c, false, true)) channels->AddChild(channel);
    return channels;
}

}  // namespace

bool FbxReaderV5::ParseTakesSection(FbxScene& pScene) {
    const FbxString current = ReadStringOption(kCurrentTakeOption, "");
    // ReadTakesSection calls ParseTakeFile back for a take, which reads that take's content into
    // its own stack.
    return ReadTakesSection(*Active(), pScene, mTakeList, current,
                            [&](FbxTakeDescriptor& pTake) { return ParseTakeFile(pScene, pTake); });
}

// Reads one take in order: the stack is prepared, the content read onto its first layer, and the
// keys shifted if the read succeeded. The layer is current during the read and cleared after it,
// so later parsing does not write to this take.
bool FbxReaderV5::ParseTakeFile(FbxScene& pScene, FbxTakeDescriptor& pTake) {
    FbxAnimStack* stack = PrepareTakeStack(pScene, pTake);
    if (!stack) return false;
    mCurrentAnimLayer = stack->GetLayer(0);
    // Copied before the read because ReadTakeContentFrom is given the reader's own status and may
    // overwrite it.
    const FbxStatus kept = GetStatus();
    const bool read = ReadTakeContentFrom(*Active(), GetStatus(), [&](FbxFieldContainer& pContainer) {
        return ParseTakeContent(pContainer, pScene, pTake);
    });
    if (read) ApplyTakeTimeShift(pScene, pTake);
    // A take never hides an earlier report of a corrupted file.
    if (kept.GetCode() == FbxStatus::eInvalidFile) GetStatus() = kept;
    mCurrentAnimLayer = nullptr;
    return read;
}

bool FbxReaderV5::ParseTakeContent(FbxFieldContainer& c, FbxScene& pScene, FbxTakeDescriptor& pTake) {
    // The time warp set goes by the import name when the take has one, while the stack is looked
    // up below by the take's own name.
    FbxTakeTimeWarpSet* warpSet = pScene.AddTakeTimeWarpSet(pTake.mImportName.IsEmpty() ? pTake.mName : pTake.mImportName);
    FbxTakeTimeWarpMap warps;
    ReadTakeTimeWarps(c, pScene, warpSet, warps);
    const FbxTakeTimeWarpScope scope(warps);

    // A take's thumbnail fills in for a missing one: it is read when the scene has document
    // information without a thumbnail, and it does not replace one already there.
    if (FbxDocumentInfo* info = pScene.GetDocumentInfo(); info && !info->GetSceneThumbnail()) {
        FbxFieldContainer* main = mActive;
        // ParseThumbnail reads through mActive, whereas the take's content may lie in another
        // container. The member is switched for this call and put back, so the rest of the reader
        // goes on where it was.
        mActive = &c;
        if (FbxThumbnail* thumbnail = ParseThumbnail()) info->AttachThumbnail(thumbnail);
        mActive = main;
    }

    FbxAnimStack* stack = FindNamed<FbxAnimStack>(pScene, pTake.mName);
    mCurrentAnimLayer = stack ? stack->GetLayer(0) : nullptr;
    if (!mCurrentAnimLayer) {
        // Both ways out from here on release the warps; a new early return has to do the same.
        ReleaseTakeTimeWarps(warps);
        return false;
    }
    const bool oldLayout = c.IsOldLayout();
    const bool merge = ReadOption(kMergeLayersOption, false);
    // Does nothing unless the merge option is on. It is used for nodes, textures and materials,
    // after their channels have been applied, because it works on the curves those have put on the
    // current layer.
    auto mergeLayers = [&](FbxObject& pObject) {
        if (merge) FbxAnimUtilities::MergeLayerAndTimeWarp(&pObject, mCurrentAnimLayer);
    };

    // The switcher's node is taken from the producer camera settings and not from the object map.
    // Without a switcher the node is null and the entry is passed over.
    const FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher();
    while (FbxFieldReadScope modelField{c, "Model"}) {
        const FbxString written = c.NextString();
        const FbxString name = FbxObject::StripPrefix(written);
        FbxNode* node = nullptr;
        // The second spelling catches a name that still has a "Model::" prefix after one has been
        // stripped.
        if (name == "Camera Switcher" || name == "Model::Camera Switcher")
            node = switcher ? switcher->GetNode() : nullptr;
        else
            node = FindTakeEntryNode(written, oldLayout);
        // An entry whose object is not in the scene, or that has no block, is skipped without
        // failing the take.
        if (node && c.FieldHasBlock()) {
            if (FbxBlockReadScope block{c}) {
                ParseObjectTakeData(c, *node);
                mergeLayers(*node);
            }
        }
    }
    // From here on objects are found by class and stripped name among the scene's objects; the
    // object map serves nodes alone.
    while (FbxFieldReadScope genericNodeField{c, "GenericNode"}) {
        FbxGenericNode* generic = FindNamed<FbxGenericNode>(pScene, FbxObject::StripPrefix(c.NextString()));
        if (generic && c.FieldHasBlock()) {
            if (FbxBlockReadScope block{c}) {
                ParseObjectTakeData(c, *generic);
            }
        }
    }
    while (FbxFieldReadScope textureField{c, "Texture"}) {
        FbxFileTexture* texture = FindNamed<FbxFileTexture>(pScene, FbxObject::StripPrefix(c.NextString()));
        if (texture && c.FieldHasBlock()) {
            if (FbxBlockReadScope block{c}) {
                ParseObjectTakeData(c, *texture);
                mergeLayers(*texture);
            }
        }
    }
    while (FbxFieldReadScope materialField{c, "Material"}) {
        FbxSurfaceMaterial* material = FindNamed<FbxSurfaceMaterial>(pScene, FbxObject::StripPrefix(c.NextString()));
        if (material && c.FieldHasBlock()) {
            if (FbxBlockReadScope block{c}) {
                ParseObjectTakeData(c, *material);
                mergeLayers(*material);
            }
        }
    }
    while (FbxFieldReadScope constraintField{c, "Constraint"}) {
        FbxConstraint* constraint = FindNamed<FbxConstraint>(pScene, FbxObject::StripPrefix(c.NextString()));
        if (constraint && c.FieldHasBlock()) {
            if (FbxBlockReadScope block{c}) {
                ParseObjectTakeData(c, *constraint);
            }
        }
    }
    ReleaseTakeTimeWarps(warps);
    return true;
}

// In the newer layout "Model::Cube" is looked up as written, then as "Cube"; in the older one just
// "Cube" is tried. A match that is not a node gives null, with no second try under the shorter
// name.
FbxNode* FbxReaderV5::FindTakeEntryNode(const FbxString& pWritten, bool pOldLayout) const {
    // 5.8-layout files record objects under their full names: an entry finds
    // its node as written (the form FBX 6 takes use) or with one prefix
    // fewer; older files record bare node names.
    const FbxString name = FbxObject::StripPrefix(pWritten);
    auto found = mObjectMap.end();
    if (!pOldLayout) found = mObjectMap.find(pWritten.Buffer());
    if (found == mObjectMap.end()) found = mObjectMap.find(name.Buffer());
    return found != mObjectMap.end() ? FbxCast<FbxNode>(found->second) : nullptr;
}

// Takes the values of one take's models onto the nodes without building animation: the current
// layer is null during the read, and values stated by the models have precedence. Other entry
// kinds are not read.
void FbxReaderV5::ParseCurrentTakeValues(FbxScene&) {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope takesField(c, "Takes");
    if (!takesField) return;
    if (FbxBlockReadScope takesBlock{c}) {
        // The current take, or the first one when none is named.
        const FbxString current = c.ReadStringField("Current", "");
        // Set once a matching take's block has been opened. With "Take 002" current, "Take 001" is
        // passed over, "Take 002" is read and the loop ends. A matching take without a block does
        // not end the search.
        bool done = false;
        while (!done) {
            const FbxFieldReadScope takeField(c, "Take");
            if (!takeField) break;
            const FbxString name = c.NextString();
            if ((current.IsEmpty() || name == current) && c.FieldHasBlock()) {
                if (FbxBlockReadScope takeBlock{c}) {
                    done = true;
                    // Errors met in this extra pass go into a local status, so they do not fail
                    // the read of the file.
                    FbxStatus ignored;
                    // Values the models state themselves stay.
                    mTakeSetsUnstatedOnly = true;
                    ReadTakeContentFrom(c, ignored, [this](FbxFieldContainer& pContainer) {
                        const bool oldLayout = pContainer.IsOldLayout();
                        mCurrentAnimLayer = nullptr;
                        while (FbxFieldReadScope modelField{pContainer, "Model"}) {
                            FbxNode* node = FindTakeEntryNode(pContainer.NextString(), oldLayout);
                            if (node && pContainer.FieldHasBlock()) {
                                if (FbxBlockReadScope block{pContainer}) {
                                    ParseObjectTakeData(pContainer, *node);
                                }
                            }
                        }
                        return true;
                    });
                    // ParseTakeContent goes through the same ParseObjectTakeData, so the flag must
                    // not stay set beyond this pass.
                    mTakeSetsUnstatedOnly = false;
                }
            }
        }
    }
}

// Reads the entry's channels into a temporary tree, then goes through the object's properties and
// gives each the channel of its name. The properties drive the match, so a channel no property
// answers to has no effect, apart from the shape weights handled at the end.
void FbxReaderV5::ParseObjectTakeData(FbxFieldContainer& c, FbxObject& pObject) {
    const LegacyTree channels = ReadEntryChannels(c);
    if (FbxCast<FbxSurfaceMaterial>(&pObject)) {
        // Files keep a material's shininess in hundredths, as "Shininess".
        if (KeyCurveNode* shininess = channels->FindChild("Shininess")) {
            // A written value of 2000 becomes 20. Scaling and renaming have to come before the
            // property walk, which finds the channel under the property's name.
            ScaleLegacyCurveValues(*shininess, 0.01);
            shininess->SetName(FbxSurfaceMaterial::sShininess);
            shininess->SetUserName(FbxSurfaceMaterial::sShininess);
        }
    }
    const FbxProperty root = pObject.RootProperty;
    root.BeginPropertyBatch();
    for (FbxProperty p = root.FirstInTree(); p.IsValid(); p = p.NextInTree()) ApplyChannelToProperty(*channels, p, false);
    root.EndPropertyBatch();
    // Files of the older layout keep a shape's weight curve among the
    // channels of the node that holds the shape's geometry, under the
    // shape's name: it animates the weight of the shape's channel.
    // Files name that channel "<shape> (Shape)" too, in either layout.
    auto* node = FbxCast<FbxNode>(&pObject);
    // Nodes that carry a geometry go on to the shape weights; materials, textures, constraints and
    // generic nodes end here.
    FbxGeometry* geometry = node ? FbxCast<FbxGeometry>(node->GetNodeAttribute()) : nullptr;
    if (!geometry) return;
    const bool oldLayout = c.IsOldLayout();
    for (int d = 0; d < geometry->GetDeformerCount(FbxDeformer::eBlendShape); ++d) {
        auto* blendShape = static_cast<FbxBlendShape*>(geometry->GetDeformer(d, FbxDeformer::eBlendShape));
        for (int ch = 0; ch < blendShape->GetBlendShapeChannelCount(); ++ch) {
            FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(ch);
            // The first target shape alone names the channel; a channel without one is skipped.
            FbxShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            if (!shape) continue;
            // Named after the shape, or after the channel that the shape's
            // own name gave, with or without the " (Shape)" mark.
            KeyCurveNode* weight = channels->FindChild(FbxString(shape->GetName()) + " (Shape)");
            if (!weight) weight = channels->FindChild(FbxString(channel->GetName()) + " (Shape)");
            if (!weight && oldLayout) weight = channels->FindChild(shape->GetName());
            if (!weight && oldLayout) weight = channels->FindChild(channel->GetName());
            if (!weight) continue;
            // ApplyChannelToProperty finds a channel by the property's name, so the weight node
            // takes that name for the call. The written name is copied first and put back after:
            // otherwise a later shape's lookup could meet this node under the property's name and
            // take the wrong curve.
            const FbxString shapeName = weight->GetName();
            weight->SetName(channel->DeformPercent.GetName());
            ApplyChannelToProperty(*channels, channel->DeformPercent, false);
            weight->SetName(shapeName);
        }
    }
}

// Moves the take's keys by its import offset, then its time span by the same amount. A missing
// stack or a zero shift leaves the take as it is and also counts as success.
bool FbxReaderV5::ApplyTakeTimeShift(FbxScene& pScene, FbxTakeDescriptor& pTake) {
    FbxAnimStack* stack = FindNamed<FbxAnimStack>(pScene, pTake.mName);
    if (!stack) return true;
    const FbxTime shift = ShiftTakeKeys(pScene, *stack, pTake.mImportOffsetType, pTake.mImportOffset);
    if (shift == FbxTime()) return true;
    // The take and its stack keep one span.
    const FbxTimeSpan local = pTake.mLocalTimeSpan;
    // Start and stop move together, so the length stays: a span of 0 to 100 frames shifted by 10
    // becomes 10 to 110.
    pTake.mLocalTimeSpan = FbxTimeSpan(local.GetStart() + shift, local.GetStop() + shift);
    stack->SetLocalTimeSpan(pTake.mLocalTimeSpan);
    return true;
}
