// Deformers of FBX 6 files: skins, clusters and vertex-cache deformers as
// "Deformer" objects. The older "Link" form inside geometries is never
// written. Caches go out as plain versioned objects.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/deformers/FbxDeformer.h"

bool FbxWriterV6Engine::EmitDeformer(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pObject, TypeWordOf(pObject))) {
        {
            FbxBlockWriteScope block(c);
            c.WriteIntField("Version", 100);
            EmitObjectProperties(pObject);
            // The field's name is misspelt in every file that has it.
            if (const auto* skin = FbxCast<FbxSkin>(&pObject))
                c.WriteDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy());
        }
    }
    return true;
}

bool FbxWriterV6Engine::EmitCluster(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (const auto field = EmitObjectHeader(pObject, TypeWordOf(pObject))) {
        {
            FbxBlockWriteScope block(c);
            c.WriteIntField("Version", 100);
            EmitObjectProperties(pObject);
            fbxdeformerfields::WriteClusterFields(c, static_cast<FbxCluster&>(pObject),
                                                  fbxdeformerfields::ListForm::ePlainValues);
        }
    }
    return true;
}
