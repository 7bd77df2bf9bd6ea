// Material and texture exports: surface materials and their properties,
// textures and file textures, implementations, binding tables and views of
// binding-table entries.
#include "binding/Frame.h"
#include "kit/shading/FbxBindingTable.h"
#include "kit/shading/FbxImplementation.h"
#include "kit/core/FbxManager.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

using namespace vx;

using pManager = Handle<FbxManager>::As<"pManager">;
using pContainer = Handle<FbxObject>::As<"pContainer">;

// Both overloads expand to the same expression, Class::Create(a0, a1), and the C++ type of a0
// alone decides which Create runs: the manager for SWIG_0, the owning container object for SWIG_1.
// The numeric suffix keeps the two flat export names apart. VX_CREATORS(FbxTexture), for example,
// yields FbxTexture_Create__SWIG_0 and FbxTexture_Create__SWIG_1. Changing a suffix changes the
// name the host has to look up.
#define VX_CREATORS(Class)                                                           \
    VX_EXPORT(Class##_Create__SWIG_0, RHandle, Class::Create(a0, a1), pManager, Text); \
    VX_EXPORT(Class##_Create__SWIG_1, RHandle, Class::Create(a0, a1), pContainer, Text);
// A class listed here must accept both a manager and an FbxObject in Create, since the macro
// instantiates both forms; lacking either one stops the build.
VX_CREATORS(FbxSurfaceMaterial)
VX_CREATORS(FbxSurfaceLambert)
VX_CREATORS(FbxSurfacePhong)
VX_CREATORS(FbxTexture)
VX_CREATORS(FbxFileTexture)
VX_CREATORS(FbxImplementation)
VX_CREATORS(FbxBindingTable)

// Property members: the member's address inside the object.
#define VX_MEMBER(Class, Member) \
    VX_EXPORT(Class##_##Member##_get, RAddr<FbxProperty>, static_cast<FbxProperty*>(&a0->Member), Self<Class>);
VX_MEMBER(FbxSurfaceMaterial, ShadingModel)
VX_MEMBER(FbxSurfaceMaterial, MultiLayer)
VX_MEMBER(FbxSurfaceLambert, Emissive)
VX_MEMBER(FbxSurfaceLambert, EmissiveFactor)
VX_MEMBER(FbxSurfaceLambert, Ambient)
VX_MEMBER(FbxSurfaceLambert, AmbientFactor)
VX_MEMBER(FbxSurfaceLambert, Diffuse)
VX_MEMBER(FbxSurfaceLambert, DiffuseFactor)
VX_MEMBER(FbxSurfaceLambert, NormalMap)
VX_MEMBER(FbxSurfaceLambert, Bump)
VX_MEMBER(FbxSurfaceLambert, BumpFactor)
VX_MEMBER(FbxSurfaceLambert, TransparentColor)
VX_MEMBER(FbxSurfaceLambert, TransparencyFactor)
VX_MEMBER(FbxSurfaceLambert, DisplacementColor)
VX_MEMBER(FbxSurfaceLambert, DisplacementFactor)
VX_MEMBER(FbxSurfaceLambert, VectorDisplacementColor)
VX_MEMBER(FbxSurfaceLambert, VectorDisplacementFactor)
VX_MEMBER(FbxSurfacePhong, Specular)
VX_MEMBER(FbxSurfacePhong, SpecularFactor)
VX_MEMBER(FbxSurfacePhong, Shininess)
VX_MEMBER(FbxSurfacePhong, Reflection)
VX_MEMBER(FbxSurfacePhong, ReflectionFactor)
VX_MEMBER(FbxTexture, Alpha)
VX_MEMBER(FbxTexture, WrapModeU)
VX_MEMBER(FbxTexture, WrapModeV)
VX_MEMBER(FbxTexture, UVSwap)
VX_MEMBER(FbxTexture, PremultiplyAlpha)
VX_MEMBER(FbxTexture, Translation)
VX_MEMBER(FbxTexture, Rotation)
VX_MEMBER(FbxTexture, Scaling)
VX_MEMBER(FbxTexture, RotationPivot)
VX_MEMBER(FbxTexture, ScalingPivot)
VX_MEMBER(FbxTexture, CurrentTextureBlendMode)
VX_MEMBER(FbxTexture, UVSet)
VX_MEMBER(FbxFileTexture, UseMaterial)
VX_MEMBER(FbxFileTexture, UseMipMap)
VX_MEMBER(FbxImplementation, Language)
VX_MEMBER(FbxImplementation, LanguageVersion)
VX_MEMBER(FbxImplementation, RenderAPI)
VX_MEMBER(FbxImplementation, RenderAPIVersion)
VX_MEMBER(FbxImplementation, RootBindingName)
VX_MEMBER(FbxBindingTable, DescAbsoluteURL)
VX_MEMBER(FbxBindingTable, DescRelativeURL)
VX_MEMBER(FbxBindingTable, DescTAG)

// Static names
#define VX_STATIC_TEXT(Class, Member) VX_EXPORT(Class##_##Member##_get, RText, Class::Member);
VX_STATIC_TEXT(FbxSurfaceMaterial, sShadingModel)
VX_STATIC_TEXT(FbxSurfaceMaterial, sMultiLayer)
VX_STATIC_TEXT(FbxSurfaceMaterial, sEmissive)
VX_STATIC_TEXT(FbxSurfaceMaterial, sEmissiveFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sAmbient)
VX_STATIC_TEXT(FbxSurfaceMaterial, sAmbientFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sDiffuse)
VX_STATIC_TEXT(FbxSurfaceMaterial, sDiffuseFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sSpecular)
VX_STATIC_TEXT(FbxSurfaceMaterial, sSpecularFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sShininess)
VX_STATIC_TEXT(FbxSurfaceMaterial, sBump)
VX_STATIC_TEXT(FbxSurfaceMaterial, sNormalMap)
VX_STATIC_TEXT(FbxSurfaceMaterial, sBumpFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sTransparentColor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sTransparencyFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sReflection)
VX_STATIC_TEXT(FbxSurfaceMaterial, sReflectionFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sDisplacementColor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sDisplacementFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sVectorDisplacementColor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sVectorDisplacementFactor)
VX_STATIC_TEXT(FbxSurfaceMaterial, sShadingModelDefault)
VX_EXPORT(FbxSurfaceMaterial_sMultiLayerDefault_get, RBool, FbxSurfaceMaterial::sMultiLayerDefault);
// VX_STATIC_TEXT fixes the return policy at RText, so it suits text constants alone. A static of
// another type needs its own VX_EXPORT line, as the bool sMultiLayerDefault has just above. No
// object is involved, so these exports take no argument policies.
VX_STATIC_TEXT(FbxTexture, sVectorSpace)
VX_STATIC_TEXT(FbxTexture, sVectorSpaceWorld)
VX_STATIC_TEXT(FbxTexture, sVectorSpaceObject)
VX_STATIC_TEXT(FbxTexture, sVectorSpaceTangent)
VX_STATIC_TEXT(FbxTexture, sVectorEncoding)
VX_STATIC_TEXT(FbxTexture, sVectorEncodingFP)
VX_STATIC_TEXT(FbxTexture, sVectorEncodingSE)

// Textures
using Texture = Self<FbxTexture>;
// The policies after the expression supply its arguments in order: the first becomes a0, the next
// a1, and so on. Here a0 is the texture the call works on, so adding a parameter means adding both
// a policy and its aN in the expression.
VX_EXPORT(FbxTexture_Reset, RVoid, a0->Reset(), Texture);
// Enum values of the texture leave as plain 32-bit integers, so the host sees the numeric value of
// the enumerator. Renumbering an enum in the kit would change what the host reads without any
// build error here.
VX_EXPORT(FbxTexture_GetAlphaSource, R<int32_t>, a0->GetAlphaSource(), Texture);
// The setter names the enum type in its In policy, because C++ does not convert an integer to an
// enum implicitly and a1 has to match the parameter of SetAlphaSource. The other enum setters
// below follow the same pattern.
VX_EXPORT(FbxTexture_SetAlphaSource, RVoid, a0->SetAlphaSource(a1), Texture, In<FbxTexture::EAlphaSource>);
VX_EXPORT(FbxTexture_GetBlendMode, R<int32_t>, a0->GetBlendMode(), Texture);
VX_EXPORT(FbxTexture_SetBlendMode, RVoid, a0->SetBlendMode(a1), Texture, In<FbxTexture::EBlendMode>);
// Cropping is read one edge at a time but written as a whole by SetCropping.
VX_EXPORT(FbxTexture_GetCroppingLeft, R<int32_t>, a0->GetCroppingLeft(), Texture);
VX_EXPORT(FbxTexture_GetCroppingTop, R<int32_t>, a0->GetCroppingTop(), Texture);
VX_EXPORT(FbxTexture_GetCroppingRight, R<int32_t>, a0->GetCroppingRight(), Texture);
VX_EXPORT(FbxTexture_GetCroppingBottom, R<int32_t>, a0->GetCroppingBottom(), Texture);
// The four edges travel together in the order the host gives them. To change one edge, the host
// first reads the other three and passes them back unchanged.
VX_EXPORT(FbxTexture_SetCropping, RVoid, a0->SetCropping(a1, a2, a3, a4), Texture, In<int32_t>, In<int32_t>, In<int32_t>,
          In<int32_t>);
VX_EXPORT(FbxTexture_GetDefaultAlpha, R<double>, a0->GetDefaultAlpha(), Texture);
VX_EXPORT(FbxTexture_SetDefaultAlpha, RVoid, a0->SetDefaultAlpha(a1), Texture, In<double>);
VX_EXPORT(FbxTexture_GetMappingType, R<int32_t>, a0->GetMappingType(), Texture);
VX_EXPORT(FbxTexture_SetMappingType, RVoid, a0->SetMappingType(a1), Texture, In<FbxTexture::EMappingType>);
VX_EXPORT(FbxTexture_GetPlanarMappingNormal, R<int32_t>, a0->GetPlanarMappingNormal(), Texture);
VX_EXPORT(FbxTexture_SetPlanarMappingNormal, RVoid, a0->SetPlanarMappingNormal(a1), Texture,
          In<FbxTexture::EPlanarMappingNormal>);
VX_EXPORT(FbxTexture_GetPremultiplyAlpha, RBool, a0->GetPremultiplyAlpha(), Texture);
VX_EXPORT(FbxTexture_SetPremultiplyAlpha, RVoid, a0->SetPremultiplyAlpha(a1), Texture, Bool);
VX_EXPORT(FbxTexture_GetSwapUV, RBool, a0->GetSwapUV(), Texture);
VX_EXPORT(FbxTexture_SetSwapUV, RVoid, a0->SetSwapUV(a1), Texture, Bool);
VX_EXPORT(FbxTexture_GetTextureUse, R<int32_t>, a0->GetTextureUse(), Texture);
VX_EXPORT(FbxTexture_SetTextureUse, RVoid, a0->SetTextureUse(a1), Texture, In<FbxTexture::ETextureUse>);
VX_EXPORT(FbxTexture_GetWrapModeU, R<int32_t>, a0->GetWrapModeU(), Texture);
VX_EXPORT(FbxTexture_GetWrapModeV, R<int32_t>, a0->GetWrapModeV(), Texture);
// Both axes are set in one call although they are read separately. Changing V alone means passing
// the current GetWrapModeU result as the first argument.
VX_EXPORT(FbxTexture_SetWrapMode, RVoid, a0->SetWrapMode(a1, a2), Texture, In<FbxTexture::EWrapMode>,
          In<FbxTexture::EWrapMode>);
VX_EXPORT(FbxTexture_GetTranslationU, R<double>, a0->GetTranslationU(), Texture);
VX_EXPORT(FbxTexture_GetTranslationV, R<double>, a0->GetTranslationV(), Texture);
// As with wrapping, U and V are written as a pair, so the component that should stay must be
// passed again.
VX_EXPORT(FbxTexture_SetTranslation, RVoid, a0->SetTranslation(a1, a2), Texture, In<double>, In<double>);
VX_EXPORT(FbxTexture_GetRotationU, R<double>, a0->GetRotationU(), Texture);
VX_EXPORT(FbxTexture_GetRotationV, R<double>, a0->GetRotationV(), Texture);
VX_EXPORT(FbxTexture_GetRotationW, R<double>, a0->GetRotationW(), Texture);
// This overload forwards three angles, matching the three separate rotation getters above.
VX_EXPORT(FbxTexture_SetRotation__SWIG_0, RVoid, a0->SetRotation(a1, a2, a3), Texture, In<double>, In<double>, In<double>);
// The two-angle form supplies 0.0 as the third angle; it does not read back the present one. After
// SetRotation(10, 20, 30), a call with (40, 50) therefore forwards (40, 50, 0), not (40, 50, 30).
VX_EXPORT(FbxTexture_SetRotation__SWIG_1, RVoid, a0->SetRotation(a1, a2, 0.0), Texture, In<double>, In<double>);
VX_EXPORT(FbxTexture_GetScaleU, R<double>, a0->GetScaleU(), Texture);
VX_EXPORT(FbxTexture_GetScaleV, R<double>, a0->GetScaleV(), Texture);
VX_EXPORT(FbxTexture_SetScale, RVoid, a0->SetScale(a1, a2), Texture, In<double>, In<double>);

using FileTexture = Self<FbxFileTexture>;
VX_EXPORT(FbxFileTexture_GetFileName, RText, a0->GetFileName(), FileTexture);
// Both file name setters hand the kit's bool result back to the host, unlike the other setters in
// this group, which return nothing. The host has to look at it to learn the outcome.
VX_EXPORT(FbxFileTexture_SetFileName, RBool, a0->SetFileName(a1), FileTexture, Text);
VX_EXPORT(FbxFileTexture_GetRelativeFileName, RText, a0->GetRelativeFileName(), FileTexture);
VX_EXPORT(FbxFileTexture_SetRelativeFileName, RBool, a0->SetRelativeFileName(a1), FileTexture, Text);
VX_EXPORT(FbxFileTexture_GetMaterialUse, R<int32_t>, a0->GetMaterialUse(), FileTexture);
VX_EXPORT(FbxFileTexture_SetMaterialUse, RVoid, a0->SetMaterialUse(a1), FileTexture, In<FbxFileTexture::EMaterialUse>);

// Implementations and binding tables
VX_EXPORT(FbxImplementation_AddNewTable, RHandle, a0->AddNewTable(a1, a2), Self<FbxImplementation>, Text, Text);
// The table comes back as an object handle, the same policy that AddNewTable uses for a table it
// has just created.
VX_EXPORT(FbxImplementation_GetRootTable, RHandle, a0->GetRootTable(), Self<FbxImplementation>);
// AddNewEntry yields a reference, and the leading & applies to that result because -> binds
// tighter. The host thus gets the address of the entry itself, not of a copy, and passes it on to
// the view constructors below. No export here deletes an entry; the address is only borrowed.
VX_EXPORT(FbxBindingTableBase_AddNewEntry, RAddr<FbxBindingTableEntry>, &a0->AddNewEntry(), Self<FbxBindingTableBase>);

// Entry views
VX_EXPORT(new_FbxPropertyEntryView__SWIG_0, RAddr<FbxPropertyEntryView>, new FbxPropertyEntryView(a0, a1, a2),
          Addr<FbxBindingTableEntry>, Bool, Bool);
// The short form passes false for the last flag, so (entry, true) builds the same view as (entry,
// true, false) through the full form. Either way the view is allocated with new and belongs to the
// host until it calls the matching delete export.
VX_EXPORT(new_FbxPropertyEntryView__SWIG_1, RAddr<FbxPropertyEntryView>, new FbxPropertyEntryView(a0, a1, false),
          Addr<FbxBindingTableEntry>, Bool);
// Frees a view made by either constructor above. The delete uses the concrete type that was
// allocated, and the address must not be used again afterwards.
VX_EXPORT(delete_FbxPropertyEntryView, RVoid, delete a0, This<FbxPropertyEntryView>);
VX_EXPORT(new_FbxSemanticEntryView__SWIG_0, RAddr<FbxSemanticEntryView>, new FbxSemanticEntryView(a0, a1, a2),
          Addr<FbxBindingTableEntry>, Bool, Bool);
// The omitted last flag is false here too, so both view kinds share one default. A change to it
// should be made in both places.
VX_EXPORT(new_FbxSemanticEntryView__SWIG_1, RAddr<FbxSemanticEntryView>, new FbxSemanticEntryView(a0, a1, false),
          Addr<FbxBindingTableEntry>, Bool);
VX_EXPORT(delete_FbxSemanticEntryView, RVoid, delete a0, This<FbxSemanticEntryView>);
// IsValid and EntryType are exported under FbxEntryView only, with no separate versions for the
// property and semantic views.
VX_EXPORT(FbxEntryView_IsValid, RBool, a0->IsValid(), This<FbxEntryView>);
VX_EXPORT(FbxEntryView_EntryType, RText, a0->EntryType(), This<FbxEntryView>);
VX_EXPORT(FbxPropertyEntryView_GetProperty, RText, a0->GetProperty(), This<FbxPropertyEntryView>);
VX_EXPORT(FbxPropertyEntryView_SetProperty, RVoid, a0->SetProperty(a1), This<FbxPropertyEntryView>, Text);
// The flag is forwarded as given and affects the returned text only through GetSemantic itself.
VX_EXPORT(FbxSemanticEntryView_GetSemantic__SWIG_0, RText, a0->GetSemantic(a1), This<FbxSemanticEntryView>, Bool);
// Leaving the flag out means true here, the opposite of the view constructors, where an omitted
// flag means false. GetSemantic() and GetSemantic(true) therefore give the host the same text.
VX_EXPORT(FbxSemanticEntryView_GetSemantic__SWIG_1, RText, a0->GetSemantic(true), This<FbxSemanticEntryView>);
VX_EXPORT(FbxSemanticEntryView_SetSemantic, RVoid, a0->SetSemantic(a1), This<FbxSemanticEntryView>, Text);
// The index can be read on its own, but no export here writes it on its own; SetSemantic takes a
// single text.
VX_EXPORT(FbxSemanticEntryView_GetIndex, R<int32_t>, a0->GetIndex(), This<FbxSemanticEntryView>);
