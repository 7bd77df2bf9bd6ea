// Video clips for the file textures of a document that have none.

#include "kit/core/FbxDocument.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxTexture.h"

int FbxDocument::CreateVideosForTextures(std::vector<FbxObject*>* pCreated) {
    int made = 0;
    // Gathered before the work starts, because the loop below creates and connects objects, which
    // could shift the indices being read.
    std::vector<FbxFileTexture*> textures;
    for (int i = 0, count = GetSrcObjectCount<FbxFileTexture>(); i < count; ++i)
        textures.push_back(GetSrcObject<FbxFileTexture>(i));
    for (FbxFileTexture* texture : textures) {
        if (!*texture->GetFileName()) continue;
        // A texture that has its video keeps it, whatever either is called.
        if (texture->GetSrcObjectCount<FbxVideo>() > 0) continue;
        // The clip name goes before the object name: a texture called "Wood" with no clip name
        // looks for, or gets, a video called "Wood".
        const FbxString mediaName = texture->MediaNameRef().IsEmpty() ? FbxString(texture->GetName()) : texture->MediaNameRef();
        bool found = false;
        for (int v = 0, count = GetSrcObjectCount<FbxVideo>(); v < count && !found; ++v)
            found = mediaName == GetSrcObject<FbxVideo>(v)->GetName();
        // When the name is taken, nothing is created and this texture isn't connected.
        if (found) continue;
        FbxVideo* video = FbxVideo::Create(this, mediaName);
        if (!video) continue;
        // The qualified calls bypass FbxVideo's overrides, which also pass the names on to a
        // texture.
        video->FbxMediaClip::SetFileName(texture->GetFileName());
        video->FbxMediaClip::SetRelativeFileName(texture->GetRelativeFileName());
        texture->AssignMediaName(mediaName);
        texture->RootProperty.ConnectSrcObject(video);
        if (pCreated) pCreated->push_back(video);
        ++made;
    }
    return made;
}
