/*
 * Turns a loaded FBX scene, and separately an importer's header, into plain text that can be
 * compared line by line. The dump has two phases: the connections are walked from the scene to
 * number the objects they reach, then the objects are written in that order. The order matters
 * because a reference prints as the number of its target, which may lie further down the text than
 * the line that names it. Both phases share one object list and its reverse lookup, and the
 * writing phase appends to one output string. The working folder's path is masked last, on the
 * finished text.
 */
#include "SceneDump.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "GuardHash.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/constraints/FbxCharacterPose.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/deformers/FbxPose.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace formatguard {

// The search resumes behind the inserted text, so a pTo that contains pFrom cannot match itself
// again: replacing "a" with "aa" in "aba" gives "aabaa" and stops.
std::string Replaced(std::string pText, const std::string& pFrom, const std::string& pTo) {
    // An empty pFrom would be found at every position and the loop would not end.
    if (pFrom.empty()) return pText;
    for (size_t at = pText.find(pFrom); at != std::string::npos; at = pText.find(pFrom, at + pTo.size()))
        pText.replace(at, pFrom.size(), pTo);
    return pText;
}

namespace {

// Doubles and floats with as many digits as bring the same number back.
std::string Num(double pValue) {
    char text[40];
    // 17 significant digits tell any two different doubles apart: 0.1 prints as
    // 0.10000000000000001. The longest result, with sign and exponent, is well under 40
    // characters.
    std::snprintf(text, sizeof text, "%.17g", pValue);
    return text;
}
// Nine digits are enough for a float. 0.1f prints as 0.100000001 here; sent through the double
// overload it would become 0.10000000149011612, the same number with digits that add nothing.
std::string Num(float pValue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(pValue));
    return text;
}
// There is no overload for unsigned 64-bit values, and passing one would be ambiguous. That is why
// Value uses std::to_string for them and casts int64_t, which is plain long on some platforms, to
// long long.
std::string Num(long long pValue) { return std::to_string(pValue); }
std::string Num(int pValue) { return std::to_string(pValue); }
std::string Num(bool pValue) { return pValue ? "1" : "0"; }

// No padding: 0 gives "0x0" and 255 gives "0xff". The two-character prefix is something Item
// relies on when it cuts it off.
std::string Hex(unsigned long long pValue) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", pValue);
    return text;
}

// A text in quotes, with quotes, backslashes and bytes outside printable
// ASCII escaped, so that every dump line is one line of plain text.
std::string Quote(const char* pText, size_t pLength) {
    std::string out = "\"";
    for (size_t i = 0; i < pLength; ++i) {
        // Without the unsigned cast a byte such as 0xe9 could be negative, would pass the test for
        // c < 0x20 and print as \xffffffe9, overrunning the four characters an escape is meant to
        // take.
        const unsigned char c = static_cast<unsigned char>(pText[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
// The length comes from the string itself, not from a search for a zero byte.
std::string Quote(const FbxString& pText) { return Quote(pText.Buffer(), pText.GetLen()); }
// A null pointer prints as null without quotes, so it stays distinct from an empty text, "", and
// from the text "null".
std::string Quote(const char* pText) { return pText ? Quote(pText, std::strlen(pText)) : "null"; }

// Works on anything that can be indexed, plain arrays included, and widens each component to
// double. pCount must not exceed what pVector holds. The components 1, 0 and 0.5 give "1 0 0.5".
template <class V>
std::string Components(const V& pVector, int pCount) {
    std::string out;
    for (int i = 0; i < pCount; ++i) out += (i ? " " : "") + Num(static_cast<double>(pVector[i]));
    return out;
}

// Sixteen numbers on one line, row by row; the test of r and c leaves out the space before the
// first cell only.
template <class M>
std::string MatrixText(const M& pMatrix) {
    std::string out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out += (r || c ? " " : "") + Num(pMatrix.Get(r, c));
    return out;
}

// The raw tick count is written, not seconds or frames, so no rounding and no frame rate setting
// can hide a difference.
std::string TimeText(const FbxTime& pTime) { return Num(static_cast<long long>(pTime.Get())); }
std::string SpanText(const FbxTimeSpan& pSpan) { return TimeText(pSpan.GetStart()) + ".." + TimeText(pSpan.GetStop()); }

// Writes one dump of one scene. The constructor does the numbering and Text the writing, so the
// scene must stay alive and unchanged between the two. The object pointers are borrowed, and a
// Dumper is good for a single call of Text.
class Dumper {
public:
    Dumper(FbxScene& pScene, bool pFull) : mFull(pFull) { Collect(pScene); }

    std::string Text() {
        for (size_t i = 0; i < mObjects.size(); ++i) Object(static_cast<int>(i));
        // A member is not moved on return by itself; the explicit move spares a copy of the whole
        // dump and leaves mOut without a defined content.
        return std::move(mOut);
    }

private:
    // ---- numbering: the scene first, then what it and every numbered
    // object connect to, in the order the connections list them.
    void Add(FbxObject* pObject) {
        // Connections are seen from both ends and can form cycles. Ignoring what is already
        // numbered keeps an object's first number and lets Collect come to an end. Null is
        // accepted so that callers need not test for it.
        if (!pObject || mIndex.count(pObject)) return;
        // The size before push_back is the position the object is about to take, so its number and
        // its index in mObjects agree.
        mIndex.emplace(pObject, static_cast<int>(mObjects.size()));
        mObjects.push_back(pObject);
    }

    // Follows links in both directions. A link between properties brings in the object that owns
    // the property at the other end, since only objects are numbered.
    void Reach(const FbxProperty& pProperty) {
        for (int i = 0; i < pProperty.GetSrcObjectCount(); ++i) Add(pProperty.GetSrcObject(i));
        for (int i = 0; i < pProperty.GetDstObjectCount(); ++i) Add(pProperty.GetDstObject(i));
        for (int i = 0; i < pProperty.GetSrcPropertyCount(); ++i) Add(pProperty.GetSrcProperty(i).GetFbxObject());
        for (int i = 0; i < pProperty.GetDstPropertyCount(); ++i) Add(pProperty.GetDstProperty(i).GetFbxObject());
    }

    // A breadth-first walk in which mObjects is both the result and the queue. The fixed starting
    // order makes the scene #0 and puts scene info, global settings and root node ahead of what is
    // found through connections. If there is no scene info, the later ones move up by one.
    void Collect(FbxScene& pScene) {
        Add(&pScene);
        Add(pScene.GetSceneInfo());
        Add(&pScene.GetGlobalSettings());
        Add(pScene.GetRootNode());
        // The size is read again on each pass because Reach appends to the list. An index is used
        // since push_back may move the vector's storage, which would invalidate an iterator.
        for (size_t i = 0; i < mObjects.size(); ++i) {
            FbxObject& object = *mObjects[i];
            // Connections of the object as a whole sit on its RootProperty, which is walked apart
            // from the listed properties.
            Reach(object.RootProperty);
            for (FbxProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) Reach(p);
            // Poses hold their scene and nodes by pointer, and these are added even if no
            // connection leads to them. A character pose's scene is then walked like any other
            // object, so its contents are dumped as well.
            if (auto* pose = FbxCast<FbxCharacterPose>(&object)) Add(pose->PoseScene());
            if (auto* pose = FbxCast<FbxPose>(&object))
                for (int e = 0; e < pose->GetCount(); ++e) Add(pose->GetNode(e));
        }
    }

    // Takes an untyped pointer because layer arrays deliver raw ones. The pointer is looked up and
    // not followed, so an object that was never numbered gives "unlisted" instead of being read.
    // For a match it must hold the address of the object's FbxObject part.
    std::string Ref(const void* pObject) const {
        if (!pObject) return "null";
        const auto found = mIndex.find(static_cast<const FbxObject*>(pObject));
        return found == mIndex.end() ? "unlisted" : "#" + std::to_string(found->second);
    }
    // The owner's number, a dot and the full property path: the property "Size" of object 5 prints
    // as "#5.Size".
    std::string Ref(const FbxProperty& pProperty) const {
        return Ref(pProperty.GetFbxObject()) + "." + pProperty.GetHierarchicalName().Buffer();
    }

    // All output of the Dumper goes through here, which keeps every entry ended by a newline.
    void Line(const std::string& pLine) {
        mOut += pLine;
        mOut += '\n';
    }

    // A long list, eight items to a line, each line led by its first index.
    void Items(const std::string& pLabel, int pCount, const std::function<std::string(int)>& pItem) {
        // The count is written even when it is zero, so an empty list can be told from one that is
        // not printed. Ten items give the count line, a line led by 0 with eight items and a line
        // led by 8 with two. pItem is called only while Items runs, so callers may capture their
        // locals by reference.
        Line("  " + pLabel + " count " + Num(pCount));
        for (int start = 0; start < pCount; start += 8) {
            std::string line = "    " + pLabel + " " + Num(start) + ":";
            for (int i = start; i < pCount && i < start + 8; ++i) line += " " + pItem(i) + ";";
            Line(line);
        }
    }

    // ---- objects and properties

    void Object(int pIndex) {
        FbxObject& object = *mObjects[size_t(pIndex)];
        std::string head = "object #" + Num(pIndex) + " " + object.GetClassId().GetName() + " " + Quote(object.GetName());
        // The initial name is printed only when it differs from the current one, which keeps the
        // usual head line short and makes a renamed object stand out.
        if (std::strcmp(object.GetInitialName(), object.GetName()) != 0) head += " initial " + Quote(object.GetInitialName());
        Line(head + " flags " + Hex(object.GetObjectFlags()));
        Links("  ", object.RootProperty);
        Properties(object);
        Extras(object);
    }

    // A declared property that keeps its class's value and flags and has no
    // links says nothing of the file: such properties are counted and
    // hashed together, not listed, unless the dump is to be in full.
    static bool AsDeclared(const FbxProperty& pProperty) {
        // One failed condition is enough to have the property listed. A property with an inherited
        // value that is driven by an animation curve node has a source object count of 1, so it
        // appears with its link.
        return pProperty.IsValueInherited() && !pProperty.ModifiedFlag(FbxPropertyFlags::eAllFlags) &&
               pProperty.GetSrcObjectCount() == 0 && pProperty.GetDstObjectCount() == 0 &&
               pProperty.GetSrcPropertyCount() == 0 && pProperty.GetDstPropertyCount() == 0;
    }

    // Listed properties appear in the object's own order, while unlisted ones are gathered and
    // summed up after them. With mFull set nothing is gathered and the summary line is left out.
    void Properties(const FbxObject& pObject) {
        std::string declared;
        int count = 0;
        for (FbxProperty p = pObject.GetFirstProperty(); p.IsValid(); p = pObject.GetNextProperty(p)) {
            if (mFull || !AsDeclared(p)) {
                Line(PropertyLine(p));
                Links("    ", p);
            } else {
                // The whole line goes into the hash, so a changed default, type, flag or limit, or
                // a different order, alters the summary although the property itself is not shown.
                declared += PropertyLine(p) + "\n";
                ++count;
            }
        }
        // Sixteen hex digits keep 64 bits of the digest, enough to show a change.
        if (count) Line("  as declared " + Num(count) + " sha256 " + Sha256Hex(declared).substr(0, 16));
    }

    void Links(const std::string& pIndent, const FbxProperty& pProperty) {
        // A kind of link that does not occur writes no line. The items keep the order of the
        // connections, so a mere reordering also shows up as a difference.
        auto list = [&](const char* pLabel, int pCount, const std::function<std::string(int)>& pItem) {
            if (pCount == 0) return;
            std::string line = pIndent + pLabel;
            for (int i = 0; i < pCount; ++i) line += " " + pItem(i);
            Line(line);
        };
        list("src objects", pProperty.GetSrcObjectCount(), [&](int i) { return Ref(pProperty.GetSrcObject(i)); });
        list("dst objects", pProperty.GetDstObjectCount(), [&](int i) { return Ref(pProperty.GetDstObject(i)); });
        // For links between properties the overload of Ref that takes a property is chosen, which
        // adds the property's path to the owner's number; the two object lists above print numbers
        // alone.
        list("src properties", pProperty.GetSrcPropertyCount(), [&](int i) { return Ref(pProperty.GetSrcProperty(i)); });
        list("dst properties", pProperty.GetDstPropertyCount(), [&](int i) { return Ref(pProperty.GetDstProperty(i)); });
    }

    std::string PropertyLine(const FbxProperty& pProperty) const {
        // The type's name is printed, but its code decides how the value is read. The words
        // "inherited" and "own" separate a value taken from the class from one set on the object,
        // even when both are equal.
        const FbxDataType type = pProperty.GetPropertyDataType();
        std::string line = "  p " + Quote(pProperty.GetHierarchicalName()) + " " + type.GetName() + " flags " +
                           Hex(pProperty.GetFlags()) + (pProperty.IsValueInherited() ? " inherited" : " own") + " = " +
                           Value(pProperty, type.GetType());
        if (pProperty.GetEnumCount() > 0) {
            line += " items";
            for (int i = 0; i < pProperty.GetEnumCount(); ++i) line += " " + Quote(pProperty.GetEnumValue(i));
        }
        if (pProperty.HasLowerLimit()) line += " min " + Num(pProperty.GetLowerLimit());
        if (pProperty.HasUpperLimit()) line += " max " + Num(pProperty.GetUpperLimit());
        return line;
    }

    // Reads a value as T, passing the kit's type code for T so that Get knows what the buffer is.
    // T may differ from the property's stored type, as with half floats read as float, and the
    // conversion is then left to Get.
    template <class T>
    static T Read(const FbxProperty& pProperty) {
        // The value is initialised because the result of Get is not tested: if Get leaves it
        // alone, the dump holds T's default and not whatever was on the stack.
        T value{};
        pProperty.Get(&value, FbxTypeOf<T>::value);
        return value;
    }

    std::string Value(const FbxProperty& pProperty, EFbxType pType) const {
        switch (pType) {
            case eFbxUndefined:
            case eFbxReference: return "-";
            // Read as a signed number, anything above 9223372036854775807 would print as negative.
            case eFbxULongLong: return std::to_string(Read<uint64_t>(pProperty));
            case eFbxHalfFloat:
            case eFbxFloat: return Num(Read<float>(pProperty));
            case eFbxDouble: return Num(Read<double>(pProperty));
            case eFbxDouble2: return Components(Read<FbxDouble2>(pProperty), 2);
            case eFbxDouble3: return Components(Read<FbxDouble3>(pProperty), 3);
            case eFbxDouble4: return Components(Read<FbxDouble4>(pProperty), 4);
            case eFbxDouble4x4: {
                // Sixteen doubles in a flat array, since Components takes one index and a 4x4 type
                // would hand it whole rows.
                double cells[16] = {};
                pProperty.Get(cells, eFbxDouble4x4);
                return Components(cells, 16);
            }
            case eFbxString: return Quote(Read<FbxString>(pProperty));
            case eFbxTime: return TimeText(Read<FbxTime>(pProperty));
            case eFbxBlob: {
                // The blob is kept in a local so that the pointer from Access stays valid while it
                // is hashed. Size and hash stand in for the bytes, which keeps the property on one
                // line whatever its size.
                const FbxBlob blob = Read<FbxBlob>(pProperty);
                return "blob " + Num(blob.Size()) + " sha256 " + Sha256Hex(blob.Access(), size_t(blob.Size()));
            }
            // The number is not converted to a common unit: 1 m and 100 cm remain different in the
            // dump.
            case eFbxDistance: {
                const FbxDistance distance = Read<FbxDistance>(pProperty);
                return Num(distance.Value()) + " " + Quote(distance.UnitName());
            }
            case eFbxDateTime: return Quote(Read<FbxDateTime>(pProperty).ToText());
            // Types without a case of their own, such as bool, int and enum, are read as a 64-bit
            // integer.
            default: return Num(static_cast<long long>(Read<int64_t>(pProperty)));
        }
    }

    // ---- what the kit keeps beside properties

    void Extras(FbxObject& pObject) {
        // The tests are not exclusive, because FbxCast gives null for a class that does not fit
        // and one object can fit several. A mesh passes as geometry base, geometry and mesh, so
        // its points and layers come first, then a pivot if it has one, then its polygons.
        if (auto* node = FbxCast<FbxNode>(&pObject)) Node(*node);
        if (auto* geometry = FbxCast<FbxGeometryBase>(&pObject)) GeometryBase(*geometry);
        if (auto* geometry = FbxCast<FbxGeometry>(&pObject); geometry && geometry->HasPivot()) {
            FbxAMatrix pivot;
            Line("  pivot " + MatrixText(geometry->GetPivotMatrix(pivot)));
        }
        if (auto* mesh = FbxCast<FbxMesh>(&pObject)) Mesh(*mesh);
        if (auto* curve = FbxCast<FbxNurbsCurve>(&pObject)) NurbsCurve(*curve);
        if (auto* nurbs = FbxCast<FbxNurbs>(&pObject)) Grid(*nurbs);
        // Grid handles both NURBS surface classes; the flag for flipped normals is printed here
        // because only this class is asked for it.
        if (auto* surface = FbxCast<FbxNurbsSurface>(&pObject)) {
            Grid(*surface);
            Line("  flip normals " + Num(surface->GetFlipNormals()));
        }
        if (auto* line = FbxCast<FbxLine>(&pObject)) Polyline(*line);
        if (auto* patch = FbxCast<FbxPatch>(&pObject)) Patch(*patch);
        // A shape has already had its points printed as geometry base; these indices follow as a
        // separate list.
        if (auto* shape = FbxCast<FbxShape>(&pObject))
            Items("shape indices", shape->GetControlPointIndicesCount(),
                  [&](int i) { return Num(shape->GetControlPointIndexArray()[i]); });
        if (auto* cluster = FbxCast<FbxCluster>(&pObject)) Cluster(*cluster);
        if (auto* skin = FbxCast<FbxSkin>(&pObject)) Skin(*skin);
        if (auto* channel = FbxCast<FbxBlendShapeChannel>(&pObject)) BlendChannel(*channel);
        if (auto* pose = FbxCast<FbxPose>(&pObject)) Pose(*pose);
        if (auto* curve = FbxCast<FbxAnimCurve>(&pObject)) Curve(*curve);
        if (auto* document = FbxCast<FbxDocument>(&pObject)) Takes(*document);
    }

    void Node(const FbxNode& pNode) {
        Line("  node shading " + Num(int(pNode.GetShadingMode())) + " culling " + Num(int(pNode.GetCullingType())) +
             " legacy inherit mark " + Num(pNode.GetLegacyInheritTypeMark()) + " default attribute " +
             Num(pNode.GetDefaultNodeAttributeIndex()));
        // A node has two pivot sets, each with its own state, rotation order and vectors, so both
        // are written whichever is in use.
        for (const FbxNode::EPivotSet set : {FbxNode::eSourcePivot, FbxNode::eDestinationPivot}) {
            // State and order have no value until the two calls below fill them, so those calls
            // must come before the line is built.
            FbxNode::EPivotState state;
            EFbxRotationOrder order;
            pNode.GetPivotState(set, state);
            pNode.GetRotationOrder(set, order);
            std::string line = "  pivot set " + Num(int(set)) + " state " + Num(int(state)) + " order " + Num(int(order)) +
                               " limit space " + Num(pNode.GetRotationSpaceForLimitOnly(set)) + " vectors";
            for (int v = 0; v < FbxNode::ePivotVectorCount; ++v)
                line += " (" + Components(pNode.GetPivotVector(set, FbxNode::EPivotVector(v)), 4) + ")";
            Line(line);
        }
    }

    void GeometryBase(const FbxGeometryBase& pGeometry) {
        // All four components are printed because the fourth carries the weight of a NURBS control
        // point.
        Items("points", pGeometry.GetControlPointsCount(),
              [&](int i) { return Components(pGeometry.GetControlPointAt(i), 4); });
        for (int l = 0; l < pGeometry.GetLayerCount(); ++l) Layer(l, *pGeometry.GetLayer(l));
    }

    void Layer(int pIndex, const FbxLayer& pLayer) {
        for (int type = FbxLayerElement::eNormal; type < FbxLayerElement::eTypeCount; ++type) {
            if (type == FbxLayerElement::eUV) continue;  // the first texture channel's UV set, below
            // A texture channel is asked for twice, with true for its UV set and with false for
            // its texture element. Elements a layer does not have come back null and are dropped
            // by Element, so the loop can ask for every type.
            if (FbxLayerElement::IsTextureChannel(type))
                Element(pIndex, type, true, pLayer.GetLayerElementOfType(type, true));
            Element(pIndex, type, false, pLayer.GetLayerElementOfType(type, false));
        }
    }

    void Element(int pLayer, int pType, bool pUV, const FbxLayerElement* pElement) {
        if (!pElement) return;
        const std::string label = "layer " + Num(pLayer) + " " + (pUV ? "uv " : "element ") + Num(pType);
        Line("  " + label + " " + Quote(pElement->GetName()) + " mapping " + Num(int(pElement->GetMappingMode())) +
             " reference " + Num(int(pElement->GetReferenceMode())));
        // This test must come before the switch: pType is then a texture channel, and the default
        // case would treat the UV set as a texture element.
        if (pUV) return Arrays<FbxVector2>(label, *pElement);
        switch (pType) {
            case FbxLayerElement::eNormal:
            case FbxLayerElement::eBinormal:
            case FbxLayerElement::eTangent: return Arrays<FbxVector4>(label, *pElement);
            case FbxLayerElement::eVertexColor: return Arrays<FbxColor>(label, *pElement);
            case FbxLayerElement::eMaterial: return Arrays<FbxSurfaceMaterial*>(label, *pElement);
            case FbxLayerElement::ePolygonGroup:
            case FbxLayerElement::eSmoothing: return Arrays<int>(label, *pElement);
            case FbxLayerElement::eVertexCrease:
            case FbxLayerElement::eEdgeCrease: return Arrays<double>(label, *pElement);
            case FbxLayerElement::eHole:
            case FbxLayerElement::eVisibility: return Arrays<bool>(label, *pElement);
            case FbxLayerElement::eUserData: return UserData(label, static_cast<const FbxLayerElementUserData&>(*pElement));
            // Layer has already left out eUV, so a type without a case above is taken as a texture
            // channel. A new element type of another kind needs its own case, or this cast would
            // be wrong.
            default: return Textures(label, static_cast<const FbxLayerElementTexture&>(*pElement));
        }
    }

    template <class T>
    void Arrays(const std::string& pLabel, const FbxLayerElement& pElement) {
        // The cast is not checked, so T has to be the value type the element was made with;
        // Element's switch is what pairs them. Direct values and indices are printed as stored,
        // without applying one to the other.
        const auto& element = static_cast<const FbxLayerElementTemplate<T>&>(pElement);
        Array(pLabel + " direct", element.GetDirectArray());
        Array(pLabel + " index", element.GetIndexArray());
    }

    void Textures(const std::string& pLabel, const FbxLayerElementTexture& pElement) {
        Line("  " + pLabel + " blend " + Num(pElement.GetBlendMode()) + " alpha " + Num(pElement.GetAlpha()));
        // Textures and materials in layers are pointers that Collect does not follow. One that no
        // connection reaches prints as "unlisted".
        Arrays<FbxTexture*>(pLabel, pElement);
    }

    void UserData(const std::string& pLabel, const FbxLayerElementUserData& pElement) {
        // The cast only allows the accessors to be called on a const element; nothing is changed
        // through it.
        auto& element = const_cast<FbxLayerElementUserData&>(pElement);
        Line("  " + pLabel + " id " + Num(element.GetId()) + " columns " + Num(element.GetDirectArrayCount()));
        for (int c = 0; c < element.GetDirectArrayCount(); ++c) {
            const std::string column = pLabel + " column " + Num(c) + " " + Quote(element.GetDataName(c)) + " " +
                                       element.GetDataType(c).GetName();
            // A column without an array writes no line, though the column count above still
            // includes it.
            if (const FbxLayerElementArray* values = element.GetDirectArrayVoid(c)) Array(column, *values);
        }
        Array(pLabel + " index", element.GetIndexArray());
    }

    // The values of a layer-element array, read by its own value-type code.
    void Array(const std::string& pLabel, const FbxLayerElementArray& pArray) {
        // Type and item size come from the array itself, so one routine serves elements of known
        // type and user data columns alike. With a stride of 24, item 2 starts at byte 48. An
        // empty array is fine even without storage, as the lambda is then not called.
        const EFbxType type = pArray.GetDataType();
        const size_t stride = FbxLayerElementArray::ItemSize(type);
        const auto* bytes = static_cast<const unsigned char*>(pArray.GetData());
        Items(pLabel, pArray.GetCount(), [&](int i) { return Item(type, bytes + size_t(i) * stride, stride); });
    }

    std::string Item(EFbxType pType, const unsigned char* pBytes, size_t pStride) const {
        // The argument serves only to name the type and is overwritten. Copying with memcpy avoids
        // reading through a pointer of the wrong type or alignment; the type must not be larger
        // than the stride, or the last item would be read past its end.
        auto as = [&](auto pValue) {
            std::memcpy(&pValue, pBytes, sizeof pValue);
            return pValue;
        };
        switch (pType) {
            // The byte is compared with zero instead of being copied into a bool, where a value
            // other than 0 or 1 would be undefined behaviour.
            case eFbxBool: return Num(*pBytes != 0);
            case eFbxInt: return Num(as(int32_t{}));
            case eFbxFloat: return Num(as(float{}));
            case eFbxDouble: return Num(as(double{}));
            case eFbxDouble2: return Components(as(FbxDouble2{}), 2);
            case eFbxDouble3: return Components(as(FbxDouble3{}), 3);
            case eFbxDouble4: return Components(as(FbxDouble4{}), 4);
            // The item is itself a pointer. It is turned into an object number, because an address
            // would differ from run to run.
            case eFbxReference: return Ref(as(static_cast<const void*>(nullptr)));
            default: {
                std::string hex;
                for (size_t b = 0; b < pStride; ++b) hex += Hex(pBytes[b]).substr(2);
                return hex;
            }
        }
    }

    void Mesh(const FbxMesh& pMesh) {
        // Each polygon shows where it starts in the flat vertex list: a quad followed by a
        // triangle starts at 0 and then at 4.
        Items("polygons", pMesh.GetPolygonCount(), [&](int p) {
            std::string text = "at " + Num(pMesh.GetPolygonVertexIndex(p)) + " group " + Num(pMesh.GetPolygonGroup(p)) + ":";
            for (int v = 0; v < pMesh.GetPolygonSize(p); ++v) text += " " + Num(pMesh.GetPolygonVertex(p, v));
            return text;
        });
        // The same corners once more, straight from the stored array, so a disagreement between it
        // and the polygon view is visible.
        Items("polygon vertices", pMesh.GetPolygonVertexCount(), [&](int i) { return Num(pMesh.GetPolygonVertices()[i]); });
        Items("edges", pMesh.GetMeshEdgeCount(), [&](int e) { return Num(pMesh.GetEdgeAt(e)); });
        Line("  subdivision smoothness " + Num(pMesh.GetSmoothnessLevel()) + " preview " +
             Num(pMesh.GetPreviewDivisionLevels()) + " render " + Num(pMesh.GetRenderDivisionLevels()) + " display " +
             Num(pMesh.GetDisplaySubdivisions()) + " boundary " + Num(pMesh.GetBoundaryRule()) + " borders " +
             Num(pMesh.GetPreserveBorders()) + " hard edges " + Num(pMesh.GetPreserveHardEdges()) + " propagate " +
             Num(pMesh.GetPropagateEdgeHardness()));
    }

    void NurbsCurve(const FbxNurbsCurve& pCurve) {
        Line("  nurbs curve order " + Num(pCurve.GetOrder()) + " dimension " + Num(int(pCurve.GetDimension())) +
             " step " + Num(pCurve.GetStep()) + " type " + Num(int(pCurve.GetType())));
        Items("knots", pCurve.GetKnotCount(), [&](int i) { return Num(pCurve.GetKnotVector()[i]); });
    }

    // A template because it needs only the method names that both NURBS surface classes offer, not
    // a common base class.
    template <class G>
    void Grid(const G& pGrid) {
        Line("  grid counts " + Num(pGrid.GetUCount()) + " " + Num(pGrid.GetVCount()) + " types " +
             Num(int(pGrid.GetNurbsUType())) + " " + Num(int(pGrid.GetNurbsVType())) + " orders " +
             Num(pGrid.GetUOrder()) + " " + Num(pGrid.GetVOrder()) + " steps " + Num(pGrid.GetUStep()) + " " +
             Num(pGrid.GetVStep()) + " display " + Num(int(pGrid.GetSurfaceDisplayMode())) + " flips " +
             Num(pGrid.GetApplyFlipU()) + " " + Num(pGrid.GetApplyFlipV()));
        Items("knots u", pGrid.KnotCountU(), [&](int i) { return Num(pGrid.KnotVectorU()[i]); });
        Items("knots v", pGrid.KnotCountV(), [&](int i) { return Num(pGrid.KnotVectorV()[i]); });
    }

    void Polyline(const FbxLine& pLine) {
        Items("line indices", pLine.GetIndexArraySize(), [&](int i) { return Num(pLine.GetPointIndexAt(i)); });
        Items("line ends", pLine.GetEndPointCount(), [&](int i) { return Num(pLine.GetEndPointAt(i)); });
    }

    void Patch(const FbxPatch& pPatch) {
        Line("  patch counts " + Num(pPatch.GetUCount()) + " " + Num(pPatch.GetVCount()) + " types " +
             Num(int(pPatch.GetPatchUType())) + " " + Num(int(pPatch.GetPatchVType())) + " steps " +
             Num(pPatch.GetUStep()) + " " + Num(pPatch.GetVStep()) + " display " +
             Num(int(pPatch.GetSurfaceDisplayMode())) + " closed " + Num(pPatch.GetClosedU()) + " " +
             Num(pPatch.GetClosedV()) + " capped " + Num(pPatch.GetCappedUBottom()) + " " +
             Num(pPatch.GetCappedUTop()) + " " + Num(pPatch.GetCappedVBottom()) + " " + Num(pPatch.GetCappedVTop()));
    }

    void Cluster(const FbxCluster& pCluster) {
        // One matrix is reused for all four transforms. Each line is turned into text before the
        // next call overwrites it.
        FbxAMatrix m;
        Line("  cluster link " + Ref(pCluster.GetLink()) + " mode " + Num(int(pCluster.GetLinkMode())) +
             " associate " + Ref(pCluster.GetAssociateModel()) + " user data " + Quote(pCluster.GetUserDataID()) +
             " " + Quote(pCluster.GetUserData()) + " legacy names " + Quote(pCluster.GetLegacyLinkName()) + " " +
             Quote(pCluster.GetLegacyAssociateModelName()));
        Line("  cluster transform " + MatrixText(pCluster.GetTransformMatrix(m)));
        Line("  cluster link transform " + MatrixText(pCluster.GetTransformLinkMatrix(m)));
        Line("  cluster associate transform " + MatrixText(pCluster.GetTransformAssociateModelMatrix(m)));
        Line("  cluster parent transform " + MatrixText(pCluster.GetTransformParentMatrix(m)));
        // Index and weight are read at the same position of two parallel arrays: point 12 with
        // weight 0.5 prints as "12 0.5;".
        Items("cluster weights", pCluster.GetControlPointIndicesCount(), [&](int i) {
            return Num(pCluster.GetControlPointIndexArray()[i]) + " " + Num(pCluster.GetControlPointWeightArray()[i]);
        });
    }

    void Skin(const FbxSkin& pSkin) {
        Line("  skin accuracy " + Num(pSkin.GetDeformAccuracy()) + " type " + Num(int(pSkin.GetSkinningType())));
        Items("skin blend weights", pSkin.GetControlPointIndicesCount(), [&](int i) {
            return Num(pSkin.GetControlPointIndexArray()[i]) + " " + Num(pSkin.GetControlPointBlendWeightArray()[i]);
        });
    }

    void BlendChannel(const FbxBlendShapeChannel& pChannel) {
        // The number of full weights is printed apart from the number of shapes, so that lists of
        // unequal length can be noticed.
        Line("  full weights count " + Num(pChannel.GetFullWeightsCount()));
        Items("target shapes", pChannel.GetTargetShapeCount(), [&](int i) {
            return Ref(pChannel.GetTargetShape(i)) + " " + Num(pChannel.GetTargetShapeFullWeight(i));
        });
    }

    void Pose(FbxPose& pPose) {
        Line("  pose type " + std::string(pPose.GetTypeLetter()) + " entries " + Num(pPose.GetCount()));
        // Entries get a line each instead of going through Items, since every one carries a whole
        // matrix. Their nodes were numbered by Collect.
        for (int i = 0; i < pPose.GetCount(); ++i)
            Line("    entry " + Num(i) + " " + Ref(pPose.GetNode(i)) + " local " + Num(pPose.IsLocalMatrix(i)) + " " +
                 MatrixText(pPose.GetMatrix(i)));
    }

    void Curve(const FbxAnimCurve& pCurve) {
        Line("  curve default " + Num(pCurve.GetDefaultValue()) + " pre " + Num(int(pCurve.GetPreExtrapolation())) +
             " " + Num(pCurve.GetPreExtrapolationCount()) + " post " + Num(int(pCurve.GetPostExtrapolation())) + " " +
             Num(pCurve.GetPostExtrapolationCount()));
        Items("keys", pCurve.KeyGetCount(), [&](int i) {
            // The key is held in a local because attr is a reference reached through it and must
            // not outlive it.
            const FbxAnimCurveKey key = pCurve.KeyGet(i);
            const KFCurveKeyAttr& attr = key.GetImpl()->Attr();
            // Flags and the four data values are written in hexadecimal without decoding, so a
            // difference shows whatever interpolation the key uses.
            return TimeText(key.GetTime()) + " " + Num(key.GetValue()) + " " + Hex(attr.mFlags) + " " +
                   Hex(attr.mData[0]) + " " + Hex(attr.mData[1]) + " " + Hex(attr.mData[2]) + " " + Hex(attr.mData[3]);
        });
    }

    void Takes(const FbxDocument& pDocument) {
        for (int i = 0; i < pDocument.GetTakeDescriptorCount(); ++i) {
            const FbxTakeDescriptor& take = *pDocument.GetTakeDescriptor(i);
            std::string line = "  take " + Quote(take.mName) + " as " + Quote(take.mImportName) + " " +
                               Quote(take.mDescription) + " local " + SpanText(take.mLocalTimeSpan) + " reference " +
                               SpanText(take.mReferenceTimeSpan) + " select " + Num(take.mSelect) + " offset " +
                               TimeText(take.mImportOffset) + " kind " + Num(take.mImportOffsetType) + " layers";
            // Name and id of each layer follow in pairs; with no layers, "layers" is followed
            // directly by "current".
            for (const auto& layer : take.mLayerInfoList) line += " " + Quote(layer.mName) + " " + Num(layer.mId);
            Line(line + " current " + Num(take.mCurrentLayer));
        }
    }

    // True lists every property on its own line, false sums up the ones AsDeclared accepts.
    bool mFull;
    // The position of an object is its number. Entries are only appended, so a number once given
    // stays valid.
    std::vector<FbxObject*> mObjects;
    // The reverse of mObjects, filled together with it in Add; the two must stay in step for Ref
    // to be right.
    std::unordered_map<const FbxObject*, int> mIndex;
    std::string mOut;
};

}  // namespace

// Masking makes dumps from different folders comparable: with the mask "/tmp/a", the text
// "/tmp/a/x.fbx" becomes "<work>/x.fbx". An empty mask changes nothing.
std::string DumpScene(FbxScene& pScene, const std::string& pMask, bool pFull) {
    return Replaced(Dumper(pScene, pFull).Text(), pMask, "<work>");
}

std::string DumpImporter(FbxImporter& pImporter) {
    // The importer must have header information, as the pointer is followed without a test.
    const FbxIOFileHeaderInfo& header = *pImporter.GetFileHeaderInfo();
    const FbxLocalDateTime& t = header.mCreationTimeStamp;
    const FbxHeaderCameraResolution& camera = header.mCurrentCameraResolution;
    // Zero is what gets printed if GetFileVersion does not set a part.
    int major = 0, minor = 0, revision = 0;
    pImporter.GetFileVersion(major, minor, revision);
    std::string out = "header version " + Num(header.mFileVersion) + " (" + Num(major) + "." + Num(minor) + "." +
                      Num(revision) + ") creator " + Quote(header.mCreator) + " io plug-in " +
                      Num(header.mFlagIOPlugin) + " ple " + Num(header.mFlagPLE) + "\n";
    // The stamp and the camera are printed only when the header marks them as present, so unset
    // fields do not enter the dump. Numbers in the stamp are not padded: month 3 prints as 3, not
    // 03.
    if (header.mCreationTimeStampPresent)
        out += "header stamp " + Num(t.mYear) + "-" + Num(t.mMonth) + "-" + Num(t.mDay) + " " + Num(t.mHour) + ":" +
               Num(t.mMinute) + ":" + Num(t.mSecond) + "." + Num(t.mMillisecond) + "\n";
    if (camera.mIsSet)
        out += "header camera " + Quote(camera.mCameraName) + " " + Quote(camera.mCameraResolutionMode) + " " +
               Num(camera.mCameraResolutionW) + " " + Num(camera.mCameraResolutionH) + "\n";
    out += "importer time mode " + Num(pImporter.GetFileTimeMode()) + " stacks " + Num(pImporter.GetAnimStackCount()) +
           " active " + Quote(pImporter.GetActiveAnimStackName()) + "\n";
    return out;
}

}  // namespace formatguard
