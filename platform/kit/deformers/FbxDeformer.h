// Deformers of geometry: skins made of clusters (control points bound to a
// node with weights) and blend shapes made of channels (target shapes with
// the percentage at which each applies fully).
#pragma once

#include "kit/math/FbxAMatrix.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxProperty.h"

class FbxGeometry;
class FbxNode;
class FbxShape;

class FbxDeformer : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxDeformer, FbxObject)
public:
    enum EDeformerType : int { eUnknown = 0, eSkin = 1, eBlendShape = 2, eVertexCache = 3 };
    virtual EDeformerType GetDeformerType() const { return eUnknown; }

    // Whether the deformer keeps one set of values per animation layer.
    void SetMultiLayer(bool pMultiLayer) { mMultiLayer = pMultiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

private:
    bool mMultiLayer = false;
};

class FbxSubDeformer : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxSubDeformer, FbxObject)
public:
    enum EType : int { eUnknown = 0, eCluster = 1, eBlendShapeChannel = 2 };
    virtual EType GetSubDeformerType() const { return eUnknown; }

    // As for deformers: one set of values per animation layer.
    void SetMultiLayer(bool pMultiLayer) { mMultiLayer = pMultiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

private:
    bool mMultiLayer = false;
};

class FbxCluster : public FbxSubDeformer {
    FBXKIT_OBJECT_DECLARE(FbxCluster, FbxSubDeformer)
public:
    enum ELinkMode : int { eNormalize = 0, eAdditive = 1, eTotalOne = 2 };
    EType GetSubDeformerType() const override { return eCluster; }

    // The node that drives the cluster: its one source node.
    FbxNode* GetLink() const;
    void SetLink(const FbxNode* pNode);
    ELinkMode GetLinkMode() const { return mLinkMode; }
    void SetLinkMode(ELinkMode pMode) { mLinkMode = pMode; }

    // Control points and their weights, two arrays of one length. A
    // negative index is not added.
    void AddControlPointIndex(int pIndex, double pWeight);
    // Sizes both arrays (new entries 0); a negative count empties them.
    void SetControlPointIWCount(int pCount);
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    int* GetControlPointIndices() { return mIndices.GetArray(); }
    double* GetControlPointWeights() { return mWeights.GetArray(); }
    const FbxArray<int>& GetControlPointIndexArray() const { return mIndices; }
    const FbxArray<double>& GetControlPointWeightArray() const { return mWeights; }

    // The identity until set. Whether each was set stays known: a cluster
    // a file gave neither matrix has none, which is not the identity.
    FbxAMatrix& GetTransformMatrix(FbxAMatrix& pMatrix) const { return pMatrix = mTransform; }
    void SetTransformMatrix(const FbxAMatrix& pMatrix) {
        mTransform = pMatrix;
        mTransformSet = true;
    }
    bool IsTransformSet() const { return mTransformSet; }
    FbxAMatrix& GetTransformLinkMatrix(FbxAMatrix& pMatrix) const { return pMatrix = mTransformLink; }
    void SetTransformLinkMatrix(const FbxAMatrix& pMatrix) {
        mTransformLink = pMatrix;
        mTransformLinkSet = true;
    }
    bool IsTransformLinkSet() const { return mTransformLinkSet; }
    // The transform of the associate model (the node the link moves with),
    // held in the associate model's own storage.
    FbxAMatrix& GetTransformAssociateModelMatrix(FbxAMatrix& pMatrix) const { return pMatrix = mAssociateModel; }
    void SetTransformAssociateModelMatrix(const FbxAMatrix& pMatrix) { mAssociateModel = pMatrix; }
    // The transform of the link's parent, once set.
    FbxAMatrix& GetTransformParentMatrix(FbxAMatrix& pMatrix) const { return pMatrix = mTransformParent; }
    void SetTransformParentMatrix(const FbxAMatrix& pMatrix) {
        mTransformParent = pMatrix;
        mTransformParentSet = true;
    }
    bool IsTransformParentSet() const { return mTransformParentSet; }

    // The user-data pair an application attached to the cluster.
    void SetUserData(const char* pUserDataId, const char* pUserData) {
        mUserDataId = pUserDataId ? pUserDataId : "";
        mUserData = pUserData ? pUserData : "";
    }
    const FbxString& GetUserDataID() const { return mUserDataId; }
    const FbxString& GetUserData() const { return mUserData; }

    // Older files name the link and the associate model instead of linking
    // them; the names stay until a reader resolves them.
    void SetLegacyLinkName(const char* pName) { mLegacyLinkName = pName ? pName : ""; }
    const FbxString& GetLegacyLinkName() const { return mLegacyLinkName; }
    void SetLegacyAssociateModelName(const char* pName) { mLegacyAssociateModelName = pName ? pName : ""; }
    const FbxString& GetLegacyAssociateModelName() const { return mLegacyAssociateModelName; }

    // The associate model: the node at the property's source.
    FbxProperty SrcModelReference;
    FbxNode* GetAssociateModel() const;
    void SetAssociateModel(FbxNode* pNode);

    // The link node is a connection and is not copied.
    bool CopyFrom(const FbxObject& pSource) override;

private:
    ELinkMode mLinkMode = eNormalize;
    FbxArray<int> mIndices;
    FbxArray<double> mWeights;
    FbxAMatrix mTransform;
    FbxAMatrix mTransformLink;
    FbxAMatrix mAssociateModel;
    FbxAMatrix mTransformParent;
    bool mTransformSet = false;
    bool mTransformLinkSet = false;
    bool mTransformParentSet = false;
    FbxString mUserDataId, mUserData;
    FbxString mLegacyLinkName, mLegacyAssociateModelName;
};

class FbxSkin : public FbxDeformer {
    FBXKIT_OBJECT_DECLARE(FbxSkin, FbxDeformer)
public:
    EDeformerType GetDeformerType() const override { return eSkin; }
    enum EType : int { eRigid = 0, eLinear = 1, eDualQuaternion = 2, eBlend = 3 };

    void SetDeformAccuracy(double pAccuracy) { mDeformAccuracy = pAccuracy; }
    double GetDeformAccuracy() const { return mDeformAccuracy; }
    void SetSkinningType(EType pType) { mSkinningType = pType; }
    EType GetSkinningType() const { return mSkinningType; }
    // The skinning-type code of a text ("Linear", "DualQuaternion",
    // "Blend", any case); rigid for any other text.
    static EType SkinningTypeCode(const char* pText);
    static const char* SkinningTypeName(EType pType);

    // Per-point blend weights between linear and dual-quaternion skinning
    // (blend skinning only): two arrays of one length.
    void SetControlPointIWCount(int pCount);
    void AddControlPointIndex(int pIndex, double pBlendWeight);
    int GetControlPointIndicesCount() const { return mBlendIndices.GetCount(); }
    int* GetControlPointIndices() { return mBlendIndices.GetArray(); }
    double* GetControlPointBlendWeights() { return mBlendWeights.GetArray(); }
    const FbxArray<int>& GetControlPointIndexArray() const { return mBlendIndices; }
    const FbxArray<double>& GetControlPointBlendWeightArray() const { return mBlendWeights; }

    bool CopyFrom(const FbxObject& pSource) override;

    // Clusters are source objects of the skin; false for null or one it has.
    bool AddCluster(FbxCluster* pCluster);
    int GetClusterCount() const { return GetSrcObjectCount<FbxCluster>(); }
    // Null outside the clusters.
    FbxCluster* GetCluster(int pIndex) const { return pIndex < 0 ? nullptr : GetSrcObject<FbxCluster>(pIndex); }

private:
    double mDeformAccuracy = 50.0;
    EType mSkinningType = eRigid;
    FbxArray<int> mBlendIndices;
    FbxArray<double> mBlendWeights;
};

class FbxBlendShapeChannel;

class FbxBlendShape : public FbxDeformer {
    FBXKIT_OBJECT_DECLARE(FbxBlendShape, FbxDeformer)
public:
    EDeformerType GetDeformerType() const override { return eBlendShape; }
    // The deformed geometry: the blend shape becomes its deformer (and no
    // other geometry's).
    bool SetGeometry(FbxGeometry* pGeometry);
    FbxGeometry* GetGeometry() const;
    bool AddBlendShapeChannel(FbxBlendShapeChannel* pChannel);
    // The channel removed, or null when it was none of this blend shape's.
    FbxBlendShapeChannel* RemoveBlendShapeChannel(FbxBlendShapeChannel* pChannel);
    int GetBlendShapeChannelCount() const;
    FbxBlendShapeChannel* GetBlendShapeChannel(int pIndex) const;
};

class FbxBlendShapeChannel : public FbxSubDeformer {
    FBXKIT_OBJECT_DECLARE(FbxBlendShapeChannel, FbxSubDeformer)
public:
    EType GetSubDeformerType() const override { return eBlendShapeChannel; }

    // How far the channel applies, in percent.
    FbxPropertyDouble DeformPercent;

    // Target shapes are source objects of the channel, each with the
    // percentage at which it applies fully. False for null or a shape the
    // channel has.
    bool AddTargetShape(FbxShape* pShape, double pFullDeformPercent = 100.0);
    // The shape removed, or null when it was none of the channel's.
    FbxShape* RemoveTargetShape(FbxShape* pShape);
    int GetTargetShapeCount() const;
    FbxShape* GetTargetShape(int pIndex) const;
    int GetTargetShapeIndex(const FbxShape* pShape) const;
    // The full-deform percentage of target pIndex (0 outside the targets).
    double GetTargetShapeFullWeight(int pIndex) const;
    bool SetTargetShapeFullWeight(int pIndex, double pPercent);
    // The percentages by target index, as files store them: a reader sizes
    // and fills the list before any target is connected. Targets without an
    // entry apply fully at 100.
    void SetFullWeightsCount(int pCount);
    int GetFullWeightsCount() const { return mFullWeights.GetCount(); }
    // At least one entry per target.
    double* FullWeightsData();

    bool CopyFrom(const FbxObject& pSource) override;

    bool SetBlendShapeDeformer(FbxBlendShape* pBlendShape);
    FbxBlendShape* GetBlendShapeDeformer() const;

protected:
    ~FbxBlendShapeChannel() override;

private:
    // Entry i belongs to target i. Targets placed through this class are
    // watched, so that the list closes up when one of them is destroyed.
    FbxArray<double> mFullWeights;
    FbxArray<const FbxShape*> mWatched;
    void GrowFullWeights(int pCount);
    void Watch(const FbxShape* pShape);
    void Unwatch(const FbxShape* pShape);
    int TargetIndexOf(const void* pShape) const;
    static void OnShapeDestroying(void* pChannel, int pEventId, const void* pShape);
};
