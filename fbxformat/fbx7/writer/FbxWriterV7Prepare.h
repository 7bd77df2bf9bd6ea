// A scene adapted to the FBX 7 version being written, and put back: older
// targets receive objects and properties in the form they know, and what
// the export options leave out is hidden. Every change is recorded and
// undone by the restoration, so the scene handed to the exporter is exactly
// as it was, whatever the write's result. Each write keeps its own record.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kit/constraints/FbxCharacter.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/core/FbxString.h"

class FbxAnimCurve;
class FbxAnimCurveNode;
class FbxIOSettings;
class FbxObject;
class FbxProperty;
class FbxScene;

class FbxWriterV7ScenePreparation {
public:
    FbxWriterV7ScenePreparation() = default;
    // Restores what is still prepared.
    ~FbxWriterV7ScenePreparation() { Restore(); }
    FbxWriterV7ScenePreparation(const FbxWriterV7ScenePreparation&) = delete;
    FbxWriterV7ScenePreparation& operator=(const FbxWriterV7ScenePreparation&) = delete;

    // pVersion: the number of the target's version name (201100 for
    // "FBX201100"); 0 or less keeps only the steps the options ask for.
    void PrepareSceneForWrite(FbxScene& pScene, int pVersion, const FbxIOSettings* pSettings);
    // Puts the scene back; nothing when it is not prepared.
    void RestoreSceneAfterWrite();
    void Restore() { RestoreSceneAfterWrite(); }

    // Keeps the property of that name (under the object's root) out of the
    // file until the restoration; a missing or already hidden one is left.
    void ExcludePropertyFromWrite(FbxObject& pObject, const char* pName);
    // Keeps the object out of the file until the restoration.
    void ExcludeObjectFromWrite(FbxObject& pObject);

private:
    bool Option(const char* pName, bool pDefault) const;
    void HideOlderFormClasses();
    void BlendShapeWeights2011();
    void ConvertLights2011();
    void LegacyLightAngles();
    void HideNewerCharacterProperties();
    void ReverseConstraintLinks();
    void ExcludeOptionalObjects();
    void GiveStacksAFirstLayer();
    void NumberSwitcherCamerasAsFile();
    // A double property of the light carrying another's value and curves.
    void CopyAngle(FbxObject& pLight, const char* pFrom, const char* pTo);

    FbxScene* mScene = nullptr;
    int mVersion = 0;
    const FbxIOSettings* mSettings = nullptr;

    struct ObjectFlags {
        FbxObject* mObject;
        uint32_t mFlags;
    };
    struct HiddenProperty {
        FbxObject* mObject;
        FbxString mName;
        FbxPropertyFlags::EInheritType mInherit;
    };
    struct LightType {
        FbxObject* mLight;
        int mType;
        bool mOwn;
    };
    // A property's value and links as they were: restored by name.
    struct SavedDouble {
        FbxObject* mObject;
        FbxString mName;
        double mValue;
        bool mOwn;
        FbxPropertyFlags::EFlags mFlags;
        std::vector<FbxObject*> mSources;
    };
    struct Links {
        FbxObject* mObject;
        FbxString mName;
        std::vector<FbxObject*> mSources;
        std::vector<FbxObject*> mDestinations;
    };
    std::vector<ObjectFlags> mObjectFlags;
    std::vector<HiddenProperty> mHiddenProperties;
    std::vector<LightType> mLightTypes;
    std::vector<SavedDouble> mSavedDoubles;
    struct NamedProperty {
        FbxObject* mObject;
        FbxString mName;
    };
    std::vector<NamedProperty> mCreatedProperties;
    std::vector<Links> mLinks;
    std::vector<FbxObject*> mTemporaryObjects;
    std::vector<std::pair<FbxCharacter*, FbxCharacter::LegacyState>> mCharacters;
    // A switcher's camera numbers in one layer as they were.
    struct SwitcherNumbers {
        FbxAnimCurveNode* mNode;
        int mValue;
        FbxAnimCurve* mCurve;
        std::vector<float> mKeys;
    };
    std::vector<SwitcherNumbers> mSwitcherNumbers;
};
