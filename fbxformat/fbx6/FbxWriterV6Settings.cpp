// The "Version5" section of a scene: the renderer's default camera.

#include "fbxformat/container/FbxFieldContainer.h"
#include <string>

#include "fbxformat/fbx6/FbxWriterV6Engine.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxScene.h"

bool FbxWriterV6Engine::EmitVersion5Section() {
    FbxScene* scene = WrittenScene();
    if (!scene) return true;
    FbxFieldContainer& c = Container();
    c.WriteComment("Version 5 settings");
    c.WriteComment(std::string(66, '-').c_str());
    c.WriteComment("");
    c.StartField("Version5");
    c.StartBlock();
    c.StartField("RendererSetting");
    c.StartBlock();
    c.WriteStringField("DefaultCamera", scene->GetGlobalSettings().GetDefaultCamera());
    c.WriteIntField("DefaultViewingMode", 0);
    c.FinishBlock();
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
    return Check();
}
