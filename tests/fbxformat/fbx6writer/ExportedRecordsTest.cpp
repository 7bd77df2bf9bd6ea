// Every FBX 7 file of the corpus, read and exported as an FBX 6 file, holds
// what the scene held, as the written records state it: read through the
// field container alone, never through our FBX 6 reader (which reads back
// whatever our writer writes, and so would hide a fault of either). The
// models with their parents and attribute types, the meshes' point and
// polygon counts, the materials, videos, skins and clusters, the shapes of
// blend channels, and per take and layer every curve with its key count.
// What still differs is listed below with its reason, and no more than
// three files may differ at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "Fbx6Written.h"
#include "SharedInputs.h"
#include "StatedFbx.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/scene/FbxMarker.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSkeleton.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

namespace fs = std::filesystem;
using written::Record;

// Facts are texts; a scene may state one more than once.
using Facts = std::multiset<std::string>;

// ---- what the scene holds

// The type word an FBX 6 file gives a model of that attribute.
std::string AttributeWord(const FbxNodeAttribute* pAttribute) {
    // A node without an attribute gets the same word as one with an eNull attribute, so the two
    // cannot be told apart in the facts.
    if (!pAttribute) return "Null";
    if (const auto* skeleton = FbxCast<FbxSkeleton>(pAttribute)) {
        // The skeleton type is used as an index, so the words must stay in the order of the
        // enumerators' values. A value outside 0 to 3 falls back to the general word.
        static const char* const kSkeletons[] = {"Root", "Limb", "LimbNode", "Effector"};
        const int type = skeleton->GetSkeletonType();
        return type >= 0 && type < 4 ? kSkeletons[type] : "Skeleton";
    }
    // Skeletons and markers are handled ahead of the table because their word depends on a type of
    // their own, which the attribute type does not tell.
    if (const auto* marker = FbxCast<FbxMarker>(pAttribute)) {
        switch (marker->GetType()) {
            case FbxMarker::eOptical: return "OpticalMarker";
            case FbxMarker::eEffectorIK: return "IKEffector";
            case FbxMarker::eEffectorFK: return "FKEffector";
            default: return "Marker";
        }
    }
    static const std::map<int, std::string> kWords = {
        {FbxNodeAttribute::eNull, "Null"},
        {FbxNodeAttribute::eMesh, "Mesh"},
        {FbxNodeAttribute::eNurbs, "Nurb"},
        {FbxNodeAttribute::ePatch, "Patch"},
        {FbxNodeAttribute::eCamera, "Camera"},
        {FbxNodeAttribute::eCameraStereo, "CameraStereo"},
        {FbxNodeAttribute::eCameraSwitcher, "CameraSwitcher"},
        {FbxNodeAttribute::eLight, "Light"},
        {FbxNodeAttribute::eOpticalReference, "OpticalReference"},
        {FbxNodeAttribute::eNurbsCurve, "NurbsCurve"},
        {FbxNodeAttribute::eTrimNurbsSurface, "TrimNurbsSurface"},
        {FbxNodeAttribute::eBoundary, "Boundary"},
        {FbxNodeAttribute::eNurbsSurface, "NurbsSurface"},
        {FbxNodeAttribute::eShape, "Shape"},
        {FbxNodeAttribute::eLODGroup, "LodGroup"},
        {FbxNodeAttribute::eSubDiv, "SubDiv"},
        {FbxNodeAttribute::eCachedEffect, "CachedEffect"},
        {FbxNodeAttribute::eLine, "Line"},
    };
    // A type without an entry yields Unknown, which shows up as a difference for the model unless
    // the file uses that very word. A new attribute type therefore needs a line in the table.
    const auto found = kWords.find(pAttribute->GetAttributeType());
    return found == kWords.end() ? "Unknown" : found->second;
}

// The two words in brackets keep a node without a parent apart from a child of the root. FileModel
// uses the same words, and the comparison depends on that.
std::string ParentName(const FbxNode& pNode, const FbxScene& pScene) {
    const FbxNode* parent = pNode.GetParent();
    if (!parent) return "(none)";
    return parent == pScene.GetRootNode() ? "(root)" : parent->GetName();
}

// States the models with their meshes, skins, clusters and shapes. Facts are compared as whole
// texts, so each sentence built here must match the one FileModel builds, down to the spaces;
// change them together.
void SceneModels(FbxScene& pScene, Facts& pFacts) {
    for (int i = 0; i < pScene.GetSrcObjectCount<FbxNode>(); ++i) {
        FbxNode* node = pScene.GetSrcObject<FbxNode>(i);
        // The root gets no fact of its own. On the file's side it appears only as the destination
        // Model::Scene.
        if (node == pScene.GetRootNode()) continue;
        const std::string name = node->GetName();
        pFacts.insert("model " + name + " under " + ParentName(*node, pScene) + " is " +
                      AttributeWord(node->GetNodeAttribute()));
        // A cube named Box gives "mesh Box: 8 points, 6 polygons".
        if (const FbxMesh* mesh = node->GetMesh())
            pFacts.insert("mesh " + name + ": " + std::to_string(mesh->GetControlPointsCount()) + " points, " +
                          std::to_string(mesh->GetPolygonCount()) + " polygons");
        const FbxGeometry* geometry = FbxCast<FbxGeometry>(node->GetNodeAttribute());
        if (!geometry) continue;
        for (int s = 0; s < geometry->GetDeformerCount(FbxDeformer::eSkin); ++s) {
            auto* skin = static_cast<FbxSkin*>(geometry->GetDeformer(s, FbxDeformer::eSkin));
            pFacts.insert("skin on " + name + ": " + std::to_string(skin->GetClusterCount()) + " clusters");
            for (int c = 0; c < skin->GetClusterCount(); ++c) {
                const FbxCluster* cluster = skin->GetCluster(c);
                // A cluster without a link node is still stated, with "(none)", so that a lost
                // link is a difference and not a missing line.
                pFacts.insert("cluster on " + name + " linked to " +
                              (cluster->GetLink() ? cluster->GetLink()->GetName() : "(none)") + ": " +
                              std::to_string(cluster->GetControlPointIndicesCount()) + " points");
            }
        }
        for (int b = 0; b < geometry->GetDeformerCount(FbxDeformer::eBlendShape); ++b) {
            auto* blend = static_cast<FbxBlendShape*>(geometry->GetDeformer(b, FbxDeformer::eBlendShape));
            for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c) {
                const FbxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
                // Every target is stated, the in-between ones too. A channel with targets at 50
                // and 100 percent gives two facts where the file holds one shape, which is the
                // difference kReasons accounts for.
                for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
                    pFacts.insert("shape " + std::string(channel->GetTargetShape(t)->GetName()) + " of " + name);
            }
        }
    }
}

template <class T>
void SceneNames(FbxScene& pScene, const std::string& pWord, Facts& pFacts) {
    // Names only, but repeats count: two materials called Skin give two equal facts, and the file
    // must then state two.
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i)
        pFacts.insert(pWord + " " + pScene.GetSrcObject<T>(i)->GetName());
}

// The target a blend channel reaches at its highest percentage (the last
// of equals): the shape that stands for the channel in an FBX 6 file.
const FbxShape* FullShape(const FbxBlendShapeChannel& pChannel) {
    // With full weights 50, 100, 100 the result is the third target, because >= lets a later equal
    // replace an earlier one. The channel must have at least one target; HolderOf checks that
    // before calling.
    int full = 0;
    for (int t = 1; t < pChannel.GetTargetShapeCount(); ++t)
        if (pChannel.GetTargetShapeFullWeight(t) >= pChannel.GetTargetShapeFullWeight(full)) full = t;
    return pChannel.GetTargetShape(full);
}

// Who holds a property's curves in an FBX 6 take, and under what channel
// name: a node's attribute animates in its node's block, a blend channel's
// weight as its geometry's property named after the channel's full shape.
struct Holder {
    // The owner is a kind word and a name, such as "model Arm", and the property is the channel
    // name used in the take, such as "Lcl Rotation".
    std::string mOwner, mProperty;
};

// Returns false only for a blend channel that has no geometry on a node or no target shape: there
// is then no model block that could hold its curve, and ForEachCurve passes over it.
bool HolderOf(const FbxProperty& pProperty, Holder& pHolder) {
    FbxObject* owner = pProperty.GetFbxObject();
    // The property's own name holds for all owners except blend channels, which replace it further
    // down.
    pHolder.mProperty = pProperty.GetName();
    if (auto* node = FbxCast<FbxNode>(owner)) {
        pHolder.mOwner = std::string("model ") + node->GetName();
        return true;
    }
    // An attribute that is on no node does not enter here and ends in the general case at the
    // bottom, under its class name.
    if (auto* attribute = FbxCast<FbxNodeAttribute>(owner); attribute && attribute->GetNode()) {
        pHolder.mOwner = std::string("model ") + attribute->GetNode()->GetName();
        return true;
    }
    if (auto* channel = FbxCast<FbxBlendShapeChannel>(owner)) {
        FbxBlendShape* blend = channel->GetDstObject<FbxBlendShape>();
        FbxGeometry* geometry = blend ? blend->GetGeometry() : nullptr;
        if (!geometry || !geometry->GetNode() || channel->GetTargetShapeCount() == 0) return false;
        pHolder.mOwner = std::string("model ") + geometry->GetNode()->GetName();
        // The weight property of the channel has the same name on every channel, so the full
        // shape's name is what tells the curves of one geometry apart.
        pHolder.mProperty = FullShape(*channel)->GetName();
        return true;
    }
    // The words must equal those in kOwners of FileTakes, trailing blank included, or each curve
    // of such an owner would count as lost on one side and as added on the other.
    static const std::pair<const FbxClassId*, const char*> kKinds[] = {
        {&FbxSurfaceMaterial::ClassId, "material "}, {&FbxTexture::ClassId, "texture "}};
    for (const auto& [classId, word] : kKinds)
        if (owner->Is(*classId)) {
            pHolder.mOwner = word + std::string(owner->GetName());
            return true;
        }
    // Other owners go under their class name. FileTakes relies on this for generic nodes, where
    // its word is the class name FbxGenericNode.
    pHolder.mOwner = std::string(owner->GetClassId().GetName()) + " " + owner->GetName();
    return true;
}

// Both sides build their curve facts here, so the wording cannot drift apart. An example is "curve
// of take Walk layer 1 model Arm Lcl Rotation channel 2: 5 keys".
std::string CurveFact(const std::string& pTake, int pLayer, const Holder& pHolder, int pChannel, int pKeys) {
    return "curve of take " + pTake + " layer " + std::to_string(pLayer) + " " + pHolder.mOwner + " " +
           pHolder.mProperty + " channel " + std::to_string(pChannel) + ": " + std::to_string(pKeys) + " keys";
}

// Calls pVisit(take, layer index, holder, channel, curve) for every curve
// with keys of every layer of every take, but for the layers' own
// properties (their weight): an FBX 6 take names its layers and holds
// nothing more of them.
template <class Visit>
void ForEachCurve(FbxScene& pScene, Visit pVisit) {
    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(s);
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            FbxAnimLayer* layer = stack->GetLayer(l);
            for (int n = 0; n < layer->GetMemberCount<FbxAnimCurveNode>(); ++n) {
                FbxAnimCurveNode* node = layer->GetMember<FbxAnimCurveNode>(n);
                // A curve node can drive several properties. Its curves are visited once for each
                // of them, with that property's holder, so one curve may be reported more than
                // once.
                for (int d = 0; d < node->GetDstPropertyCount(); ++d) {
                    const FbxProperty property = node->GetDstProperty(d);
                    Holder holder;
                    if (property.GetFbxObject()->Is<FbxAnimLayer>() || !HolderOf(property, holder)) continue;
                    for (unsigned c = 0; c < node->GetChannelsCount(); ++c) {
                        FbxAnimCurve* curve = node->GetCurve(static_cast<int>(c));
                        // Curves without keys are left out, as FileChannel leaves out channels
                        // whose key count is zero. The two conditions have to agree.
                        if (curve && curve->KeyGetCount() > 0) pVisit(*stack, l, holder, static_cast<int>(c), *curve);
                    }
                }
            }
        }
    }
}

void SceneCurves(FbxScene& pScene, Facts& pFacts) {
    ForEachCurve(pScene, [&](FbxAnimStack& pStack, int pLayer, const Holder& pHolder, int pChannel, FbxAnimCurve& pCurve) {
        // Curves of a stack named Default are not expected in the file. FileTakes has no such
        // filter, so if the file did state them they would be reported as not in the scene.
        if (std::string(pStack.GetName()) != "Default")
            pFacts.insert(CurveFact(pStack.GetName(), pLayer, pHolder, pChannel, pCurve.KeyGetCount()));
    });
}

// The kinds of fact gathered here and in FileFacts must be the same set. A kind added to one side
// alone would make every file that has it differ.
Facts SceneFacts(FbxScene& pScene) {
    Facts facts;
    SceneModels(pScene, facts);
    SceneNames<FbxSurfaceMaterial>(pScene, "material", facts);
    SceneNames<FbxVideo>(pScene, "video", facts);
    SceneCurves(pScene, facts);
    return facts;
}

// ---- what the FBX 6 file states

// A written name as FBX 6 readers take it: without its type prefix and
// without the clash suffix that made it unique.
std::string Bare(const std::string& pName) {
    // Model::Arm_ncl1_2 becomes Arm. Only the first prefix is cut, so Model::Parts::Crate becomes
    // Parts::Crate, and a name with neither mark comes back as it is.
    std::string name = pName;
    if (const size_t prefix = name.find("::"); prefix != std::string::npos) name = name.substr(prefix + 2);
    if (const size_t clash = name.find("_ncl1_"); clash != std::string::npos) name = name.substr(0, clash);
    return name;
}

// The object links of one file, asked in both directions. Full written names serve as keys, since
// those are unique in the file while bare names need not be.
struct FileLinks {
    std::map<std::string, std::vector<std::string>> mDestinations;  // by source's full name
    // Searches all links for sources whose name starts with the prefix. The sources come in the
    // order of their names, not of the file, and a link stated twice gives its source twice, so a
    // doubled link changes the counts made from it.
    std::vector<std::string> SourcesOf(const std::string& pDestination, const std::string& pPrefix) const {
        std::vector<std::string> sources;
        for (const auto& [source, destinations] : mDestinations)
            if (source.rfind(pPrefix, 0) == 0)
                for (const std::string& destination : destinations)
                    if (destination == pDestination) sources.push_back(source);
        return sources;
    }
    // Here the order is that of the file: the first fitting destination wins. An empty text means
    // that there is none.
    std::string FirstDestination(const std::string& pSource, const std::string& pPrefix) const {
        const auto found = mDestinations.find(pSource);
        if (found != mDestinations.end())
            for (const std::string& destination : found->second)
                if (destination.rfind(pPrefix, 0) == 0) return destination;
        return "";
    }
};

// Value 1 of a link is the source and value 2 the destination. Links of other kinds, such as those
// to properties, are left out, and a file without a Connections section gives no links at all.
FileLinks LinksOf(const Record& pFile) {
    FileLinks links;
    if (const Record* connections = pFile.Child("Connections"))
        for (const Record* connect : connections->Children("Connect"))
            if (connect->Value(0) == "OO") links.mDestinations[connect->Value(1)].push_back(connect->Value(2));
    return links;
}

// In a list of polygon corners the last corner of each polygon is stored as minus its index minus
// one, so the negative values count the polygons: 0, 1, 2, -4 is one quad. Looking at the sign is
// enough, because even index 0 ends a polygon as -1.
size_t CountNegative(const Record* pRecord) {
    if (!pRecord) return 0;
    return static_cast<size_t>(std::count_if(pRecord->mValues.begin(), pRecord->mValues.end(),
                                             [](const std::string& v) { return !v.empty() && v[0] == '-'; }));
}

// The counterpart of SceneModels, working from records alone. A model's parent, skins and separate
// attribute are not inside its record; they are found through the links and then looked up by full
// name in pObjects.
void FileModel(const Record& pModel, const FileLinks& pLinks, const std::map<std::string, const Record*>& pObjects,
               Facts& pFacts) {
    const std::string full = pModel.Value(0), name = Bare(full);
    const std::string parent = pLinks.FirstDestination(full, "Model::");
    const std::string under = parent.empty() ? "(none)" : parent == "Model::Scene" ? "(root)" : Bare(parent);
    // A geometry written as an object of its own gives the attribute's type.
    std::string word = pModel.Value(1);
    for (const std::string& source : pLinks.SourcesOf(full, "Geometry::"))
        if (const auto found = pObjects.find(source); found != pObjects.end()) word = found->second->Value(1);
    // Runs after the geometry lookup, so a linked node attribute has the last word on the type. A
    // link to an object that is not in the map changes nothing.
    for (const std::string& source : pLinks.SourcesOf(full, "NodeAttribute::"))
        if (const auto found = pObjects.find(source); found != pObjects.end()) word = found->second->Value(1);
    pFacts.insert("model " + name + " under " + under + " is " + word);
    // This asks the model's own type and not the word found above, because the points and polygons
    // are read from the model's own record.
    if (pModel.Value(1) == "Mesh") {
        const Record* points = pModel.Child("Vertices");
        // The coordinates are one flat list, three to a point: 24 values are 8 points. A mesh
        // without the list counts as having none.
        pFacts.insert("mesh " + name + ": " + std::to_string(points ? points->mValues.size() / 3 : 0) + " points, " +
                      std::to_string(CountNegative(pModel.Child("PolygonVertexIndex"))) + " polygons");
    }
    for (const Record* shape : pModel.Children("Shape")) pFacts.insert("shape " + shape->Value(0) + " of " + name);
    // The prefix has to stand at the start of the name, so SubDeformer:: names are not picked up
    // here although they contain the same word.
    for (const std::string& skin : pLinks.SourcesOf(full, "Deformer::")) {
        const auto found = pObjects.find(skin);
        if (found == pObjects.end() || found->second->Value(1) != "Skin") continue;
        const std::vector<std::string> clusters = pLinks.SourcesOf(skin, "SubDeformer::");
        pFacts.insert("skin on " + name + ": " + std::to_string(clusters.size()) + " clusters");
        for (const std::string& cluster : clusters) {
            // The link runs from the bone to the cluster, so the bone is a source of the cluster.
            // The first one found is taken.
            const std::vector<std::string> link = pLinks.SourcesOf(cluster, "Model::");
            const auto record = pObjects.find(cluster);
            // A cluster that moves no points may have no index list; it still gets its fact, with
            // 0 points, as in SceneModels.
            const Record* indexes = record == pObjects.end() ? nullptr : record->second->Child("Indexes");
            pFacts.insert("cluster on " + name + " linked to " + (link.empty() ? "(none)" : Bare(link[0])) + ": " +
                          std::to_string(indexes ? indexes->mValues.size() : 0) + " points");
        }
    }
}

// The curves of one channel tree: a channel with keys is a curve of the
// layer its "LayerChannel" depth gives; a channel's own channels are
// numbered in their order.
void FileChannel(const Record& pChannel, const std::string& pTake, int pLayer, const Holder& pHolder, int pIndex,
                 Facts& pFacts) {
    // Goes down the tree with two counters. Under a T channel with X, Y and Z, the children get
    // channel 0, 1 and 2 in the same layer, and each reports its own keys.
    const std::vector<const Record*> channels = pChannel.Children("Channel");
    const Record* count = pChannel.Child("KeyCount");
    const int keys = count ? std::stoi(count->Value(0)) : 0;
    // A channel that merely groups others has no keys and states nothing, but its children are
    // still visited.
    if (keys > 0) pFacts.insert(CurveFact(pTake, pLayer, pHolder, pIndex, keys));
    for (size_t i = 0; i < channels.size(); ++i)
        FileChannel(*channels[i], pTake, pLayer, pHolder, static_cast<int>(i), pFacts);
    // A deeper layer repeats the same channel, so the number stays and the layer goes up by one: a
    // LayerChannel inside Y of the base layer is channel 1 of layer 1, and one nested in that is
    // channel 1 of layer 2.
    for (const Record* layer : pChannel.Children("LayerChannel"))
        FileChannel(*layer, pTake, pLayer + 1, pHolder, pIndex, pFacts);
}

// The counterpart of SceneCurves. It finds out whom each channel tree belongs to and leaves the
// walk through the tree to FileChannel.
void FileTakes(const Record& pFile, Facts& pFacts) {
    const Record* takes = pFile.Child("Takes");
    if (!takes) return;
    static const std::map<std::string, std::string> kOwners = {
        {"Model", "model "}, {"Material", "material "}, {"Texture", "texture "},
        {"GenericNode", "FbxGenericNode "}, {"Constraint", "constraint "}};
    static const std::map<std::string, std::string> kTransform = {
        {"T", "Lcl Translation"}, {"R", "Lcl Rotation"}, {"S", "Lcl Scaling"}};
    for (const Record* take : takes->Children("Take")) {
        for (const Record& entry : take->mChildren) {
            const auto owner = kOwners.find(entry.mName);
            // A take also has entries that are not blocks of an object. Whatever is not in kOwners
            // is passed over, so a new kind of animated owner needs an entry there to be seen.
            if (owner == kOwners.end()) continue;
            for (const Record* channel : entry.Children("Channel")) {
                // Transform only groups the parts of a node's transform. Each part becomes a
                // holder of its own, so T of the model Arm is stated as "model Arm" with "Lcl
                // Translation"; a part without an entry in kTransform keeps its written name.
                if (channel->Value(0) == "Transform") {
                    for (const Record* part : channel->Children("Channel")) {
                        const auto property = kTransform.find(part->Value(0));
                        const Holder holder{owner->second + Bare(entry.Value(0)),
                                            property == kTransform.end() ? part->Value(0) : property->second};
                        FileChannel(*part, take->Value(0), 0, holder, 0, pFacts);
                    }
                    continue;
                }
                FileChannel(*channel, take->Value(0), 0, {owner->second + Bare(entry.Value(0)), channel->Value(0)}, 0,
                            pFacts);
            }
        }
    }
}

// Turns a whole file into facts. The result holds texts only and keeps no pointer into pFile,
// though the map used on the way does.
Facts FileFacts(const Record& pFile) {
    Facts facts;
    const FileLinks links = LinksOf(pFile);
    std::map<std::string, const Record*> objects;
    const Record* section = pFile.Child("Objects");
    if (section)
        for (const Record& object : section->mChildren) objects.emplace(object.Value(0), &object);
    if (section)
        for (const Record& object : section->mChildren) {
            if (object.mName == "Model") FileModel(object, links, objects, facts);
            if (object.mName == "Material") facts.insert("material " + Bare(object.Value(0)));
            if (object.mName == "Video") facts.insert("video " + Bare(object.Value(0)));
        }
    FileTakes(pFile, facts);
    return facts;
}

// ---- why the rest differs

struct Reason {
    // An entry applies only if all three conditions hold: the file name and the fact contain the
    // given parts, and the fact is missing on the given side.
    const char* mScene;  // a part of the file name
    const char* mFact;   // a part of the fact
    bool mInScene;       // the scene holds the fact, the file does not
    const char* mWhy;
};

// An entry excuses every fact that fits it, so keep both parts as narrow as the case allows. An
// excused file still counts among those that differ, and their number is limited too.
const Reason kReasons[] = {
    // What an FBX 6 file cannot hold.
    {"a_blend_inbetween", "shape ", true,
     "in-between targets: an FBX 6 geometry holds one shape per blend channel, which goes out as the target the "
     "channel reaches at its full percentage; the targets on the way there have no place"},
};

const char* ReasonFor(const std::string& pFile, const std::string& pFact, bool pInScene) {
    for (const Reason& reason : kReasons)
        if (pFile.find(reason.mScene) != std::string::npos && pFact.find(reason.mFact) != std::string::npos &&
            reason.mInScene == pInScene)
            return reason.mWhy;
    // Null stands for a difference without a reason, which makes the test fail.
    return nullptr;
}

// Facts of one side that the other lacks (counting repeats).
std::vector<std::string> Missing(const Facts& pFrom, const Facts& pIn) {
    std::vector<std::string> missing;
    // Both sets are sorted, as set_difference needs, and repeats are counted: three equal facts on
    // one side and one on the other leave two missing.
    std::set_difference(pFrom.begin(), pFrom.end(), pIn.begin(), pIn.end(), std::back_inserter(missing));
    return missing;
}

// Writes the scene in the FBX 6 form that both tests below read back. On failure the caller gets
// false and the exporter's message.
bool Export(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath, std::string& pError) {
    const int format = pSession.Manager()->GetIOPluginRegistry()->FindWriterIDByDescription("FBX 6.0 binary (*.fbx)");
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    // Each step runs only if the one before succeeded, so the status still tells of the step that
    // failed.
    bool ok = exporter->Initialize(pPath.string().c_str(), format, pSession.Settings()) &&
              exporter->SetFileExportVersion("FBX201000") && exporter->Export(pScene);
    // The message must be taken before Destroy, as the status belongs to the exporter.
    pError = exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    return ok;
}

TEST(Fbx6ExportedRecords, EveryFbx7CorpusSceneIsStatedByTheWrittenRecords) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int files = 0, passing = 0;
    std::string unexplained, explained;
    for (const fs::path& path : stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        const std::string name = path.filename().string();
        if (corpusfiles::IsFailFile(name)) continue;
        ++files;
        // Each file gets a session of its own, so objects of earlier files neither pile up nor get
        // mixed in.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(path, scene);
        if (!read.mImported) {
            // A file that cannot be read or written is put with the unexplained differences. The
            // loop goes on, so one run lists all troubled files.
            unexplained += name + ": not read: " + read.mStatus.GetErrorString() + "\n";
            continue;
        }
        const Facts expected = SceneFacts(*scene);
        const fs::path out = readertest::TempDir() / ("records6_" + name);
        std::string error;
        if (!Export(session, scene, out, error)) {
            unexplained += name + ": not written: " + error + "\n";
            continue;
        }
        // The records are a temporary that lives until the end of this statement. That is long
        // enough, since the facts are copies, and the file can be removed right after.
        const Facts stated = FileFacts(written6::ReadFile(out));
        fs::remove(out);
        bool same = true;
        // Both directions are needed. Looking only for lost facts would miss anything the writer
        // adds, such as a second copy of a curve.
        for (const bool inScene : {true, false})
            for (const std::string& fact : inScene ? Missing(expected, stated) : Missing(stated, expected)) {
                same = false;
                const std::string line = name + ": " + (inScene ? "not written: " : "not in the scene: ") + fact + "\n";
                if (ReasonFor(name, fact, inScene))
                    explained += line;
                else
                    unexplained += line;
            }
        // A file counts as passing only without any difference, explained ones included. This is
        // what gives the limit of three below its meaning.
        passing += same ? 1 : 0;
    }
    std::printf("%d of %d files hold what their scene held\n%s", passing, files, explained.c_str());
    // Checks that the loop covered as many files as it should. With an emptied or shrunken corpus
    // the other two checks would hold without having tested much.
    EXPECT_EQ(files, corpusfiles::kFbx7Files - 6);
    EXPECT_TRUE(unexplained.empty()) << unexplained;
    // Limits the explained differences as well, so that adding reasons cannot excuse more and more
    // files.
    EXPECT_GE(passing, files - 3) << passing << " of " << files << " files hold what their scene held\n" << explained;
}

// ---- layered takes through a round trip

// Every curve of every layer by take, layer, holder and channel, evaluated
// at 20 times from before its first key to after its last.
std::map<std::string, std::vector<float>> LayeredCurveSamples(FbxScene& pScene) {
    // The layer's number is part of the key, so a curve that comes back in another layer is not
    // found under its old key, even if its values are right.
    std::map<std::string, std::vector<float>> samples;
    ForEachCurve(pScene, [&](FbxAnimStack& pStack, int pLayer, const Holder& pHolder, int pChannel, FbxAnimCurve& pCurve) {
        const double first = pCurve.KeyGetTime(0).GetSecondDouble();
        const double last = pCurve.KeyGetTime(pCurve.KeyGetCount() - 1).GetSecondDouble();
        // A curve with a single key has no length, so the span is taken as at least one second.
        // Otherwise all 20 samples would fall on the same time.
        const double span = std::max(last - first, 1.0);
        std::vector<float>& values = samples[std::string(pStack.GetName()) + " layer " + std::to_string(pLayer) + " " +
                                             pHolder.mOwner + " " + pHolder.mProperty + " channel " +
                                             std::to_string(pChannel)];
        // The samples start a quarter of the span before the first key and end a quarter after the
        // last. For keys at 0 and 2 seconds they run from -0.5 to 2.5, so the behaviour outside
        // the keys is compared too.
        for (int i = 0; i < 20; ++i)
            values.push_back(pCurve.Evaluate(FbxTime::FromSecondDouble(first - 0.25 * span + i * 1.5 * span / 19)));
    });
    return samples;
}

// Whether a take animates something in more than one layer.
bool HasLayeredTake(FbxScene& pScene) {
    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        const FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(s);
        // Counted anew for each take: two takes with one animated layer each do not make a layered
        // scene. Layers without animation do not count either.
        int animated = 0;
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            const FbxAnimLayer* layer = stack->GetLayer(l);
            bool keys = false;
            // The loop ends at the first animated curve node, since one is enough for the layer.
            for (int n = 0; n < layer->GetMemberCount<FbxAnimCurveNode>() && !keys; ++n)
                keys = layer->GetMember<FbxAnimCurveNode>(n)->IsAnimated(true);
            animated += keys ? 1 : 0;
        }
        if (animated > 1) return true;
    }
    return false;
}

// Goes through our own reader, unlike the test above, because here the shape of the curves is
// compared and not what the records state.
TEST(Fbx6ExportedRecords, LayeredTakesKeepEveryCurveThroughARoundTrip) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int layered = 0;
    for (const fs::path& path : stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        const std::string name = path.filename().string();
        if (corpusfiles::IsFailFile(name)) continue;
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // Files that are not read or have no layered take are passed over without a message. The
        // count at the end reveals it if one of the layered files drops out this way.
        if (!session.Import(path, scene).mImported || !HasLayeredTake(*scene)) continue;
        SCOPED_TRACE(name);
        ++layered;
        // Sampled before the export, so the comparison is with the scene as it was read, even if
        // writing should change it.
        const auto before = LayeredCurveSamples(*scene);
        const fs::path out = readertest::TempDir() / ("layered6_" + name);
        std::string error;
        ASSERT_TRUE(Export(session, scene, out, error)) << error;
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(out, back);
        // Removed ahead of the assertion, which leaves the test on failure and would otherwise
        // leave the file behind.
        fs::remove(out);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        // Compares the two maps of samples, so this covers the curves' values as well as their
        // take, layer, holder and channel.
        written6::ExpectSameSamples(before, LayeredCurveSamples(*back));
    }
    // Counted from the corpus: the files whose takes animate in several layers.
    EXPECT_EQ(layered, 6);
}

}  // namespace
