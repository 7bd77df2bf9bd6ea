// The manager's IO side, option settings, importers, exporters, the plug-in
// registry's writer look-up, file header records and the progress director.
#include "binding/Frame.h"
#include "binding/ProgressDirector.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxIOSettingsPath.h"
#include "kit/io/FbxImporter.h"
#include "kit/core/FbxManager.h"

using namespace vx;

namespace {

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;
using pDocument = OptHandle<FbxDocument>::As<"pDocument">;
using HostProgressCallback = SwigDirector_FbxSharpProgressCallback::HostProgressCallback;

// A text result that stays null when the kit has none (a version index past
// the writer's list), rather than becoming an empty host string.
struct ROptText {
    using CType = void*;
    // The neutral result is null as well, so the host meets a single value that means there is no
    // text.
    static CType Neutral() { return nullptr; }
    // Tests for null before making a host string. An empty text is still converted, so the host
    // can tell "" from no text at all.
    static CType Convert(const char* pText) { return pText ? HostText(pText) : nullptr; }
};

// Version triples go to the host's three addresses; an address the host
// left null is skipped rather than written through.
void StoreVersion(int pMajor, int pMinor, int pRevision, int32_t* pMajorOut, int32_t* pMinorOut, int32_t* pRevisionOut) {
    // Each address is tested by itself, so a host that passes null for the revision still gets the
    // major and minor numbers.
    if (pMajorOut) *pMajorOut = pMajor;
    if (pMinorOut) *pMinorOut = pMinor;
    if (pRevisionOut) *pRevisionOut = pRevision;
}
void FileFormatVersion(int32_t* pMajor, int32_t* pMinor, int32_t* pRevision) {
    // The kit fills references to int, so the numbers pass through locals before going to the
    // host's addresses. They start at 0, so a part the kit does not set reaches the host as 0.
    int major = 0, minor = 0, revision = 0;
    FbxManager::GetFileFormatVersion(major, minor, revision);
    StoreVersion(major, minor, revision, pMajor, pMinor, pRevision);
}
// The same path as above, but asking one importer about its file rather than asking the kit about
// its own format.
void ImporterFileVersion(const FbxImporter* pImporter, int32_t* pMajor, int32_t* pMinor, int32_t* pRevision) {
    int major = 0, minor = 0, revision = 0;
    pImporter->GetFileVersion(major, minor, revision);
    StoreVersion(major, minor, revision, pMajor, pMinor, pRevision);
}

// Installing a null callback object removes the progress function.
template <class IO>
void InstallProgressCallback(IO* pIO, FbxSharpProgressCallback* pCallback) {
    // The callback object travels as the user data next to the function, which is how
    // InvokeSharpProgress finds it again. Nothing here takes ownership, so the host must keep the
    // object alive until it installs null or another callback. The importer and the exporter share
    // this template.
    pIO->SetProgressCallback(pCallback ? &InvokeSharpProgress : nullptr, pCallback);
}

// The kit's list has no stored length and ends with a null entry, so the entries are counted up to
// it. A list of two texts and a null gives 2, and a null list gives 0.
int WritableVersionCount(const FbxExporter* pExporter) {
    const char* const* versions = pExporter->GetCurrentWritableVersions();
    int count = 0;
    while (versions && versions[count]) ++count;
    return count;
}
const char* WritableVersion(const FbxExporter* pExporter, int pIndex) {
    // The list is counted again on each call, so the index is checked against the list as it is
    // now. With 2 versions, 0 and 1 give text, while -1 and 2 give null, which ROptText passes on
    // as null.
    return pIndex >= 0 && pIndex < WritableVersionCount(pExporter) ? pExporter->GetCurrentWritableVersions()[pIndex] : nullptr;
}

// Puts the host's function into the callback object, which is how a progress report gets from the
// kit back to the host.
void ConnectDirector(FbxSharpProgressCallback* pCallback, HostProgressCallback pHostCallback) {
    // Only the director class has a slot for the host's function. The cast gives null for a null
    // pointer or for another kind of callback, and then nothing is changed.
    if (auto* director = dynamic_cast<SwigDirector_FbxSharpProgressCallback*>(pCallback))
        director->mHostProgressCallback = pHostCallback;
}

}  // namespace

// Option paths the host may set.
VX_EXPORT(IMP_FBX_MATERIAL_get, RText, IMP_FBX_MATERIAL);
// These getters give the kit's own constants, so the path the host passes to
// FbxIOSettings_SetBoolProp is the same text the kit uses.
VX_EXPORT(IMP_FBX_TEXTURE_get, RText, IMP_FBX_TEXTURE);
VX_EXPORT(IMP_FBX_ANIMATION_get, RText, IMP_FBX_ANIMATION);
VX_EXPORT(IMP_FBX_GLOBAL_SETTINGS_get, RText, IMP_FBX_GLOBAL_SETTINGS);
VX_EXPORT(IMP_FBX_EXTRACT_EMBEDDED_DATA_get, RText, IMP_FBX_EXTRACT_EMBEDDED_DATA);
VX_EXPORT(EXP_FBX_MATERIAL_get, RText, EXP_FBX_MATERIAL);
VX_EXPORT(EXP_FBX_TEXTURE_get, RText, EXP_FBX_TEXTURE);
VX_EXPORT(EXP_FBX_EMBEDDED_get, RText, EXP_FBX_EMBEDDED);
VX_EXPORT(EXP_FBX_ANIMATION_get, RText, EXP_FBX_ANIMATION);
VX_EXPORT(EXP_FBX_GLOBAL_SETTINGS_get, RText, EXP_FBX_GLOBAL_SETTINGS);
VX_EXPORT(IOSROOT_get, RText, IOSROOT);

// The registry belongs to the manager and is handed out by address. The host uses it for the
// writer look-up below and does not free it.
VX_EXPORT(FbxManager_GetIOPluginRegistry, RAddr<FbxIOPluginRegistry>, a0->GetIOPluginRegistry(), Self<FbxManager>);
VX_EXPORT(FbxManager_GetIOSettings, RHandle, a0->GetIOSettings(), Self<FbxManager>);
VX_EXPORT(FbxManager_SetIOSettings, RVoid, a0->SetIOSettings(a1), Self<FbxManager>, Handle<FbxIOSettings>::As<"pIOSettings">);
// A static call, so a0 is the flag and not a manager. The form without arguments passes true.
VX_EXPORT(FbxManager_GetVersion__SWIG_0, RText, FbxManager::GetVersion(a0), Bool);
VX_EXPORT(FbxManager_GetVersion__SWIG_1, RText, FbxManager::GetVersion(true));
// Also static: all three arguments are addresses for the result, and any of them may be null.
VX_EXPORT(FbxManager_GetFileFormatVersion, RVoid, FileFormatVersion(a0, a1, a2), Addr<int32_t>, Addr<int32_t>, Addr<int32_t>);

VX_EXPORT(FbxIOSettings_Create__SWIG_0, RHandle, FbxIOSettings::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxIOSettings_Create__SWIG_1, RHandle, FbxIOSettings::Create(a0, a1), pContainer, Text);
VX_EXPORT(FbxIOSettings_SetBoolProp, RVoid, a0->SetBoolProp(a1, a2), Self<FbxIOSettings>, CharText<"pName">, Bool);

VX_EXPORT(FbxIOBase_Create__SWIG_0, RHandle, FbxIOBase::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxIOBase_Create__SWIG_1, RHandle, FbxIOBase::Create(a0, a1), pContainer, Text);
// The full form takes the file name, a format ID and the settings. The shorter forms fill in the
// missing ones: a name alone reaches the kit as Initialize(name, -1, nullptr), where -1 names no
// particular format.
VX_EXPORT(FbxIOBase_Initialize__SWIG_0, RBool, a0->Initialize(a1, a2, a3), Self<FbxIOBase>, Text, In<int32_t>,
          OptHandle<FbxIOSettings>::As<"pIOSettings">);
VX_EXPORT(FbxIOBase_Initialize__SWIG_1, RBool, a0->Initialize(a1, a2, nullptr), Self<FbxIOBase>, Text, In<int32_t>);
VX_EXPORT(FbxIOBase_Initialize__SWIG_2, RBool, a0->Initialize(a1, -1, nullptr), Self<FbxIOBase>, Text);
VX_EXPORT(FbxIOBase_GetFileName, RText, a0->GetFileName(), Self<FbxIOBase>);
// The address of the status the object itself keeps, not a copy. Read it after a failed call and
// before the object goes away, and don't pass it to delete_FbxStatus.
VX_EXPORT(FbxIOBase_GetStatus, RAddr<FbxStatus>, &a0->GetStatus(), Self<FbxIOBase>);

VX_EXPORT(FbxImporter_Create__SWIG_0, RHandle, FbxImporter::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxImporter_Create__SWIG_1, RHandle, FbxImporter::Create(a0, a1), pContainer, Text);
// The fixed false is the non-blocking flag, so the call comes back when the import is over and its
// bool is the final outcome.
VX_EXPORT(FbxImporter_Import, RBool, a0->Import(a1, false), Self<FbxImporter>, pDocument);
VX_EXPORT(FbxImporter_GetFileVersion, RVoid, ImporterFileVersion(a0, a1, a2, a3), Self<FbxImporter>, Addr<int32_t>,
          Addr<int32_t>, Addr<int32_t>);
VX_EXPORT(FbxImporter_GetFileHeaderInfo, RAddr<FbxIOFileHeaderInfo>, a0->GetFileHeaderInfo(), Self<FbxImporter>);
VX_EXPORT(FbxImporter_GetAnimStackCount, R<int32_t>, a0->GetAnimStackCount(), Self<FbxImporter>);
VX_EXPORT(FbxImporter_GetActiveAnimStackName, RText, a0->GetActiveAnimStackName(), Self<FbxImporter>);
VX_EXPORT(FbxImporter_IsFBX, RBool, a0->IsFBX(), Self<FbxImporter>);
// Takes the base callback type, so a null address is a valid argument here and removes the
// progress function.
VX_EXPORT(FbxImporter_SetFbxSharpProgressCallback, RVoid, InstallProgressCallback(a0, a1), Self<FbxImporter>,
          Addr<FbxSharpProgressCallback>);

VX_EXPORT(FbxExporter_Create__SWIG_0, RHandle, FbxExporter::Create(a0, a1), pManager, Text);
VX_EXPORT(FbxExporter_Create__SWIG_1, RHandle, FbxExporter::Create(a0, a1), pContainer, Text);
// Blocking, like the import: the false is again the non-blocking flag.
VX_EXPORT(FbxExporter_Export, RBool, a0->Export(a1, false), Self<FbxExporter>, pDocument);
VX_EXPORT(FbxExporter_GetFileHeaderInfo, RAddr<FbxIOFileHeaderInfo>, a0->GetFileHeaderInfo(), Self<FbxExporter>);
// The text should be one of those listed by the writable version exports below. The second
// argument, the renaming mode, is fixed at 0 and can't be chosen by the host.
VX_EXPORT(FbxExporter_SetFileExportVersion, RBool, a0->SetFileExportVersion(FbxString(a1), 0), Self<FbxExporter>, NullString);
VX_EXPORT(FbxExporter_SetFbxSharpProgressCallback, RVoid, InstallProgressCallback(a0, a1), Self<FbxExporter>,
          Addr<FbxSharpProgressCallback>);
// The host rebuilds the version list from this pair: it asks for the length, then reads indices 0
// to length - 1 from the next export.
VX_EXPORT(FbxExporter__getCurrentWritableVersionsLength, R<int32_t>, WritableVersionCount(a0), Self<FbxExporter>);
VX_EXPORT(FbxExporter__getCurrentWritableVersionByIndex, ROptText, WritableVersion(a0, a1), Self<FbxExporter>, In<int32_t>);

// The ID found here is what the host can pass as the format argument of FbxIOBase_Initialize.
VX_EXPORT(FbxIOPluginRegistry_FindWriterIDByDescription, R<int32_t>, a0->FindWriterIDByDescription(a1),
          This<FbxIOPluginRegistry>, CharText<"pDesc">);

VX_EXPORT(new_FbxIOFileHeaderInfo, RAddr<FbxIOFileHeaderInfo>, new FbxIOFileHeaderInfo());
// Pairs with the new export above. Records obtained from an importer or exporter belong to that
// object and must not come here.
VX_EXPORT(delete_FbxIOFileHeaderInfo, RVoid, delete a0, This<FbxIOFileHeaderInfo>);
VX_EXPORT(FbxIOFileHeaderInfo_mCreator_get, RText, a0->mCreator, This<FbxIOFileHeaderInfo>);
VX_EXPORT(FbxIOFileHeaderInfo_mFileVersion_get, R<int32_t>, a0->mFileVersion, This<FbxIOFileHeaderInfo>);

// Makes the director class but returns it as the base type. The host must then call the connect
// export so that the director has a host function to call.
VX_EXPORT(new_FbxSharpProgressCallback, RAddr<FbxSharpProgressCallback>, new SwigDirector_FbxSharpProgressCallback());
VX_EXPORT(FbxSharpProgressCallback_director_connect, RVoid, ConnectDirector(a0, a1), Addr<FbxSharpProgressCallback>,
          In<HostProgressCallback>);
VX_EXPORT(FbxSharpProgressCallback_Progress, RBool, a0->Progress(a1, a2), This<FbxSharpProgressCallback>, In<float>, Text);
// Deletes through the base type, although the object made above is a director, so the base
// destructor must stay virtual. Remove the callback from any importer or exporter that still has
// it before calling this.
VX_EXPORT(delete_FbxSharpProgressCallback, RVoid, delete a0, This<FbxSharpProgressCallback>);
