// The document-level sections of an FBX 5 file around its objects: the
// layout decision, the summaries, scene information and thumbnails,
// "SceneGenericPersistence" and "Definitions".

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/FbxReaderV5.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

// Settles which layout the container reads by. Any major other than 5 decides alone (4 is old, 6
// is later); within 5 the minor decides, so 5.7 is old and 5.8.1 is later. Just 5.8.0 needs a look
// into the file.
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
    if (pOpenMainSection && !c->OpenMainSection()) return;
    // The count needs the main section open, which is why it is opened above on request; a caller
    // passing false must have it open already. It is closed again only if it was opened here.
    c->SetOldLayout(c->CountFieldOccurrences("Definitions") == 0);
    if (pOpenMainSection) c->CloseSection();
}

// False is returned with the section index left as the caller set it.
bool FbxReaderV5::ParseSummary(int& pSectionIndex) { return false; }

void FbxReaderV5::ParseMainSectionSummary() {}

void FbxReaderV5::ParseTakeSummaries() {}

bool FbxReaderV5::RebuildSummary(int pSectionFlag) { return false; }

FbxDocumentInfo* FbxReaderV5::ParseSceneInfoField() { return nullptr; }

FbxDocumentInfo* FbxReaderV5::ParseSceneInfo(const char* pType) { return nullptr; }

FbxThumbnail* FbxReaderV5::ParseThumbnail() { return nullptr; }

// The active container must be set, as it is dereferenced without a test.
void FbxReaderV5::ParseCharacterPersistence(FbxScene& pScene) {
    FbxFieldContainer& c = *mActive;
    if (!c.FindField("SceneGenericPersistence")) return;
    if (c.EnterBlock()) {
        // Without characters the bind and rest poses are read all the same.
        if (ReadOption("Import|AdvOptGrp|FileFormat|Fbx|Character", true))
            ParsePose(pScene);
        else
            ParsePersistencePoses(pScene, false);
        // Reading the poses moves through the block's fields, so the search for the scene
        // information starts again from the top.
        c.RewindBlock();
        // A null result leaves the scene's present document information in place.
        if (FbxDocumentInfo* info = ParseSceneInfoField()) pScene.SetDocumentInfo(info);
        c.ExitBlock();
    }
    c.CloseField();
}

// A missing section, or the older layout, counts as success and leaves the list as it was.
bool FbxReaderV5::ParseDefinitionsSection(FbxDocument*, ObjectTypeList& pObjectTypes) {
    FbxFieldContainer& c = *mActive;
    if (c.IsOldLayout() || !c.FindField("Definitions")) return true;
    if (c.EnterBlock()) {
        // Closing the field on each turn lets the next search go on to the following entry.
        while (c.FindField("ObjectType")) {
            const FbxString type = c.TakeString();
            bool listed = false;
            // Types are kept once, in the order first met: Model, Geometry, Model adds Model and
            // Geometry. Entries already in the list on arrival count as known too.
            for (const FbxString& known : pObjectTypes) listed = listed || known == type;
            if (!listed) pObjectTypes.push_back(type);
            c.CloseField();
        }
        c.ExitBlock();
    }
    // Stands outside the block test, so a field that has no block is closed as well.
    c.CloseField();
    return true;
}
