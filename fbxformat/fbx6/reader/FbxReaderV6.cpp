// The FBX 6 reader's slots: opening with its early reads, the questions the
// importer asks before a read, and the file's summary of options, counts
// and takes.

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxSummaryFields.h"

#include <clocale>
#include <cstring>
#include <string>
#include <strings.h>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/common/FbxReadFrame.h"
#include "fbxformat/common/FbxReaderStatistics.h"
#include "fbxformat/common/FbxTakeSummaryReader.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

// Opens FBX 6 files, answers the importer's questions from values kept at opening, and fills the
// import options, scene info and take list from the file's summary. Opening may read global
// settings and definition counts ahead; each such pass rewinds the main section for the next
// reader. Loading the read settings prefers the summary section; failing that, it scans the main
// section and tries to append a summary made from the findings. The take list and scene info stay
// owned by the reader, also while callers look at them.
constexpr const char* kOptions = "Import|AdvOptGrp|FileFormat|Fbx|";

// Puts the option group in front, so "Template" becomes
// "Import|AdvOptGrp|FileFormat|Fbx|Template". The result is a temporary: a c_str() taken from it
// is good only within the same full expression.
std::string Option(const char* pName) { return std::string(kOptions) + pName; }


}  // namespace

FbxReaderV6::FbxReaderV6(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus)
    : FbxReaderBeforeV7(pManager, pImporter, pPluginID, pStatus) {
    SetOptionSettings(pImporter.GetIOSettings());
}

// The take list holds raw pointers, so its descriptors must be deleted here; the statistics free
// themselves through their unique_ptr.
FbxReaderV6::~FbxReaderV6() {
    mSceneInfo.Reset(nullptr);
    ClearTakeList();
    mTemplateMap.DestroyTemplates();
}

// ---- options

// ---- opening

bool FbxReaderV6::OpenByNameWithFlags(const char* pFileName, int pFlags) {
    // Both flags are set before the open because Opened() tests them. An open that does not pass
    // through here finds the member defaults: statistics on, global settings off.
    mReadGlobalSettingsAtOpen = (pFlags & eReadGlobalSettingsAtOpen) != 0;
    mGatherStatisticsAtOpen = (pFlags & eGatherStatisticsAtOpen) != 0;
    return OpenByName(pFileName);
}

bool FbxReaderV6::Opened(bool pOpened) {
    if (!pOpened) return false;
    const FbxIOFileHeaderInfo& header = GetHeaderInfo();
    // Only these five header fields are copied; an importer without header info just skips the
    // copy.
    if (FbxIOFileHeaderInfo* target = GetImporter().GetFileHeaderInfo()) {
        target->mCurrentCameraResolution = header.mCurrentCameraResolution;
        target->mFileVersion = header.mFileVersion;
        target->mCreationTimeStampPresent = header.mCreationTimeStampPresent;
        target->mCreationTimeStamp = header.mCreationTimeStamp;
        target->mCreator = header.mCreator;
    }
    if (mReadGlobalSettingsAtOpen) PreReadGlobalSettings();
    if (mGatherStatisticsAtOpen) PreReadDefinitionCounts();
    return true;
}

void FbxReaderV6::PreReadGlobalSettings() {
    FbxFieldContainer* c = Active();
    if (!c || !FbxOpenMainSectionOnce(*c)) return;
    if (FbxFieldReadScope objects(*c, "Objects"); objects) {
        FbxBlockReadScope block(*c);
        // Read into a stand-in that never stays with the manager.
        FbxGlobalSettings* settings = block ? FbxGlobalSettings::Create(&GetManager(), "TempGlobalSettings") : nullptr;
        if (settings) {
            if (FbxFieldReadScope field(*c, "GlobalSettings"); field) {
                if (FbxBlockReadScope inner(*c); inner) {
                    ParseGlobalSettings(*settings);
                    // Copied into members because the temporary settings are destroyed below;
                    // QueryAxisAndUnit and QueryTimeMode answer from these copies. A file without
                    // "GlobalSettings" leaves them as they were.
                    mAxisSystem = settings->GetAxisSystem();
                    mSystemUnit = settings->GetSystemUnit();
                    mTimeMode = static_cast<int>(settings->GetTimeMode());
                }
            }
            settings->Destroy();
        }
    }
    // Runs after the "Objects" scope has ended, also when that field was missing, so the next read
    // starts at the top of the section.
    c->RewindBlock();
}

void FbxReaderV6::PreReadDefinitionCounts() {
    FbxFieldContainer* c = Active();
    // Made before the container is checked, so QueryStatistics answers true, with empty
    // statistics, even when the main section cannot be opened.
    if (!mStatistics) mStatistics = std::make_unique<FbxReaderStatistics>();
    if (!c || !FbxOpenMainSectionOnce(*c)) return;
    FbxReadDefinitionCounts(*c, *mStatistics);
    c->RewindBlock();

    int sectionIndex = -1;
    // Besides finding the summary, this call stores its counts in the options, which the loop
    // below reads back. Without a summary, the definition counts stand alone.
    if (!ParseSummary(sectionIndex)) return;
    for (const char* item : FbxSummaryFields::kCountItems) {
        const int count = ReadIntOption(Option((std::string(item) + "_Count").c_str()).c_str(), 0);
        if (count <= 0) continue;
        bool present = false;
        for (int i = 0; i < mStatistics->GetItemCount() && !present; ++i) {
            FbxString name;
            int itemCount = 0;
            mStatistics->GetItem(i, name, itemCount);
            // Counts from the definitions win and the summary only fills gaps. "Media" counts as
            // present when "Video" is: with Video 3 defined, a summary Media of 3 adds nothing. An
            // entry of zero is no match, so Model 0 in the definitions still lets a summary Model
            // of 5 in.
            present = itemCount > 0 && (name == item || (std::strcmp(item, "Media") == 0 && name == "Video"));
        }
        if (!present) mStatistics->AddItem(item, count);
    }
}

// ---- questions

bool FbxReaderV6::QueryAxisAndUnit(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit) {
    // Both targets are needed, or neither is written. When global settings were not read ahead,
    // the caller gets the members' initial values.
    if (!pAxisSystem || !pSystemUnit) return false;
    *pAxisSystem = mAxisSystem;
    *pSystemUnit = mSystemUnit;
    return true;
}

bool FbxReaderV6::QueryStatistics(FbxObjectStatistics* pStatistics) {
    if (!pStatistics) return false;
    if (mStatistics) {
        pStatistics->CopyFrom(*mStatistics);
        return true;
    }
    pStatistics->Reset();
    return false;
}

bool FbxReaderV6::QueryTimeMode(int& pTimeMode) {
    // Zero stands for "not read", and the caller's variable is then left alone.
    if (mTimeMode == 0) return false;
    pTimeMode = mTimeMode;
    return true;
}

void FbxReaderV6::AttachProgress(FbxProgressTracker* pTracker) {
    FbxFormatReader::AttachProgress(pTracker);
    mProgress = pTracker;
}

void FbxReaderV6::SetMediaExtractionFolder(const char* pFolder) {
    // Without a container the folder is not kept for later, so this has to follow the opening; the
    // same goes for the embedded media handler.
    if (FbxFieldContainer* c = GetContainer()) c->SetMediaFolder(pFolder);
}

void FbxReaderV6::SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) {
    if (FbxFieldContainer* c = GetContainer()) c->SetEmbeddedFileCallback(pHandler);
}

int FbxReaderV6::GetFileForm() {
    FbxFieldContainer* c = GetContainer();
    if (!c) return 0;
    // Tested first, so an enciphered file gives 2 whatever its binary flag says.
    if (c->IsEncrypted()) return 2;
    return c->IsBinary() ? 1 : 0;
}

bool FbxReaderV6::ReadPluginParameterObject(FbxObject* pObject) { return ParseObjectProperties(pObject, false); }

bool FbxReaderV6::ReadDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    const bool scene = pDocument->Is<FbxScene>();
    if (scene) NotifyPluginsReadBegin(pDocument);
    const bool read = ReadDocumentFrom(pDocument, nullptr);
    // Sent after a failed read too, so each begin notice for a scene has its end notice.
    if (scene) NotifyPluginsReadEnd(pDocument);
    return read;
}

// ---- settings and summary

bool FbxReaderV6::LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) {
    // LoadReadSettings passes null here to mean the reader's own container. mActive is
    // dereferenced only once Checked() has passed.
    const FbxLentContainer lent(mActive, GetContainer(), pContainer);
    if (!lent.Checked(GetStatus())) return false;
    FbxFieldContainer& c = *mActive;
    // A nested read goes on in the section its caller has open. The
    // reader's own file keeps its main section open from the reads ahead
    // on, and its summary section is read beside it.
    if (lent.IsNested() && c.GetSectionIndex() != -1) {
        if (!pParseFileAsNeeded) return false;
        ParseMainSectionSummary();
        return true;
    }
    int sectionIndex = -1;
    if (ParseSummary(sectionIndex)) return true;
    if (!pParseFileAsNeeded || !FbxOpenMainSectionOnce(c)) return false;
    ParseMainSectionSummary();
    // The main section is closed before a summary section is appended. The result of the rebuild
    // is ignored: the options are already filled, so a file that takes no new section still loads.
    if (lent.IsNested() || c.CanAppendSection()) c.CloseSection();
    RebuildSummary(false);
    return true;
}

void FbxReaderV6::ParseMainSectionSummary() {
    FbxFieldContainer& c = *Active();
    c.RewindBlock();
    SetBoolOption(Option("Password_Enable").c_str(), c.IsPasswordLocked());
    SetIntOption(Option("Model_Count").c_str(), c.CountFieldOccurrences("Model"));
    // Each turn opens the next "Model" field and leaves it at the end of the body; one template
    // name among them is enough.
    while (FbxFieldReadScope modelField{c, "Model"}) {
        if (FbxSummaryFields::IsTemplateModelName(c.NextString())) SetBoolOption(Option("Template").c_str(), true);
    }
    SetIntOption(Option("Device_Count").c_str(), c.CountFieldOccurrences("Device"));
    // The counts and the loop work through the section, so the takes are looked for from its top;
    // the second rewind does the same for the next reader.
    c.RewindBlock();
    ParseTakeSummaries();
    c.RewindBlock();
}

bool FbxReaderV6::ParseSummary(int& pSectionIndex) {
    return ReadSummarySection(pSectionIndex, [&](FbxFieldContainer& c) {
        const int version = c.ReadIntField("Version", 100);
        SetBoolOption(Option("Template").c_str(), c.ReadIntField("Template", 0) != 0);
        SetBoolOption(Option("Password_Enable").c_str(), c.ReadIntField("PasswordProtection", 0) != 0);
        FbxSummaryFields::ReadContentCounts(c, GetOptionSettings());
        // A missing version counts as 100, which skips scene info and keeps what mSceneInfo held.
        // From 101 on the old info is dropped first, so a summary without "SceneInfo" leaves null.
        if (version > 100) {
            mSceneInfo.Reset(nullptr);
            if (FbxFieldReadScope field(c, "SceneInfo"); field) {
                if (FbxBlockReadScope block(c); block) {
                    const FbxString type = c.ReadStringField("Type", "");
                    mSceneInfo.Reset(ParseSceneInfo(type));
                }
            }
        }
        ParseTakeSummaries();
    });
}

void FbxReaderV6::ClearTakeList() {
    for (int i = 0; i < mTakeList.GetCount(); ++i) delete mTakeList[i];
    mTakeList.Clear();
}

// A summary can be read at opening and again for the read settings. Clearing first makes the
// second list replace the first, and descriptors obtained earlier become invalid.
void FbxReaderV6::ParseTakeSummaries() {
    ClearTakeList();
    const FbxString current = ReadTakeSummaries(*Active(), mTakeList, {&IsBareTakeFileName, true});
    SetStringOption(Option("Current_Take_Name").c_str(), current);
}

FbxDocumentInfo* FbxReaderV6::ParseSceneInfo(const char* pType) {
    // Case is ignored, so "userdata" passes; another type gives null, and the caller then holds no
    // scene info.
    if (!pType || strcasecmp(pType, "UserData") != 0) return nullptr;
    FbxFieldContainer& c = *Active();
    FbxDocumentInfo* info = FbxDocumentInfo::Create(&GetManager(), "");
    if (!info) return nullptr;
    c.ReadIntField("Version", 0);
    info->AttachThumbnail(ParseThumbnail());
    FbxSummaryFields::ReadMetaData(c, *info);
    ParseObjectProperties(info, true);
    return info;
}

bool FbxReaderV6::RebuildSummary(bool pReplaceLast) {
    FbxFieldContainer& c = *Active();
    if (!c.AppendSection(pReplaceLast)) {
        // A failed append is not an error of the read, so its status is wiped.
        GetStatus().Clear();
        return false;
    }
    FbxSummaryFields::FbxSummaryOfRead summary;
    summary.mSettings = GetOptionSettings();
    // These values come back from the options, so ParseMainSectionSummary must have run before.
    // The takes and scene info are only lent to the summary by pointer.
    summary.mTemplate = ReadOption(Option("Template").c_str(), false);
    summary.mPasswordProtection = ReadOption(Option("Password_Enable").c_str(), false);
    const FbxString current = ReadStringOption(Option("Current_Take_Name").c_str(), "");
    summary.mCurrentTake = current;
    summary.mTakes = &mTakeList;
    summary.mSceneInfo = mSceneInfo.Get();
    FbxSummaryFields::WriteSummaryOfRead(c, summary);
    c.CloseSection();
    return true;
}
