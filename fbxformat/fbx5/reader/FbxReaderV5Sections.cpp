// The document-level sections of an FBX 5 file around its objects: the
// layout decision, the summaries, scene information and thumbnails,
// "SceneGenericPersistence" and "Definitions".

#include <strings.h>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxSummaryFields.h"
#include "fbxformat/common/FbxTakeSummaryReader.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxPose.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {
// The first three options carry results: the summary parsers store them and RebuildSummary reads
// them back. The character option is an input here, read by ParseCharacterPersistence.
constexpr const char* kTemplateOption = "Import|AdvOptGrp|FileFormat|Fbx|Template";
constexpr const char* kPasswordEnableOption = "Import|AdvOptGrp|FileFormat|Fbx|Password_Enable";
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";
constexpr const char* kCharacterOption = "Import|AdvOptGrp|FileFormat|Fbx|Character";
}  // namespace

// Settles the container's layout flag from the file version, so it must run before code that asks
// IsOldLayout, such as ParseDefinitionsSection. Version 4.x and, say, 5.4.0 count as old; 5.8.1,
// 5.9.0 and 6.x count as new. For 5.8.0 exactly, the version cannot tell and the content is looked
// at instead. If the main section cannot be opened for that, the flag stays as it was.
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
    // ReadSummarySection calls this back with the container c, but ParseSceneInfoField and
    // ParseTakeSummaries read through mActive.
    return ReadSummarySection(pSectionIndex, [&](FbxFieldContainer& c) {
        const int version = c.ReadIntField("Version", 100);
        SetBoolOption(kTemplateOption, c.ReadBoolField("Template", false));
        SetBoolOption(kPasswordEnableOption, c.ReadBoolField("PasswordProtection", false));
        FbxSummaryFields::ReadContentCounts(c, GetOptionSettings());
        // A summary without a "Version" counts as 100, and scene information is looked for from
        // 101 on.
        if (version > 100) mSceneInfo.Reset(ParseSceneInfoField());
        ParseTakeSummaries();
    });
}

// Works out from the main section what ParseSummary reads from a summary: the same options, the
// take list and the scene information. The reads move through the block, so it is rewound between
// passes, and once more at the end so that the next reader starts at the top.
void FbxReaderV5::ParseMainSectionSummary() {
    FbxFieldContainer& c = *mActive;
    c.RewindBlock();
    SetBoolOption(kPasswordEnableOption, c.IsPasswordLocked());
    SetIntOption(FbxSummaryFields::CountOption("Model"), c.CountFieldOccurrences("Model"));
    // One marker model is enough, so the walk stops at the first. Without a marker the template
    // option is not touched here.
    while (FbxFieldReadScope model{c, "Model"}) {
        const bool marker = FbxSummaryFields::IsTemplateModelName(c.NextString());
        model.Close();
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
    if (FbxFieldReadScope constraintsField{c, "Constraints"}) {
        if (FbxBlockReadScope constraintsBlock{c}) {
            // Constraints are counted group by group and summed: groups holding 3 and 2
            // constraints give 5.
            while (FbxFieldReadScope group{c, "Group"}) {
                if (FbxBlockReadScope groupBlock{c}) constraints += c.CountFieldOccurrences("Constraint");
            }
        }
    }
    SetIntOption(FbxSummaryFields::CountOption("Constraint"), constraints);
    int clips = 0;
    if (FbxFieldReadScope mediaField{c, "Media"}) {
        if (FbxBlockReadScope mediaBlock{c}) {
            if (FbxFieldReadScope videosField{c, "Video"}) {
                if (FbxBlockReadScope videosBlock{c}) {
                    // The outer "Video" field holds one inner "Video" per medium, and those with
                    // the type "Clip" are counted. Three videos, two of them clips, give a media
                    // count of 2.
                    while (FbxFieldReadScope video{c, "Video"}) {
                        if (FbxBlockReadScope videoBlock{c}) {
                            if (c.ReadStringField("Type", "") == FbxString("Clip")) ++clips;
                        }
                    }
                }
            }
        }
    }
    SetIntOption(FbxSummaryFields::CountOption("Media"), clips);
    c.RewindBlock();
    ParseTakeSummaries();
    c.RewindBlock();
    if (FbxFieldReadScope persistenceField{c, "SceneGenericPersistence"}) {
        // Replaces the scene information held so far, with null if the block has no readable
        // "SceneInfo". Without a persistence block the earlier one is kept.
        if (FbxBlockReadScope block{c}) mSceneInfo.Reset(ParseSceneInfoField());
    }
    c.RewindBlock();
}

void FbxReaderV5::ParseTakeSummaries() {
    // The list is emptied first, so a second summary pass replaces the takes instead of adding to
    // them.
    ClearTakeList();
    // Take files are opened only beside the FBX file, as the other readers do.
    const FbxString current = ReadTakeSummaries(*mActive, mTakeList, {&IsBareTakeFileName, true});
    // ParseTakesSection reads this option later to learn which take is current.
    SetStringOption(kCurrentTakeOption, current);
}

// Appends a summary section built from the options, take list and scene information that an
// earlier parse left behind, so one of the summary parsers has to run first.
bool FbxReaderV5::RebuildSummary(int pSectionFlag) {
    FbxFieldContainer& c = *mActive;
    if (!c.AppendSection(pSectionFlag != 0)) {
        // A section that cannot be appended is told by the return value alone; the status is
        // cleared so that the read itself does not count as failed.
        GetStatus().Clear();
        return false;
    }
    FbxSummaryFields::FbxSummaryOfRead summary;
    summary.mSettings = GetOptionSettings();
    summary.mTemplate = ReadOption(kTemplateOption, false);
    summary.mPasswordProtection = ReadOption(kPasswordEnableOption, false);
    const FbxString current = ReadStringOption(kCurrentTakeOption, "");
    summary.mCurrentTake = current;
    summary.mTakes = &mTakeList;
    summary.mSceneInfo = mSceneInfo.Get();
    FbxSummaryFields::WriteSummaryOfRead(c, summary);
    c.CloseSection();
    return true;
}

// Returns a newly created object, or null when the field, its block or a supported type is
// missing. Callers hand the result to mSceneInfo or to the scene.
FbxDocumentInfo* FbxReaderV5::ParseSceneInfoField() {
    FbxFieldContainer& c = *mActive;
    FbxFieldReadScope field(c, "SceneInfo");
    if (!field) return nullptr;
    FbxBlockReadScope block(c);
    return block ? ParseSceneInfo(c.ReadStringField("Type", "")) : nullptr;
}

FbxDocumentInfo* FbxReaderV5::ParseSceneInfo(const char* pType) {
    // The type is compared without regard to case, so "userdata" passes; an absent type arrives as
    // an empty string and gives null.
    if (!pType || strcasecmp(pType, "UserData") != 0) return nullptr;
    FbxFieldContainer& c = *mActive;
    FbxDocumentInfo* info = FbxDocumentInfo::Create(&GetManager(), "");
    if (!info) return nullptr;
    c.ReadIntField("Version", 0);
    // ParseThumbnail returns null when there is no usable image, and that null is passed on.
    info->AttachThumbnail(ParseThumbnail());
    FbxSummaryFields::ReadMetaData(c, *info);
    return info;
}

FbxThumbnail* FbxReaderV5::ParseThumbnail() {
    FbxFieldContainer& c = *mActive;
    FbxFieldReadScope field(c, "Thumbnail");
    if (!field) return nullptr;
    FbxThumbnail* thumbnail = FbxThumbnail::Create(&GetManager(), "");
    // Set once image data has been read. A missing block or a failed image read leaves it false,
    // and the half-filled thumbnail is destroyed below instead of being returned.
    bool keep = false;
    if (thumbnail) {
        if (FbxBlockReadScope block{c}) {
            c.ReadIntField("Version", 100);
            thumbnail->SetPixelFormatCode(c.ReadIntField("Format", 0));
            thumbnail->SetSizeCode(c.ReadIntField("Size", 0));
            keep = FbxSummaryFields::ReadThumbnailImage(c, *thumbnail);
        }
    }
    if (!keep && thumbnail) {
        thumbnail->Destroy();
        thumbnail = nullptr;
    }
    return thumbnail;
}

void FbxReaderV5::ParseCharacterPersistence(FbxScene& pScene) {
    FbxFieldContainer& c = *mActive;
    FbxFieldReadScope field(c, "SceneGenericPersistence");
    if (!field) return;
    if (FbxBlockReadScope block{c}) {
        // Every pose entry is read in one walk; without characters the bind
        // and rest poses are read all the same.
        if (ReadOption(kCharacterOption, true))
            ParsePose(pScene);
        else
            ParsePersistencePoses(pScene, false);
        // The pose walk has moved through the block, so the search for "SceneInfo" starts again
        // from the top.
        c.RewindBlock();
        // A block without scene information keeps the one read before
        // (from a "SceneInfo" object) instead of dropping it.
        if (FbxDocumentInfo* info = ParseSceneInfoField()) pScene.SetDocumentInfo(info);
    }
}

bool FbxReaderV5::ParseDefinitionsSection(FbxDocument*, ObjectTypeList& pObjectTypes) {
    // The older layout has no such section: pObjectTypes is then left as passed in, and the call
    // still succeeds.
    if (!mActive->IsOldLayout()) FbxReadDefinitions(*mActive, GetManager(), nullptr, pObjectTypes, kFbx5Definitions);
    return true;
}
