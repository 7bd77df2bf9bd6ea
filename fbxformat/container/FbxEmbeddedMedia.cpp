// Media files embedded in a file as raw values, the media folder they are
// extracted into, and the path operations of readers and writers.
#include "fbxformat/container/FbxEmbeddedMedia.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldContainerState.h"
#include "kit/io/FbxEmbeddedFileCallback.h"
#include "kit/io/FbxFile.h"
#include "kit/io/FbxPath.h"
#include "kit/io/FbxPathName.h"

namespace fs = std::filesystem;

namespace {
constexpr size_t kChunkBytes = 524288;
constexpr size_t kLongestName = 200;

fs::path ToPath(std::string_view pUtf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(pUtf8.data()), pUtf8.size()));
}

FbxString FromPath(const fs::path& pPath) {
    const std::u8string text = pPath.generic_u8string();
    return FbxString(std::string(reinterpret_cast<const char*>(text.data()), text.size()).c_str());
}

bool EndsInSlash(const FbxString& pPath) {
    const size_t n = pPath.GetLen();
    return n > 0 && (pPath[n - 1] == '/' || pPath[n - 1] == '\\');
}

// Creates the folder and its parents; true when it is there afterwards.
// For the folders that lead to a media folder: the media folder itself is
// made and opened through FbxHeldFolder.
bool MakeFolder(const FbxString& pFolder) {
    if (pFolder.IsEmpty()) return false;
    std::error_code error;
    const fs::path path = ToPath(pFolder.Buffer());
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

bool IsFile(const FbxString& pPath) {
    std::error_code error;
    return fs::is_regular_file(ToPath(pPath.Buffer()), error);
}

FbxString TemporaryFolder() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error) return {};
    FbxString text = FromPath(folder);
    FbxFieldContainer::AppendSlash(text);
    return text;
}

// A folder's path with links and dots resolved, ending in "/"; empty when
// it cannot be had.
std::string CanonicalFolder(const fs::path& pFolder) {
    std::error_code error;
    std::string text = fs::weakly_canonical(pFolder, error).generic_string();
    if (error || text.empty()) return {};
    if (!text.ends_with('/')) text += '/';
    return text;
}

// Whether a folder lies inside the temporary folder that every user shares:
// there a name may have been taken by someone else, on purpose.
bool InsideTemporaryFolder(const FbxString& pFolder) {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return false;
    const std::string shared = CanonicalFolder(temporary), folder = CanonicalFolder(ToPath(pFolder.Buffer()));
    return !shared.empty() && folder.starts_with(shared);
}

bool SameFolder(const FbxString& pOne, const FbxString& pOther) {
    const std::string one = CanonicalFolder(ToPath(pOne.Buffer()));
    return !one.empty() && one == CanonicalFolder(ToPath(pOther.Buffer()));
}

// "name.ext" as "name-<n>.ext".
FbxString SuffixedName(const FbxString& pName, int pNumber) {
    const std::string name(pName.Buffer());
    const size_t dot = name.find_last_of('.');
    const size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return FbxString((name.substr(0, cut) + "-" + std::to_string(pNumber) + name.substr(cut)).c_str());
}

// Binary files mark raw values; in text every value of a media field is one.
bool IsRawValue(FbxFieldValueList& pValues, int pIndex) {
    return pValues.IsBinary() ? pValues.TypeAt(pIndex) == 'R' : pValues.TypeAt(pIndex) == 'S';
}

// One piece of a stored content: its bytes, nothing (an empty piece), or
// text that is no Base64, which gives nothing either.
enum class Piece { eBytes, eEmpty, eBroken };

Piece RawPieceAt(FbxFieldValueList& pValues, int pIndex, const uint8_t*& pBytes, int& pSize) {
    pSize = 0;
    pBytes = pValues.RawAt(pIndex, &pSize);
    if (pBytes && pSize > 0) return Piece::eBytes;
    pBytes = nullptr;
    pSize = 0;
    // A binary value was checked whole as the list was indexed: without
    // bytes it is empty.
    if (pValues.IsBinary()) return Piece::eEmpty;
    const char* text = pValues.TextAt(pIndex);
    return text && *text ? Piece::eBroken : Piece::eEmpty;
}

// Whether pFolder is pRoot or lies below it, by the names of its steps.
bool IsBelow(const FbxString& pRoot, const FbxString& pFolder) {
    if (pRoot.IsEmpty() || pFolder.IsEmpty()) return false;
    const fs::path root = ToPath(pRoot.Buffer()).lexically_normal();
    const fs::path inner = ToPath(pFolder.Buffer()).lexically_normal().lexically_relative(root);
    return !inner.empty() && *inner.begin() != "..";
}

// Opens the folder that media are written into. Below the media folder the
// walk starts at the media folder and goes down step by step, no step a
// link; elsewhere the folder itself is opened. Missing folders are made.
bool OpenMediaTarget(const FbxFieldContainerState& pState, const FbxString& pFolder, FbxHeldFolder& pHeld) {
    const FbxString& root = IsBelow(pState.mediaFolder, pFolder) ? pState.mediaFolder : pFolder;
    return pHeld.OpenBelow(root, pFolder, true) == FbxHeldFolder::EOpen::eOpened;
}

// Notes that the media folder beside the file cannot be used when what
// stands under its name is a link, something else than a folder or another
// user's folder; true for a link or a folder (then the media go to a folder
// of this read's own, never to another place someone may have prepared).
bool NoteRefusedMediaFolder(FbxFieldContainerState& pState, const FbxString& pFolder) {
    FbxString folder = pFolder;
    while (folder.GetLen() > 1 && EndsInSlash(folder)) folder = folder.Left(folder.GetLen() - 1);
    const FbxPathKind kind = FbxPathKindOf(folder);
    if (kind == FbxPathKind::eMissing || (kind == FbxPathKind::eFolder && FbxIsOwnFolder(folder))) return false;
    if (pState.refusedMediaFolder.IsEmpty()) pState.refusedMediaFolder = folder;
    const bool refused = kind == FbxPathKind::eLink || kind == FbxPathKind::eFolder;
    pState.mediaFolderRefused = pState.mediaFolderRefused || refused;
    return refused;
}

bool IsDeviceName(std::string pStem) {
    for (char& c : pStem) c = char(std::toupper(uint8_t(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (pStem == device) return true;
    return pStem.size() == 4 && (pStem.starts_with("COM") || pStem.starts_with("LPT")) && pStem[3] >= '0' &&
           pStem[3] <= '9';
}
}  // namespace

std::string FbxSafeMediaFileName(std::string_view pStoredPath) {
    const size_t slash = pStoredPath.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? pStoredPath : pStoredPath.substr(slash + 1));
    std::string safe;
    for (char c : name) {
        const auto byte = uint8_t(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        safe += std::strchr("<>:\"|?*", c) ? '_' : c;
    }
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
    while (!safe.empty() && safe.front() == ' ') safe.erase(safe.begin());
    if (safe.size() > kLongestName) {
        // Keep the extension: it says what the media is.
        const size_t dot = safe.find_last_of('.');
        const std::string extension = dot != std::string::npos && safe.size() - dot <= 16 ? safe.substr(dot) : "";
        // Cut between characters: never inside a character's bytes.
        size_t cut = kLongestName - extension.size();
        while (cut > 0 && (uint8_t(safe[cut]) & 0xC0) == 0x80) --cut;
        safe = safe.substr(0, cut) + extension;
    }
    if (safe.empty()) return "media";
    if (IsDeviceName(safe.substr(0, safe.find('.')))) safe = std::string(1, '_').append(safe);
    return safe;
}

// ---- simple path operations

void FbxFieldContainer::AppendSlash(FbxString& pPath) {
    if (!pPath.IsEmpty() && !EndsInSlash(pPath)) pPath += "/";
}

FbxString FbxFieldContainer::MediaFolderHashText(const char* pText) {
    std::string lower(pText ? pText : "");
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(lower.data()), uInt(lower.size()));
    return FbxString::Format("%X", unsigned(sum));
}

void FbxFieldContainer::SetReferenceManager(FbxReferenceManager* pManager) { mImpl->mState->referenceManager = pManager; }
FbxReferenceManager* FbxFieldContainer::GetReferenceManager() const { return mImpl->mState->referenceManager; }
void FbxFieldContainer::SetMediaFolder(const char* pFolder) { mImpl->mState->mediaFolder = pFolder ? pFolder : ""; }
const char* FbxFieldContainer::GetMediaFolderPath() const { return mImpl->mState->mediaFolder.Buffer(); }

const char* FbxFieldContainer::MakeAbsolutePath(const char* pName) {
    FbxFieldContainerState& s = *mImpl->mState;
    s.pathResult = FbxPathResolve(s.folder.Buffer(), pName ? pName : "");
    return s.pathResult.Buffer();
}

const char* FbxFieldContainer::MakeRelativePath(const char* pFilePath) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.folder.IsEmpty()) {
        // No folder to be relative to: a relative name as it is, else the name alone.
        const FbxString clean = FbxPathClean(pFilePath ? pFilePath : "");
        s.pathResult = FbxPathIsAbsolute(clean) ? FbxPathUtils::GetFileName(clean) : clean;
        return s.pathResult.Buffer();
    }
    s.pathResult = FbxPathRelativeTo(pFilePath ? pFilePath : "", s.folder.Buffer());
    // Another drive or share has no relative name: the name stays whole.
    if (s.pathResult.IsEmpty()) s.pathResult = FbxPathClean(pFilePath ? pFilePath : "");
    return s.pathResult.Buffer();
}

const char* FbxFieldContainer::MakeRelativeFolderPath(const char* pPath) {
    FbxFieldContainerState& s = *mImpl->mState;
    s.pathResult = FromPath(ToPath(pPath ? pPath : "").lexically_relative(ToPath(s.folder.Buffer())));
    return s.pathResult.Buffer();
}

const char* FbxFieldContainer::MakeTemporaryFileName(const char* pPath) {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxString path(pPath ? pPath : "");
    if (FbxPathUtils::GetExtensionName(path).CompareNoCase("fbx") != 0) path += ".fbx";
    s.pathResult = FbxPathUtils::ChangeExtension(path, ".tmp");
    return s.pathResult.Buffer();
}

const char* FbxFieldContainer::CreateDirectoryFor(bool pCreate, const char* pExtension) {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxString folder = FbxPathUtils::ChangeExtension(s.pathAsGiven, pExtension);
    s.pathResult.Clear();
    // Only a real folder of this user: never one that a link stands for.
    FbxHeldFolder held;
    const FbxHeldFolder::EOpen opened = folder.IsEmpty() ? FbxHeldFolder::EOpen::eMissing : held.Open(folder, pCreate);
    if (opened == FbxHeldFolder::EOpen::eOpened) {
        s.pathResult = folder;
        AppendSlash(s.pathResult);
    } else if (pCreate) {
        mStatus->SetCode(FbxStatus::eFailure, "Unable to create directory %s%s", folder.Buffer(),
                         opened == FbxHeldFolder::EOpen::eRefused ? ": a link or no folder of this user is there" : "");
    }
    return s.pathResult.Buffer();
}

const char* FbxFieldContainer::MakeDataFolder(bool pCreate) { return CreateDirectoryFor(pCreate, ".fbd"); }

// ---- media folder

bool FbxFieldContainer::UseMediaFolder(const char* pFolder, FbxString& pOut) {
    const FbxString folder(pFolder ? pFolder : "");
    FbxHeldFolder held;
    if (folder.IsEmpty() || held.Open(folder, true) != FbxHeldFolder::EOpen::eOpened) return false;
    pOut = folder;
    mImpl->mState->mediaFolder = folder;
    AppendSlash(mImpl->mState->mediaFolder);
    return true;
}

bool FbxFieldContainer::UseMediaFolderBesideFile(FbxString& pOut) {
    const FbxString& given = mImpl->mState->pathAsGiven;
    // Without a path there is no "beside": never the current folder.
    if (given.IsEmpty()) return false;
    const FbxString beside = FbxPathUtils::ChangeExtension(given, ".fbm");
    // Made when a file goes into it; a link or another user's folder there
    // is passed by.
    const FbxString parent = FbxPathUtils::GetFolderName(beside);
    const bool canBeMade = FbxPathUtils::IsFolder(parent.IsEmpty() ? "." : parent.Buffer());
    FbxHeldFolder held;
    const FbxHeldFolder::EOpen opened = held.Open(beside, false);
    if (opened == FbxHeldFolder::EOpen::eOpened || (opened == FbxHeldFolder::EOpen::eMissing && canBeMade)) {
        pOut = beside;
        mImpl->mState->mediaFolder = beside;
        AppendSlash(mImpl->mState->mediaFolder);
        return true;
    }
    NoteRefusedMediaFolder(*mImpl->mState, beside);
    return false;
}

bool FbxFieldContainer::ResolveProjectMediaFolder(const char* pProjectPath, FbxString& pOut) {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxString project(pProjectPath ? pProjectPath : "");
    if (project.IsEmpty() || !MakeFolder(project)) return false;
    if (s.pathAsGiven.IsEmpty()) return UseMediaFolder(project, pOut);
    const FbxString hashed = FbxPathUtils::Bind(project, MediaFolderHashText(s.pathAsGiven));
    if (!MakeFolder(hashed)) return false;
    return UseMediaFolder(FbxPathUtils::Bind(hashed, FbxPathUtils::ChangeExtension(s.fileName, ".fbm")), pOut);
}

bool FbxFieldContainer::PrepareMediaFolder(FbxReferenceManager* pManager, FbxString& pOut, const char* pName) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.mediaFolder.IsEmpty()) {
        pOut = s.mediaFolder;
        return true;
    }
    const FbxString base = FbxPathUtils::ChangeExtension(s.fileName.IsEmpty() ? "media" : s.fileName.Buffer(), ".fbm");
    if (pName && *pName) {
        const FbxString named = FromPath(ToPath(pName).lexically_normal() / ToPath(base.Buffer()));
        if (UseMediaFolder(named, pOut)) return true;
    }
    if (pManager && ResolveProjectMediaFolder(pManager->GetProjectPath("EmbeddedFileProject"), pOut)) return true;
    if (UseMediaFolderBesideFile(pOut)) return true;
    if (s.mediaFolderRefused) {
        const FbxString& own = PrivateMediaFolder();
        return !own.IsEmpty() && UseMediaFolder(own, pOut);
    }
    if (pManager && ResolveProjectMediaFolder(pManager->GetProjectPath("TemporaryFileProject"), pOut)) return true;
    // In the shared temporary folder only a folder of this user's own, not
    // a link someone planted under the name.
    const FbxString temporary = TemporaryFolder();
    const FbxString shared = temporary.IsEmpty() ? FbxString() : temporary + base;
    if (!shared.IsEmpty() && MakeFolder(shared) && FbxIsOwnFolder(shared) && UseMediaFolder(shared, pOut)) return true;
    const FbxString& own = PrivateMediaFolder();
    return !own.IsEmpty() && UseMediaFolder(own, pOut);
}

const FbxString& FbxFieldContainer::PrivateMediaFolder() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.privateMediaFolder.IsEmpty()) {
        const FbxString temporary = TemporaryFolder();
        const FbxString base = FbxPathUtils::ChangeExtension(s.fileName.IsEmpty() ? "media" : s.fileName.Buffer(), ".fbm");
        if (!temporary.IsEmpty()) s.privateMediaFolder = FbxMakePrivateFolder(temporary, base);
        AppendSlash(s.privateMediaFolder);
    }
    return s.privateMediaFolder;
}

const char* FbxFieldContainer::GetMediaFolder(bool pCreate, const char* pName) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (pCreate && s.mediaFolder.IsEmpty()) {
        if (s.referenceManager || (pName && *pName) || s.pathAsGiven.IsEmpty()) {
            FbxString out;
            PrepareMediaFolder(s.referenceManager, out, pName);
        } else {
            // Beside the file, made when a file goes into it; a link or
            // another user's folder there is passed by.
            const FbxString beside = FbxPathUtils::ChangeExtension(s.pathAsGiven, ".fbm");
            FbxHeldFolder held;
            if (held.Open(beside, false) != FbxHeldFolder::EOpen::eRefused) {
                s.mediaFolder = beside;
                AppendSlash(s.mediaFolder);
            } else if (NoteRefusedMediaFolder(s, beside)) {
                s.mediaFolder = PrivateMediaFolder();
            } else {
                // Something that is no folder: nothing goes there, and
                // extraction finds a folder of its own.
                mStatus->SetCode(FbxStatus::eFailure, "Unable to create directory %s/", beside.Buffer());
                s.mediaFolder = beside;
                AppendSlash(s.mediaFolder);
            }
        }
    }
    return s.mediaFolder.Buffer();
}

const char* FbxFieldContainer::GetTemplateMediaFolder(const char* pDottedName, bool pCreate) {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxString folder = GetMediaFolder(true);
    if (EndsInSlash(folder)) folder = folder.Left(folder.GetLen() - 1);
    if (folder.IsEmpty()) return "";
    folder += "/templates";
    const std::string name(pDottedName ? pDottedName : "");
    size_t start = 0;
    for (size_t dot = name.find('.'); dot != std::string::npos; start = dot + 1, dot = name.find('.', start)) {
        if (dot == start) continue;
        folder += "/";
        folder += FbxSafeMediaFileName(name.substr(start, dot - start)).c_str();
    }
    // Made step by step below the media folder, none of them a link.
    FbxHeldFolder held;
    if (pCreate) OpenMediaTarget(s, folder, held);
    s.pathResult = folder;
    return s.pathResult.Buffer();
}

// ---- replacing a file by its temporary

bool FbxFieldContainer::ReplaceWithTemporaryFile(const char* pTarget, char* pMessage, size_t pMessageSize) {
    FbxString target(pTarget ? pTarget : "");
    const FbxString temporary = MakeTemporaryFileName(target);
    if (FbxPathUtils::GetExtensionName(target).CompareNoCase("fbx") != 0) target += ".fbx";
    auto say = [&](const FbxString& pText) {
        if (!pMessage) return;
        const size_t room = pMessageSize ? pMessageSize : 260;
        std::snprintf(pMessage, room, "%s", pText.Buffer());
    };
    if (!IsFile(temporary)) {
        if (FbxPathUtils::Exist(target)) return true;
        say(FbxString::Format("Failed at renaming the new saved %s file to %s   Current saved file will be named %s",
                              temporary.Buffer(), target.Buffer(), temporary.Buffer()));
        return false;
    }
    // One rename over the old file: it stays whole until the new one is in
    // its place, and the new one keeps its permissions.
    FbxCopyPermissions(target, temporary);
    if (!FbxPathUtils::Rename(temporary, target)) {
        say(FbxString::Format("Can't overwrite %s. File is read-only.", target.Buffer()));
        return false;
    }
    // The data folder written beside the temporary file goes with it; the
    // target's own data folder is the user's and stays.
    const FbxString leftOver = FbxPathUtils::ChangeExtension(temporary, ".fbd");
    if (FbxPathUtils::IsFolder(leftOver) && !FbxRemoveFolderTree(leftOver)) {
        say(FbxString::Format("Failed at remove the older version of the file %s. File will remain on disk",
                              leftOver.Buffer()));
        return false;
    }
    return true;
}

// ---- embedding

bool FbxFieldContainer::CopyIntoRawValue(FbxDiskFile& pSource, size_t pSize) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.Clean() || !s.FileOpen() || s.fieldState == 0) {
        if (s.Clean()) mStatus->SetCode(FbxStatus::eInvalidParameter, "Write field error : Field not opened");
        return false;
    }
    std::vector<uint8_t> chunk;
    if (s.binary) {
        if (pSize > size_t(MaxRawBytes())) {
            mStatus->SetCode(FbxStatus::eFailure, "Raw data size too large for current file mode");
            return false;
        }
        const int depth = s.blockDepth;
        if (Impl().RecordFieldWidth() == 4 && Impl().GetRecordValueBytes(depth) + 5 + pSize > 0xFFFFFFFFull) {
            mStatus->SetCode(FbxStatus::eFailure, "Write error");
            return false;
        }
        uint8_t head[5] = {'R'};
        const uint32_t length = uint32_t(pSize);
        std::memcpy(head + 1, &length, 4);
        bool complete = s.WriteBytes(head, sizeof head);
        Impl().SetRecordValueCount(depth, Impl().GetRecordValueCount(depth) + 1);
        Impl().SetRecordValueBytes(depth, Impl().GetRecordValueBytes(depth) + sizeof head + pSize);
        ++s.fieldState;
        chunk.resize(std::min(pSize, kChunkBytes));
        for (size_t done = 0; complete && done < pSize;) {
            const size_t want = std::min(pSize - done, kChunkBytes);
            // A source that gives less than it said would leave a record
            // whose length lies: the file fails instead.
            complete = pSource.Read(chunk.data(), want) == want && s.WriteBytes(chunk.data(), want);
            done += want;
        }
        if (!complete) mStatus->SetCode(FbxStatus::eFailure, "Write error");
        return complete;
    }
    // Text files hold raw data as lines of Base64 no longer than the form allows.
    const size_t piece = size_t(std::max(MaxRawBytes(), 1));
    chunk.resize(std::min(pSize, piece));
    for (size_t done = 0; done < pSize;) {
        const size_t want = std::min(pSize - done, piece);
        if (pSource.Read(chunk.data(), want) != want) {
            mStatus->SetCode(FbxStatus::eFailure, "Write error");
            return false;
        }
        PutRawBytes(chunk.data(), int(want));
        if (!s.Clean()) return false;
        done += want;
    }
    if (pSize == 0) PutRawBytes("", 0);
    return s.Clean();
}

bool FbxFieldContainer::WriteEmbeddedFile(const char* pMediaPath, const char* pAlternatePath, void* pCallbackData) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!pMediaPath) return false;
    const std::string key(pMediaPath);
    if (s.transferredMedia.count(key)) return true;
    int how = 1;
    FbxMemoryFile memory;
    FbxDiskFile disk;
    FbxDiskFile* source = nullptr;
    size_t size = 0;
    if (s.embeddedFileCallback) {
        const void* content = nullptr;
        size_t contentSize = 0;
        switch (s.embeddedFileCallback->ProvideEmbeddedFile(pCallbackData, pMediaPath, content, contentSize)) {
        case FbxEmbeddedFileCallback::eFailureOrCancel: return false;
        case FbxEmbeddedFileCallback::eSuccess:
            if (!content && contentSize) return false;
            memory.OpenOnMemory(content ? content : "", contentSize);
            source = &memory;
            size = contentSize;
            how = 2;
            break;
        case FbxEmbeddedFileCallback::eFileNotHandled: break;
        }
    }
    if (!source) {
        if (FbxPathUtils::IsFolder(pMediaPath)) return false;
        if (!disk.Open(pMediaPath, FbxFile::eReadOnly, true) &&
            !(pAlternatePath && !FbxPathUtils::IsFolder(pAlternatePath) &&
              disk.Open(pAlternatePath, FbxFile::eReadOnly, true)))
            return false;
        const int64_t length = disk.GetSize();
        if (length < 0) return false;
        size = size_t(length);
        source = &disk;
    }
    source->Seek(0, FbxFile::eBegin);
    const bool copied = CopyIntoRawValue(*source, size);
    source->Close();
    if (!copied) return false;
    s.transferredMedia[key] = how;
    return true;
}

// ---- extracting

bool FbxFieldContainer::MakeUniqueExtractionPath(const FbxString& pFolder, const FbxString& pName, FbxString& pOut,
                                                 bool pCreate) {
    FbxFieldContainerState& s = *mImpl->mState;
    pOut = pFolder + pName;
    for (int n = 1; s.transferredMedia.count(pOut.Buffer()); ++n) {
        const FbxString folder = pFolder + FbxString::Format("%d/", n);
        pOut = folder + pName;
        FbxHeldFolder held;
        if (!s.transferredMedia.count(pOut.Buffer()) && pCreate && !OpenMediaTarget(s, folder, held)) {
            // A link or something else planted under the number: the media
            // go elsewhere, and the read says so as for the media folder.
            NoteRefusedMediaFolder(s, folder);
            return false;
        }
    }
    return true;
}

FbxFieldContainer::RawWrite FbxFieldContainer::WriteRawValuesTo(const FbxString& pPath, bool pReplace) {
    FbxFieldValueList* values = CurrentValueList();
    // Never through a link planted under the name or on the way to it, and
    // never over a file that may be someone else's: the file is made in its
    // folder held open.
    const FbxString name = FbxPathUtils::GetFileName(pPath);
    FbxHeldFolder folder;
    if (!OpenMediaTarget(*mImpl->mState, FbxPathUtils::GetFolderName(pPath), folder)) return RawWrite::eFailed;
    std::FILE* out = folder.OpenForWriting(name, pReplace);
    if (!out) return folder.KindOf(name) == FbxPathKind::eMissing ? RawWrite::eFailed : RawWrite::eNameTaken;
    bool complete = values != nullptr;
    size_t written = 0;
    for (int i = 0; complete && i < values->CountValues(); ++i) {
        if (!IsRawValue(*values, i)) continue;
        int size = 0;
        const uint8_t* bytes = nullptr;
        // An empty piece adds nothing; one that does not decode spoils the file.
        const Piece piece = RawPieceAt(*values, i, bytes, size);
        complete = piece == Piece::eEmpty ||
                   (piece == Piece::eBytes && std::fwrite(bytes, 1, size_t(size), out) == size_t(size));
        written += size_t(size);
    }
    complete = std::fclose(out) == 0 && complete && written > 0;
    if (!complete) folder.RemoveFile(name);
    return complete ? RawWrite::eWritten : RawWrite::eFailed;
}

bool FbxFieldContainer::WriteMediaInto(const FbxString& pFolder, const FbxString& pName, int pFirstSuffix,
                                       FbxString& pTarget) {
    // Only a folder of this user's own is written into (the write checks
    // it as it opens the folder, which may be made then). In the shared
    // temporary folder files found there stay as they are, but in the
    // folder beside the file, where a second read writes over what the
    // first left.
    const bool shared = InsideTemporaryFolder(pFolder);
    const FbxString& given = mImpl->mState->pathAsGiven;
    const bool replace =
        !shared || (!given.IsEmpty() && SameFolder(pFolder, FbxPathUtils::ChangeExtension(given, ".fbm")));
    constexpr int kMostNames = 1000;
    for (int n = pFirstSuffix; n < pFirstSuffix + kMostNames; ++n) {
        const FbxString name = n <= 1 ? pName : SuffixedName(pName, n);
        if (!MakeUniqueExtractionPath(pFolder, name, pTarget, true)) return false;
        switch (WriteRawValuesTo(pTarget, replace)) {
        case RawWrite::eWritten: return true;
        case RawWrite::eFailed: return false;
        case RawWrite::eNameTaken: break;
        }
    }
    return false;
}

namespace {
// A content as stored: what identifies it (its size and two checksums of
// its bytes), its pieces, and the first of them that spoils it (counted
// from 1; 0 when none does): a piece that does not decode, else an empty
// last piece, the mark of a content that was cut. An empty piece before the
// last adds nothing.
struct StoredContent {
    FbxFieldContainerState::ExtractedContent content;
    int pieces = 0;
    int firstBad = 0;
    bool firstBadEmpty = false;
};

StoredContent RawContentOf(FbxFieldValueList* pValues) {
    StoredContent stored;
    FbxFieldContainerState::ExtractedContent& content = stored.content;
    content.crc = uint32_t(crc32(0L, Z_NULL, 0));
    content.adler = uint32_t(adler32(0L, Z_NULL, 0));
    bool lastEmpty = false;
    for (int i = 0; pValues && i < pValues->CountValues(); ++i) {
        if (!IsRawValue(*pValues, i)) continue;
        ++stored.pieces;
        int size = 0;
        const uint8_t* bytes = nullptr;
        const Piece piece = RawPieceAt(*pValues, i, bytes, size);
        if (piece == Piece::eBroken && stored.firstBad == 0) stored.firstBad = stored.pieces;
        lastEmpty = piece == Piece::eEmpty;
        if (piece != Piece::eBytes) continue;
        content.size += uint64_t(size);
        content.crc = uint32_t(crc32(content.crc, bytes, uInt(size)));
        content.adler = uint32_t(adler32(content.adler, bytes, uInt(size)));
    }
    if (stored.firstBad == 0 && lastEmpty) {
        stored.firstBad = stored.pieces;
        stored.firstBadEmpty = true;
    }
    return stored;
}

// Notes a media skipped for its content: the first one's stored name, and
// which piece failed (0: the whole content decodes to no bytes).
void NoteSkippedMedia(FbxFieldContainerState& pState, const std::string& pName, int pPiece, int pPieces,
                      bool pEmpty = false) {
    if (pState.undecodedMedia++ > 0) return;
    pState.firstUndecodedMedia = pName;
    pState.firstUndecodedPiece = pPiece;
    pState.firstUndecodedPieces = pPieces;
    pState.firstUndecodedPieceEmpty = pEmpty;
}
}  // namespace

bool FbxFieldContainer::ExtractEmbeddedFile(FbxString& pMediaPath, FbxString& pRelativePath, const char* pTargetFolder,
                                            bool* pWrittenNow, void* pCallbackData) {
    FbxFieldContainerState& s = *mImpl->mState;
    bool writtenNow = false;
    s.mediaExtracted = true;
    const std::string key(pMediaPath.Buffer());
    const auto known = s.transferredMedia.find(key);
    const int value = known == s.transferredMedia.end() ? 0 : known->second;
    auto finish = [&](bool pResult) {
        if (pWrittenNow) *pWrittenNow = writtenNow;
        return pResult;
    };

    if (s.embeddedFileCallback && value == 0) {
        std::vector<uint8_t> content;
        int pieces = 0, broken = 0;
        if (FbxFieldValueList* values = CurrentValueList()) {
            for (int i = 0; i < values->CountValues(); ++i) {
                if (!IsRawValue(*values, i)) continue;
                ++pieces;
                int size = 0;
                const uint8_t* bytes = nullptr;
                const Piece piece = RawPieceAt(*values, i, bytes, size);
                if (piece == Piece::eBroken && broken == 0) broken = pieces;
                if (piece == Piece::eBytes) content.insert(content.end(), bytes, bytes + size);
            }
        }
        // A content with a piece that does not decode is not the media: the
        // handler never gets it cut.
        if (broken > 0) {
            NoteSkippedMedia(s, key, content.empty() ? 0 : broken, pieces);
            return finish(false);
        }
        switch (s.embeddedFileCallback->ReceiveEmbeddedFile(pCallbackData, pMediaPath, content.data(), content.size())) {
        case FbxEmbeddedFileCallback::eSuccess:
            s.transferredMedia[key] = 2;
            writtenNow = true;
            return finish(true);
        case FbxEmbeddedFileCallback::eFailureOrCancel: return finish(false);
        case FbxEmbeddedFileCallback::eFileNotHandled: break;
        }
    }
    if (value == 2) return finish(true);

    FbxString target;
    auto& contents = s.extractedContents[key];
    const StoredContent stored = RawContentOf(CurrentValueList());
    FbxFieldContainerState::ExtractedContent content = stored.content;
    const auto same = stored.firstBad == 0 ? std::find(contents.begin(), contents.end(), content) : contents.end();
    if (value != 0 && contents.empty()) {
        // Embedded through this container, or the place of another
        // extraction: the stored path is the file.
        target = pMediaPath;
    } else if (same != contents.end()) {
        target = same->target.c_str();
    } else if (content.size == 0 && !contents.empty()) {
        // A file embeds a media file once: later fields naming it are empty.
        target = contents.front().target.c_str();
    } else if (content.size == 0) {
        // Nothing to write: no file, and no folder made for one.
        NoteSkippedMedia(s, key, 0, stored.pieces);
        return finish(false);
    } else if (stored.firstBad > 0) {
        // Only part of it decodes: what would be written is not the media.
        // Skipped as above, before any folder is made for it.
        NoteSkippedMedia(s, key, stored.firstBad, stored.pieces, stored.firstBadEmpty);
        return finish(false);
    } else {
        // A new content under this name gets a name of its own: "name-2.ext"
        // for the second, and so on.
        const FbxString name = FbxSafeMediaFileName(pMediaPath.Buffer()).c_str();
        const int suffix = int(contents.size()) + 1;
        FbxString folder;
        if (pTargetFolder && *pTargetFolder) {
            // Made as the file goes into it.
            folder = pTargetFolder;
            AppendSlash(folder);
        } else if (!s.pathAsGiven.IsEmpty() || !s.mediaFolder.IsEmpty()) {
            FbxString out;
            PrepareMediaFolder(s.referenceManager, out, nullptr);
            folder = s.mediaFolder;
        } else {
            folder = PrivateMediaFolder();
        }
        bool written = !folder.IsEmpty() && WriteMediaInto(folder, name, suffix, target);
        if (!written) {
            // The media folder cannot take it: a folder made for this read
            // can. A link planted meanwhile beside the file is said.
            if (!s.pathAsGiven.IsEmpty() && IsBelow(FbxPathUtils::ChangeExtension(s.pathAsGiven, ".fbm"), folder))
                NoteRefusedMediaFolder(s, FbxPathUtils::ChangeExtension(s.pathAsGiven, ".fbm"));
            const FbxString& own = PrivateMediaFolder();
            written = !own.IsEmpty() && WriteMediaInto(own, name, suffix, target);
        }
        if (!written) return finish(false);
        s.transferredMedia[key] = 1;
        s.transferredMedia[target.Buffer()] = 1;
        content.target = target.Buffer();
        contents.push_back(content);
        writtenNow = true;
    }
    pMediaPath = target;
    pRelativePath = MakeRelativePath(target);
    return finish(true);
}

void FbxFieldContainer::ReportMediaNotes(FbxStatus& pStatus) const {
    const FbxFieldContainerState& s = *mImpl->mState;
    if (pStatus.Error()) return;
    FbxString note;
    if (!s.refusedMediaFolder.IsEmpty()) {
        // Where the media went instead: the folder made for this read, else
        // the media folder chosen after the refused one.
        FbxString instead = s.privateMediaFolder;
        if (instead.IsEmpty() && !IsBelow(s.refusedMediaFolder, s.mediaFolder)) instead = s.mediaFolder;
        note = FbxString::Format(
            "Media folder %s not used: a link, a file or another user's folder stands there; embedded media go to %s",
            s.refusedMediaFolder.Buffer(), instead.IsEmpty() ? "a folder of their own" : instead.Buffer());
    }
    if (s.undecodedMedia > 0) {
        const FbxString why =
            s.firstUndecodedPiece > 0
                ? FbxString::Format("piece %d of %d of the stored content %s", s.firstUndecodedPiece,
                                    s.firstUndecodedPieces, s.firstUndecodedPieceEmpty ? "is empty" : "does not decode")
                : FbxString("the stored content decodes to no bytes");
        if (!note.IsEmpty()) note += "; ";
        note += FbxString::Format("%d embedded media skipped, the first \"%s\": %s", s.undecodedMedia,
                                  s.firstUndecodedMedia.c_str(), why.Buffer());
    }
    if (!note.IsEmpty()) pStatus.SetCode(FbxStatus::eInvalidParameter, "%s", note.Buffer());
}
