// The document-level sections of an FBX 5 file around its objects: the
// layout decision, the summaries, scene information and thumbnails,
// "SceneGenericPersistence" and "Definitions".

#include <strings.h>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxSummaryFields.h"
#include "fbxformat/common/FbxTakeSummaryReader.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {
constexpr const char* kTemplateOption = "Import|AdvOptGrp|FileFormat|Fbx|Template";
constexpr const char* kPasswordEnableOption = "Import|AdvOptGrp|FileFormat|Fbx|Password_Enable";
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";
constexpr const char* kCharacterOption = "Import|AdvOptGrp|FileFormat|Fbx|Character";
}  // namespace

void FbxReaderV5::OpenDefinitionsSection(bool pOpenMainSection) {
    FbxFieldContainer* c = mActive;
    if (!c) return;
    int major = 0, minor = 0, revision = 0;
    QueryFileVersion(major, minor, revision);
    if (major != 5) {
        c->SetOldLayout(major < 5);
        return;
    }
    if (minor != 8 || revision != 0) {
        c->SetOldLayout(minor < 8);
        return;
    }
    // 5.8.0 files come in both layouts: only the later one has "Definitions".
    // The reader's own file keeps the section open for the read.
    if (pOpenMainSection && !FbxOpenMainSectionOnce(*c)) return;
    c->SetOldLayout(c->CountFieldOccurrences("Definitions") == 0);
    if (pOpenMainSection && c != GetContainer()) c->CloseSection();
}

bool FbxReaderV5::ParseSummary(int& pSectionIndex) {
    return ReadSummarySection(pSectionIndex, [&](FbxFieldContainer& c) {
        const int version = c.ReadIntField("Version", 100);
        SetBoolOption(kTemplateOption, c.ReadBoolField("Template", false));
        SetBoolOption(kPasswordEnableOption, c.ReadBoolField("PasswordProtection", false));
        FbxSummaryFields::ReadContentCounts(c, GetOptionSettings());
        if (version > 100) mSceneInfo.Reset(ParseSceneInfoField());
        ParseTakeSummaries();
    });
}

void FbxReaderV5::ParseMainSectionSummary() {
    FbxFieldContainer& c = *mActive;
    c.RewindBlock();
    SetBoolOption(kPasswordEnableOption, c.IsPasswordLocked());
    SetIntOption(FbxSummaryFields::CountOption("Model"), c.CountFieldOccurrences("Model"));
    while (c.FindField("Model")) {
        const bool marker = FbxSummaryFields::IsTemplateModelName(c.NextString());
        c.CloseField();
        if (marker) {
            SetBoolOption(kTemplateOption, true);
            break;
        }
    }
    c.RewindBlock();
    SetIntOption(FbxSummaryFields::CountOption("Device"), c.CountFieldOccurrences("Device"));
    SetIntOption(FbxSummaryFields::CountOption("Character"), c.CountFieldOccurrences("CHARACTER"));
    SetIntOption(FbxSummaryFields::CountOption("Actor"), c.CountFieldOccurrences("ACTOR"));
    int constraints = 0;
    if (c.FindField("Constraints")) {
        if (c.EnterBlock()) {
            while (c.FindField("Group")) {
                if (c.EnterBlock()) {
                    constraints += c.CountFieldOccurrences("Constraint");
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
    SetIntOption(FbxSummaryFields::CountOption("Constraint"), constraints);
    int clips = 0;
    if (c.FindField("Media")) {
        if (c.EnterBlock()) {
            if (c.FindField("Video")) {
                if (c.EnterBlock()) {
                    while (c.FindField("Video")) {
                        if (c.EnterBlock()) {
                            if (c.ReadStringField("Type", "") == FbxString("Clip")) ++clips;
                            c.ExitBlock();
                        }
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
    SetIntOption(FbxSummaryFields::CountOption("Media"), clips);
    c.RewindBlock();
    ParseTakeSummaries();
    c.RewindBlock();
    if (c.FindField("SceneGenericPersistence")) {
        if (c.EnterBlock()) {
            mSceneInfo.Reset(ParseSceneInfoField());
            c.ExitBlock();
        }
        c.CloseField();
    }
    c.RewindBlock();
}

void FbxReaderV5::ParseTakeSummaries() {
    ClearTakeList();
    // Take files are opened only beside the FBX file, as the other readers do.
    const FbxString current = ReadTakeSummaries(*mActive, mTakeList, {&IsBareTakeFileName, true});
    SetStringOption(kCurrentTakeOption, current);
}

bool FbxReaderV5::RebuildSummary(int pSectionFlag) {
    FbxFieldContainer& c = *mActive;
    if (!c.AppendSection(pSectionFlag != 0)) {
        GetStatus().Clear();
        return false;
    }
    c.StartField("Summary");
    c.StartBlock();
    c.WriteIntField("Version", 101);
    c.WriteBoolField("Template", ReadOption(kTemplateOption, false));
    c.WriteBoolField("PasswordProtection", ReadOption(kPasswordEnableOption, false));
    FbxSummaryFields::WriteContentCounts(c, GetOptionSettings());
    FbxThumbnail* thumbnail = mSceneInfo ? mSceneInfo->GetSceneThumbnail() : nullptr;
    if (mSceneInfo) FbxWriterV5::WriteSceneInfoField(c, *mSceneInfo);
    c.StartField("Takes");
    c.StartBlock();
    c.WriteIntField("Version", 101);
    c.WriteStringField("Current", ReadStringOption(kCurrentTakeOption, ""));
    for (int i = 0; i < mTakeList.GetCount(); ++i) {
        const FbxTakeDescriptor& take = *mTakeList[i];
        c.StartField("Take");
        c.PutString(take.mName);
        c.StartBlock();
        if (!take.mDescription.IsEmpty()) c.WriteStringField("Comments", take.mDescription);
        c.WriteTimeSpanField("LocalTime", take.mLocalTimeSpan.GetStart(), take.mLocalTimeSpan.GetStop());
        c.WriteTimeSpanField("ReferenceTime", take.mReferenceTimeSpan.GetStart(), take.mReferenceTimeSpan.GetStop());
        if (thumbnail) FbxWriterV5::WriteThumbnailField(c, *thumbnail);
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
    c.CloseSection();
    return true;
}

FbxDocumentInfo* FbxReaderV5::ParseSceneInfoField() {
    FbxFieldContainer& c = *mActive;
    if (!c.FindField("SceneInfo")) return nullptr;
    FbxDocumentInfo* info = nullptr;
    if (c.EnterBlock()) {
        info = ParseSceneInfo(c.ReadStringField("Type", ""));
        c.ExitBlock();
    }
    c.CloseField();
    return info;
}

FbxDocumentInfo* FbxReaderV5::ParseSceneInfo(const char* pType) {
    if (!pType || strcasecmp(pType, "UserData") != 0) return nullptr;
    FbxFieldContainer& c = *mActive;
    FbxDocumentInfo* info = FbxDocumentInfo::Create(&GetManager(), "");
    if (!info) return nullptr;
    c.ReadIntField("Version", 0);
    info->AttachThumbnail(ParseThumbnail());
    FbxSummaryFields::ReadMetaData(c, *info);
    return info;
}

FbxThumbnail* FbxReaderV5::ParseThumbnail() {
    FbxFieldContainer& c = *mActive;
    if (!c.FindField("Thumbnail")) return nullptr;
    FbxThumbnail* thumbnail = FbxThumbnail::Create(&GetManager(), "");
    bool keep = false;
    if (thumbnail && c.EnterBlock()) {
        c.ReadIntField("Version", 100);
        thumbnail->SetPixelFormatCode(c.ReadIntField("Format", 0));
        thumbnail->SetSizeCode(c.ReadIntField("Size", 0));
        keep = FbxSummaryFields::ReadThumbnailImage(c, *thumbnail);
        c.ExitBlock();
    }
    c.CloseField();
    if (!keep && thumbnail) {
        thumbnail->Destroy();
        thumbnail = nullptr;
    }
    return thumbnail;
}

void FbxReaderV5::ParseCharacterPersistence(FbxScene& pScene) {
    FbxFieldContainer& c = *mActive;
    if (!c.FindField("SceneGenericPersistence")) return;
    if (c.EnterBlock()) {
        // Every pose entry is read in one walk; without characters the bind
        // and rest poses are read all the same.
        if (ReadOption(kCharacterOption, true))
            ParsePose(pScene);
        else
            ParsePersistencePoses(pScene, false);
        c.RewindBlock();
        // A block without scene information keeps the one read before
        // (from a "SceneInfo" object) instead of dropping it.
        if (FbxDocumentInfo* info = ParseSceneInfoField()) pScene.SetDocumentInfo(info);
        c.ExitBlock();
    }
    c.CloseField();
}

bool FbxReaderV5::ParseDefinitionsSection(FbxDocument*, ObjectTypeList& pObjectTypes) {
    if (!mActive->IsOldLayout()) FbxReadDefinitions(*mActive, GetManager(), nullptr, pObjectTypes, kFbx5Definitions);
    return true;
}
