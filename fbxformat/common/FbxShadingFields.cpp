/*
 * Reads the fields of textures, videos, materials, container templates and binding tables, and
 * finds the files that media names refer to. Existence checks here go through Probe, which judges
 * a name by its text, tells the shared observer and then asks the disk. Textures and videos can be
 * repaired while their own block is read. FbxRepointTexturesAtMedia and
 * ApplyConnectedTextureAlphas follow links between objects, so they have to run once the
 * document's objects and connections are in place.
 */
#include "fbxformat/common/FbxShadingFields.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxEmbeddedMedia.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxObject.h"
#include "kit/io/FbxPath.h"
#include "kit/io/FbxPathName.h"
#include "kit/scene/FbxContainer.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// Shared by all reads in the process; null means that no one is told of the probes.
FbxMediaProbeObserver gProbeObserver = nullptr;

// A name on a Windows drive ("D:\\maps\\a.png") reaches nothing on other
// systems: looked up there it would be a folder "D:" of the current folder.
bool NamesForeignDrive(const char* pPath) {
#ifdef _WIN32
    (void)pPath;
    return false;
#else
    // An empty string fails the letter test, so the second character is read only when there is a
    // first. The cast keeps isalpha defined for bytes above 127.
    return pPath && std::isalpha(static_cast<unsigned char>(pPath[0])) && pPath[1] == ':';
#endif
}

// The order matters: a refused name reaches neither the observer nor the disk. A null path is
// tested as an empty one and refused, so the calls below get a real string.
bool Probe(const char* pPath, bool pAllowFolder) {
    if (!FbxMayProbeMediaPath(pPath ? pPath : "") || NamesForeignDrive(pPath)) return false;
    if (gProbeObserver) gProbeObserver(pPath);
    return FbxPathUtils::Exist(pPath) && (pAllowFolder || !FbxPathUtils::IsFolder(pPath));
}

bool IsDeviceStem(std::string pStem) {
    for (char& c : pStem) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
        if (pStem == device) return true;
    // The length is tested first, which makes index 3 valid. "com1" arrives here as "COM1" and
    // matches; "COM10" has five characters and does not.
    return pStem.size() == 4 && (pStem.starts_with("COM") || pStem.starts_with("LPT")) && pStem[3] >= '0' &&
           pStem[3] <= '9';
}

}  // namespace

FbxString FbxCleanMediaPath(const char* pPath) {
    // A folder keeps its trailing separator: it names no file.
    FbxString clean = FbxPathClean(pPath);
    const size_t length = pPath ? std::strlen(pPath) : 0;
    // The separator is put back when cleaning has dropped it: if "maps\" is cleaned to "maps", the
    // result is "maps/". A path cleaned to nothing stays empty and does not turn into the root.
    if (length > 0 && (pPath[length - 1] == '/' || pPath[length - 1] == '\\') && clean.GetLen() > 0 &&
        clean[clean.GetLen() - 1] != '/')
        clean += "/";
    return clean;
}

bool FbxMayProbeMediaPath(std::string_view pPath) {
    if (pPath.empty()) return false;
    std::string path(pPath);
    // Both kinds of slash become one first, so that the tests below also catch names written with
    // backslashes, such as "\\host\share".
    std::replace(path.begin(), path.end(), '\\', '/');
    // Two leading slashes: a network share, or the device and long-name
    // name spaces ("//./", "//?/") that reach devices and shares too.
    if (path.starts_with("//")) return false;
    // The second comparison catches the folder itself named without a final slash: "/dev" plus "/"
    // equals "/dev/".
    for (const char* devices : {"/dev/", "/proc/", "/sys/"})
        if (path.starts_with(devices) || path + "/" == devices) return false;
    // A device name is one in any folder and with any extension.
    const size_t slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // A drive prefix can stand directly before a name, with no slash between: "C:NUL" is judged as
    // "NUL".
    if (const size_t colon = last.find(':'); colon != std::string::npos && slash == std::string::npos)
        last = last.substr(colon + 1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '.')) last.pop_back();
    // The stem ends at the first dot, so "nul.tar.gz" is judged as "nul" and refused, while
    // "null.png" gives "null" and passes.
    return !IsDeviceStem(last.substr(0, last.find('.')));
}

// An empty result tells the caller to keep the name it has, whether that name was found, may not
// be looked up or has no replacement. An empty file name is no obstacle: the relative name is then
// tried at once.
FbxString FbxRepairedMediaPath(FbxFieldContainer& pContainer, const char* pFileName, const char* pRelativeName,
                               bool pAllowFolder) {
    const std::string_view fileName(pFileName ? pFileName : "");
    // A drive names nothing on this system: the file is missing here.
    const bool foreign = NamesForeignDrive(pFileName);
    // A name that may not be looked up is left as the file states it.
    if (!fileName.empty() && !foreign && !FbxMayProbeMediaPath(fileName)) return {};
    // A folder counts as found here even when pAllowFolder is false; that flag limits just the
    // replacement.
    if (!fileName.empty() && Probe(pFileName, true)) return {};
    // Without the file's own folder a relative name would be looked up in
    // the process's current folder: nothing is said then.
    if (!pRelativeName || !*pRelativeName || !pContainer.GetFolder() || !*pContainer.GetFolder()) return {};
    // The name is tested as the file states it, because the test looks at how a name begins and
    // the joined path may no longer show that. Probe tests the joined path again.
    if (!FbxMayProbeMediaPath(pRelativeName)) return {};
    // Cleaned before joining to settle the separators, and again afterwards to fold steps across
    // the join: "../maps/a.png" beside "/proj/scenes" becomes "/proj/maps/a.png".
    const FbxString candidate =
        FbxCleanMediaPath(pContainer.MakeAbsolutePath(FbxCleanMediaPath(pRelativeName)));
    if (candidate.IsEmpty() || !Probe(candidate, pAllowFolder)) return {};
    return candidate;
}

bool FbxMediaPathExists(const char* pPath, bool pAllowFolder) { return Probe(pPath, pAllowFolder); }

void FbxSetMediaProbeObserver(FbxMediaProbeObserver pObserver) { gProbeObserver = pObserver; }

void FbxRepointTexturesAtMedia(FbxFieldContainer& pContainer, FbxDocument& pDocument) {
    for (int i = 0, count = pDocument.GetSrcObjectCount<FbxFileTexture>(); i < count; ++i) {
        FbxFileTexture* texture = pDocument.GetSrcObject<FbxFileTexture>(i);
        const FbxString fileName(texture->GetFileName());
        // Folders do not count here, though they do for the file name in FbxRepairedMediaPath. A
        // texture naming an existing folder therefore gets no repaired name and goes on to its
        // video.
        if (!fileName.IsEmpty() && Probe(fileName, false)) continue;
        const FbxString beside = FbxRepairedMediaPath(pContainer, fileName, texture->GetRelativeFileName(), false);
        if (!beside.IsEmpty()) {
            texture->SetFileName(beside);
            continue;
        }
        // A connected video comes first. Without one, the first video in the document whose name
        // equals the texture's media name is taken; an empty media name matches nothing.
        FbxVideo* video = texture->GetSrcObject<FbxVideo>(0);
        for (int v = 0, videos = pDocument.GetSrcObjectCount<FbxVideo>(); !video && v < videos; ++v) {
            FbxVideo* candidate = pDocument.GetSrcObject<FbxVideo>(v);
            if (!texture->MediaNameRef().IsEmpty() && texture->MediaNameRef() == candidate->GetName()) video = candidate;
        }
        if (!video) continue;
        const FbxString copy = video->GetFileName();
        // A copy under the texture's own file name has already failed the probe above, so it is
        // not looked up again.
        if (copy.IsEmpty() || FbxPathSameName(copy, fileName) || !Probe(copy, false)) continue;
        texture->SetFileName(copy);
        texture->SetRelativeFileName(pContainer.MakeRelativePath(copy));
    }
}

// ---- textures

void ReadTextureNames(FbxFieldContainer& c, FbxFileTexture& pTexture, bool pRepair) {
    if (FbxFieldReadScope textureNameField{c, "TextureName"}) {
        pTexture.SetName(FbxObject::StripPrefix(c.NextString(), true));
    }
    if (FbxFieldReadScope fileNameField{c, "FileName"}) {
        pTexture.SetFileName(c.NextString());
    }
    if (FbxFieldReadScope relativeFilenameField{c, "RelativeFilename"}) {
        pTexture.SetRelativeFileName(c.NextString());
    }
    // The repair reads both names back from the texture, so it has to come after the two fields
    // above have been stored.
    if (pRepair) {
        const FbxString repaired =
            FbxRepairedMediaPath(c, pTexture.GetFileName(), pTexture.GetRelativeFileName(), false);
        if (!repaired.IsEmpty()) pTexture.SetFileName(repaired);
    }
    // The prefix is removed because FbxRepointTexturesAtMedia compares this name with the plain
    // names of videos.
    if (FbxFieldReadScope mediaField{c, "Media"}) {
        pTexture.AssignMediaName(FbxObject::StripPrefix(c.NextString(), true));
    }
}

void ReadTextureMapping(FbxFieldContainer& c, FbxFileTexture& pTexture) {
    if (FbxFieldReadScope modelUVTranslationField{c, "ModelUVTranslation"}) {
        // Read into a variable of its own because C++ does not fix the order in which arguments
        // are evaluated; two reads inside the call could swap u and v.
        const double u = c.NextDouble();
        pTexture.SetModelUVTranslation(FbxVector2(u, c.NextDouble()));
    }
    if (FbxFieldReadScope modelUVScalingField{c, "ModelUVScaling"}) {
        const double u = c.NextDouble();
        pTexture.SetModelUVScaling(FbxVector2(u, c.NextDouble()));
    }
    if (FbxFieldReadScope textureAlphaSourceField{c, "Texture_Alpha_Source"}) {
        const FbxString source = c.NextString();
        // Any other text gives eNone, whereas an absent field keeps the source the texture had.
        pTexture.SetAlphaSource(source == "RGB_Intensity" ? FbxTexture::eRGBIntensity
                                : source == "Alpha_Black" ? FbxTexture::eBlack
                                                          : FbxTexture::eNone);
    }
    if (FbxFieldReadScope croppingField{c, "Cropping"}) {
        // Stored left, right, top, bottom.
        const int left = c.NextInt();
        const int right = c.NextInt();
        const int top = c.NextInt();
        const int bottom = c.NextInt();
        // The setter takes the sides in another order than the file: stored values 1, 2, 3, 4 are
        // passed as 1, 3, 2, 4.
        pTexture.SetCropping(left, top, right, bottom);
    }
}

bool ReadVideoFileFields(FbxFieldContainer& c, FbxVideo& pVideo, bool pExtract,
                         const std::function<FbxString(bool pCreate)>& pFolder) {
    pVideo.AssignUseMipMap(c.ReadIntField("UseMipMap", 0) != 0);
    // An absent version reads as 0, so the two original-file fields are then left alone.
    if (c.ReadIntField("Version", 0) > 100) {
        pVideo.AssignOriginalFormat(c.ReadIntField("OriginalFormat", 0) != 0);
        pVideo.AssignOriginalFileName(c.ReadStringField("OriginalFilename", ""));
    }
    // The file name that counts is the "Path" property; "Filename" repeats it.
    FbxString fileName = pVideo.GetFileName();
    FbxString relativeName = c.ReadStringField("RelativeFilename", "");
    // True when nothing is to be extracted or a callback takes the file. In both cases the repair
    // below is skipped; with a callback, the folder is also asked for without being created.
    const bool handled = !pExtract || c.HasEmbeddedFileCallback();
    FbxFieldReadScope contentField(c);
    if (pExtract && contentField.Find("Content")) {
        const FbxString folder = pFolder(!handled);
        c.ExtractEmbeddedFile(fileName, relativeName, folder, nullptr, &pVideo);
        contentField.Close();
    }
    // Taken before the repair, so a name that the repair alone supplies still answers false.
    const bool named = !fileName.IsEmpty();
    pVideo.SetFileName(fileName);
    pVideo.SetRelativeFileName(relativeName);
    if (!handled) {
        const FbxString repaired = FbxRepairedMediaPath(c, pVideo.GetFileName(), pVideo.GetRelativeFileName(), true);
        if (!repaired.IsEmpty()) pVideo.SetFileName(repaired);
    }
    return named;
}

bool ReadLayeredTextureModes(FbxFieldContainer& c, FbxLayeredTexture& pTexture) {
    const FbxFieldReadScope modesField(c, "BlendModes");
    const bool hasModes = static_cast<bool>(modesField);
    // Without the field the count is 0 and the texture is resized to no inputs.
    const int count = hasModes ? c.GetValueCount() : 0;
    const bool sized = pTexture.ResizeEntries(count);
    if (sized) {
        for (int i = 0; i < count; ++i) {
            const int mode = c.NextInt();
            FbxLayeredTexture::InputData* entry = pTexture.EntryAt(i);
            // The cast turns negative numbers into very large ones, so one comparison refuses both
            // ends: -1 becomes 4294967295, which is above 30.
            entry->mBlendMode = static_cast<unsigned>(mode) <= 30u ? mode : int(FbxTexture::eNormal);
            entry->mAlpha = 1.0;
        }
    }
    return sized;
}

// Inputs and connected textures are matched by index. This has to follow ReadLayeredTextureModes,
// which sets each alpha it reads an input for to 1.0.
void ApplyConnectedTextureAlphas(FbxDocument& pDocument) {
    for (int l = 0, count = pDocument.GetSrcObjectCount<FbxLayeredTexture>(); l < count; ++l) {
        FbxLayeredTexture* layered = pDocument.GetSrcObject<FbxLayeredTexture>(l);
        for (int i = 0, textures = layered->GetSrcObjectCount<FbxTexture>(); i < textures; ++i)
            layered->AssignTextureAlpha(i, layered->GetSrcObject<FbxTexture>(i)->Alpha.Get());
    }
}

// ---- materials

namespace {

// Legacy colour properties, in the order they are converted, with the
// member they become and its factor (set to 1).
struct LegacyColour {
    const char* mLegacy;
    const char* mColour;
    const char* mFactor;
    bool mPhongOnly;
};
constexpr LegacyColour kLegacyColours[] = {
    {"Emissive", "EmissiveColor", "EmissiveFactor", false},
    {"Ambient", "AmbientColor", "AmbientFactor", false},
    {"Diffuse", "DiffuseColor", "DiffuseFactor", false},
    {"Specular", "SpecularColor", "SpecularFactor", true},
};

FbxDouble3 Double3Of(const FbxProperty& pProperty) {
    FbxDouble3 value(0.0, 0.0, 0.0);
    // A failed conversion gives black, even if the call had already changed part of the value.
    if (!pProperty.Get(&value, eFbxDouble3)) value = FbxDouble3(0.0, 0.0, 0.0);
    return value;
}

}  // namespace

void ConvertLegacyMaterial(FbxSurfaceLambert& pMaterial) {
    const bool phong = pMaterial.Is<FbxSurfacePhong>();
    const double one = 1.0;
    for (const LegacyColour& row : kLegacyColours) {
        if (row.mPhongOnly && !phong) continue;
        const FbxProperty legacy = pMaterial.FindProperty(row.mLegacy);
        // Without the older property, both the colour and its factor keep their present values.
        if (!legacy.IsValid()) continue;
        const FbxDouble3 colour = Double3Of(legacy);
        pMaterial.FindProperty(row.mColour).Set(&colour, eFbxDouble3);
        pMaterial.FindProperty(row.mFactor).Set(&one, eFbxDouble);
    }
    if (const FbxProperty opacity = pMaterial.FindProperty("Opacity"); opacity.IsValid()) {
        double value = 0.0;
        opacity.Get(&value, eFbxDouble);
        // Opacity and transparency are complements: an opacity of 0.25 is stored as a transparency
        // factor of 0.75.
        const double transparency = 1.0 - value;
        pMaterial.FindProperty(FbxSurfaceMaterial::sTransparencyFactor).Set(&transparency, eFbxDouble);
    }
    // Shininess and reflectivity are moved for Phong materials alone, and unlike opacity their
    // numbers are copied unchanged.
    if (!phong) return;
    for (const auto& [legacyName, target] : {std::pair{"Shininess", FbxSurfaceMaterial::sShininess},
                                             std::pair{"Reflectivity", FbxSurfaceMaterial::sReflectionFactor}}) {
        const FbxProperty legacy = pMaterial.FindProperty(legacyName);
        if (!legacy.IsValid()) continue;
        double value = 0.0;
        legacy.Get(&value, eFbxDouble);
        pMaterial.FindProperty(target).Set(&value, eFbxDouble);
    }
}

// ---- container templates

bool ExtractContainerTemplates(FbxFieldContainer& c, FbxContainer& pObject, FbxString& pOwnTemplate) {
    pOwnTemplate = "";
    FbxFieldReadScope ownContent(c, "Content");
    if (!ownContent) return true;
    // Works on the "Content" field that is open at the time of the call, so the caller must have
    // entered one. For the name "a.b.c" the file is "c.template"; the folder is asked for with the
    // full name.
    auto extract = [&](const FbxString& pName, FbxString& pPath) {
        const FbxString folder = c.GetTemplateMediaFolder(pName, true);
        const std::string name(pName.Buffer());
        const size_t dot = name.find_last_of('.');
        FbxString file =
            (FbxSafeMediaFileName(dot == std::string::npos ? name : name.substr(dot + 1)) + ".template").c_str();
        // The expected path is set beforehand, so pPath holds a usable value even when extraction
        // fails. On success, the file name left by the extraction replaces it.
        pPath = folder;
        FbxFieldContainer::AppendSlash(pPath);
        pPath += file;
        FbxString relative = file;
        const bool result = c.ExtractEmbeddedFile(file, relative, folder, nullptr, &pObject);
        if (result) pPath = file;
        return result;
    };
    bool result = extract(pObject.TemplateName.Get(), pOwnTemplate);
    // Closed here so that the scopes in the loop look for the following "Content" fields in the
    // same block.
    ownContent.Close();
    FbxContainerTemplate* containerTemplate = pObject.GetContainerTemplate();
    if (!containerTemplate) return result;
    containerTemplate->ContainerTemplatePath.Set(pOwnTemplate);
    std::vector<FbxString> extended;
    // The template has to be extracted first: parsing its file gives the names of the templates it
    // extends, and the remaining "Content" fields are matched to those names by position.
    containerTemplate->ParseTemplateFile(pOwnTemplate, &extended);
    for (const FbxString& name : extended) {
        const FbxFieldReadScope content(c, "Content");
        // A name without a field of its own is passed over and leaves the result of the previous
        // extraction standing.
        if (!content) continue;
        FbxString extendedPath;
        result = extract(name, extendedPath);
    }
    return result;
}

// ---- binding tables

void ReadBindingEntries(FbxFieldContainer& c, FbxBindingTableBase& pTable) {
    const int count = c.CountFieldOccurrences("Entry");
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope entryField(c, "Entry");
        if (!entryField) break;
        // New entries are added behind those the table already holds.
        FbxBindingTableEntry& entry = pTable.AddNewEntry();
        entry.SetSource(c.NextString());
        // The flag picks the side: true stands for the source's type, false for the destination's.
        entry.SetEntryType(c.NextString(), true);
        entry.SetDestination(c.NextString());
        entry.SetEntryType(c.NextString(), false);
    }
}

// The four values carry no names in the file, so their order here must stay the same as in
// ReadBindingEntries.
void WriteBindingEntries(FbxFieldContainer& c, FbxBindingTableBase& pTable) {
    for (size_t i = 0; i < pTable.GetEntryCount(); ++i) {
        const FbxBindingTableEntry& entry = pTable.GetEntry(i);
        FbxFieldWriteScope entryField(c, "Entry");
        c.PutString(entry.GetSource());
        c.PutString(entry.GetEntryType(true));
        c.PutString(entry.GetDestination());
        c.PutString(entry.GetEntryType(false));
    }
}
