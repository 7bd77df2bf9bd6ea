// Characters (inside their "Constraint" objects), character poses, control
// set plugs and bind and rest poses.

#include <iterator>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxCharacterFields.h"
#include "fbxformat/fbx6/FbxWriterV6Engine.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/constraints/FbxControlSetPlug.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kCharacterOption = "Export|AdvOptGrp|Fbx|Character";
constexpr const char* kConstraintOption = "Export|AdvOptGrp|Fbx|Constraint";
constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";

// What a pose scene must not take along of the file around it.
constexpr const char* kPoseSceneOptions[] = {
    "Export|AdvOptGrp|Fbx|Model",     "Export|AdvOptGrp|Fbx|Material",        "Export|AdvOptGrp|Fbx|Texture",
    "Export|AdvOptGrp|Fbx|Shape",     "Export|AdvOptGrp|Fbx|Gobo",            "Export|AdvOptGrp|Fbx|Pivot",
    "Export|AdvOptGrp|Fbx|Animation", "Export|AdvOptGrp|Fbx|Global_Settings", "Export|AdvOptGrp|Fbx|EMBEDDED"};

}  // namespace

bool FbxWriterV6Engine::LeftOutByOptions(const FbxObject& pObject) const {
    // Without a scene no object is left out. The order of the tests matters: in the FBX SDK a
    // character is also a constraint, so testing constraints first would put characters under the
    // constraint option. Types not tested here are written whatever the options say.
    if (!mScene) return false;
    if (pObject.Is<FbxCharacter>()) return !ExportOption(kCharacterOption, true);
    if (pObject.Is<FbxConstraint>()) return !ExportOption(kConstraintOption, true);
    if (pObject.Is<FbxCharacterPose>() || pObject.Is<FbxControlSetPlug>()) return !ExportOption(kCharacterOption, true);
    if (pObject.Is<FbxGeometryWeightedMap>())
        return !ExportOption(kModelOption, true);
    return false;
}

// ---- characters

void FbxWriterV6Engine::EmitCharacterFields(FbxCharacter& pCharacter) {
    FbxFieldContainer& c = mContainer;
    c.WriteBoolField("CHARACTERIZE", pCharacter.Characterize.Get());
    c.WriteBoolField("LOCK_XFORM", pCharacter.LockXForm.Get());
    c.WriteBoolField("LOCK_PICK", pCharacter.LockPick.Get());
    // The leaf rolls came after these files: they never go out here.
    fbxcharacter::WriteLinkBlocks(c, pCharacter, mScene, FbxCharacter::kLeafRollVersion,
                                  [&](int pId) { EmitCharacterLink(pCharacter, pId); });
}

void FbxWriterV6Engine::EmitCharacterLink(FbxCharacter& pCharacter, int pId) {
    FbxCharacterLink* link = pCharacter.LinkAt(pId);
    if (!link) return;
    // The offsets as their properties hold them now; the record follows.
    const std::pair<FbxCharacter::ELinkProperty, FbxVector4*> offsets[] = {
        {FbxCharacter::eLinkOffsetT, &link->mOffsetT},
        {FbxCharacter::eLinkOffsetR, &link->mOffsetR},
        {FbxCharacter::eLinkOffsetS, &link->mOffsetS},
        {FbxCharacter::eLinkParentOffsetR, &link->mParentROffset}};
    // The link itself is updated, not a copy, so the character keeps these values after the write.
    // A property that is not valid leaves the recorded offset as it was. This has to finish before
    // WriteLink, which is given the link and not the properties.
    for (const auto& [which, offset] : offsets) {
        const FbxProperty mirror = pCharacter.LinkProperty(pId, which);
        if (!mirror.IsValid()) continue;
        const FbxDouble3 value = mirror.Get<FbxDouble3>();
        *offset = FbxVector4(value[0], value[1], value[2], 1.0);
    }
    fbxcharacter::WriteLink(mContainer, *link);
}

// ---- character poses

bool FbxWriterV6Engine::EmitCharacterPoseObject(FbxObject& pObject) {
    auto& pose = static_cast<FbxCharacterPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    // A false result means there is no open object to fill, so no block or field may be finished.
    // The return value is true all the same, and a failure in the nested scene shows only in
    // mStatus.
    if (!EmitObjectHeader(pose, "Pose")) return true;
    c.StartBlock();
    c.StartField("PoseScene");
    c.StartBlock();
    EmitCharacterPose(pose);
    c.FinishBlock();
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
    return true;
}

// Writes the pose's own scene into the container already open, using a second exporter. That
// exporter shares the settings object of the outer export, so the options switched off here are
// switched off for both until they are put back at the end.
void FbxWriterV6Engine::EmitCharacterPose(FbxCharacterPose& pPose) {
    FbxFieldContainer& c = mContainer;
    FbxExporter* exporter = FbxExporter::Create(mManager, "");
    // Leaves before an option or the layout flag has been changed, so there is nothing to restore.
    if (!exporter) {
        mStatus.SetCode(FbxStatus::eFailure, "Character pose %s not written", pPose.GetName());
        return;
    }
    exporter->SetIOSettings(mSettings.mIOSettings);
    FbxIOSettings* settings = mSettings.mIOSettings;
    bool saved[std::size(kPoseSceneOptions)] = {};
    if (settings) {
        // The present values are saved before the options are cleared, since the last loop
        // restores from this array. An option that was on, such as Model, reads false during the
        // nested write and true again afterwards.
        for (size_t i = 0; i < std::size(kPoseSceneOptions); ++i)
            saved[i] = settings->ReadBoolProp(kPoseSceneOptions[i], false);
        for (const char* option : kPoseSceneOptions) settings->SetBoolProp(option, false);
    }
    const bool wasOldLayout = c.IsOldLayout();
    // The flag belongs to the shared container, so it is put back right after the nested write,
    // whether that worked or not; otherwise the rest of the outer file would go out in the old
    // layout.
    c.SetOldLayout(true);
    const bool written = exporter->ExportNestedSceneV5(pPose.PoseScene(), &c);
    c.SetOldLayout(wasOldLayout);
    // A pose scene cut short fails the export with the nested writer's
    // reason, instead of a file that claims the pose.
    if (!written && !mStatus.Error())
        mStatus.SetCode(exporter->GetStatus().GetCode() ? exporter->GetStatus().GetCode() : int(FbxStatus::eFailure),
                        "Character pose %s not written: %s", pPose.GetName(), exporter->GetStatus().GetErrorString());
    exporter->Destroy();
    if (settings)
        for (size_t i = 0; i < std::size(kPoseSceneOptions); ++i) settings->SetBoolProp(kPoseSceneOptions[i], saved[i]);
}

// ---- control set plugs

bool FbxWriterV6Engine::EmitControlSetPlug(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    // As with poses, a refused header means nothing was opened, so the function returns before the
    // block starts.
    if (!EmitObjectHeader(pObject, "ControlSetPlug")) return true;
    c.StartBlock();
    c.WriteStringField("Type", pObject.TypeNameText());
    c.WriteIntField("MultiLayer", 0);
    EmitObjectProperties(pObject);
    c.FinishBlock();
    c.FinishField();
    return true;
}

// ---- bind and rest poses

bool FbxWriterV6Engine::EmitPose(FbxObject& pObject) {
    auto& pose = static_cast<FbxPose&>(pObject);
    FbxFieldContainer& c = mContainer;
    if (!EmitObjectHeader(pose, "Pose")) return true;
    c.StartBlock();
    const bool bind = pose.IsBindPose();
    c.WriteStringField("Type", bind ? "BindPose" : "RestPose");
    c.WriteIntField("Version", 100);
    EmitObjectProperties(pose);
    // Entries whose node is gone have nothing to name.
    int count = 0;
    // Counted in a pass of its own because the number precedes the entries. Both loops apply the
    // same test, so five entries with two missing nodes give NbPoseNodes 3 and three PoseNode
    // blocks.
    for (int i = 0; i < pose.GetCount(); ++i)
        if (pose.GetNode(i)) ++count;
    c.WriteIntField("NbPoseNodes", count);
    for (int i = 0; i < pose.GetCount(); ++i) {
        const FbxNode* node = pose.GetNode(i);
        if (!node) continue;
        c.StartField("PoseNode");
        c.StartBlock();
        c.WriteStringField("Node", node->GetTypePrefixedName());
        const FbxMatrix& matrix = pose.GetMatrix(i);
        double values[16];
        // Row by row: k = 6 takes row 1, column 2.
        for (int k = 0; k < 16; ++k) values[k] = matrix.Get(k / 4, k % 4);
        c.WriteDoublesField("Matrix", values, 16);
        // Only a rest pose states whether its matrix is local; a bind pose gets no such field.
        if (!bind) c.WriteIntField("Local", pose.IsLocalMatrix(i) ? 1 : 0);
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    return true;
}
