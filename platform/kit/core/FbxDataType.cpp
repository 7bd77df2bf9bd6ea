/*
 * Keeps the table of data types and the handles that refer to them. A FbxDataType is one pointer
 * to an Info record, and copying, assigning and destroying handles moves the count of records made
 * at run time, while the constant records behind the global types are left uncounted. Records
 * chain to a base through mBase: Is walks that chain, and Release walks it to free what nobody
 * holds. Names lead to types through a hash table built from the same constant rows that
 * GetNameForIO scans in the other direction.
 */
#include "kit/core/FbxDataType.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

// A registration: static for the kit's globals (never counted), or made at
// run time by the constructors that name a new type (counted, freed with the
// last copy).
struct FbxDataType::Info {
    // Points to a literal in a static record, and in a made one to the bytes that follow the
    // record in the same block, so it lives exactly as long as the record.
    const char* mName;
    // Not enough to tell types apart: Compound and Event both carry eFbxUndefined, and many types
    // share eFbxDouble.
    EFbxType mType;
    // Null ends the chain. A made record owns one count on its base, which Release gives back when
    // the record is freed.
    const Info* mBase;
    // Mutable because handles reach records through const pointers and still have to count.
    mutable int mRefs;  // -1 for the kit's static registrations
};

namespace {

using Info = FbxDataType::Info;

// Every global: its name as files write it, the value-type code, its base.
#define FBXKIT_INFO(Name, Text, Code, Base) constexpr Info k##Name{Text, Code, Base, -1};
// The basic types stand first because a derived row takes the address of its base, which must
// already be declared. A derived row repeats the code of its base, since ToEnum reads the code
// from the record itself and doesn't follow the chain.
FBXKIT_INFO(Undefined, "Undefined", eFbxUndefined, nullptr)
FBXKIT_INFO(Char, "Byte", eFbxChar, nullptr)
FBXKIT_INFO(UChar, "UByte", eFbxUChar, nullptr)
FBXKIT_INFO(Short, "Short", eFbxShort, nullptr)
FBXKIT_INFO(UShort, "UShort", eFbxUShort, nullptr)
FBXKIT_INFO(UInt, "UInteger", eFbxUInt, nullptr)
FBXKIT_INFO(LongLong, "LongLong", eFbxLongLong, nullptr)
FBXKIT_INFO(ULongLong, "ULongLong", eFbxULongLong, nullptr)
FBXKIT_INFO(HalfFloat, "HalfFloat", eFbxHalfFloat, nullptr)
FBXKIT_INFO(Bool, "Bool", eFbxBool, nullptr)
FBXKIT_INFO(Int, "Integer", eFbxInt, nullptr)
FBXKIT_INFO(Float, "Float", eFbxFloat, nullptr)
FBXKIT_INFO(Double, "Number", eFbxDouble, nullptr)
FBXKIT_INFO(Double2, "Vector2", eFbxDouble2, nullptr)
FBXKIT_INFO(Double3, "Vector", eFbxDouble3, nullptr)
FBXKIT_INFO(Double4, "Vector4", eFbxDouble4, nullptr)
FBXKIT_INFO(Double4x4, "Matrix", eFbxDouble4x4, nullptr)
FBXKIT_INFO(Enum, "Enum", eFbxEnum, nullptr)
FBXKIT_INFO(StringList, "stringlist", eFbxEnumM, nullptr)
FBXKIT_INFO(String, "KString", eFbxString, nullptr)
FBXKIT_INFO(Time, "Time", eFbxTime, nullptr)
FBXKIT_INFO(Reference, "Reference", eFbxReference, nullptr)
FBXKIT_INFO(Blob, "Blob", eFbxBlob, nullptr)
FBXKIT_INFO(Distance, "Distance", eFbxDistance, nullptr)
FBXKIT_INFO(DateTime, "DateTime", eFbxDateTime, nullptr)
FBXKIT_INFO(Compound, "Compound", eFbxUndefined, nullptr)
FBXKIT_INFO(Event, "event", eFbxUndefined, nullptr)
FBXKIT_INFO(Action, "Action", eFbxBool, &kBool)
FBXKIT_INFO(CharPtr, "charptr", eFbxString, &kString)
FBXKIT_INFO(Alias, "Alias", eFbxEnum, &kEnum)
FBXKIT_INFO(Presets, "Presets", eFbxEnum, &kEnum)
FBXKIT_INFO(Statistics, "Statistics", eFbxString, &kString)
FBXKIT_INFO(Units, "Units", eFbxString, &kString)
FBXKIT_INFO(Warning, "Warning", eFbxString, &kString)
FBXKIT_INFO(Web, "Web", eFbxString, &kString)
FBXKIT_INFO(TextLine, "TextLine", eFbxString, &kString)
FBXKIT_INFO(Url, "Url", eFbxString, &kString)
FBXKIT_INFO(XRefUrl, "XRefUrl", eFbxString, &kString)
FBXKIT_INFO(ReferenceObject, "object", eFbxReference, &kReference)
FBXKIT_INFO(ReferenceProperty, "ReferenceProperty", eFbxReference, &kReference)
FBXKIT_INFO(VisibilityInheritance, "Visibility Inheritance", eFbxBool, &kBool)
FBXKIT_INFO(TimeCode, "TimeCode", eFbxDouble3, &kDouble3)
FBXKIT_INFO(Color3, "Color", eFbxDouble3, &kDouble3)
FBXKIT_INFO(Color4, "ColorAndAlpha", eFbxDouble4, &kDouble4)
FBXKIT_INFO(Real, "Real", eFbxDouble, &kDouble)
FBXKIT_INFO(Intensity, "Intensity", eFbxDouble, &kDouble)
FBXKIT_INFO(ConeAngle, "ConeAngle", eFbxDouble, &kDouble)
FBXKIT_INFO(Fog, "Fog", eFbxDouble, &kDouble)
FBXKIT_INFO(FieldOfView, "FieldOfView", eFbxDouble, &kDouble)
FBXKIT_INFO(FieldOfViewX, "FieldOfViewX", eFbxDouble, &kDouble)
FBXKIT_INFO(FieldOfViewY, "FieldOfViewY", eFbxDouble, &kDouble)
FBXKIT_INFO(OpticalCenterX, "OpticalCenterX", eFbxDouble, &kDouble)
FBXKIT_INFO(OpticalCenterY, "OpticalCenterY", eFbxDouble, &kDouble)
FBXKIT_INFO(Roll, "Roll", eFbxDouble, &kDouble)
FBXKIT_INFO(Shape, "Shape", eFbxDouble, &kDouble)
FBXKIT_INFO(Weight, "Weight", eFbxDouble, &kDouble)
FBXKIT_INFO(Visibility, "Visibility", eFbxDouble, &kDouble)
FBXKIT_INFO(IKReachTranslation, "IK Reach Translation", eFbxDouble, &kDouble)
FBXKIT_INFO(IKReachRotation, "IK Reach Rotation", eFbxDouble, &kDouble)
FBXKIT_INFO(Occlusion, "Occlusion", eFbxDouble, &kDouble)
FBXKIT_INFO(TimeWarp, "TimeWarp", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialAmbientFactor, "AmbientFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialDiffuseFactor, "DiffuseFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialEmissiveFactor, "EmissiveFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialReflectionFactor, "ReflectionFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialShininess, "Shininess", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialSpecularFactor, "SpecularFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialTransparencyFactor, "TransparencyFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(MaterialCommonFactor, "CommonFactor", eFbxDouble, &kDouble)
FBXKIT_INFO(LocalTranslation, "Lcl Translation", eFbxDouble3, &kDouble3)
FBXKIT_INFO(LocalRotation, "Lcl Rotation", eFbxDouble3, &kDouble3)
FBXKIT_INFO(LocalScaling, "Lcl Scaling", eFbxDouble3, &kDouble3)
FBXKIT_INFO(Translation, "Translation", eFbxDouble3, &kDouble3)
FBXKIT_INFO(Rotation, "Rotation", eFbxDouble3, &kDouble3)
FBXKIT_INFO(Scaling, "Scaling", eFbxDouble3, &kDouble3)
FBXKIT_INFO(LookAt, "LookAt", eFbxDouble3, &kDouble3)
FBXKIT_INFO(Orientation, "Orientation", eFbxDouble3, &kDouble3)
FBXKIT_INFO(HSB, "HSB", eFbxDouble3, &kDouble3)
FBXKIT_INFO(TextureRotation, "Texture Rotation", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialAmbient, "Ambient", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialDiffuse, "Diffuse", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialEmissive, "Emissive", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialSpecular, "Specular", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialBump, "Bump", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialNormalMap, "NormalMap", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialReflection, "Reflection", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialTransparentColor, "TransparentColor", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialDisplacement, "Displacement", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialVectorDisplacement, "VectorDisplacement", eFbxDouble3, &kDouble3)
FBXKIT_INFO(MaterialCommonTexture, "CommonTexture", eFbxDouble3, &kDouble3)
FBXKIT_INFO(ScalingUV, "Scaling UV", eFbxDouble2, &kDouble2)
FBXKIT_INFO(TranslationUV, "Translation UV", eFbxDouble2, &kDouble2)
FBXKIT_INFO(Quaternion, "Quaternion", eFbxDouble4, &kDouble4)
FBXKIT_INFO(LocalQuaternion, "Lcl Quaternion", eFbxDouble4, &kDouble4)
FBXKIT_INFO(TransformMatrix, "TransformMatrix", eFbxDouble4x4, &kDouble4x4)
FBXKIT_INFO(TranslationMatrix, "TranslationMatrix", eFbxDouble4x4, &kDouble4x4)
FBXKIT_INFO(RotationMatrix, "RotationMatrix", eFbxDouble4x4, &kDouble4x4)
FBXKIT_INFO(ScalingMatrix, "ScalingMatrix", eFbxDouble4x4, &kDouble4x4)
FBXKIT_INFO(CameraIndex, "CameraIndex", eFbxInt, &kInt)
FBXKIT_INFO(LayerElementUndefined, "LayerElementUndefined", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementNormal, "LayerElementNormal", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementBinormal, "LayerElementBinormal", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementTangent, "LayerElementTangent", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementMaterial, "LayerElementMaterial", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementTexture, "LayerElementTexture", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementPolygonGroup, "LayerElementPolygonGroup", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementUV, "LayerElementUV", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementVertexColor, "LayerElementVertexColor", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementSmoothing, "LayerElementSmoothing", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementCrease, "LayerElementCrease", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementHole, "LayerElementHole", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementUserData, "LayerElementUserData", eFbxReference, &kReference)
FBXKIT_INFO(LayerElementVisibility, "LayerElementVisibility", eFbxReference, &kReference)
#undef FBXKIT_INFO

// Every registration, for look-up by name.
#define FBXKIT_INFO_ADDRESS(Name) &k##Name,
constexpr const Info* kRegistered[] = {FBXKIT_DATA_TYPES(FBXKIT_INFO_ADDRESS)};
#undef FBXKIT_INFO_ADDRESS

// Names for files: where a type is written by a name other than its own
// (animatable properties are written by their own name), in this order; a
// type not listed takes the first row of its code.
struct IONameRow {
    const Info* mInfo;
    const char* mIOName;
};
// The order matters for types without a row. Color3 stands before Double3, so Translation, also
// over eFbxDouble3, gets "ColorRGB"; Shape, over eFbxDouble, gets "double". Moving a row can
// change the name written for other types.
constexpr IONameRow kIONames[] = {
    {&kChar, "Byte"},
    {&kUChar, "UByte"},
    {&kShort, "Short"},
    {&kUShort, "UShort"},
    {&kUInt, "UInteger"},
    {&kLongLong, "LongLong"},
    {&kULongLong, "ULongLong"},
    {&kHalfFloat, "HalfFloat"},
    {&kAction, "Action"},
    {&kBool, "bool"},
    {&kInt, "int"},
    {&kColor3, "ColorRGB"},
    {&kColor4, "ColorRGBA"},
    {&kTime, "KTime"},
    {&kTimeCode, "KTimeCode"},
    {&kEnum, "enum"},
    {&kDouble, "double"},
    {&kDouble2, "Vector2D"},
    {&kDouble3, "Vector3D"},
    {&kDouble4, "Vector4D"},
    {&kReferenceProperty, "ReferenceProperty"},
    {&kString, "KString"},
    {&kReferenceObject, "object"},
    {&kEvent, "event"},
    {&kStringList, "stringlist"},
    {&kFloat, "float"},
    {&kCharPtr, "charptr"},
    {&kBlob, "Blob"},
    {&kDouble4x4, "matrix4x4"},
    {&kCompound, "Compound"},
    {&kDistance, "Distance"},
    {&kPresets, "Presets"},
    {&kStatistics, "Statistics"},
    {&kUnits, "Units"},
    {&kWarning, "Warning"},
    {&kDateTime, "DateTime"},
    {&kWeb, "Web"},
    {&kTextLine, "TextLine"},
    {&kAlias, "Alias"},
    {&kVisibilityInheritance, "Visibility Inheritance"},
};

// The basic type of each value-type code.
const Info* BasicInfoOf(EFbxType pType) {
    // Indexed by the code itself, so the entries must follow the enum from 0 to 23: eFbxDouble3 is
    // 14 and picks the fifteenth entry, kDouble3. A new code without an entry here would leave a
    // null at the end and be taken for an unknown code.
    static constexpr const Info* kByCode[eFbxTypeCount] = {
        &kUndefined, &kChar,   &kUChar,   &kShort,     &kUShort,    &kUInt,     &kLongLong,  &kULongLong,
        &kHalfFloat, &kBool,   &kInt,     &kFloat,     &kDouble,    &kDouble2,  &kDouble3,   &kDouble4,
        &kDouble4x4, &kEnum,   &kString,  &kTime,      &kReference, &kBlob,     &kDistance,  &kDateTime};
    // This code is -17, so it has to be handled before the range test, which turns negative codes
    // away.
    if (pType == eFbxEnumM) return &kStringList;
    if (pType < 0 || pType >= eFbxTypeCount) return nullptr;
    return kByCode[pType];
}

// Puts the record and its name into one block, so a single FbxFree releases both. The caller must
// already have counted pBase, as this only stores the pointer. A null name is stored as an empty
// one.
const Info* MakeInfo(const char* pName, EFbxType pType, const Info* pBase) {
    const char* name = pName ? pName : "";
    size_t length = std::strlen(name);
    void* block = FbxMalloc(sizeof(Info) + length + 1);
    char* text = static_cast<char*>(block) + sizeof(Info);
    std::memcpy(text, name, length + 1);
    // The count starts at 1 for the handle that receives the record, so the constructors don't
    // call Acquire on it afterwards.
    return new (block) Info{text, pType, pBase, 1};
}

}  // namespace

// Constant initialization makes these globals ready before any constructor of a static object
// runs, so such constructors in other source files can use them. Each name in the list needs a
// matching row above, or the k-name it expands to doesn't exist.
#define FBXKIT_DEFINE_DATA_TYPE(Name) constinit const FbxDataType Fbx##Name##DT{&k##Name};
FBXKIT_DATA_TYPES(FBXKIT_DEFINE_DATA_TYPE)
#undef FBXKIT_DEFINE_DATA_TYPE

FbxDataType::FbxDataType(const char* pName, EFbxType pType) {
    // The basic type is looked up only to check the code; an unknown code leaves the handle
    // invalid. The new type gets no base, so one named "Mass" over eFbxDouble is not a kind of
    // FbxDoubleDT, whereas deriving it from FbxDoubleDT makes it one.
    if (BasicInfoOf(pType)) mInfo = MakeInfo(pName, pType, nullptr);
}

FbxDataType::FbxDataType(const char* pName, const FbxDataType& pBase) {
    if (!pBase.mInfo) return;
    // This count belongs to the new record, not to pBase's handle: it keeps the base alive even
    // after every handle to the base is gone. For a static base it does nothing.
    pBase.Acquire();
    mInfo = MakeInfo(pName, pBase.mInfo->mType, pBase.mInfo);
}

// Shares the static record of the code and needs no counting.
FbxDataType::FbxDataType(EFbxType pType) : mInfo(BasicInfoOf(pType)) {}

FbxDataType::FbxDataType(const FbxDataType& pOther) : mInfo(pOther.mInfo) { Acquire(); }

FbxDataType& FbxDataType::operator=(const FbxDataType& pOther) {
    // Needed for self-assignment: Release sets mInfo to null, so without this test the handle
    // would read back its own null and turn invalid. It also saves the counting when both handles
    // share a record.
    if (mInfo != pOther.mInfo) {
        pOther.Acquire();
        Release();
        mInfo = pOther.mInfo;
    }
    return *this;
}

FbxDataType::~FbxDataType() { Release(); }

void FbxDataType::Acquire() const {
    // Static records carry -1 and are never written to, which lets them be constants.
    if (mInfo && mInfo->mRefs >= 0) ++mInfo->mRefs;
}

void FbxDataType::Release() {
    // A made type holds a reference on its base, so chains go together.
    for (const Info* at = mInfo; at && at->mRefs >= 0 && --at->mRefs == 0;) {
        // The base is read before the record is freed, and the loop then drops the count the
        // record held on it. If B derives from made type A and A's own handle is already gone,
        // dropping the last B takes B from 1 to 0, frees it, then does the same to A. With a
        // handle to A still around, A goes from 2 to 1 and the loop stops. A static record stops
        // it at once.
        const Info* base = at->mBase;
        FbxFree(const_cast<Info*>(at));
        at = base;
    }
    mInfo = nullptr;
}

// The text belongs to the record: for a made type the pointer is good only while some handle or
// derived type still holds it.
const char* FbxDataType::GetName() const { return mInfo ? mInfo->mName : ""; }

const char* FbxDataType::GetNameForIO() const {
    if (!mInfo) return "unknown";
    // A row for this very record wins over one that merely shares its code, hence two passes:
    // Color4 finds "ColorRGBA" in the first, while Url has no row and gets "KString" in the
    // second. Records are compared by address, so a made type goes to the second pass even if its
    // name equals a listed one.
    for (const IONameRow& row : kIONames)
        if (row.mInfo == mInfo) return row.mIOName;
    for (const IONameRow& row : kIONames)
        if (row.mInfo->mType == mInfo->mType) return row.mIOName;
    // Each code that BasicInfoOf accepts has a row, so in practice "unknown" stands for the
    // invalid type.
    return "unknown";
}

// An invalid handle gives the same answer as the valid types over eFbxUndefined, so use Valid to
// tell them apart.
EFbxType FbxDataType::ToEnum() const { return mInfo ? mInfo->mType : eFbxUndefined; }

FbxDataType FbxDataType::GetBase() const {
    FbxDataType base;
    if (mInfo && mInfo->mBase) {
        // The handle starts out empty, so there is nothing to release before the pointer is set;
        // it then takes its own count and can outlive this type.
        base.mInfo = mInfo->mBase;
        base.Acquire();
    }
    return base;
}

bool FbxDataType::Is(const FbxDataType& pOther) const {
    // Nothing is a kind of the invalid type, not even another invalid one, although operator==
    // calls two invalid handles equal.
    if (!pOther.mInfo) return false;
    // For FbxColor3DT against FbxDouble3DT, "Color" doesn't match "Vector", then its base does, so
    // the answer is true. The other way round the chain ends after one step and gives false.
    for (const Info* at = mInfo; at; at = at->mBase)
        if (SameType(at, pOther.mInfo)) return true;
    return false;
}

bool FbxDataType::SameType(const Info* pA, const Info* pB) {
    if (pA == pB) return true;
    if (!pA || !pB) return false;
    // The base plays no part: a type made as "Vector" over eFbxDouble3 equals FbxDouble3DT though
    // it is a separate record. Names are compared with case.
    return pA->mType == pB->mType && std::strcmp(pA->mName, pB->mName) == 0;
}

bool FbxDataType::operator==(const FbxDataType& pOther) const { return SameType(mInfo, pOther.mInfo); }

FbxDataType FbxDataTypeFromEnum(EFbxType pType) { return FbxDataType(pType); }

namespace {
// Every name a type goes by, hashed: the registered names first, then the
// names files give basic types ("double", "Vector3D", ...); the first of a
// name answers. Made on first use; the ordinary heap, never destroyed.
const std::unordered_map<std::string_view, const Info*>& TypesByName() {
    // The keys are views of the names, not copies, which works because only static records go in.
    // Types made at run time are therefore not found by name.
    static const auto* table = [] {
        auto* made = new std::unordered_map<std::string_view, const Info*>();
        // try_emplace keeps an entry that is already there, so registered names take precedence.
        // "Vector" comes from this loop and "Vector3D" from the next, both leading to Double3.
        for (const Info* info : kRegistered) made->try_emplace(info->mName, info);
        for (const IONameRow& row : kIONames) made->try_emplace(row.mIOName, row.mInfo);
        return made;
    }();
    return *table;
}
}  // namespace

FbxDataType FbxLookupDataType(const char* pName) {
    // A null or empty name gives the invalid type, the same as a name that isn't found, so callers
    // check Valid on the result.
    if (!pName || !*pName) return {};
    const auto& table = TypesByName();
    const auto found = table.find(std::string_view(pName));
    return found == table.end() ? FbxDataType() : FbxDataType(found->second);
}

// Counts only the multi-value layouts: eFbxDouble, though a double itself, gives 0 and not 1.
int FbxDoubleCountOf(EFbxType pType) {
    switch (pType) {
        case eFbxDouble2: return 2;
        case eFbxDouble3: return 3;
        case eFbxDouble4: return 4;
        case eFbxDouble4x4: return 16;
        default: return 0;
    }
}
