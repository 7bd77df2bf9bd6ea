// The "Objects" section of an FBX 6 file: one field per object, read in the
// order of the object types that "Definitions" lists, each through the row
// of its kind; then "Connections", which links the objects by their full
// names.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxObjectClassResolver.h"
#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/constraints/FbxConstraintSingleChainIK.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObjectMetaData.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionSet.h"
#include "kit/scene/FbxSubDiv.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

// One row per object kind, tested in order: the type, the sub-type (null for
// any), whether the row needs a scene to read into, and its reader.
struct FbxReaderV6::DispatchRow {
    // Compared as whole words, with case, against the header's type.
    const char* mType;
    const char* mSubType;
    // Outside a scene a row with this flag is passed over and later rows may take the object,
    // except that deformers and poses are dropped.
    bool mSceneOnly;
    // Answers true when the record is dealt with, even if no object came of it. False lets
    // ParseObject try the rows that follow.
    Parser mParse;
};

// Kinds whose readers come with the geometry, material and media readers
// create their object and read its properties until then (the generic row).
const FbxReaderV6::DispatchRow FbxReaderV6::kDispatch[] = {
    {"PluginParameters", nullptr, false, &FbxReaderV6::ReadPluginParametersRow},
    {"SceneInfo", nullptr, false, &FbxReaderV6::ReadSceneInfoRow},
    {"Model", nullptr, false, &FbxReaderV6::ReadModelRow},
    {"NodeAttribute", nullptr, false, &FbxReaderV6::ReadNodeAttributeRow},
    {"Geometry", "Mesh", false, &FbxReaderV6::ReadMeshRow},
    {"Geometry", "Subdiv", false, &FbxReaderV6::ReadSubDivRow},
    {"Geometry", "Nurb", false, &FbxReaderV6::ReadParametricRow},
    {"Geometry", "NurbsSurface", false, &FbxReaderV6::ReadParametricRow},
    {"Geometry", "Patch", false, &FbxReaderV6::ReadParametricRow},
    {"Geometry", "NurbsCurve", false, &FbxReaderV6::ReadParametricRow},
    {"Geometry", "TrimNurbsSurface", false, &FbxReaderV6::ReadParametricRow},
    {"Geometry", "Boundary", false, &FbxReaderV6::ReadParametricRow},
    {"Material", nullptr, false, &FbxReaderV6::ReadMaterialRow},
    {"Texture", nullptr, false, &FbxReaderV6::ReadTextureRow},
    {"Thumbnail", nullptr, false, &FbxReaderV6::ReadThumbnailRow},
    {"Video", nullptr, false, &FbxReaderV6::ReadVideoRow},
    {"Deformer", "Skin", true, &FbxReaderV6::ReadSkinRow},
    {"Deformer", "Cluster", true, &FbxReaderV6::ReadClusterRow},
    {"Deformer", "VertexCacheDeformer", true, &FbxReaderV6::ReadVertexCacheDeformerRow},
    {"Pose", nullptr, true, &FbxReaderV6::ReadPoseRow},
    {"Container", nullptr, true, &FbxReaderV6::ReadContainerRow},
    {"GenericNode", nullptr, true, &FbxReaderV6::ReadGenericNodeRow},
    {"Constraint", "Character", true, &FbxReaderV6::ReadCharacterRow},
    {"Constraint", nullptr, false, &FbxReaderV6::ReadConstraintRow},
    {"ControlSetPlug", nullptr, true, &FbxReaderV6::ReadControlSetPlugRow},
    {"GeometryWeightedMap", nullptr, false, &FbxReaderV6::ReadGeometryWeightedMapRow},
    {"Cache", nullptr, true, &FbxReaderV6::ReadCacheRow},
    {"GlobalSettings", nullptr, true, &FbxReaderV6::ReadGlobalSettingsRow},
    {"Implementation", nullptr, false, &FbxReaderV6::ReadImplementationRow},
    {"BindingTable", nullptr, false, &FbxReaderV6::ReadBindingTableRow},
    {"BindingOperator", nullptr, false, &FbxReaderV6::ReadBindingOperatorRow},
    {"SelectionNode", nullptr, false, &FbxReaderV6::ReadSelectionNodeRow},
    {"Collection", "SelectionSet", false, &FbxReaderV6::ReadSelectionSetRow},
    {"Collection", nullptr, false, &FbxReaderV6::ReadVersionedRow<FbxCollection>},
    {"Document", nullptr, false, &FbxReaderV6::ReadVersionedRow<FbxDocument>},
    {"LayeredTexture", nullptr, false, &FbxReaderV6::ReadLayeredTextureRow},
    {"ObjectMetaData", nullptr, false, &FbxReaderV6::ReadPlainRow<FbxObjectMetaData>},
    {"AnimationStack", nullptr, false, &FbxReaderV6::ReadAnimStackRow},
    {"AnimationLayer", nullptr, false, &FbxReaderV6::ReadAnimLayerRow},
};

// The key is the full name as the file writes it, not the stripped name that the object itself
// carries. Null comes back for a null name and for an object not read yet, so the result depends
// on how far the reading has come.
FbxObject* FbxReaderV6::FindObject(const char* pFullName) const {
    if (!pFullName) return nullptr;
    const auto found = mObjectMap.find(pFullName);
    return found == mObjectMap.end() ? nullptr : found->second;
}

bool FbxReaderV6::ParseObjectsSection(FbxDocument* pDocument, const std::vector<FbxString>& pObjectTypes,
                                      FbxExternalReferenceList& pReferences) {
    // Records are read type by type, not in file order: all those of one type come before the
    // first of the next. An object can therefore find by name only objects of earlier types, or
    // earlier records of its own type.
    FbxFieldContainer& c = *Active();
    // ResetProducerCameras compares against these vectors, so values from an earlier reading must
    // not remain.
    mLastCamera = CameraVectors();
    const FbxFieldReadScope objectsField(c, "Objects");
    // A file without the section, or with one that has no block, is not an error: the document
    // just gets no objects.
    if (!objectsField) return true;
    const FbxBlockReadScope objectsBlock(c);
    if (!objectsBlock) return true;
    // Copied because types that the caller's list lacks are added to it.
    std::vector<FbxString> types = pObjectTypes;
    FbxAppendUnlistedObjectTypes(c, types);
    // Every record is an object with a name: the table is sized once.
    mObjectMap.reserve(mObjectMap.size() + FbxCountRecords(c));
    // The clamp matters: a negative count turned into size_t would ask for an enormous table.
    mNodeList.reserve(mNodeList.size() + size_t(std::max(0, c.CountFieldOccurrences("Model"))));
    for (const FbxString& type : types) {
        // Each pass opens the next record of this type, and the loop ends when none is left. The
        // scope closes the record at the end of the pass.
        while (FbxFieldReadScope objectField{c, type}) {
            ObjectHeader header;
            header.mDocument = pDocument;
            header.mType = type;
            header.mReferences = &pReferences;
            // The values have fixed places: full name, sub-type, then perhaps "ReferenceTo" and
            // the name of the reference. Each NextString moves on by one, so the order of these
            // calls must stay.
            header.mFullName = c.NextString();
            header.mName = FbxObject::StripPrefixCopy(header.mFullName);
            header.mSubType = c.NextString();
            const FbxString word = c.NextString();
            // An external entry brings its object with it. Any other names an object of this file,
            // which is found only if it has been read already.
            if (word == "ReferenceTo") {
                if (const FbxExternalReference* reference = pReferences.Find(c.NextString()))
                    header.mReferenced = reference->mExternal ? reference->mObject : FindObject(reference->mObjectName);
            }
            if (c.FieldHasBlock()) {
                if (FbxBlockReadScope block{c}) ParseObject(header);
            } else {
                ParseBlocklessObject(header);
            }
        }
    }
    return true;
}

// Tries the rows from the top, and the first that matches and answers true ends the search; the
// generic row takes what is left. The order of the table matters, since a null sub-type matches
// everything: "Character" must stand before the open "Constraint" row. In a document that is no
// scene, a "Character" constraint skips its own row and is read by ReadConstraintRow. The object's
// block must be open.
void FbxReaderV6::ParseObject(const ObjectHeader& pHeader) {
    mGeometryDocument = pHeader.mDocument;
    const bool inScene = pHeader.mDocument && pHeader.mDocument->Is<FbxScene>();
    for (const DispatchRow& row : kDispatch) {
        if (std::strcmp(row.mType, pHeader.mType.Buffer()) != 0) continue;
        if (row.mSubType && std::strcmp(row.mSubType, pHeader.mSubType.Buffer()) != 0) continue;
        if (row.mSceneOnly && !inScene) {
            // Deformers and poses read only into scenes; the other scene rows
            // hand the object to the rows below.
            if (pHeader.mType == "Deformer" || pHeader.mType == "Pose") return;
            continue;
        }
        if ((this->*row.mParse)(pHeader)) return;
    }
    ReadGenericRow(pHeader);
}

// A record without a block is an object of its class with default values; a
// model is a node that keeps the links "Connections" gives it.
void FbxReaderV6::ParseBlocklessObject(const ObjectHeader& pHeader) {
    // The readers of "SceneInfo" and "GlobalSettings" fill in what belongs to the document and
    // record no object, so without a block these kinds leave nothing to make.
    static const char* const kNoObject[] = {"SceneInfo", "GlobalSettings", "PluginParameters", "Thumbnail"};
    for (const char* type : kNoObject)
        if (pHeader.mType == type) return;
    const bool inScene = pHeader.mDocument && pHeader.mDocument->Is<FbxScene>();
    // The same rule as in ParseObject: outside a scene these two kinds are dropped.
    if (!inScene && (pHeader.mType == "Deformer" || pHeader.mType == "Pose")) return;
    if (pHeader.mType == "Model") {
        // Takes the steps of ReadModelRow that need no block. The pivots and limits come from the
        // values the node has from its class, its template or the node it was cloned from. The
        // node also joins mNodeList, like one read with a block.
        auto* node = static_cast<FbxNode*>(CreateObject(FbxNode::ClassId, pHeader));
        if (!node) return;
        mNodeList.emplace_back(pHeader.mName, node);
        node->ApplyPivotsAndLimitsFromProperties();
        Record(node, pHeader);
        return;
    }
    FbxManager& manager = GetManager();
    FbxClassId classId;
    if (pHeader.mType == "Material") {
        // The shading model a material without a block would state is Phong.
        const FbxString& model = pHeader.mSubType;
        // Case does not matter: "blinn" gives a Phong material, and an unknown word such as "Toon"
        // gives the base class.
        classId = model.CompareNoCase("Lambert") == 0 ? FbxSurfaceLambert::ClassId
                  : model.IsEmpty() || model.CompareNoCase("Phong") == 0 || model.CompareNoCase("Blinn") == 0
                      ? FbxSurfacePhong::ClassId
                      : FbxSurfaceMaterial::ClassId;
    } else if (pHeader.mType == "Texture") {
        classId = FbxFileTexture::ClassId;
    } else if (pHeader.mType == "Video") {
        classId = FbxVideo::ClassId;
    } else if (pHeader.mType == "Constraint") {
        classId = manager.FindClassTagByFbxType("Constraint", pHeader.mSubType);
        if (classId.IsValid() && !classId.Is(FbxConstraint::ClassId)) classId = FbxClassId();
    }
    // The id is still invalid for kinds without a branch above, and for constraints whose sub-type
    // leads to no class derived from FbxConstraint.
    if (!classId.IsValid()) classId = ResolveObjectClass(pHeader.mType, pHeader.mSubType, manager);
    // Record passes over null, so a failed creation needs no test here.
    Record(CreateObject(classId, pHeader), pHeader);
}

// Tries up to three ways to make the object: a reference clone of the object the header refers to,
// the class registered under pClassName, and last pClass itself. Whatever the first two make must
// be of pClass, or it is destroyed. The result can be null. It is not yet in the object map, so
// the caller reads its fields and then calls Record.
FbxObject* FbxReaderV6::CreateObject(const FbxClassId& pClass, const ObjectHeader& pHeader, const char* pClassName) {
    FbxManager& manager = GetManager();
    FbxObject* object = nullptr;
    FbxObject* referenced = pHeader.mReferenced;
    if (referenced && referenced->Is(pClass)) {
        // Content already there is used as it is; otherwise it is loaded now, and a result of 0
        // means that no clone is made.
        if (referenced->HasContentLoaded() || referenced->LoadContentOnDemand() != 0) {
            object = referenced->MakeClone(FbxObject::eReferenceClone);
            if (object && !object->Is(pClass)) {
                object->Destroy();
                object = nullptr;
            }
            if (object) {
                // The clone was made from another object, so this record's name is given to it
                // here; the creation calls below take the name directly.
                object->SetInitialName(pHeader.mName);
                object->SetName(pHeader.mName);
            }
        }
        // A referenced object whose content cannot be had never stands for
        // the object read: its properties would land on the shared one.
    }
    if (!object && pClassName && *pClassName) {
        const FbxClassId named = manager.FindClassTag(pClassName);
        if (named.IsValid()) {
            object = manager.CreateObjectByClassTag(named, pHeader.mName);
            // Unlike a clone of the wrong class, which leads on to the next way, a registered
            // class of the wrong kind ends the attempt with null.
            if (object && !object->Is(pClass)) {
                object->Destroy();
                return nullptr;
            }
        }
    }
    if (!object) object = manager.CreateObjectByClassTag(pClass, pHeader.mName);
    // Applied before the caller reads the property block, so that the values stated in the file
    // replace those of the template.
    if (object) mTemplateMap.ApplyTemplate(object);
    return object;
}

// Enters the object under its full name and, if asked, connects it to its document. An entry
// already there is kept: of two objects with one full name, FindObject gives the first, although
// both are connected. A document is not connected to itself, and null is ignored.
void FbxReaderV6::Record(FbxObject* pObject, const ObjectHeader& pHeader, bool pConnect) {
    if (!pObject) return;
    mObjectMap.emplace(pHeader.mFullName.Buffer(), pObject);
    if (pConnect && pHeader.mDocument && pHeader.mDocument != pObject) pHeader.mDocument->RootProperty.ConnectSrcObject(pObject);
}

// ---- rows

bool FbxReaderV6::SkipRow(const ObjectHeader&) { return true; }

bool FbxReaderV6::ReadPluginParametersRow(const ObjectHeader& pHeader) {
    ReadPluginParameters(*this, pHeader.mName, pHeader.mSubType);
    return true;
}

bool FbxReaderV6::ReadSceneInfoRow(const ObjectHeader& pHeader) {
    if (FbxDocumentInfo* info = ParseSceneInfo(pHeader.mSubType)) pHeader.mDocument->SetDocumentInfo(info);
    return true;
}

bool FbxReaderV6::ReadGlobalSettingsRow(const ObjectHeader& pHeader) {
    // The cast rests on this row being marked scene-only in kDispatch: ParseObject has then
    // checked that the document is an FbxScene. The scene's own settings are filled in place, so
    // there is nothing to record.
    ParseGlobalSettings(static_cast<FbxScene*>(pHeader.mDocument)->GetGlobalSettings());
    return true;
}

bool FbxReaderV6::ReadGenericNodeRow(const ObjectHeader& pHeader) {
    // Generic nodes stand alone: no instance, no template.
    FbxGenericNode* node = FbxGenericNode::Create(&GetManager(), pHeader.mName);
    if (!node) return true;
    Active()->ReadIntField("Version", 100);
    ParseObjectProperties(node, true);
    Record(node, pHeader);
    return true;
}

// Reads "Version" ahead of the property block, which is all that sets it apart from ReadPlainRow.
// T supplies only the class id; the object is handled as an FbxObject throughout.
template <class T>
bool FbxReaderV6::ReadVersionedRow(const ObjectHeader& pHeader) {
    FbxObject* object = CreateObject(T::ClassId, pHeader);
    if (!object) return true;
    Active()->ReadIntField("Version", 100);
    ParseObjectProperties(object, true);
    Record(object, pHeader);
    return true;
}

template <class T>
bool FbxReaderV6::ReadPlainRow(const ObjectHeader& pHeader) {
    FbxObject* object = CreateObject(T::ClassId, pHeader);
    if (!object) return true;
    ParseObjectProperties(object, true);
    Record(object, pHeader);
    return true;
}

bool FbxReaderV6::ReadSelectionSetRow(const ObjectHeader& pHeader) {
    FbxObject* set = CreateObject(FbxSelectionSet::ClassId, pHeader);
    if (!set) return true;
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Collection", 100);
    ParseObjectProperties(set, true);
    c.ReadIntField("NbSelectionNodes", 0);
    Record(set, pHeader);
    return true;
}

bool FbxReaderV6::ReadAnimStackRow(const ObjectHeader& pHeader) {
    // The document is handed to Create, so this bypasses CreateObject with its reference clones
    // and templates. Record then only enters the name, as its last argument turns the connecting
    // off. Layers below are treated alike.
    FbxAnimStack* stack = FbxAnimStack::Create(pHeader.mDocument, pHeader.mName);
    if (!stack) return true;
    ParseObjectProperties(stack, true);
    Record(stack, pHeader, false);
    return true;
}

bool FbxReaderV6::ReadAnimLayerRow(const ObjectHeader& pHeader) {
    FbxAnimLayer* layer = FbxAnimLayer::Create(pHeader.mDocument, pHeader.mName);
    if (!layer) return true;
    ParseObjectProperties(layer, true);
    Record(layer, pHeader, false);
    return true;
}

// The last resort of ParseObject, for records that no row took. It makes an object of the class
// found for the type and sub-type, and keeps whatever its property block holds.
bool FbxReaderV6::ReadGenericRow(const ObjectHeader& pHeader) {
    FbxManager& manager = GetManager();
    FbxClassId classId;
    if (pHeader.mType == "Constraint") {
        // A constraint kind the kit knows reads as that constraint.
        classId = manager.FindClassTagByFbxType("Constraint", pHeader.mSubType);
        if (classId.IsValid() && !classId.Is(FbxConstraint::ClassId)) classId = FbxClassId();
    }
    // Objects no reader knows keep their class pair in a plain runtime
    // class, never one that makes them a constraint.
    if (!classId.IsValid()) classId = ResolveObjectClass(pHeader.mType, pHeader.mSubType, manager);
    FbxObject* object = CreateObject(classId, pHeader);
    if (!object) return true;
    ParseObjectProperties(object, true);
    Record(object, pHeader);
    return true;
}

// ---- global settings

bool FbxReaderV6::ParseGlobalSettings(FbxGlobalSettings& pSettings) {
    Active()->ReadIntField("Version", 1000);
    ParseObjectProperties(&pSettings, true);
    return true;
}

// ---- connections

namespace {

// Serves both ends of a link. An invalid property means that the object or the property was not
// found, and callers test for that. The name is exchanged only on the single-chain IK constraint;
// on other objects it is looked up as written.
FbxProperty FindProperty(FbxObject* pObject, const char* pName) {
    if (!pObject) return FbxProperty();
    // Files link the single-chain IK constraint's pole vector to "Pole Vector
    // Object"; the constraint holds it as "Pole Vector Objects".
    if (pName && std::strcmp(pName, "Pole Vector Object") == 0 && pObject->Is<FbxConstraintSingleChainIK>())
        pName = "Pole Vector Objects";
    return FbxFindPropertyByPath(*pObject, pName);
}

// Deformers, and textures of lights and cameras, link to what the node
// holds, not to the node.
void RedirectConnectionToAttribute(FbxObject* pSource, FbxObject*& pDestination) {
    auto* node = FbxCast<FbxNode>(pDestination);
    if (!pSource || !node) return;
    const bool toAttribute = pSource->Is<FbxDeformer>() || pSource->Is<FbxGeometryWeightedMap>() ||
                             (pSource->Is<FbxTexture>() && (node->GetLight() || node->GetCamera()));
    // The destination is changed in the caller's variable and becomes null when the node holds no
    // attribute, so callers must test it after this call. A texture linked to a node without light
    // or camera stays with the node.
    if (toAttribute) pDestination = node->RootProperty.GetSrcObject<FbxNodeAttribute>(0);
}

}  // namespace

// Finds both ends of each "Connect" record by full name in the object map, so it must run after
// ParseObjectsSection. The kind tells what the two ends are, source first: "OP" links an object to
// a property, "PO" a property to an object. A record whose ends cannot both be found is passed
// over, and the reading goes on.
bool FbxReaderV6::ParseConnectionsSection(FbxDocument* pDocument) {
    FbxFieldContainer& c = *Active();
    const FbxFieldReadScope connectionsField(c, "Connections");
    if (!connectionsField) return true;
    const FbxBlockReadScope connectionsBlock(c);
    if (!connectionsBlock) return true;
    while (FbxFieldReadScope connectField{c, "Connect"}) {
        const std::string kind = std::string(c.NextString()).substr(0, 31);
        FbxObject* sourceObject = nullptr;
        FbxObject* destinationObject = nullptr;
        FbxProperty sourceProperty, destinationProperty;
        bool haveSource = false, haveDestination = false;
        // Both kinds look up two objects and are treated alike.
        if (kind == "OO" || kind == "OD") {
            sourceObject = FindObject(c.NextString());
            destinationObject = FindObject(c.NextString());
            RedirectConnectionToAttribute(sourceObject, destinationObject);
            haveSource = sourceObject != nullptr;
            haveDestination = destinationObject != nullptr;
        } else if (kind == "PO") {
            sourceObject = FindObject(c.NextString());
            if (sourceObject) {
                // Values are taken in order: source, its property, destination. Once the source is
                // missing the rest is left unread, since the link cannot be made.
                sourceProperty = FindProperty(sourceObject, c.NextString());
                haveSource = sourceProperty.IsValid();
                destinationObject = FindObject(c.NextString());
                haveDestination = destinationObject != nullptr;
            }
        } else if (kind == "OP") {
            sourceObject = FindObject(c.NextString());
            destinationObject = FindObject(c.NextString());
            haveSource = sourceObject != nullptr;
            if (destinationObject) {
                const FbxString name = c.NextString();
                // For these two names it is enough that the destination object exists. A texture
                // linked to a camera's node is moved to the node's attribute, and if that has no
                // such property, the link goes to the attribute's root property below. Any other
                // name must lead to a valid property.
                if (name == "Background Texture" || name == "Foreground Texture") {
                    RedirectConnectionToAttribute(sourceObject, destinationObject);
                    destinationProperty = FindProperty(destinationObject, name);
                    haveDestination = destinationObject != nullptr;
                } else {
                    destinationProperty = FindProperty(destinationObject, name);
                    haveDestination = destinationProperty.IsValid();
                }
            }
        } else if (kind == "PP") {
            sourceObject = FindObject(c.NextString());
            if (sourceObject) {
                sourceProperty = FindProperty(sourceObject, c.NextString());
                haveSource = sourceProperty.IsValid();
                destinationObject = FindObject(c.NextString());
                if (destinationObject) {
                    destinationProperty = FindProperty(destinationObject, c.NextString());
                    haveDestination = destinationProperty.IsValid();
                }
            }
        } else if (kind == "EP") {
            // The first value is read past to reach the destination; the source of this kind is
            // the document itself.
            c.NextString();
            sourceObject = pDocument;
            haveSource = true;
            destinationObject = FindObject(c.NextString());
            if (destinationObject) {
                destinationProperty = FindProperty(destinationObject, c.NextString());
                haveDestination = destinationProperty.IsValid();
            }
        }
        // The pointers are tested as well as the flags, because "EP" sets haveSource without
        // looking at pDocument.
        if (haveSource && haveDestination && sourceObject && destinationObject) {
            // A source property decides for a property link; without one the source object is
            // linked. An end without a property of its own is linked at the destination's root
            // property. Only an object link to such a root is put to mParentLinks, so links to
            // named properties are never dropped by it.
            if (sourceProperty.IsValid()) {
                const FbxProperty destination =
                    destinationProperty.IsValid() ? destinationProperty : destinationObject->RootProperty;
                // A link stated twice in the file is made once.
                if (!destination.IsConnectedSrcProperty(sourceProperty)) destination.ConnectSrcProperty(sourceProperty);
            } else if (destinationProperty.IsValid() || !mParentLinks.DropsLink(sourceObject, destinationObject)) {
                // A node keeps the parent it was linked under first.
                const FbxProperty destination =
                    destinationProperty.IsValid() ? destinationProperty : destinationObject->RootProperty;
                if (!destination.IsConnectedSrcObject(sourceObject)) destination.ConnectSrcObject(sourceObject);
            }
        }
    }
    return true;
}
