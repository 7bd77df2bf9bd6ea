// Animation constraints: a constrained object driven by weighted sources.
// Sources hang on a reference property; each source's weight is a double
// property named after it ("<source>.Weight").
#pragma once

#include "kit/core/FbxObject.h"
#include "kit/math/FbxVector4.h"

class FbxConstraint : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxConstraint, FbxObject)
public:
    enum EType {
        eUnknown = 0,
        ePosition = 1,
        eRotation = 2,
        eScale = 3,
        eParent = 4,
        eSingleChainIK = 5,
        eAim = 6,
        eCharacter = 7,
        eCustom = 8
    };

    virtual EType GetConstraintType() const { return eUnknown; }
    // Null when nothing is constrained (and always for the base class).
    virtual FbxObject* GetConstrainedObject() const;
    virtual int GetConstraintSourceCount() const;
    // Null outside the sources.
    virtual FbxObject* GetConstraintSource(int pIndex) const;
    // 100 when the object has no weight property here.
    double GetSourceWeight(const FbxObject* pObject) const;

    FbxPropertyT<FbxBool> Active;
    FbxPropertyT<FbxBool> Lock;
    FbxPropertyT<FbxDouble> Weight;

    static constexpr double sDefaultSourceWeight = 100.0;

protected:
    // Called by each kind's constructor with the names its files use.
    void DeclareLinks(const char* pConstrainedName, const char* pSourceName);
    // Connects the source (once) and sets its weight; false for null.
    bool AddSource(FbxObject* pObject, double pWeight);
    bool RemoveSource(FbxObject* pObject);
    void SetConstrained(FbxObject* pObject);
    // A per-source property "<source name><pSuffix>", made on demand.
    FbxProperty SourceProperty(const FbxObject* pObject, const char* pSuffix) const;
    FbxProperty MakeSourceProperty(const FbxObject* pObject, const char* pSuffix, const FbxDataType& pType);
    bool IsSource(const FbxObject* pObject) const;

    FbxProperty ConstrainedObject;
    FbxProperty ConstraintSources;
};

// The shared members of the five kinds.
#define FBXKIT_CONSTRAINT_KIND(Kind)                                                             \
    EType GetConstraintType() const override { return Kind; }                                    \
    void AddConstraintSource(FbxObject* pObject, double pWeight = sDefaultSourceWeight) {        \
        AddSource(pObject, pWeight);                                                             \
    }                                                                                            \
    void SetConstrainedObject(FbxObject* pObject) { SetConstrained(pObject); }

class FbxConstraintAim : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxConstraintAim, FbxConstraint)
public:
    enum EWorldUp { eAimAtSceneUp = 0, eAimAtObjectUp, eAimAtObjectRotationUp, eAimAtVector, eAimAtNone };
    FBXKIT_CONSTRAINT_KIND(eAim)

    void SetWorldUpObject(FbxObject* pObject);
    FbxObject* GetWorldUpObject() const;

    FbxPropertyT<FbxDouble3> RotationOffset, AimVector, UpVector, WorldUpVector;
    FbxPropertyT<FbxInt> WorldUpType;
    FbxPropertyT<FbxBool> AffectX, AffectY, AffectZ;

private:
    FbxProperty WorldUpObject;
};

class FbxConstraintParent : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxConstraintParent, FbxConstraint)
public:
    EType GetConstraintType() const override { return eParent; }
    // Adds the source with its weight and zero offsets.
    void AddConstraintSource(FbxObject* pObject, double pWeight = sDefaultSourceWeight);
    void SetConstrainedObject(FbxObject* pObject) { SetConstrained(pObject); }

    // Offsets are kept per source; setting one for an object that is no
    // source does nothing, reading it gives zero.
    void SetTranslationOffset(FbxObject* pObject, FbxVector4 pTranslation);
    FbxVector4 GetTranslationOffset(const FbxObject* pObject) const;
    virtual void SetRotationOffset(const FbxObject* pObject, FbxVector4 pRotation);
    FbxVector4 GetRotationOffset(const FbxObject* pObject) const;
    // Invalid for an object that is no source.
    FbxProperty GetTranslationOffsetProperty(const FbxObject* pObject) const;
    FbxProperty GetRotationOffsetProperty(const FbxObject* pObject) const;

    FbxPropertyT<FbxBool> AffectTranslationX, AffectTranslationY, AffectTranslationZ;
    FbxPropertyT<FbxBool> AffectRotationX, AffectRotationY, AffectRotationZ;
    FbxPropertyT<FbxBool> AffectScalingX, AffectScalingY, AffectScalingZ;

    static const char* sTranslationOffsetSuffix;
    static const char* sRotationOffsetSuffix;
};

class FbxConstraintPosition : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxConstraintPosition, FbxConstraint)
public:
    FBXKIT_CONSTRAINT_KIND(ePosition)
    // False when the object is no source; its weight goes with it.
    bool RemoveConstraintSource(FbxObject* pObject) { return RemoveSource(pObject); }

    FbxPropertyT<FbxDouble3> Translation;
    FbxPropertyT<FbxBool> AffectX, AffectY, AffectZ;
};

class FbxConstraintRotation : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxConstraintRotation, FbxConstraint)
public:
    FBXKIT_CONSTRAINT_KIND(eRotation)

    FbxPropertyT<FbxDouble3> Rotation;
    FbxPropertyT<FbxBool> AffectX, AffectY, AffectZ;
};

class FbxConstraintScale : public FbxConstraint {
    FBXKIT_OBJECT_DECLARE(FbxConstraintScale, FbxConstraint)
public:
    FBXKIT_CONSTRAINT_KIND(eScale)

    FbxPropertyT<FbxDouble3> Scaling;
    FbxPropertyT<FbxBool> AffectX, AffectY, AffectZ;
};

#undef FBXKIT_CONSTRAINT_KIND
