// Names that argument messages use for each type: the class part of export
// names ("FbxNode") and the kit's own spelling of the type ("FbxPropertyT<
// FbxDouble3 >"). Kit object classes carry their name in their class tag;
// every other type that crosses the boundary declares its names here.
#pragma once

#include <type_traits>

namespace vx {

template <class T, class = void>
struct Names;

// Kit objects: the class tag's name, for both.
template <class T>
struct Names<T, std::void_t<decltype(T::ClassInfo)>> {
    static const char* cls() { return T::ClassInfo.mName; }
    static const char* kit() { return T::ClassInfo.mName; }
    static const char* ref() { return T::ClassInfo.mName; }
};

}  // namespace vx

// Cls: the class part of export names; Kit: the kit's spelling in "'this' is
// null (...)"; Ref: the spelling in reference messages ("... const & type is
// null"), which for a few template types spells nested arguments out.
#define VX_NAMES3(Type, Cls, Kit, Ref)                        \
    template <>                                               \
    struct vx::Names<Type> {                                  \
        static const char* cls() { return Cls; }              \
        static const char* kit() { return Kit; }              \
        static const char* ref() { return Ref; }              \
    };
#define VX_NAMES(Type, Cls, Kit) VX_NAMES3(Type, Cls, Kit, Kit)
// A type whose kit spelling is its class name.
#define VX_NAMED(Type) VX_NAMES(Type, #Type, #Type)

class FbxManager;
VX_NAMED(FbxManager)

#include "kit/core/FbxTypes.h"
VX_NAMED(FbxColor)
VX_NAMES(FbxDouble2, "FbxDouble2", "FbxVectorTemplate2< double >")
VX_NAMES(FbxDouble3, "FbxDouble3", "FbxVectorTemplate3< double >")
VX_NAMES(FbxDouble4, "FbxDouble4", "FbxVectorTemplate4< double >")
VX_NAMES3(FbxDouble4x4, "FbxDouble4x4", "FbxVectorTemplate4< FbxDouble4 >",
          "FbxVectorTemplate4< FbxVectorTemplate4< double > >")

// Properties and data types
class FbxProperty;
VX_NAMED(FbxProperty)
class FbxDataType;
VX_NAMED(FbxDataType)
class FbxStatus;
VX_NAMED(FbxStatus)

// Time
class FbxTime;
class FbxTimeSpan;
VX_NAMED(FbxTime)
VX_NAMED(FbxTimeSpan)

// Matrices and quaternions
class FbxAMatrix;
class FbxMatrix;
class FbxQuaternion;
class FbxVector2;
class FbxVector4;
VX_NAMED(FbxAMatrix)
VX_NAMED(FbxMatrix)
VX_NAMED(FbxQuaternion)
VX_NAMED(FbxVector2)
VX_NAMED(FbxVector4)

// IO
class FbxDocument;
VX_NAMED(FbxDocument)
class FbxIOPluginRegistry;
VX_NAMED(FbxIOPluginRegistry)
class FbxIOFileHeaderInfo;
VX_NAMED(FbxIOFileHeaderInfo)
class FbxSharpProgressCallback;
VX_NAMED(FbxSharpProgressCallback)

// Scene and nodes
class FbxLimits;
VX_NAMED(FbxLimits)

// Geometry and layer elements
class FbxLayer;
class FbxLayerElement;
class FbxLayerElementArray;
template <class T>
class FbxLayerElementTemplate;
template <class T>
class FbxLayerElementArrayTemplate;
class FbxSurfaceMaterial;
VX_NAMED(FbxLayer)
VX_NAMED(FbxLayerElement)
VX_NAMED(FbxLayerElementArray)
VX_NAMES(FbxLayerElementTemplate<FbxVector4>, "FbxLayerElementTemplateFbxVector4", "FbxLayerElementTemplate< FbxVector4 >")
VX_NAMES(FbxLayerElementTemplate<FbxVector2>, "FbxLayerElementTemplateFbxVector2", "FbxLayerElementTemplate< FbxVector2 >")
VX_NAMES(FbxLayerElementTemplate<FbxColor>, "FbxLayerElementTemplateFbxColor", "FbxLayerElementTemplate< FbxColor >")
VX_NAMES(FbxLayerElementTemplate<FbxSurfaceMaterial*>, "FbxLayerElementTemplateFbxSurfaceMaterial",
         "FbxLayerElementTemplate< FbxSurfaceMaterial * >")
VX_NAMES(FbxLayerElementArrayTemplate<FbxVector4>, "FbxLayerElementArrayTemplateFbxVector4",
         "FbxLayerElementArrayTemplate< FbxVector4 >")
VX_NAMES(FbxLayerElementArrayTemplate<FbxVector2>, "FbxLayerElementArrayTemplateFbxVector2",
         "FbxLayerElementArrayTemplate< FbxVector2 >")
VX_NAMES(FbxLayerElementArrayTemplate<FbxColor>, "FbxLayerElementArrayTemplateFbxColor",
         "FbxLayerElementArrayTemplate< FbxColor >")
VX_NAMES(FbxLayerElementArrayTemplate<FbxSurfaceMaterial*>, "FbxLayerElementArrayTemplateFbxSurfaceMaterial",
         "FbxLayerElementArrayTemplate< FbxSurfaceMaterial * >")
VX_NAMES(FbxLayerElementArrayTemplate<int>, "FbxLayerElementArrayTemplateInt", "FbxLayerElementArrayTemplate< int >")

// Materials and textures
class FbxEntryView;
class FbxPropertyEntryView;
class FbxSemanticEntryView;
VX_NAMED(FbxEntryView)
VX_NAMED(FbxPropertyEntryView)
VX_NAMED(FbxSemanticEntryView)

// Animation
class FbxAnimCurveKey;
VX_NAMED(FbxAnimCurveKey)
class FbxAnimCurveFilterUnroll;
VX_NAMED(FbxAnimCurveFilterUnroll)

// Constraints, axis systems, units
#include "kit/scene/FbxSystemUnit.h"
class FbxAxisSystem;
VX_NAMED(FbxAxisSystem)
VX_NAMED(FbxSystemUnit)
VX_NAMES(FbxSystemUnit::ConversionOptions, "FbxSystemUnit_ConversionOptions", "FbxSystemUnit::ConversionOptions")
