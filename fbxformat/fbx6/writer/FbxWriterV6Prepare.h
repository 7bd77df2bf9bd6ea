// A scene brought into the form FBX 6 files and the readers of the older
// targets know, for the time of one write, and given back afterwards:
// every change is recorded with the object it was made on and the value
// it replaced, and undone in the reverse order, so that the scene handed
// to the exporter is the same after the write, names included, whatever
// the write's result. Each write keeps its own record.
#pragma once

#include <functional>
#include <vector>

#include "kit/core/FbxString.h"

class FbxObject;
class FbxProperty;
class FbxScene;

class FbxWriterV6ScenePreparation {
public:
    FbxWriterV6ScenePreparation() = default;
    ~FbxWriterV6ScenePreparation() { Restore(); }
    FbxWriterV6ScenePreparation(const FbxWriterV6ScenePreparation&) = delete;
    FbxWriterV6ScenePreparation& operator=(const FbxWriterV6ScenePreparation&) = delete;

    // pTarget: the target version name ("FBX201000", ...); names outside
    // the known targets skip the target's hiding.
    void Prepare(FbxScene& pScene, const FbxString& pTarget);
    // Undoes what Prepare changed; nothing when there is nothing to undo.
    void Restore();

    // Whether a node name holds one of the forty leaf roll link names
    // (":LeafLeftUpLegRoll1" ... ":LeafRightForeArmRoll5").
    static bool IsLeafRollName(const char* pName);

private:
    void ConvertBlendShapesToShapes();
    void HideObjectsOfClasses();
    void HideLeafRollEffectors();
    void HideCaches();
    void GiveDefaultNames();
    void ConvertLights();
    void TurnConstraintLinks();
    void HideForTarget(int pVersion);
    void HideCharacterProperties();
    void HideAnimationObjects();
    void EncodeNames();

    // Clears the object's flag 4 (written) when it is set.
    void HideObject(FbxObject& pObject);
    // Marks the property not savable when it is savable.
    void HideProperty(FbxObject& pObject, const FbxProperty& pProperty);
    void HidePropertyNamed(FbxObject& pObject, const char* pName);
    void Rename(FbxObject& pObject, const FbxString& pName);
    // A double property that was there before: its value, flags and
    // links come back.
    void KeepDoubleProperty(FbxObject& pObject, const FbxProperty& pProperty);
    // A property made for the write: it goes afterwards.
    void DropAfterWrite(FbxObject& pObject, const char* pName);
    // A double property of the object taking another's value and curves
    // (one that existed already gets its own back afterwards).
    void CopyDoubleProperty(FbxObject& pObject, const FbxProperty& pFrom, const char* pTo);

    FbxScene* mScene = nullptr;
    // What undoes each change, in the order the changes were made.
    std::vector<std::function<void()>> mUndo;
};
