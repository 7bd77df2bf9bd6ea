// Library-level constants, base-class casts and the colour test.
#include "binding/Frame.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxTypes.h"

using namespace vx;

// Constants reach the host as getters without arguments. The texts are written out here rather
// than read from the kit's headers, so a change there does not carry over and these must be kept
// equal by hand.
VX_EXPORT(FBXSDK_CAMERA_PERSPECTIVE_get, RText, "Producer Perspective");
VX_EXPORT(FBXSDK_CURVENODE_COMPONENT_X_get, RText, "X");
// The colour components share their texts with the axes: red is "X", green is "Y" and blue is "Z".
// Comparing the text alone can't tell a colour channel from an axis.
VX_EXPORT(FBXSDK_CURVENODE_COLOR_RED_get, RText, "X");
VX_EXPORT(FBXSDK_CURVENODE_COMPONENT_Y_get, RText, "Y");
VX_EXPORT(FBXSDK_CURVENODE_COLOR_GREEN_get, RText, "Y");
VX_EXPORT(FBXSDK_CURVENODE_COMPONENT_Z_get, RText, "Z");
VX_EXPORT(FBXSDK_CURVENODE_COLOR_BLUE_get, RText, "Z");
VX_EXPORT(FBXSDK_CURVENODE_COLOR_get, RText, "Color");
VX_EXPORT(FBXSDK_CURVENODE_TRANSLATION_get, RText, "T");
VX_EXPORT(FBXSDK_CURVENODE_ROTATION_get, RText, "R");
VX_EXPORT(FBXSDK_CURVENODE_SCALING_get, RText, "S");
VX_EXPORT(FBXSDK_CURVENODE_TRANSFORM_get, RText, "Transform");
VX_EXPORT(FBXSDK_RENDERING_API_DIRECTX_get, RText, "DirectX");
VX_EXPORT(FBXSDK_RENDERING_API_OPENGL_get, RText, "OpenGL");
// From here some texts differ from what the export name suggests, such as "PreviewColorAPI" and
// "MentalRaySL" below. Hosts compare the exact text, so the spelling matters.
VX_EXPORT(FBXSDK_RENDERING_API_MENTALRAY_get, RText, "MentalRay");
VX_EXPORT(FBXSDK_RENDERING_API_PREVIEW_get, RText, "PreviewColorAPI");
VX_EXPORT(FBXSDK_SHADING_LANGUAGE_HLSL_get, RText, "HLSL");
VX_EXPORT(FBXSDK_SHADING_LANGUAGE_GLSL_get, RText, "GLSL");
VX_EXPORT(FBXSDK_SHADING_LANGUAGE_CGFX_get, RText, "CGFX");
VX_EXPORT(FBXSDK_SHADING_LANGUAGE_SFX_get, RText, "SFX");
VX_EXPORT(FBXSDK_SHADING_LANGUAGE_MRSL_get, RText, "MentalRaySL");
// The value for no property is -1, not 0: 0 is the root's ID two lines down. A test for a missing
// ID must therefore compare with -1. The section constants follow the same pattern, with 0 for the
// main section.
VX_EXPORT(FBXSDK_PROPERTY_ID_NULL_get, R<int32_t>, -1);
VX_EXPORT(FBX_NO_SECTION_get, R<int32_t>, -1);
VX_EXPORT(FBXSDK_PROPERTY_ID_ROOT_get, R<int32_t>, 0);
VX_EXPORT(FBX_MAIN_SECTION_get, R<int32_t>, 0);
VX_EXPORT(FBX_EXTENSION_SECTION_0_get, R<int32_t>, 1);

// The colour comes in by value, so the expression uses a dot where other exports use an arrow, and
// there is no object for the host to keep alive.
VX_EXPORT(IsValidColor, RBool, a0.IsValid(), Pod<FbxColor>);

// FbxObject's cast is the one that moves: the kit's object root lies past the
// object's table pointer, as a static cast finds it.
VX_EXPORT(FbxObject_SWIGUpcast, R<void*>, a0 ? static_cast<void*>(static_cast<FbxEmitter*>(static_cast<FbxObject*>(a0))) : nullptr,
          In<void*>);

// These entries give just the class name, as their base begins at the same address as the class.
// If a class ever gained a base placed at another offset, its entry would need a written-out cast
// like the one for FbxObject, or the host would call through a wrong address.
VX_UPCAST(FbxAMatrix);
VX_UPCAST(FbxAnimCurveBase);
VX_UPCAST(FbxAnimCurveNode);
VX_UPCAST(FbxAnimCurve);
VX_UPCAST(FbxAnimLayer);
VX_UPCAST(FbxAnimStack);
VX_UPCAST(FbxBindingTableBase);
VX_UPCAST(FbxBindingTable);
VX_UPCAST(FbxBlendShapeChannel);
VX_UPCAST(FbxBlendShape);
VX_UPCAST(FbxCamera);
VX_UPCAST(FbxCluster);
VX_UPCAST(FbxCollection);
VX_UPCAST(FbxConstraintAim);
VX_UPCAST(FbxConstraintParent);
VX_UPCAST(FbxConstraintPosition);
VX_UPCAST(FbxConstraintRotation);
VX_UPCAST(FbxConstraintScale);
VX_UPCAST(FbxConstraint);
VX_UPCAST(FbxDeformer);
VX_UPCAST(FbxDocumentInfo);
VX_UPCAST(FbxDocument);
VX_UPCAST(FbxExporter);
VX_UPCAST(FbxFileTexture);
VX_UPCAST(FbxGeometryBase);
VX_UPCAST(FbxGeometry);
VX_UPCAST(FbxGlobalSettings);
VX_UPCAST(FbxIOBase);
VX_UPCAST(FbxIOSettings);
VX_UPCAST(FbxImplementation);
VX_UPCAST(FbxImporter);
VX_UPCAST(FbxLayerContainer);
// A flattened host name: this stands for FbxLayerElementArrayTemplate<FbxColor>. The name must
// match the one the layer element exports use.
VX_UPCAST(FbxLayerElementArrayTemplateFbxColor);
VX_UPCAST(FbxLayerElementArrayTemplateFbxSurfaceMaterial);
VX_UPCAST(FbxLayerElementArrayTemplateFbxVector2);
VX_UPCAST(FbxLayerElementArrayTemplateFbxVector4);
VX_UPCAST(FbxLayerElementArrayTemplateInt);
VX_UPCAST(FbxLayerElementBinormal);
VX_UPCAST(FbxLayerElementMaterial);
VX_UPCAST(FbxLayerElementNormal);
VX_UPCAST(FbxLayerElementTangent);
VX_UPCAST(FbxLayerElementTemplateFbxColor);
VX_UPCAST(FbxLayerElementTemplateFbxSurfaceMaterial);
VX_UPCAST(FbxLayerElementTemplateFbxVector2);
VX_UPCAST(FbxLayerElementTemplateFbxVector4);
VX_UPCAST(FbxLayerElementUV);
VX_UPCAST(FbxLayerElementVertexColor);
VX_UPCAST(FbxLight);
VX_UPCAST(FbxMarker);
VX_UPCAST(FbxMatrix);
// A cast goes up one level at a time. A mesh reaches the general object by way of geometry,
// geometry base, layer container and node attribute, and then takes the moving cast of FbxObject
// last.
VX_UPCAST(FbxMesh);
VX_UPCAST(FbxNodeAttribute);
VX_UPCAST(FbxNode);
VX_UPCAST(FbxNull);
VX_UPCAST(FbxNurbsCurve);
VX_UPCAST(FbxPose);
// The property entries are flattened in the same way, one name per value type.
VX_UPCAST(FbxPropertyBool);
VX_UPCAST(FbxPropertyDouble3);
VX_UPCAST(FbxPropertyDouble);
VX_UPCAST(FbxPropertyEAreaLightShape);
VX_UPCAST(FbxPropertyEBlendMode);
VX_UPCAST(FbxPropertyEDecayType);
VX_UPCAST(FbxPropertyEGateFit);
VX_UPCAST(FbxPropertyEInheritType);
VX_UPCAST(FbxPropertyELightType);
VX_UPCAST(FbxPropertyEProjectionType);
VX_UPCAST(FbxPropertyEWrapMode);
VX_UPCAST(FbxPropertyEntryView);
VX_UPCAST(FbxPropertyFloat);
VX_UPCAST(FbxPropertyInt);
VX_UPCAST(FbxPropertyMarkerELook);
VX_UPCAST(FbxPropertyNullELook);
VX_UPCAST(FbxPropertyString);
VX_UPCAST(FbxScene);
VX_UPCAST(FbxSemanticEntryView);
VX_UPCAST(FbxShape);
VX_UPCAST(FbxSkeleton);
VX_UPCAST(FbxSkin);
VX_UPCAST(FbxSubDeformer);
VX_UPCAST(FbxSurfaceLambert);
VX_UPCAST(FbxSurfaceMaterial);
VX_UPCAST(FbxSurfacePhong);
VX_UPCAST(FbxTexture);
