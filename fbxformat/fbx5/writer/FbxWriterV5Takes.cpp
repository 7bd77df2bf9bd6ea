// Takes of the FBX 5 form: one "Take" per animation stack with a "Model"
// entry for every node (animated or not), then the textures and materials,
// each entry's channels as legacy curve nodes of the stack's first layer.

#include <cstring>
#include <string>
#include <vector>

#include "fbxformat/common/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxKeyCurveFields.h"
#include "fbxformat/common/FbxLegacyCurveAdapters.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxTakeFields.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

constexpr const char* kFileShininess = "Shininess";

// Sets a heading in the file: the title, a rule of 52 dashes, then an empty comment.
void WriteGroupComment(FbxFieldContainer& c, const char* pTitle) {
    c.WriteComment(pTitle);
    c.WriteComment(std::string(52, '-').c_str());
    c.WriteComment("");
}

}  // namespace

// Goes through the animation stacks and writes a "Take" for each one that TakeToWrite accepts. The
// results of the calls that write the entries are not looked at one by one; the writer's status,
// read at the end, decides the return value.
bool FbxWriterV5::EmitTakesSection(FbxScene& pScene) {
    FbxFieldContainer& c = *Active();
    WriteGroupComment(c, "Takes and animation section");
    {
        FbxFieldWriteScope takesField(c, "Takes");
        {
            FbxBlockWriteScope takesBlock(c);
            FbxString current = pScene.GetGlobalSettings().ActiveAnimStackName.Get();
            c.WriteStringField("Current", current);
            for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
                FbxAnimStack& stack = *pScene.GetSrcObject<FbxAnimStack>(s);
                // The descriptor is held by value, so edits to it reach the scene only through
                // StoreTakeDescriptor below. An empty result skips the stack before its "Take"
                // field opens.
                std::optional<FbxTakeDescriptor> written = TakeToWrite(pScene, stack);
                if (!written) continue;
                FbxTakeDescriptor& take = *written;
                const FbxString name = stack.GetName();
                FbxAnimLayer* layer = stack.GetLayer(0);
                FbxFieldWriteScope takeField(c, "Take");
                c.PutString(name);
                FbxBlockWriteScope takeBlock(c);
                c.WriteStringField("FileName", TakeFileName(name));
                // Must run before the descriptor is stored and before the spans are written, since
                // both use the values filled in here.
                FillUnsetTakeSpans(take, pScene, stack);
                // The document keeps the take as the file states it, spans computed
                // here included.
                pScene.StoreTakeDescriptor(take);
                c.WriteTimeSpanField("LocalTime", take.mLocalTimeSpan.GetStart(), take.mLocalTimeSpan.GetStop());
                c.WriteTimeSpanField("ReferenceTime", take.mReferenceTimeSpan.GetStart(), take.mReferenceTimeSpan.GetStop());
                if (!IsBlankText(take.mDescription)) c.WriteStringField("Comments", take.mDescription);
                if (FbxDocumentInfo* info = pScene.GetDocumentInfo())
                    if (FbxThumbnail* thumbnail = info->GetSceneThumbnail()) EmitThumbnail(*thumbnail);

                WriteGroupComment(c, "Models animation");
                const FbxCameraSwitcher* switcher = pScene.GetProducerCameraSettings().CameraSwitcher();
                // The switcher's node gets its "Model" entry directly, ahead of those from the
                // walk below the root.
                if (FbxNode* switcherNode = switcher ? switcher->GetNode() : nullptr)
                    EmitTakeMaterial(*switcherNode, *layer, "Model", false);
                if (FbxNode* root = pScene.GetRootNode()) EmitTakeModel(*root, *layer);
                WriteGroupComment(c, "Textures animation");
                for (int i = 0; i < pScene.GetSrcObjectCount<FbxTexture>(); ++i)
                    EmitTakeMaterial(*pScene.GetSrcObject<FbxTexture>(i), *layer, "Texture", false);
                WriteGroupComment(c, "Materials animation");
                for (int i = 0; i < pScene.GetSrcObjectCount<FbxSurfaceMaterial>(); ++i)
                    EmitTakeMaterial(*pScene.GetSrcObject<FbxSurfaceMaterial>(i), *layer, "Material", true);
            }
        }
    }
    return !GetStatus().Error();
}

// Walks the tree and has EmitTakeMaterial write a "Model" entry for each node visited. The result
// is false if one or more of them failed.
bool FbxWriterV5::EmitTakeModel(FbxNode& pNode, FbxAnimLayer& pLayer) {
    // Each node before its children, once.
    bool ok = true;
    pNode.ForEachDescendant([&](FbxNode& pChild) {
        // The call stands left of && so that it runs even after a failure; with ok first, one
        // failed node would silence the rest. Returning true keeps the walk going.
        ok = EmitTakeMaterial(pChild, pLayer, "Model", false) && ok;
        return true;
    });
    return ok;
}

// Writes one entry for a node, texture or material alike, with pFieldName naming its kind.
// WriteObjectChannels gets two callbacks: the first turns a property into its legacy curve node on
// pLayer, the second stores that node as a "Channel". Only materials pass pShininess as true.
bool FbxWriterV5::EmitTakeMaterial(FbxObject& pObject, FbxAnimLayer& pLayer, const char* pFieldName,
                                   bool pShininess) {
    FbxFieldContainer& c = *Active();
    // The key version follows the container's layout and is the same for each channel of the
    // entry.
    const int keyVersion =
        c.IsOldLayout() ? FbxKeyCurveFields::kOldPerKeyVersion : FbxKeyCurveFields::kPerKeyVersion;
    {
        FbxFieldWriteScope field(c, pFieldName);
        c.PutString(pObject.GetTypePrefixedName());
        {
            FbxBlockWriteScope block(c);
            c.WriteDoubleField("Version", 1.1);
            WriteObjectChannels(
                c, pObject,
                [&](const FbxProperty& pProperty) -> KeyCurveNode* {
                    const FbxAnimCurveNode* curveNode = pProperty.GetCurveNode(&pLayer);
                    // Null stands for a property that has no curve node on this layer.
                    if (!curveNode) return nullptr;
                    KeyCurveNode* node = GetLegacyCurveNode(*curveNode);
                    // Files name a material's shininess "Shininess" and keep it in
                    // hundredths: the written copy is scaled, the scene's curve never is.
                    const bool shininess = pShininess && std::strcmp(pProperty.GetName(), FbxSurfaceMaterial::sShininess) == 0;
                    const char* name = shininess ? kFileShininess : pProperty.GetName();
                    // Both names of the legacy node are set, so neither keeps the scene's name for
                    // a shininess channel.
                    node->SetName(name);
                    node->SetUserName(name);
                    // A shininess key of 0.2 is written as 20.
                    if (shininess) ScaleLegacyCurveValues(*node, 100.0);
                    return node;
                },
                [&](KeyCurveNode& pNode, const FbxProperty&) {
                    CurveNodeStore(pNode, c, false, true, true, "Channel", true, keyVersion);
                });
        }
    }
    return !GetStatus().Error();
}

// Writes nothing to the file: it rebuilds two tables that tell, for each texture and material,
// which channels are animated. Only the first layer of one stack is examined.
void FbxWriterV5::EmitMaterialAnimation(FbxScene& pScene) {
    // Clearing is needed because the material flags are appended: without it a second call would
    // leave a material with 14 flags instead of 7.
    mTextureChannelFlags.clear();
    mMaterialChannelFlags.clear();
    FbxAnimStack* stack = pScene.GetCurrentAnimationStack();
    // With no current stack, the scene's first one stands in. If there is none at all, layer stays
    // null, and textures and materials still get their table entries.
    if (!stack && pScene.GetSrcObjectCount<FbxAnimStack>() > 0) stack = pScene.GetSrcObject<FbxAnimStack>(0);
    FbxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    // Folds three axis channels into one flag: 1 as soon as X, Y or Z is animated, else 0. Colours
    // are asked for by the same axis names.
    auto anyAxis = [&](const FbxObject& pObject, const char* pProperty) -> uint8_t {
        for (const char* axis : {"X", "Y", "Z"})
            if (pObject.IsChannelAnimated(pProperty, axis, layer)) return 1;
        return 0;
    };
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxTexture>(); ++i) {
        FbxTexture* texture = pScene.GetSrcObject<FbxTexture>(i);
        // The place of a flag is its meaning: translation, rotation, scaling, alpha. A texture
        // animated only in its Z rotation gets {0, 1, 0, 0}.
        mTextureChannelFlags[texture] = {anyAxis(*texture, "Translation"), anyAxis(*texture, "Rotation"),
                                         anyAxis(*texture, "Scaling"),
                                         uint8_t(texture->IsChannelAnimated("Alpha", nullptr, layer))};
    }
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxSurfaceMaterial>(); ++i) {
        FbxSurfaceMaterial* material = pScene.GetSrcObject<FbxSurfaceMaterial>(i);
        std::vector<uint8_t>& flags = mMaterialChannelFlags[material];
        // The order of these two lists fixes the positions: the four colours take 0 to 3, then
        // opacity 4, shininess 5 and reflectivity 6. Code that reads the flags by position depends
        // on it.
        for (const char* colour : {"Ambient", "Diffuse", "Specular", "Emissive"}) flags.push_back(anyAxis(*material, colour));
        for (const char* single : {"Opacity", "Shininess", "Reflectivity"})
            flags.push_back(uint8_t(material->IsChannelAnimated(single, nullptr, layer)));
    }
}
