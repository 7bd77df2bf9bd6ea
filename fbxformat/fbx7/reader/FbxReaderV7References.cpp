// The "References" section: objects of other documents that this file's
// objects are instances of, the files of those documents, and the
// resolution of the references against the documents the manager holds.

#include <cstring>
#include <set>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxLibrary.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"

namespace {

// The outermost document a document belongs to: itself at the top.
const FbxDocument* Outermost(const FbxDocument* pDocument) {
    const FbxDocument* root = pDocument->RootDocument();
    return root ? root : pDocument;
}

}  // namespace

void FbxReaderV7Engine::ParseDocumentPath(FbxString& pRootName, FbxString& pPath, FbxString& pLastName) {
    FbxFieldContainer& c = Active();
    if (FbxFieldReadScope documentPathField{c, "DocumentPath"}) {
        for (int i = 0; c.GetRemainingValueCount() > 0; ++i) {
            const FbxString name = c.NextString();
            pLastName = name;
            if (i == 0) {
                pRootName = name;
                pPath = name;
            } else {
                pPath += "::";
                pPath += name;
            }
        }
        return;
    }
    // The older form nests one "Document" per level, the outermost first.
    FbxReadNestedFields(c, "Document", [&](int pDepth) {
        const FbxString name = c.NextString();
        pLastName = name;
        if (pDepth == 0) {
            pRootName = name;
            pPath = name;
        } else {
            pPath += "::";
            pPath += name;
        }
    });
}

bool FbxReaderV7Engine::ParseReferencesSection(FbxDocument* pDocument, FbxExternalReferenceList& pReferences) {
    FbxFieldContainer& c = Active();
    FbxFieldReadScope referencesField(c, "References");
    if (!referencesField) return true;
    FbxBlockReadScope referencesBlock(c);
    if (!referencesBlock) return true;
    while (FbxFieldReadScope referenceField{c, "Reference"}) {
        const FbxString referenceName = c.NextString();
        const bool external = std::strcmp(c.NextString(), "External") == 0;
        if (FbxBlockReadScope block{c}) {
            int64_t objectId = -1;
            FbxString objectName;
            if (FbxFieldReadScope objectField{c, "Object"}) {
                if (!external) objectId = c.NextLong();
                objectName = c.NextString();
            }
            // Each reference names its own document: one without a path
            // lies in no document, rather than in the one named before it.
            FbxString rootName, path, lastName;
            ParseDocumentPath(rootName, path, lastName);
            pReferences.Add(external, referenceName, objectName, rootName, path, objectId);
        }
    }
    while (FbxFieldReadScope filePathUrlField{c, "FilePathUrl"}) {
        FbxEventReferencedDocument event;
        event.mFilePath = c.NextString();
        FbxString rootName, path, lastName;
        if (FbxBlockReadScope block{c}) {
            event.mObjectType = c.ReadStringField("ObjectType", "");
            ParseDocumentPath(rootName, path, lastName);
        }
        // The document's own path ends with its name; a path that does not
        // is damaged and names no document.
        bool named = true;
        if (path == lastName) {
            path = "";
        } else if (path.GetLen() >= lastName.GetLen() + 2 &&
                   std::strcmp(path.Buffer() + path.GetLen() - lastName.GetLen(), lastName.Buffer()) == 0 &&
                   std::strncmp(path.Buffer() + path.GetLen() - lastName.GetLen() - 2, "::", 2) == 0) {
            path = FbxString(path.Buffer(), path.GetLen() - lastName.GetLen() - 2);
        } else {
            named = false;
        }
        if (named) {
            const FbxString fullPath = path.IsEmpty() ? lastName : path + "::" + lastName;
            bool wanted = false;
            for (int i = 0; i < pReferences.GetCount() && !wanted; ++i)
                wanted = pReferences[i].mExternal && pReferences[i].mDocumentPath == fullPath;
            if (wanted && pDocument) {
                event.mDocumentName = lastName;
                event.mParentPath = path;
                pDocument->Emit(FbxEventReferencedDocument::Id, &event);
            }
        }
    }
    return true;
}

void FbxReaderV7Engine::ResolveExternalReferences(FbxExternalReferenceList& pReferences, FbxDocument* pTarget,
                                                  FbxDocument* pOther, bool pExternal) {
    if (!pTarget || !pOther) return;
    const bool external = pExternal || Outermost(pTarget) != Outermost(pOther);
    // Documents inside a document first, each once: connections may make
    // documents sources of one another, and a deep nesting must not exhaust
    // the stack.
    struct Visit {
        FbxDocument* mDocument;
        int mNext;
        FbxString mPath;
    };
    std::set<const FbxDocument*> visited{pOther};
    std::vector<Visit> stack{{pOther, 0, pOther->GetDocumentPath()}};
    while (!stack.empty()) {
        Visit& top = stack.back();
        FbxDocument* document = top.mDocument;
        if (top.mNext >= document->GetSrcObjectCount()) {
            stack.pop_back();
            continue;
        }
        FbxObject* source = document->GetSrcObject(top.mNext++);
        if (auto* nested = FbxCast<FbxDocument>(source); nested && visited.insert(nested).second) {
            // The nested document's own sources go before the match of the
            // nested document itself; the match waits until they are done.
            --top.mNext;
            stack.push_back({nested, 0, nested->GetDocumentPath()});
            continue;
        }
        const FbxString& documentPath = top.mPath;
        const FbxString objectName = source->GetTypePrefixedName();
        for (int i = 0; i < pReferences.GetCount(); ++i) {
            FbxExternalReference& reference = pReferences[i];
            if (reference.mDocumentPath == documentPath && reference.mObjectName == objectName) {
                reference.mObject = source;
                reference.mExternal = external;
            }
        }
    }
}

void FbxReaderV7Engine::ResolveReferencesAcrossDocuments(FbxExternalReferenceList& pReferences, FbxDocument* pTarget) {
    if (pReferences.GetCount() == 0 || !pTarget) return;
    const FbxDocument* targetRoot = Outermost(pTarget);
    const bool targetIsLibrary = pTarget->Is<FbxLibrary>();
    const FbxArray<FbxDocument*> documents = mManager.GetDocuments();
    for (int i = 0; i < documents.GetCount(); ++i) {
        FbxDocument* other = documents[i];
        if (other == pTarget) continue;
        if (Outermost(other) != targetRoot)
            ResolveExternalReferences(pReferences, pTarget, other, false);
        else if (targetIsLibrary && other->Is<FbxLibrary>())
            ResolveExternalReferences(pReferences, pTarget, other, true);
    }
    for (int i = 0; i < pReferences.GetCount(); ++i) {
        if (pReferences[i].mExternal && !pReferences[i].mObject) {
            mStatus.SetCode(FbxStatus::eFailure, "Unresolved external references");
            break;
        }
    }
}
