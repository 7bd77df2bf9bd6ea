// The "Takes" section.

#include "fbxformat/container/FbxFieldContainer.h"
#include <string>

#include "fbxformat/fbx6/FbxWriterV6Engine.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxScene.h"

// Writes a "Takes" block holding just the name of the current animation stack, with no take
// contents. Without a scene or a current stack, "Current" is still written, with empty text.
bool FbxWriterV6Engine::EmitTakesSection() {
    FbxFieldContainer& c = Container();
    c.WriteComment("Takes and animation section");
    c.WriteComment(std::string(66, '-').c_str());
    c.WriteComment("");
    c.StartField("Takes");
    c.StartBlock();
    const FbxAnimStack* current = WrittenScene() ? WrittenScene()->GetCurrentAnimationStack() : nullptr;
    c.WriteStringField("Current", current ? current->GetName() : "");
    c.FinishBlock();
    c.FinishField();
    return Check();
}
