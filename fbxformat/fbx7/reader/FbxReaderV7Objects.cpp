// The "Objects" section: one field per object, read in the order of the
// object types, each through the reader of its kind.

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxObjectClassResolver.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx7/reader/FbxFieldOccurrences.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/animation/FbxAudioLayer.h"
#include "kit/geometry/FbxGeometryWeightedMap.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxObjectMetaData.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSelectionSet.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/scene/FbxContainer.h"
#include "kit/scene/FbxSceneReference.h"
#include "kit/scene/FbxThumbnail.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// One row per record kind with a reader of its own, matched by type name
// and, where the row names one, sub-class text. A reader answers false to
// pass the record on to the rows below it and, past the last row, to the
// generic path that reads any object by its class and properties.
struct ObjectKind {
    // Compared with strcmp, so case counts. Rows sharing a type name are tried in table order.
    const char* mTypeName;
    const char* mSubClass;  // null: any
    // True means the record is dealt with, even if no object came of it. That is why the readers
    // below answer true when creation fails: false would let the generic path try to make an
    // object for the same record.
    bool (*mRead)(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord);
};

// Answering true keeps the generic path from making an object for the record.
bool ReadNothing(FbxReaderV7Engine&, const FbxObjectRecord&) { return true; }

// The plug-in named by the record takes its parameters; the record then
// goes on to the generic path as well.
bool ReadPluginParameterRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    ReadPluginParameters(pEngine.GetReader(), pRecord.mName, pRecord.mSubClass);
    return false;
}

bool ReadSceneGlobalSettings(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // The owner can differ from the document being read, because a "Doc" entry in the record
    // header replaces it.
    auto* scene = FbxCast<FbxScene>(pRecord.mOwner);
    // Outside a scene there is no settings object to fill, so the record goes on to the generic
    // path and becomes an object of its own.
    if (!scene || !pRecord.mInScene) return false;
    // The values go into the settings object the scene already has. Nothing is created, and
    // nothing is registered under the record's id.
    pEngine.ParseGlobalSettings(scene->GetGlobalSettings());
    return true;
}

bool ReadModel(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    FbxNode* node = pEngine.CreateTypedObject<FbxNode>(pRecord);
    if (!node) return true;
    // The name is noted for each node created, here and in ParseBlocklessObject; the entry made is
    // also what ChooseDefaultNodeAttributes later walks over.
    pEngine.AddModelName(pRecord.mName, node);
    pEngine.ParseModel(*node);
    pEngine.RegisterObjectInDocument(pRecord.mId, node, pRecord.mOwner);
    return true;
}

bool ReadNodeAttribute(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // A null attribute is dropped silently and the record still counts as read.
    if (FbxObject* attribute = pEngine.ParseNodeAttribute(pRecord))
        pEngine.RegisterObjectInDocument(pRecord.mId, attribute, pRecord.mOwner);
    return true;
}

// Objects whose record holds a version and their properties alone.
template <class T>
bool ReadVersionedObject(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    T* object = pEngine.CreateTypedObject<T>(pRecord);
    if (!object) return true;
    pEngine.Active().ReadIntField("Version", 100);
    pEngine.ReadPropertiesAndRegister(object, pRecord);
    return true;
}

// Objects whose record holds their properties alone.
template <class T>
bool ReadPlainObject(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // A failed creation needs no check here, since ReadPropertiesAndRegister ignores a null
    // object.
    pEngine.ReadPropertiesAndRegister(pEngine.CreateTypedObject<T>(pRecord), pRecord);
    return true;
}

bool ReadGenericNode(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // Generic nodes stand alone: no instance, no template.
    FbxGenericNode* node = FbxGenericNode::Create(&pEngine.GetManager(), pRecord.mName);
    if (!node) return true;
    pEngine.Active().ReadIntField("Version", 100);
    pEngine.ReadPropertiesAndRegister(node, pRecord);
    return true;
}

// ReadPropertiesAndRegister does not fit this record, because one more field is read between the
// properties and the registration.
bool ReadSelectionSet(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* set = pEngine.CreateTypedObject<FbxSelectionSet>(pRecord);
    if (!set) return true;
    FbxFieldContainer& c = pEngine.Active();
    c.ReadIntField("Collection", 100);
    pEngine.ParseObjectProperties(set);
    c.ReadIntField("NbSelectionNodes", 0);
    pEngine.RegisterObjectInDocument(pRecord.mId, set, pRecord.mOwner);
    return true;
}

// Serves both binding tables and binding operators. The entries are read after the properties and
// before registration, so the object is complete when the document gets it.
template <class T>
bool ReadBindingTable(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* table = pEngine.CreateTypedObject<T>(pRecord);
    if (!table) return true;
    FbxFieldContainer& c = pEngine.Active();
    c.ReadIntField("Version", 100);
    pEngine.ParseObjectProperties(table);
    ReadBindingEntries(c, *table);
    pEngine.RegisterObjectInDocument(pRecord.mId, table, pRecord.mOwner);
    return true;
}

// Scene references are listed by the manager; they stay members of the
// document they were read into, so that writing it again keeps them.
bool ReadSceneReference(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* reference = pEngine.CreateTypedObject<FbxSceneReference>(pRecord);
    if (!reference) return true;
    pEngine.Active().ReadIntField("Version", 100);
    pEngine.ParseObjectProperties(reference);
    pEngine.GetManager().AddSceneReference(reference);
    // The reference is connected to its owner directly, without the RegisterObjectInDocument call
    // that hands over the record's id for other kinds. With no owner it is known to the manager
    // alone.
    if (pRecord.mOwner) pRecord.mOwner->RootProperty.ConnectSrcObject(reference);
    return true;
}

bool ReadGeometryWeightedMap(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* map = pEngine.CreateTypedObject<FbxGeometryWeightedMap>(pRecord);
    if (!map) return true;
    FbxFieldContainer& c = pEngine.Active();
    c.ReadIntField("Version", 100);
    pEngine.ParseObjectProperties(map);
    // C++ does not fix the order in which these two arguments are evaluated, so neither read may
    // come to depend on the other. A missing count gives 0.
    FbxIndexWeightTable table(c.ReadIntField("SourceCount", 0), c.ReadIntField("DestinationCount", 0));
    // The scope is built anew on each pass and closed at the end of the body, so each pass takes
    // the next "IndexMapping" field and the loop ends when none is left.
    while (FbxFieldReadScope mappingField{c, "IndexMapping"}) {
        // The values are a source index, a relation count, then pairs of destination and weight.
        // For 4, 2, 0, 0.5, 3, 0.25 source 4 gets weight 0.5 to destination 0 and 0.25 to
        // destination 3. Had the count been 5, the loop would still end after these two pairs,
        // with no values remaining.
        const int source = c.NextInt();
        // A relation count beyond the values there are reads what is there;
        // relations outside either side are passed over.
        for (int count = c.NextInt(); count > 0 && c.GetRemainingValueCount() >= 2; --count) {
            // Read into a local first: two reads in one argument list have no fixed order, and the
            // index has to be taken before the weight.
            const int destination = c.NextInt();
            table.AddRelation(source, destination, c.NextDouble());
        }
    }
    map->SetMappingTable(&table);
    pEngine.RegisterObjectInDocument(pRecord.mId, map, pRecord.mOwner);
    return true;
}

// ---- materials, textures and media

bool ReadMaterial(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // A second record under an id already read is not read again.
    if (pEngine.FindObjectById(pRecord.mId)) return true;
    // A referenced object that is not a surface material becomes null here, and ParseMaterial is
    // then called as if the record referred to nothing.
    FbxObject* existing = FbxCast<FbxSurfaceMaterial>(pRecord.mReferencedObject);
    if (FbxSurfaceMaterial* material = pEngine.ParseMaterial(pRecord.mName, pRecord.mSubClass, existing))
        pEngine.RegisterObjectInDocument(pRecord.mId, material, pRecord.mOwner);
    return true;
}

// A string literal cannot be a template argument, so class names passed to ReadMediaObject need
// named arrays such as this one.
constexpr char kAnyClassName[] = "";

// A typed object read by its own reader, whatever that one answers.
template <class T, bool (FbxReaderV7Engine::*Parse)(T&), const char* ClassName = kAnyClassName>
bool ReadMediaObject(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // ClassName is tried first and T is the fallback, so a texture becomes the registered
    // definition class only if that class is also an FbxFileTexture.
    T* object = pEngine.CreateTypedObject<T>(pRecord, ClassName);
    if (!object) return true;
    (pEngine.*Parse)(*object);
    pEngine.RegisterObjectInDocument(pRecord.mId, object, pRecord.mOwner);
    return true;
}

// A texture of the registered texture-definition class when there is one.
constexpr char kTextureDefinitionClass[] = "ZODATextureDefinition";

bool ReadThumbnail(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    auto* thumbnail = pEngine.CreateTypedObject<FbxThumbnail>(pRecord);
    if (!thumbnail) return true;
    pEngine.ParseThumbnail(*thumbnail);
    pEngine.RegisterObjectInDocument(pRecord.mId, thumbnail, pRecord.mOwner);
    return true;
}

bool ReadContainer(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    // Containers are read for scenes only. Answering true drops the record instead of letting the
    // generic path create one for another kind of document.
    if (!pRecord.mInScene) return true;
    return ReadMediaObject<FbxContainer, &FbxReaderV7Engine::ParseContainer>(pEngine, pRecord);
}

// A geometry the parser refuses is not kept.
template <class T, bool (FbxReaderV7Engine::*Parse)(T&)>
bool ReadGeometry(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    T* geometry = pEngine.CreateTypedObject<T>(pRecord);
    if (!geometry) return true;
    // Registration waits for the parser's answer, so a refused geometry is destroyed before the
    // document or the id table has been given it.
    if ((pEngine.*Parse)(*geometry)) pEngine.RegisterObjectInDocument(pRecord.mId, geometry, pRecord.mOwner);
    else geometry->Destroy();
    return true;
}
// The table holds plain function pointers, so a non-static member needs a wrapper like this one
// and the next ones. The answer is passed through, and false sends the record on to later rows or
// the generic path.
bool ReadDeformer(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    return pEngine.ReadDeformerRecord(pRecord);
}
bool ReadShape(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) { return pEngine.ReadShapeRecord(pRecord); }
bool ReadConstraint(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) {
    return pEngine.ReadConstraintRecord(pRecord);
}
bool ReadCache(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord) { return pEngine.ReadCacheRecord(pRecord); }

// Since rows are tried in order, one with a sub-class must stand before a row of the same type
// that takes any: "SelectionSet" before the open "Collection" row, "Character" before the open
// "Constraint" row. "Geometry" has no open row, so a geometry of an unlisted sub-class goes to the
// generic path.
constexpr ObjectKind kObjectKinds[] = {
    // The header extension carries the scene information.
    {"PluginParameters", nullptr, &ReadPluginParameterRecord},
    {"SceneInfo", nullptr, &ReadNothing},
    {"Model", nullptr, &ReadModel},
    {"NodeAttribute", nullptr, &ReadNodeAttribute},
    // Geometry
    {"Geometry", "Mesh", &ReadGeometry<FbxMesh, &FbxReaderV7Engine::ParseMesh>},
    {"Geometry", "Nurb", &ReadGeometry<FbxNurbs, &FbxReaderV7Engine::ParseNurb>},
    {"Geometry", "NurbsSurface", &ReadGeometry<FbxNurbsSurface, &FbxReaderV7Engine::ParseNurbsSurface>},
    {"Geometry", "Patch", &ReadGeometry<FbxPatch, &FbxReaderV7Engine::ParsePatch>},
    {"Geometry", "NurbsCurve", &ReadGeometry<FbxNurbsCurve, &FbxReaderV7Engine::ParseNurbsCurve>},
    {"Geometry", "TrimNurbsSurface", &ReadGeometry<FbxTrimNurbsSurface, &FbxReaderV7Engine::ParseTrimNurbsSurface>},
    {"Geometry", "Boundary", &ReadGeometry<FbxBoundary, &FbxReaderV7Engine::ParseBoundary>},
    {"Geometry", "Line", &ReadGeometry<FbxLine, &FbxReaderV7Engine::ParseLine>},
    {"GlobalSettings", nullptr, &ReadSceneGlobalSettings},
    {"GenericNode", nullptr, &ReadGenericNode},
    {"Implementation", nullptr, &ReadVersionedObject<FbxImplementation>},
    {"BindingTable", nullptr, &ReadBindingTable<FbxBindingTable>},
    {"BindingOperator", nullptr, &ReadBindingTable<FbxBindingOperator>},
    {"Collection", "SelectionSet", &ReadSelectionSet},
    {"Collection", nullptr, &ReadVersionedObject<FbxCollection>},
    {"Document", nullptr, &ReadVersionedObject<FbxDocument>},
    {"ObjectMetaData", nullptr, &ReadPlainObject<FbxObjectMetaData>},
    {"SceneReference", nullptr, &ReadSceneReference},
    {"GeometryWeightedMap", nullptr, &ReadGeometryWeightedMap},
    {"AudioLayer", nullptr, &ReadPlainObject<FbxAudioLayer>},
    {"AnimationStack", nullptr, &ReadPlainObject<FbxAnimStack>},
    {"AnimationLayer", nullptr, &ReadPlainObject<FbxAnimLayer>},
    {"AnimationCurveNode", nullptr, &ReadPlainObject<FbxAnimCurveNode>},
    {"AnimationCurve", nullptr, &FbxReaderV7Engine::ReadAnimationCurve},
    {"Pose", nullptr, &FbxReaderV7Engine::ReadPoseRecord},
    {"SelectionNode", nullptr, &FbxReaderV7Engine::ReadSelectionNode},
    {"Constraint", "Character", &FbxReaderV7Engine::ReadCharacterRecord},
    {"ControlSetPlug", nullptr, &FbxReaderV7Engine::ReadControlSetPlug},
    {"Deformer", nullptr, &ReadDeformer},
    {"Geometry", "Shape", &ReadShape},
    {"Constraint", nullptr, &ReadConstraint},
    {"Cache", nullptr, &ReadCache},
    // Materials, textures and media.
    {"Material", nullptr, &ReadMaterial},
    {"Texture", nullptr, &ReadMediaObject<FbxFileTexture, &FbxReaderV7Engine::ParseTexture, kTextureDefinitionClass>},
    {"Thumbnail", nullptr, &ReadThumbnail},
    {"Video", nullptr, &ReadMediaObject<FbxVideo, &FbxReaderV7Engine::ParseVideo>},
    {"Audio", nullptr, &ReadMediaObject<FbxAudio, &FbxReaderV7Engine::ParseAudio>},
    {"Container", nullptr, &ReadContainer},
    {"LayeredTexture", nullptr, &ReadMediaObject<FbxLayeredTexture, &FbxReaderV7Engine::ParseLayeredTexture>},
    {"ProceduralTexture", nullptr, &ReadPlainObject<FbxProceduralTexture>},
};

// The record's texts go into the room the record's strings hold already.
void AssignText(FbxString& pTo, std::string_view pText) {
    // pText must not point into pTo itself, as the old text is given up before the new text is
    // copied.
    pTo.Clear();
    pTo.Append(pText.data(), pText.size());
}

// The rows of a type name, in table order: each record of the type then
// only checks their sub-classes.
void KindsOfType(const char* pTypeName, std::vector<const ObjectKind*>& pKinds) {
    // The caller's vector is refilled for each type and keeps its storage. The pointers stay valid
    // because they refer to the constant table.
    pKinds.clear();
    for (const ObjectKind& kind : kObjectKinds)
        if (std::strcmp(kind.mTypeName, pTypeName) == 0) pKinds.push_back(&kind);
}

void ReadObjectOfKinds(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord,
                       const std::vector<const ObjectKind*>& pKinds) {
    // A reference, not a copy: the check after reading has to see what the readers did to the
    // engine's own status.
    FbxStatus& status = pEngine.GetStatus();
    // An error reported before this object outlives a success while reading it.
    const FbxStatus before = status.Error() ? status : FbxStatus();
    // Stays false when no row matches, or when each matching reader passed the record on, as the
    // plug-in parameter reader does.
    bool read = false;
    for (const ObjectKind* kind : pKinds) {
        // A row without a sub-class takes any record of its type.
        if (kind->mSubClass && std::strcmp(kind->mSubClass, pRecord.mSubClass.Buffer()) != 0) continue;
        read = kind->mRead(pEngine, pRecord);
        if (read) break;
    }
    if (!read) pEngine.ParseGenericObject(pRecord);
    // If an earlier error was cleared by reading this object, it is put back. If this object
    // raised an error of its own, the newer one stands.
    if (!status.Error() && before.Error()) status = before;
}

}  // namespace

// Moves the first entry found for each listed name and leaves the rest in their order. Names not
// in the list are skipped, not added.
void FbxReaderV7Engine::OrderObjectTypes(std::vector<FbxString>& pObjectTypes) {
    // What others link to is read first, what links to others last.
    for (const char* first : {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"}) {
        // Each hit goes to the very front, so this list is written in reverse of the final order.
        // From Geometry, Model, Video, Texture the steps give Video first, then Texture before it,
        // then Model, ending as Model, Texture, Video, Geometry.
        const auto found = std::find(pObjectTypes.begin(), pObjectTypes.end(), FbxString(first));
        if (found == pObjectTypes.end()) continue;
        // Copied out before the erase, which destroys the element and makes the iterator unusable.
        FbxString type = *found;
        pObjectTypes.erase(found);
        pObjectTypes.insert(pObjectTypes.begin(), type);
    }
    // Appending keeps the written order, unlike the loop above: "Constraint" ends up before
    // "Folder" at the very end.
    for (const char* last : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) {
        const auto found = std::find(pObjectTypes.begin(), pObjectTypes.end(), FbxString(last));
        if (found == pObjectTypes.end()) continue;
        FbxString type = *found;
        pObjectTypes.erase(found);
        pObjectTypes.push_back(type);
    }
}

// Values are taken by position: id, name, sub-class, then an optional tail. The caller reuses one
// record for the whole section, so each member except mTypeName, which the caller sets, must be
// assigned here or the last object's value would leak into this one.
bool FbxReaderV7Engine::ReadObjectRecordHeader(FbxObjectRecord& pRecord, FbxDocument* pTarget,
                                               FbxExternalReferenceList& pReferences) {
    FbxFieldContainer& c = Active();
    pRecord.mId = c.NextLong();
    // A binary name with its class mark is read where it lies: no copy of
    // it is kept for the whole section.
    std::string_view name, className;
    if (c.NextStoredName(name, className)) {
        // Cuts the name at an embedded null. When there is none, find returns npos and substr
        // keeps the whole name.
        name = name.substr(0, name.find('\0'));
        // A plain class mark is already split off, so the name can be used directly. A mark that
        // itself contains "::" is joined to the name again and stripped by the same function as
        // the text form, so both forms follow one rule.
        if (className.find("::") == std::string_view::npos)
            AssignText(pRecord.mName, name);
        else
            pRecord.mName = FbxObject::StripPrefixCopy((FbxString(className) + "::" + FbxString(name)).Buffer());
    } else {
        pRecord.mName = FbxObject::StripPrefixCopy(c.NextString());
    }
    AssignText(pRecord.mSubClass, c.NextStringView());
    pRecord.mOwner = pTarget;
    // Cleared for each record, because the tail sets it only when a reference is found.
    pRecord.mReferencedObject = nullptr;
    // Most records end with their sub-class.
    if (c.GetRemainingValueCount() > 0) ReadObjectRecordTail(pRecord, pReferences);
    // Worked out last, since the tail may have put another document in place of pTarget.
    pRecord.mInScene = pRecord.mOwner && pRecord.mOwner->Is<FbxScene>();
    return true;
}

// Handles two optional parts in a fixed order: "ReferenceTo" with a reference name, then "Doc"
// with a document id.
void FbxReaderV7Engine::ReadObjectRecordTail(FbxObjectRecord& pRecord, FbxExternalReferenceList& pReferences) {
    FbxFieldContainer& c = Active();
    FbxString word(c.NextStringView());
    if (word == "ReferenceTo") {
        // External references carry their object; others name an id, looked up among the objects
        // this reader knows. A name missing from the list leaves the record without a referenced
        // object, and it is then created as an ordinary one.
        if (const FbxExternalReference* reference = pReferences.Find(c.NextString()))
            pRecord.mReferencedObject = reference->mExternal ? reference->mObject : FindObjectById(reference->mObjectId);
    }
    // Moves on to the next word unless the current one is already "Doc". For ReferenceTo, name,
    // Doc, 12 it steps from "ReferenceTo" to "Doc"; for Doc, 12 the word stays and the id is read
    // next.
    if (!word.IsEmpty() && !(word == "Doc")) word = c.NextString();
    if (word == "Doc") {
        // An id that does not lead to a document leaves the owner as the header reader set it.
        if (auto* document = FbxCast<FbxDocument>(FindObjectById(c.NextLong()))) pRecord.mOwner = document;
    }
}

// Returns false only when reading was stopped. A missing or empty section counts as success, so
// other errors have to be looked up in the status.
bool FbxReaderV7Engine::ParseObjectsSection(FbxDocument* pDocument, std::vector<FbxString>& pObjectTypes,
                                            FbxExternalReferenceList& pReferences) {
    FbxFieldContainer& c = Active();
    const FbxFieldReadScope objectsField(c, "Objects");
    if (!objectsField) return !mStop;
    const FbxBlockReadScope objectsBlock(c);
    if (!objectsBlock) return !mStop;
    // Appending comes before ordering so that the added types are sorted too. Both calls change
    // the caller's list.
    FbxAppendUnlistedObjectTypes(c, pObjectTypes);
    OrderObjectTypes(pObjectTypes);
    // Every record is an object with an id: the tables are sized once.
    const size_t records = FbxCountRecords(c);
    mIdToObject.Reserve(mIdToObject.Size() + records);
    // ...and most join the document.
    if (pDocument)
        pDocument->ReserveSrcObjects(
            int(std::min<size_t>(size_t(pDocument->GetSrcObjectCount()) + records, size_t(INT32_MAX))));
    // The count is clamped before the cast, because a negative value turned into size_t would ask
    // for a huge reservation.
    mModels.reserve(mModels.size() + size_t(std::max(0, c.CountFieldOccurrences("Model"))));
    // Two types that name one field (spelled in another case) read its
    // records once, under the first.
    std::vector<bool> read(size_t(std::max(0, c.GetFieldCount())), false);
    // The rows and the record live outside the loops so that their storage is reused from object
    // to object.
    std::vector<const ObjectKind*> kinds;
    FbxObjectRecord record;
    for (const FbxString& type : pObjectTypes) {
        if (mStop) break;
        const int index = c.GetFieldIndex(std::string_view(type.Buffer(), size_t(type.GetLen())));
        // A type with no field in the section is skipped. Marking the field index, not the name,
        // also covers a type listed twice.
        if (index < 0 || read[size_t(index)]) continue;
        read[size_t(index)] = true;
        record.mTypeName = type;
        // Done once per type, before its records are visited; the callback below uses the list for
        // each of them.
        KindsOfType(type.Buffer(), kinds);
        FbxReadEachOccurrence(c, index, [&] {
            // The header values belong to the field itself, so they are read before its block is
            // entered.
            ReadObjectRecordHeader(record, pDocument, pReferences);
            // A field without a block enters none.
            if (FbxBlockReadScope block{c}) {
                ReadObjectOfKinds(*this, record, kinds);
                // Cancellation is checked after an object has been read, so the current one is
                // still finished and registered before the stop takes effect.
                if (mProgress && mProgress->IsCanceled()) mStop = true;
            } else {
                ParseBlocklessObject(record);
            }
            // An invalid file ends the section. Other errors stay in the status while the next
            // objects are read.
            if (mStatus.GetCode() == FbxStatus::eInvalidFile) mStop = true;
            // False ends the visits for this type, and the check at the top of the outer loop then
            // leaves out the remaining types.
            return !mStop;
        });
    }
    return !mStop;
}

// Tries up to three sources in turn: a reference clone of pReferencedObject, an object of the
// class registered as pClassName, then a plain pClass object. What is returned is a pClass object
// or null when the first two are used, and the caller has to register it.
FbxObject* FbxReaderV7Engine::CreateTypedObject(const FbxClassId& pClass, const char* pName,
                                                FbxObject* pReferencedObject, const char* pClassName) {
    FbxObject* object = nullptr;
    // The tests run left to right, so content is loaded on demand only for an object of the right
    // class that does not have it yet.
    if (pReferencedObject && pReferencedObject->Is(pClass) &&
        (pReferencedObject->HasContentLoaded() || pReferencedObject->LoadContentOnDemand() != 0)) {
        object = pReferencedObject->MakeClone(FbxObject::eReferenceClone);
        if (object && !object->Is(pClass)) {
            object->Destroy();
            object = nullptr;
        }
        if (object) {
            // The other two ways pass pName at creation; a clone has to be given the name
            // afterwards.
            object->SetInitialName(pName);
            object->SetName(pName);
        }
    }
    // A referenced object whose content cannot be had never stands for the
    // record: the record's properties would land on the shared object. The
    // record becomes a plain object of the class instead.
    if (!object && pClassName && *pClassName) {
        // For a "Light" record this looks up "ZODALightDefinition". If no such class is
        // registered, or its object is not an FbxLight, the fallback below makes a plain FbxLight.
        const FbxClassId named = mManager.FindClassTag(pClassName);
        if (named.IsValid()) {
            object = mManager.CreateObjectByClassTag(named, pName);
            // An object the reader cannot use is not left behind.
            if (object && !object->Is(pClass)) {
                object->Destroy();
                object = nullptr;
            }
        }
    }
    if (!object) object = mManager.CreateObjectByClassTag(pClass, pName);
    // The template goes on before the callers read the record's own properties, so those are
    // applied over it and not the other way round. Clones get it too.
    if (object) mTemplates.ApplyTemplate(object);
    return object;
}

// Registration follows the properties, so the object is filled before it is handed over. A null
// object registers nothing and gives false.
bool FbxReaderV7Engine::ReadPropertiesAndRegister(FbxObject* pObject, const FbxObjectRecord& pRecord) {
    if (!pObject) return false;
    ParseObjectProperties(pObject);
    RegisterObjectInDocument(pRecord.mId, pObject, pRecord.mOwner);
    return true;
}

// Creates and registers the object from the header alone, with no fields or properties to read.
// The answer tells whether an object was registered.
bool FbxReaderV7Engine::ParseBlocklessObject(const FbxObjectRecord& pRecord) {
    static const char* const kNoObject[] = {"SceneInfo", "GlobalSettings", "PluginParameters", "Thumbnail"};
    // These kinds make no object without a block: there is nothing in the record to fill them
    // from.
    for (const char* type : kNoObject)
        if (pRecord.mTypeName == type) return false;
    if (pRecord.mTypeName == "Model") {
        FbxNode* node = CreateTypedObject<FbxNode>(pRecord);
        if (!node) return false;
        AddModelName(pRecord.mName, node);
        // Needed even without a block, because a template or a referenced node may already have
        // given the node property values.
        node->SyncPivotsAndLimitsFromProperties();
        RegisterObjectInDocument(pRecord.mId, node, pRecord.mOwner);
        return true;
    }
    // Attributes go through the member function, which adds the node attribute class to the
    // lookup; other types use the free function directly.
    const FbxClassId classId = pRecord.mTypeName == "NodeAttribute"
                                   ? ResolveObjectClass("NodeAttribute", pRecord.mSubClass, mManager)
                                   : ::ResolveObjectClass(pRecord.mTypeName, pRecord.mSubClass, mManager);
    if (!classId.IsValid()) return false;
    FbxObject* object = CreateTypedObject(classId, pRecord.mName, pRecord.mReferencedObject, "");
    if (!object) return false;
    RegisterObjectInDocument(pRecord.mId, object, pRecord.mOwner);
    return true;
}

// The last resort for records that no reader took or that were passed on. It reads properties
// only, so other fields in the block are not picked up here.
bool FbxReaderV7Engine::ParseGenericObject(const FbxObjectRecord& pRecord) {
    const FbxClassId classId = ::ResolveObjectClass(pRecord.mTypeName, pRecord.mSubClass, mManager);
    FbxObject* object = nullptr;
    if (pRecord.mReferencedObject) {
        // An instance is left without a template in this function; only a newly created object has
        // one applied.
        object = CreateInstanceObject(pRecord.mName, pRecord.mReferencedObject, classId);
    } else {
        object = mManager.CreateObjectByClassTag(classId, pRecord.mName);
        if (object) mTemplates.ApplyTemplate(object);
    }
    // A failed creation ends here as false, with nothing registered.
    return ReadPropertiesAndRegister(object, pRecord);
}
