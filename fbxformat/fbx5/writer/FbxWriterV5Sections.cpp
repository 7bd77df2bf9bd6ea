// The document-level sections the FBX 5 writer puts around the models:
// the summary of a whole file, the scene information and its thumbnail.

#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxSummaryFields.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {
// EmitSummary stores its own finding under this path; the two password paths below are only read.
constexpr const char* kTemplateOption = "Export|AdvOptGrp|Fbx|Template";
constexpr const char* kPasswordEnableOption = "Export|AdvOptGrp|Fbx|Password_Enable";
constexpr const char* kPasswordOption = "Export|AdvOptGrp|Fbx|Password";
}  // namespace

// A null pSceneInfo writes nothing, which lets EmitSummary hand over the document's info without
// checking it first.
void FbxWriterV5::EmitSceneInfo(FbxDocumentInfo* pSceneInfo) {
    if (pSceneInfo) FbxSummaryFields::WriteSceneInfo(*mActive, *pSceneInfo);
}

bool FbxWriterV5::EmitThumbnail(FbxThumbnail& pThumbnail) {
    FbxSummaryFields::WriteThumbnail(*mActive, pThumbnail);
    return true;
}

// Writes one "Summary" field in a section of its own and returns false, with nothing written, when
// the document is no scene or the section can't be appended. pMediaCount goes into the file as
// given, so the caller must have counted the media before this call.
bool FbxWriterV5::EmitSummary(FbxDocument* pDocument, int pMediaCount) {
    FbxFieldContainer& c = *mActive;
    auto* scene = FbxCast<FbxScene>(pDocument);
    // ASCII and enciphered files take no further section.
    if (!scene || !c.AppendSection(false)) return false;
    FbxIOSettings* settings = GetOptionSettings();
    {
        // The field and block scopes end with their braces, innermost first. The braces around
        // them make the whole field end before CloseSection runs.
        FbxFieldWriteScope summaryField(c, "Summary");
        {
            FbxBlockWriteScope summaryBlock(c);
            c.WriteIntField("Version", 101);
            bool isTemplate = false;
            // One node with a template name is enough, so the search stops at the first.
            for (int i = 0; i < scene->GetNodeCount() && !isTemplate; ++i)
                isTemplate = FbxSummaryFields::IsTemplateModelName(scene->GetNode(i)->GetTypePrefixedName());
            // The finding also replaces whatever the option held before, so after the call the
            // settings agree with the "Template" field.
            if (settings) settings->SetBoolProp(kTemplateOption, isTemplate);
            c.WriteBoolField("Template", isTemplate);
            // Both conditions must hold: with the enabling option on but an empty password, the
            // field says false.
            c.WriteBoolField("PasswordProtection",
                             ReadOption(kPasswordEnableOption, true) && !ReadStringOption(kPasswordOption, "").IsEmpty());
            const int characters = scene->GetSrcObjectCount<FbxCharacter>();
            {
                FbxFieldWriteScope contentCountField(c, "ContentCount");
                {
                    FbxBlockWriteScope contentCountBlock(c);
                    // This version is a string, unlike the integer versions of the "Summary" and
                    // "Takes" blocks.
                    c.WriteStringField("Version", "100");
                    c.WriteIntField("Model", FbxSummaryFields::CountNodesBelow(scene->GetRootNode()));
                    c.WriteIntField("Device", 0);
                    c.WriteIntField("Character", characters);
                    c.WriteIntField("Actor", 0);
                    // The "Constraints" block holds one entry per character.
                    c.WriteIntField("Constraint", characters);
                    c.WriteIntField("Media", pMediaCount);
                }
            }
            FbxDocumentInfo* info = scene->GetDocumentInfo();
            EmitSceneInfo(info);
            {
                FbxFieldWriteScope takesField(c, "Takes");
                {
                    FbxBlockWriteScope takesBlock(c);
                    c.WriteIntField("Version", 101);
                    c.WriteStringField("Current", scene->GetGlobalSettings().ActiveAnimStackName.Get());
                    // There is one thumbnail for the whole scene; each take written below repeats
                    // it.
                    FbxThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
                    for (int i = 0; i < scene->GetSrcObjectCount<FbxAnimStack>(); ++i) {
                        const char* name = scene->GetSrcObject<FbxAnimStack>(i)->GetName();
                        // The stack named "Default" gets no entry, and neither does one without a
                        // descriptor or with an unselected one. With stacks "Default", "Walk"
                        // (selected) and "Run" (not selected), only "Walk" is listed. These tests
                        // come before the "Take" scope opens, as a later skip would leave an empty
                        // entry in the file.
                        if (FbxString(name) == FbxString("Default")) continue;
                        // Descriptors are looked up by the stack's name, but the entry is labelled
                        // with the descriptor's own mName.
                        const FbxTakeDescriptor* take = scene->GetTakeDescriptor(name);
                        if (!take || !take->mSelect) continue;
                        FbxFieldWriteScope takeField(c, "Take");
                        c.PutString(take->mName);
                        FbxBlockWriteScope takeBlock(c);
                        if (!take->mDescription.IsEmpty()) c.WriteStringField("Comments", take->mDescription);
                        c.WriteTimeSpanField("LocalTime", take->mLocalTimeSpan.GetStart(), take->mLocalTimeSpan.GetStop());
                        c.WriteTimeSpanField("ReferenceTime", take->mReferenceTimeSpan.GetStart(), take->mReferenceTimeSpan.GetStop());
                        if (thumbnail) FbxSummaryFields::WriteThumbnail(c, *thumbnail);
                    }
                }
            }
        }
    }
    c.CloseSection();
    return true;
}
