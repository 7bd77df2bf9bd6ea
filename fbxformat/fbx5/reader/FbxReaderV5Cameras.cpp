// FBX 5 cameras: the block of camera fields in a node's "Model" block (and
// in a producer camera's "Camera" block of the settings), read and written
// from one table, with the format names and the version rules older files
// follow.

#include "fbxformat/fbx5/reader/FbxReaderV5Cameras.h"

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxNodeAttributeFields.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxNode.h"

namespace {

// Carries camera settings between an FBX 5 block and an FbxCamera, in both directions from one
// table of rows. Reading takes the block's version first, then the view fields through the shared
// reader, and in the older layout goes on through the rows: plain rows move one value or triple
// into a property, special rows depend on the version or join several fields. Writing walks the
// same rows in order and always produces the one fixed block version. Single numbers of plain rows
// travel as doubles, whatever their kind in the file.
const char* const kFormatNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                    "640x480", "320x200", "320x240", "128x128", "Full Screen"};
// The position in this table, as in the format names above, is the number cast to and from the
// FbxCamera enumeration, so entries must not be reordered or inserted in the middle. Entry 0 also
// serves numbers outside the table.
const char* const kApertureNames[] = {"Custom",
                                      "16mm Theatrical",
                                      "Super 16mm",
                                      "35mm Academy",
                                      "35mm TV Projection",
                                      "35mm Full Aperture",
                                      "35mm 1.85 Projection",
                                      "35mm Anamorphic",
                                      "70mm Projection",
                                      "VistaVision",
                                      "Dynavision",
                                      "Imax"};
constexpr int kFormatCount = static_cast<int>(sizeof kFormatNames / sizeof *kFormatNames);
constexpr int kApertureCount = static_cast<int>(sizeof kApertureNames / sizeof *kApertureNames);

// The block version the writer produces, and the versions that changed the
// block: aspect sizes as doubles after 116, the focal length instead of the
// angle of view from 210.
constexpr int kCameraVersion = 220;
// Inclusive: a block of version 116 still holds integers, one of version 117 holds doubles. A
// block without "Version" counts as 0 and so as integer too.
constexpr int kLastIntegerAspectVersion = 116;
// The first version of the new rule: 209 still gives the angle of view, 210 the focal length.
constexpr int kFocalLengthVersion = 210;
constexpr double kDefaultFocalLength = 35.0;
// "DisplayMode" bits, lowest first, and the mode of blocks without one
// (centred, ratio kept).
const char* const kDisplayModeBits[] = {"BackPlateFitImage", "BackPlateCenter", "BackPlateKeepRatio", "BackPlateCrop"};
// 6 is binary 0110, so bits 1 and 2 turn on BackPlateCenter and BackPlateKeepRatio, while
// BackPlateFitImage and BackPlateCrop are off.
constexpr int kDefaultDisplayMode = 6;

// The form of a value in the file, which picks the container call. On the camera's side the
// properties are asked for and set as doubles in each case.
enum class Kind { eBool, eInt, eDouble, eDouble3 };
// Steers reading only. The writer goes by mSpecial alone, so rows of the first three rules are all
// written as plain fields.
enum class Rule {
    eOlder,           // older layout only, with the row's default when absent
    eOlderIfPresent,  // older layout only, nothing set when absent
    eView,            // both layouts, read with the fields newer files share
    eSpecial,         // its own code on both sides
};
// A row with Rule::eSpecial needs a value other than eNone here; with eNone it would be skipped on
// reading and yet written as a plain field.
enum class Special { eNone, eFormat, eAspect, eApertureFormat, eFilmSize, eFocalLength, eAngleOfView, eMedia, eDisplayMode, eLens };

// mProperty is null where the special code reaches the camera through its own calls. mDefault
// takes effect only under Rule::eOlder: single numbers use its first entry, triples all three, and
// entries a row leaves out are 0.
struct CameraField {
    const char* mField;
    const char* mProperty;
    Kind mKind;
    Rule mRule;
    double mDefault[3];
    Special mSpecial = Special::eNone;
};

// In the order the writer writes them, after "Type", "TypeFlags", "Version"
// and "Name".
const CameraField kCameraFields[] = {
    {"Position", "Position", Kind::eDouble3, Rule::eView, {}},
    {"Up", "UpVector", Kind::eDouble3, Rule::eView, {}},
    {"LookAt", "InterestPosition", Kind::eDouble3, Rule::eView, {}},
    {"Roll", "Roll", Kind::eDouble, Rule::eOlder, {0}},
    {"TurnTable", "TurnTable", Kind::eDouble, Rule::eOlderIfPresent, {}},
    // The second "Type" of a model block: the first names the attribute.
    {"Type", "CameraProjectionType", Kind::eInt, Rule::eOlder, {0}},
    {"FormatName", nullptr, Kind::eInt, Rule::eSpecial, {}, Special::eFormat},
    {"AspectType", nullptr, Kind::eInt, Rule::eSpecial, {}, Special::eAspect},
    {"PixelRatio", "PixelAspectRatio", Kind::eDouble, Rule::eOlder, {1}},
    {"NearPlane", "NearPlane", Kind::eDouble, Rule::eOlder, {10}},
    {"FarPlane", "FarPlane", Kind::eDouble, Rule::eOlder, {4000}},
    {"CameraLock", "LockMode", Kind::eBool, Rule::eOlder, {0}},
    {"ApertureFormat", nullptr, Kind::eInt, Rule::eSpecial, {}, Special::eApertureFormat},
    {"ApertureMode", "ApertureMode", Kind::eInt, Rule::eOlder, {0}},
    {"CameraAperture", nullptr, Kind::eDouble, Rule::eSpecial, {}, Special::eFilmSize},
    {"SqueezeRatio", "FilmSqueezeRatio", Kind::eDouble, Rule::eOlder, {0}},
    {"FocalLength", "FocalLength", Kind::eDouble, Rule::eSpecial, {}, Special::eFocalLength},
    {"Aperture", "FieldOfView", Kind::eDouble, Rule::eSpecial, {}, Special::eAngleOfView},
    {"FieldOfViewXProperty", "FieldOfViewX", Kind::eDouble, Rule::eOlderIfPresent, {}},
    {"FieldOfViewYProperty", "FieldOfViewY", Kind::eDouble, Rule::eOlderIfPresent, {}},
    {"OpticalCenterXProperty", "OpticalCenterX", Kind::eDouble, Rule::eOlderIfPresent, {}},
    {"OpticalCenterYProperty", "OpticalCenterY", Kind::eDouble, Rule::eOlderIfPresent, {}},
    {"Media", nullptr, Kind::eInt, Rule::eSpecial, {}, Special::eMedia},
    {"ViewFrustumPlane", "ViewFrustumBackPlaneMode", Kind::eInt, Rule::eOlder, {2}},
    {"ForegroundTransparent", "ShowFrontplate", Kind::eBool, Rule::eOlder, {1}},
    {"BackgroundTreshold", "BackgroundAlphaTreshold", Kind::eDouble, Rule::eOlder, {0.5}},
    {"DisplayMode", nullptr, Kind::eInt, Rule::eSpecial, {}, Special::eDisplayMode},
    {"ViewFrustumPlaneDistance", "BackPlaneDistance", Kind::eDouble, Rule::eOlder, {100}},
    {"ViewFrustumPlaneDistanceMode", "BackPlaneDistanceMode", Kind::eInt, Rule::eOlder, {0}},
    {"ViewLookAt", "ViewCameraToLookAt", Kind::eBool, Rule::eOlder, {1}},
    {"ViewFrustum", "ViewFrustumNearFarPlane", Kind::eBool, Rule::eOlder, {0}},
    {"ShowGrid", "ShowGrid", Kind::eBool, Rule::eOlder, {1}},
    {"ShowAzimut", "ShowAzimut", Kind::eBool, Rule::eOlder, {1}},
    {"ShowName", "ShowName", Kind::eBool, Rule::eOlder, {1}},
    {"ShowInfoOnMoving", "ShowInfoOnMoving", Kind::eBool, Rule::eView, {}},
    {"ShowTimeCode", "ShowTimeCode", Kind::eBool, Rule::eOlder, {0}},
    {"DisplaySafeArea", "DisplaySafeArea", Kind::eBool, Rule::eOlder, {0}},
    {"SafeAreaStyle", "SafeAreaDisplayStyle", Kind::eInt, Rule::eOlder, {1}},
    {"DisplaySafeAreaOnRender", "DisplaySafeAreaOnRender", Kind::eBool, Rule::eOlder, {0}},
    {"ShowAudio", "ShowAudio", Kind::eBool, Rule::eView, {}},
    {"BackGroundColor", "BackgroundColor", Kind::eDouble3, Rule::eOlder, {0, 0, 0}},
    {"AudioColor", "AudioColor", Kind::eDouble3, Rule::eView, {}},
    {"UseFrameColor", "UseFrameColor", Kind::eBool, Rule::eOlder, {0}},
    {"FrameColor", "FrameColor", Kind::eDouble3, Rule::eOlder, {0.3, 0.3, 0.3}},
    {"CameraAndLens", nullptr, Kind::eInt, Rule::eSpecial, {}, Special::eLens},
};

// The "CameraAndLens" fields: each value in order, into the property of the
// same place.
struct LensField {
    const char* mField;
    // How many places of the two arrays below are in use. "Antialiasing" has 3, so its fourth
    // property name is null and must not be reached.
    int mCount;
    const char* mProperties[4];
    Kind mKinds[4];
};
const LensField kLensFields[] = {
    {"DepthOfField", 4, {"UseDepthOfField", "FocusSource", "FocusAngle", "FocusDistance"},
     {Kind::eBool, Kind::eInt, Kind::eDouble, Kind::eDouble}},
    {"Antialiasing", 3, {"UseAntialiasing", "AntialiasingMethod", "AntialiasingIntensity"},
     {Kind::eBool, Kind::eInt, Kind::eDouble}},
    {"OverSampling", 3, {"FrameSamplingCount", "FrameSamplingType", "UseAccumulationBuffer"},
     {Kind::eInt, Kind::eInt, Kind::eBool}},
};
// Written as the inverse of the real-time flag, which reading inverts back.
constexpr const char* kOverSamplingTimeField = "UseOverSamplingTime";
constexpr const char* kRealTimeProperty = "UseRealTimeDOFAndAA";

// A property the object does not have gives 0, so the writer puts 0 in its field instead of
// leaving the field out.
double GetNumber(const FbxObject& pObject, const char* pName) {
    double value = 0.0;
    const FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Get(&value, eFbxDouble);
    return value;
}

// An unknown property is passed over without a report, so a misspelt name in the tables shows only
// as a setting that never arrives.
void SetNumber(FbxObject& pObject, const char* pName, double pValue) {
    FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Set(&pValue, eFbxDouble);
}

void GetDouble3(const FbxObject& pObject, const char* pName, double* pValues) {
    // Zeroed first, so that a missing property gives 0, 0, 0 and not whatever the caller's array
    // held.
    pValues[0] = pValues[1] = pValues[2] = 0.0;
    const FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Get(pValues, eFbxDouble3);
}

void SetDouble3(FbxObject& pObject, const char* pName, const double* pValues) {
    FbxProperty property = pObject.FindProperty(pName);
    if (property.IsValid()) property.Set(pValues, eFbxDouble3);
}

// One value of a field, taken as its kind and stored as a number.
double NextAs(FbxFieldContainer& c, Kind pKind) {
    // Taking a value also moves on to the next one in the field, so each call must name the kind
    // that comes next. An int passes through the double without loss.
    switch (pKind) {
        case Kind::eBool: return c.NextBool() ? 1.0 : 0.0;
        case Kind::eInt: return c.NextInt();
        default: return c.NextDouble();
    }
}

void PutAs(FbxFieldContainer& c, Kind pKind, double pValue) {
    switch (pKind) {
        // Flags are written as integers, and any value other than 0 becomes 1.
        case Kind::eBool: c.PutInt(pValue != 0.0 ? 1 : 0); break;
        // The cast drops a fraction: 2.7 would be written as 2.
        case Kind::eInt: c.PutInt(static_cast<int>(pValue)); break;
        default: c.PutDouble(pValue); break;
    }
}

void ReadPlainField(FbxFieldContainer& c, FbxCamera& pCamera, const CameraField& pRow) {
    const FbxFieldReadScope field(c, pRow.mField);
    const bool present = static_cast<bool>(field);
    // The property keeps the value it had. Under Rule::eOlder the code goes on and sets the
    // default instead: a missing "NearPlane" sets 10, while a missing "TurnTable" changes nothing.
    if (!present && pRow.mRule == Rule::eOlderIfPresent) return;
    if (pRow.mKind == Kind::eDouble3) {
        // Filled with the defaults and overwritten only when the field is there, so a missing
        // "FrameColor" sets 0.3 three times.
        double values[3] = {pRow.mDefault[0], pRow.mDefault[1], pRow.mDefault[2]};
        if (present) c.NextDouble3(values);
        SetDouble3(pCamera, pRow.mProperty, values);
    } else {
        SetNumber(pCamera, pRow.mProperty, present ? NextAs(c, pRow.mKind) : pRow.mDefault[0]);
    }
}

void ReadLens(FbxFieldContainer& c, FbxCamera& pCamera) {
    FbxFieldReadScope cameraAndLensField(c, "CameraAndLens");
    // Unlike the plain rows, the lens settings have no defaults: without this field they all stay
    // as they were, the real-time flag included.
    if (!cameraAndLensField) return;
    if (FbxBlockReadScope block{c}) {
        for (const LensField& lens : kLensFields) {
            FbxFieldReadScope field(c, lens.mField);
            // Each field is optional on its own; the ones after a missing field are still read.
            if (!field) continue;
            // The order of the values is the order of the table's places. "DepthOfField" gives a
            // bool, an int and two doubles, which land in UseDepthOfField, FocusSource, FocusAngle
            // and FocusDistance.
            for (int i = 0; i < lens.mCount; ++i) SetNumber(pCamera, lens.mProperties[i], NextAs(c, lens.mKinds[i]));
        }
        // Inverted: a stored 0 turns the real-time flag on and any other number turns it off. A
        // missing field counts as 1 and so turns it off as well, as long as the block itself is
        // there.
        SetNumber(pCamera, kRealTimeProperty, c.ReadIntField(kOverSamplingTimeField, 1) == 0 ? 1.0 : 0.0);
    }
}

void ReadSpecial(FbxFieldContainer& c, FbxCamera& pCamera, Special pSpecial, int pVersion) {
    switch (pSpecial) {
        case Special::eFormat:
            pCamera.SetFormat(static_cast<FbxCamera::EFormat>(CameraFormatFromNameV5(c.ReadStringField("FormatName", ""))));
            break;
        case Special::eAspect: {
            // Both sizes are gathered as doubles, even from the integer fields of older blocks,
            // because the mode and the two sizes go to the camera in a single call.
            double size[2] = {0.0, 0.0};
            const char* fields[2] = {"AspectW", "AspectH"};
            for (int i = 0; i < 2; ++i)
                size[i] = pVersion <= kLastIntegerAspectVersion ? c.ReadIntField(fields[i], 0) : c.ReadDoubleField(fields[i], 0.0);
            const int mode = c.ReadIntField("AspectType", 0);
            pCamera.SetAspect(static_cast<FbxCamera::EAspectRatioMode>(mode), size[0], size[1]);
            break;
        }
        case Special::eApertureFormat: {
            // The prefix is stripped before the lookup, since the table holds bare names and
            // compares them whole.
            const FbxString name = FbxObject::StripPrefix(c.ReadStringField("ApertureFormat", ""));
            pCamera.SetApertureFormat(static_cast<FbxCamera::EApertureFormat>(ApertureFormatFromNameV5(name.Buffer())));
            break;
        }
        case Special::eFilmSize:
            if (FbxFieldReadScope cameraApertureField{c, "CameraAperture"}) {
                // Two statements fix the order, width and then height. As arguments of one call
                // the two reads could be evaluated in either order and swap the sizes.
                const double width = c.NextDouble();
                const double height = c.NextDouble();
                pCamera.SetApertureWidth(width);
                pCamera.SetApertureHeight(height);
            }
            break;
        case Special::eFocalLength:
            // Both this row and the "Aperture" row are walked for each older-layout block, but
            // their tests exclude each other: version 220 sets the focal length here, version 200
            // sets only the angle of view. That way neither overwrites the other with a default.
            if (pVersion >= kFocalLengthVersion) pCamera.FocalLength.Set(c.ReadDoubleField("FocalLength", kDefaultFocalLength));
            break;
        case Special::eAngleOfView:
            if (pVersion < kFocalLengthVersion) pCamera.FieldOfView.Set(c.ReadDoubleField("Aperture", 0.0));
            break;
        case Special::eMedia:
            // FbxReaderV5::ParseCamera compares the same constant before it queues a background
            // texture, so both must agree on which blocks name the picture by file.
            if (pVersion >= kCameraMediaVersionV5) {
                pCamera.SetBackgroundMediaName(c.ReadStringField("Media", ""));
            } else {
                // Older blocks name the picture by file; the clip's name wins.
                for (const char* field : {"BackgroundTexture", "VideoClipTexture"})
                    if (FbxFieldReadScope found{c, field}) {
                        pCamera.SetBackgroundFileName(c.NextString());
                    }
            }
            break;
        case Special::eDisplayMode: {
            const int mode = c.ReadIntField("DisplayMode", kDefaultDisplayMode);
            // Bit n goes to the property at place n. Mode 9, binary 1001, turns on
            // BackPlateFitImage and BackPlateCrop and turns the middle two off; all four are set
            // either way, so no earlier state remains.
            for (int bit = 0; bit < 4; ++bit) SetNumber(pCamera, kDisplayModeBits[bit], (mode >> bit) & 1);
            break;
        }
        case Special::eLens: ReadLens(c, pCamera); break;
        case Special::eNone: break;
    }
}

}  // namespace

const char* CameraFormatNameV5(int pFormat) {
    // A number outside the table gives "Custom", which also keeps the index within the array.
    return pFormat >= 0 && pFormat < kFormatCount ? kFormatNames[pFormat] : kFormatNames[0];
}

int CameraFormatFromNameV5(const char* pName) {
    // Starts at 1, because "Custom" and an unknown name share the answer after the loop. "PAL"
    // stops at 3; a null name never enters the loop.
    for (int i = 1; pName && i < kFormatCount; ++i)
        if (std::strcmp(kFormatNames[i], pName) == 0) return i;
    return FbxCamera::eCustomFormat;
}

const char* ApertureFormatNameV5(int pFormat) {
    return pFormat > 0 && pFormat < kApertureCount ? kApertureNames[pFormat] : kApertureNames[0];
}

int ApertureFormatFromNameV5(const char* pName) {
    // No name and an unknown name differ here: null or empty text means the 35 mm TV projection,
    // while "Custom" or text outside the table gives the custom aperture.
    if (!pName || !*pName) return FbxCamera::e35mmTVProjection;
    for (int i = 1; i < kApertureCount; ++i)
        if (std::strcmp(kApertureNames[i], pName) == 0) return i;
    return FbxCamera::eCustomAperture;
}

int ReadCameraFieldsV5(FbxFieldContainer& c, FbxCamera& pCamera, bool pOldLayout) {
    // Read before the rows, whose special cases choose fields by it.
    const int version = c.ReadIntField("Version", 0);
    // Done for both layouts. The rows marked Rule::eView are therefore left out of the loop below,
    // which would read them a second time.
    ReadCameraViewFields(c, pCamera);
    // For the newer layout the rows are not used at all, but the caller still gets the version.
    if (!pOldLayout) return version;
    for (const CameraField& row : kCameraFields) {
        if (row.mRule == Rule::eSpecial)
            ReadSpecial(c, pCamera, row.mSpecial, version);
        else if (row.mRule != Rule::eView)
            ReadPlainField(c, pCamera, row);
    }
    return version;
}

void WriteCameraFieldsV5(FbxFieldContainer& c, const FbxCamera& pCamera, bool pWithoutType) {
    // pWithoutType drops only this "Type", the one that names the attribute. The "Type" row of the
    // table, which holds the projection, is written in either case.
    if (!pWithoutType) c.WriteStringField("Type", "Camera");
    c.WriteStringField("TypeFlags", "Camera");
    // The number commits everything below to its rules. At 220 a reader takes the aspect sizes as
    // doubles and the focal length from "FocalLength", so changing it means changing the fields
    // with it.
    c.WriteIntField("Version", kCameraVersion);
    const FbxNode* node = pCamera.GetNode();
    // A camera without a node gets the "Model::" prefix put before its own name.
    c.WriteStringField("Name", node ? node->GetTypePrefixedName() : FbxString("Model::") + pCamera.GetName());
    for (const CameraField& row : kCameraFields) {
        switch (row.mSpecial) {
            case Special::eNone:
                {
                    FbxFieldWriteScope field(c, row.mField);
                    if (row.mKind == Kind::eDouble3) {
                        double values[3];
                        GetDouble3(pCamera, row.mProperty, values);
                        c.PutDouble3(values);
                    } else {
                        PutAs(c, row.mKind, GetNumber(pCamera, row.mProperty));
                    }
                }
                break;
            case Special::eFormat: c.WriteStringField("FormatName", CameraFormatNameV5(pCamera.GetFormat())); break;
            case Special::eAspect:
                c.WriteIntField("AspectType", pCamera.GetAspectRatioMode());
                c.WriteDoubleField("AspectW", pCamera.AspectWidth.Get());
                c.WriteDoubleField("AspectH", pCamera.AspectHeight.Get());
                break;
            case Special::eApertureFormat:
                c.WriteStringField("ApertureFormat", ApertureFormatNameV5(pCamera.GetApertureFormat()));
                break;
            case Special::eFilmSize: {
                const double size[2] = {pCamera.GetApertureWidth(), pCamera.GetApertureHeight()};
                c.WriteDoublesField("CameraAperture", size, 2);
                break;
            }
            case Special::eFocalLength:
            // Both fields are written, although ReadSpecial takes only the focal length from a
            // block of this version.
            case Special::eAngleOfView: c.WriteDoubleField(row.mField, GetNumber(pCamera, row.mProperty)); break;
            case Special::eMedia:
                // The one row that can write nothing: a camera without a media name gets no
                // "Media" field.
                if (*pCamera.BackgroundMediaName()) c.WriteStringField("Media", pCamera.BackgroundMediaName());
                break;
            case Special::eDisplayMode: {
                // The reverse of the read: each property that is not 0 sets its bit, so
                // BackPlateCenter and BackPlateKeepRatio give 2 + 4 = 6.
                int mode = 0;
                for (int bit = 0; bit < 4; ++bit)
                    if (GetNumber(pCamera, kDisplayModeBits[bit]) != 0.0) mode |= 1 << bit;
                c.WriteIntField("DisplayMode", mode);
                break;
            }
            case Special::eLens:
                {
                    FbxFieldWriteScope cameraAndLensField(c, "CameraAndLens");
                    {
                        // The inner braces end the block before the field that holds it.
                        FbxBlockWriteScope cameraAndLensBlock(c);
                        for (const LensField& lens : kLensFields) {
                            FbxFieldWriteScope field(c, lens.mField);
                            for (int i = 0; i < lens.mCount; ++i) PutAs(c, lens.mKinds[i], GetNumber(pCamera, lens.mProperties[i]));
                        }
                        // Written inverted, to match ReadLens: a real-time flag that is on gives
                        // 0, and 0 turns it on again.
                        c.WriteIntField(kOverSamplingTimeField, GetNumber(pCamera, kRealTimeProperty) != 0.0 ? 0 : 1);
                    }
                }
                break;
        }
    }
}
