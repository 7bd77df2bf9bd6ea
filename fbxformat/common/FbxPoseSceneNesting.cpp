/*
 * Runs a nested scene import or export on a field container that is already in use. Read and Write
 * follow the same path: create the importer or exporter, give it the caller's settings, run it
 * with a set of options switched off and perhaps the old layout on, then take the error text and
 * destroy it. The settings and the container are shared with the caller, so two scope objects put
 * their former state back before either function returns.
 */
#include "fbxformat/common/FbxPoseSceneNesting.h"

#include <algorithm>
#include <iterator>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"

namespace fbxposescene {

const char* const kImportOptions[8] = {
    "Import|AdvOptGrp|FileFormat|Fbx|Model",     "Import|AdvOptGrp|FileFormat|Fbx|Material",
    "Import|AdvOptGrp|FileFormat|Fbx|Texture",   "Import|AdvOptGrp|FileFormat|Fbx|Shape",
    "Import|AdvOptGrp|FileFormat|Fbx|Gobo",      "Import|AdvOptGrp|FileFormat|Fbx|Pivot",
    "Import|AdvOptGrp|FileFormat|Fbx|Animation", "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings"};

// The first eight end in the same names as the import options; embedding exists only on this side.
const char* const kExportOptions[9] = {
    "Export|AdvOptGrp|Fbx|Model",     "Export|AdvOptGrp|Fbx|Material",        "Export|AdvOptGrp|Fbx|Texture",
    "Export|AdvOptGrp|Fbx|Shape",     "Export|AdvOptGrp|Fbx|Gobo",            "Export|AdvOptGrp|Fbx|Pivot",
    "Export|AdvOptGrp|Fbx|Animation", "Export|AdvOptGrp|Fbx|Global_Settings", "Export|AdvOptGrp|Fbx|EMBEDDED"};

// The count is cut to the size of mSaved, so names beyond it are neither saved nor switched off.
// The list of names is kept by pointer and must outlive this object, as must the settings. Null
// settings make both constructor and destructor do nothing.
OptionsOff::OptionsOff(FbxIOSettings* pSettings, const char* const* pOptions, int pCount)
    : mSettings(pSettings), mOptions(pOptions), mCount(std::min(pCount, static_cast<int>(std::size(mSaved)))) {
    if (!mSettings) return;
    // All values are saved before the first is changed, so even a name listed twice gets its
    // original value back.
    for (int i = 0; i < mCount; ++i) mSaved[i] = mSettings->ReadBoolProp(mOptions[i], false);
    for (int i = 0; i < mCount; ++i) mSettings->SetBoolProp(mOptions[i], false);
}

OptionsOff::~OptionsOff() {
    if (!mSettings) return;
    for (int i = 0; i < mCount; ++i) mSettings->SetBoolProp(mOptions[i], mSaved[i]);
}

namespace {

// Sets the old-layout flag for the call when asked, and always puts back
// what was there.
class LayoutScope {
public:
    // The former flag is stored before the body changes it. A false pOldLayout leaves the flag as
    // it stands; it does not clear it.
    LayoutScope(FbxFieldContainer& pContainer, bool pOldLayout) : mContainer(pContainer), mWas(pContainer.IsOldLayout()) {
        if (pOldLayout) mContainer.SetOldLayout(true);
    }
    ~LayoutScope() { mContainer.SetOldLayout(mWas); }
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;

private:
    FbxFieldContainer& mContainer;
    bool mWas;
};

}  // namespace

bool Read(FbxManager& pManager, FbxIOSettings* pSettings, FbxFieldContainer& pContainer, FbxScene* pScene,
          bool pOldLayout, FbxString& pReason) {
    FbxImporter* importer = FbxImporter::Create(&pManager, "");
    if (!importer) {
        pReason = "no importer";
        return false;
    }
    // The importer reads the very settings on which the options are off.
    importer->SetIOSettings(pSettings);
    bool read = false;
    {
        // The inner block limits both guards to the nested call: layout and options are restored,
        // in that order, whether the import succeeds or not.
        const OptionsOff options(pSettings, kImportOptions, static_cast<int>(std::size(kImportOptions)));
        const LayoutScope layout(pContainer, pOldLayout);
        read = importer->ImportNestedSceneV5(pScene, &pContainer);
    }
    // Taken before Destroy, because the status belongs to the importer. On success pReason is left
    // untouched.
    if (!read) pReason = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return read;
}

bool Write(FbxManager& pManager, FbxIOSettings* pSettings, FbxFieldContainer& pContainer, FbxScene* pScene,
           bool pOldLayout, FbxString& pReason) {
    FbxExporter* exporter = FbxExporter::Create(&pManager, "");
    if (!exporter) {
        pReason = "no exporter";
        return false;
    }
    // Has to be the same settings object that OptionsOff changes below, or the export would not
    // see the options as off.
    exporter->SetIOSettings(pSettings);
    bool written = false;
    {
        const OptionsOff options(pSettings, kExportOptions, static_cast<int>(std::size(kExportOptions)));
        const LayoutScope layout(pContainer, pOldLayout);
        written = exporter->ExportNestedSceneV5(pScene, &pContainer);
    }
    if (!written) pReason = exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return written;
}

}  // namespace fbxposescene
