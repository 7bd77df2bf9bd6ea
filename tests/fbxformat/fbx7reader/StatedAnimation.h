// What an FBX 7 file states about its animation and poses, read through the
// field container alone: curves with their key arrays, curve nodes with
// their channel values, the links between them, and pose entries.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fbxformat/fbx7reader/StatedFbx.h"

namespace stated {

// One animation curve as stored. The vectors run in parallel, with entry i of each belonging to
// key i, and EvaluateStated refuses a curve whose times, values and flags differ in number.
struct StatedCurve {
    int64_t mId = 0;
    double mDefault = 0;
    std::vector<int64_t> mTimes;
    std::vector<float> mValues;
    // Per key: the flags, data words and run it takes from the stored runs.
    std::vector<uint32_t> mFlags;
    // The words are kept as raw 32-bit patterns. EvaluateStated reads word 0 back as the float
    // slope leaving the key and word 1 as the slope arriving at the next key.
    std::vector<std::array<uint32_t, 4>> mData;
};

// Gathered in two steps: the object's own record gives the name and channel values, then the
// connections add the curves, the target and the layers. Channel keys have the "d|" prefix
// removed.
struct StatedCurveNode {
    int64_t mId = 0;
    std::string mName;
    std::map<std::string, double> mChannels;           // "X" -> value
    std::map<std::string, int64_t> mCurveOfChannel;    // "X" -> curve id
    // Stays 0 when no property link leaves the node. If several do, the last one read stands.
    int64_t mTarget = 0;                               // the object it animates
    std::string mTargetProperty;
    std::vector<int64_t> mLayers;
};

// An entry is kept even when its matrix is absent, and mHasMatrix tells that apart from a matrix
// field holding no numbers.
struct StatedPoseEntry {
    int64_t mNode = 0;
    std::vector<double> mMatrix;
    bool mHasMatrix = false;
};

struct StatedPose {
    std::string mName, mSubClass;
    std::vector<StatedPoseEntry> mEntries;
};

// A model's own "P" records, by name, as up to three numbers.
struct StatedModelRecord {
    std::string mName;
    // Set only by an object link between two models that were both read, so a link to id 0 leaves
    // it at the root.
    int64_t mParent = 0;  // 0: the root
    std::map<std::string, std::vector<double>> mProperties;
};

// Objects are joined by id. Curves are found by their position in mCurves, since pointers would go
// stale while that vector grows. ChannelsOf later hands out pointers into it, so the curves must
// stay unchanged while those are in use.
struct StatedAnimation {
    std::map<int64_t, StatedModelRecord> mModelRecords;
    std::vector<StatedCurve> mCurves;  // file order
    std::map<int64_t, size_t> mCurveIndex;
    std::map<int64_t, StatedCurveNode> mCurveNodes;
    std::map<int64_t, std::string> mModels;  // id -> name
    std::map<int64_t, std::string> mStacks, mLayers;
    std::vector<StatedPose> mPoses;
    // The object types "Definitions" lists: the only ones a reader reads.
    std::set<std::string> mDefinedTypes;
};

// Drops a class prefix: "Model::Cube" becomes "Cube", and a name without "::" is returned whole.
inline std::string After(const std::string& pName) {
    const size_t at = pName.find("::");
    return at == std::string::npos ? pName : pName.substr(at + 2);
}

// Expects the container to be inside the curve's block. Each field is optional, and a missing one
// leaves the default or an empty vector. A field that was found has to be closed before the next
// search.
inline void ReadStatedCurve(FbxFieldContainer& c, StatedCurve& pCurve) {
    if (c.FindField("Default")) {
        pCurve.mDefault = c.NextDouble();
        c.CloseField();
    }
    int n = 0;
    if (c.FindField("KeyTime")) {
        const int64_t* t = c.NextLongArray(&n);
        // Kit ticks, as the container's own time readers give them.
        for (int i = 0; i < n; ++i) pCurve.mTimes.push_back(c.UsesTimeConversion() ? FbxToLegacyTime(t[i]) : t[i]);
        c.CloseField();
    }
    if (c.FindField("KeyValueFloat")) {
        const float* v = c.NextFloatArray(&n);
        pCurve.mValues.assign(v, v + n);
        c.CloseField();
    }
    std::vector<uint32_t> flags, counts;
    std::vector<uint32_t> words;
    if (c.FindField("KeyAttrFlags")) {
        const unsigned* f = c.NextUIntArray(&n);
        flags.assign(f, f + n);
        c.CloseField();
    }
    if (c.FindField("KeyAttrDataFloat")) {
        // Binary files hold floats, text files of 4009 integer words.
        if (c.IsBinary()) {
            const float* d = c.NextFloatArray(&n);
            for (int i = 0; i < n; ++i) {
                // The float's bits are copied, not its value converted, so that binary and text
                // files give the same words.
                uint32_t w;
                std::memcpy(&w, &d[i], 4);
                words.push_back(w);
            }
        } else {
            const int* d = c.NextIntArray(&n);
            words.assign(d, d + n);
        }
        c.CloseField();
    }
    if (c.FindField("KeyAttrRefCount")) {
        const unsigned* r = c.NextUIntArray(&n);
        counts.assign(r, r + n);
        c.CloseField();
    }
    // Spreads the stored runs over the keys. Flags A, B with counts 2, 1 become A, A, B. The first
    // two keys take words 0 to 3 and the third takes words 4 to 7. Runs present in only one of the
    // two arrays are left out.
    for (size_t run = 0; run < counts.size() && run < flags.size(); ++run)
        for (uint32_t k = 0; k < counts[run]; ++k) {
            pCurve.mFlags.push_back(flags[run]);
            std::array<uint32_t, 4> d{};
            // Words beyond the end of the stored array stay zero.
            for (int w = 0; w < 4 && 4 * run + w < words.size(); ++w) d[w] = words[4 * run + w];
            pCurve.mData.push_back(d);
        }
}

inline void ReadChannelValues(FbxFieldContainer& c, StatedCurveNode& pNode) {
    if (!c.FindField("Properties70")) return;
    if (c.EnterBlock()) {
        while (c.FindField("P")) {
            const std::string name = c.NextString();
            // Three strings stand between the property's name and its number, and they have to be
            // read to get past them.
            c.NextString(), c.NextString(), c.NextString();
            // The prefix is tested at the start of the name only: "d|X" is stored as "X", and
            // other properties are passed over.
            if (name.rfind("d|", 0) == 0) pNode.mChannels[name.substr(2)] = c.NextDouble();
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

// Expects to be inside the pose's block and takes the entries in file order. An entry without a
// block is still added, with node 0 and no matrix.
inline void ReadStatedPose(FbxFieldContainer& c, StatedPose& pPose) {
    while (c.FindField("PoseNode")) {
        StatedPoseEntry entry;
        if (c.EnterBlock()) {
            entry.mNode = c.ReadLongField("Node", 0);
            if (c.FindField("Matrix")) {
                int n = 0;
                const double* m = c.NextDoubleArray(&n);
                entry.mMatrix.assign(m, m + n);
                entry.mHasMatrix = true;
                c.CloseField();
            }
            c.ExitBlock();
        }
        pPose.mEntries.push_back(entry);
        c.CloseField();
    }
}

// Works through three sections: the defined types, then the objects, then the connections. The
// connections must come last, because a link is recognised by looking up its ids among the objects
// already read. The result is whatever WithOpenFbx7 returns.
inline bool ReadStatedAnimation(const std::filesystem::path& pPath, StatedAnimation& pOut) {
    return WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (c.FindField("Definitions")) {
            if (c.EnterBlock()) {
                while (c.FindField("ObjectType")) {
                    pOut.mDefinedTypes.insert(c.NextString());
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        // Starts again from the beginning of the top level, so the search does not depend on where
        // the sections stand relative to each other.
        c.RewindBlock();
        if (c.FindField("Objects")) {
            if (c.EnterBlock()) {
                // The objects are gone through once for each kind, rewinding first, so kinds may
                // be mixed in the file while the objects of one kind keep their file order.
                for (const char* kind :
                     {"Model", "AnimationStack", "AnimationLayer", "AnimationCurve", "AnimationCurveNode", "Pose"}) {
                    const std::string type = kind;
                    c.RewindBlock();
                    while (c.FindField(kind)) {
                        const int64_t id = c.NextLong();
                        const std::string name = After(c.NextString());
                        const std::string sub = c.NextString();
                        // Remembers whether a block was really entered. The matching ExitBlock
                        // below depends on it, as an object may be a record without a block.
                        const bool block = c.FieldHasBlock() && c.EnterBlock();
                        if (type == "Model") {
                            pOut.mModels[id] = name;
                            StatedModelRecord& model = pOut.mModelRecords[id];
                            model.mName = name;
                            if (block && c.FindField("Properties70")) {
                                if (c.EnterBlock()) {
                                    while (c.FindField("P")) {
                                        const std::string property = c.NextString();
                                        const std::string kind = c.NextString();
                                        c.NextString(), c.NextString();
                                        std::vector<double> values;
                                        // Values of these types are not numbers, so they are not
                                        // read as doubles. The property is still recorded, with an
                                        // empty vector.
                                        const bool numeric = kind != "KString" && kind != "object" && kind != "Compound";
                                        // Stops at three numbers or at the end of the record,
                                        // whichever comes first, so a scalar property gives a
                                        // vector of one.
                                        while (numeric && values.size() < 3 && c.GetRemainingValueCount() > 0)
                                            values.push_back(c.NextDouble());
                                        model.mProperties[property] = values;
                                        c.CloseField();
                                    }
                                    c.ExitBlock();
                                }
                                c.CloseField();
                            }
                        }
                        // Stacks and layers need only an id and a name, so they are recorded even
                        // without a block.
                        if (type == "AnimationStack") pOut.mStacks[id] = name;
                        if (type == "AnimationLayer") pOut.mLayers[id] = name;
                        if (block && type == "AnimationCurve") {
                            StatedCurve curve;
                            curve.mId = id;
                            ReadStatedCurve(c, curve);
                            // The size is taken before the curve is appended, which makes it the
                            // position the curve is about to get: 0 for the first one.
                            pOut.mCurveIndex[id] = pOut.mCurves.size();
                            pOut.mCurves.push_back(curve);
                        }
                        if (block && type == "AnimationCurveNode") {
                            StatedCurveNode& node = pOut.mCurveNodes[id];
                            node.mId = id;
                            node.mName = name;
                            ReadChannelValues(c, node);
                        }
                        if (block && type == "Pose" && (sub == "BindPose" || sub == "RestPose")) {
                            StatedPose pose;
                            pose.mName = name;
                            pose.mSubClass = sub;
                            ReadStatedPose(c, pose);
                            pOut.mPoses.push_back(pose);
                        }
                        if (block) c.ExitBlock();
                        c.CloseField();
                    }
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.RewindBlock();
        if (c.FindField("Connections")) {
            if (c.EnterBlock()) {
                while (c.FindField("C")) {
                    const std::string kind = c.NextString();
                    const int64_t source = c.NextLong();
                    const int64_t destination = c.NextLong();
                    // Only an "OP" link names a property after the two ids, so the fourth value is
                    // read for that kind alone.
                    const std::string property = kind == "OP" ? std::string(c.NextString()) : std::string();
                    // A curve linked to a curve node under "d|X" becomes that node's curve for
                    // "X". The ids are tested with count first, because indexing the map with an
                    // unknown id would add an empty node.
                    if (pOut.mCurveIndex.count(source) && pOut.mCurveNodes.count(destination) &&
                        property.rfind("d|", 0) == 0)
                        pOut.mCurveNodes[destination].mCurveOfChannel[property.substr(2)] = source;
                    if (kind == "OO" && pOut.mModelRecords.count(source) && pOut.mModelRecords.count(destination))
                        pOut.mModelRecords[source].mParent = destination;
                    // A curve node as source is either tied to a property of the object it
                    // animates or placed in a layer. It may belong to several layers, so those are
                    // collected in a list.
                    if (pOut.mCurveNodes.count(source)) {
                        StatedCurveNode& node = pOut.mCurveNodes[source];
                        if (kind == "OP") {
                            node.mTarget = destination;
                            node.mTargetProperty = property;
                        } else if (pOut.mLayers.count(destination)) {
                            node.mLayers.push_back(destination);
                        }
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
    });
}

// A curve evaluated as its stored keys say, where that is plain: constant
// and linear segments, and cubic ones whose two sides carry user slopes
// without weights or velocities. Other segments answer only at their keys.
// False where the time is none of those.
inline bool EvaluateStated(const StatedCurve& pCurve, int64_t pTime, double& pValue) {
    const size_t n = pCurve.mTimes.size();
    if (n == 0 || pCurve.mValues.size() != n || pCurve.mFlags.size() != n) return false;
    // Before the first key the first value is handed over, yet the answer is false. Only the exact
    // time of the key counts as stated. PlainNodeTransform deals with earlier times itself.
    if (pTime <= pCurve.mTimes.front()) {
        pValue = pCurve.mValues.front();
        return pTime == pCurve.mTimes.front();
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        // Keys are tested before the interpolation is looked at, so a key's own time is answered
        // even next to a segment that cannot be evaluated.
        if (pTime == pCurve.mTimes[i + 1]) {
            pValue = pCurve.mValues[i + 1];
            return true;
        }
        if (pTime > pCurve.mTimes[i + 1]) continue;
        const uint32_t flags = pCurve.mFlags[i];
        const double v0 = pCurve.mValues[i], v1 = pCurve.mValues[i + 1];
        const double span = static_cast<double>(pCurve.mTimes[i + 1] - pCurve.mTimes[i]);
        // The time lies strictly between two keys here, so u is above 0 and below 1 and the span
        // is not zero.
        const double u = static_cast<double>(pTime - pCurve.mTimes[i]) / span;
        const uint32_t interpolation = flags & 0x0e;
        if (interpolation == 0x02) {
            // Constant: the key's value, or the next one's with "next" set.
            pValue = (flags & 0x100) ? v1 : v0;
            return true;
        }
        if (interpolation == 0x04) {
            pValue = v0 + (v1 - v0) * u;
            return true;
        }
        // A user slope needs 0x400 set and 0x200 clear. The second mask covers the weight and
        // velocity bits of both sides, and any one of them makes the segment unanswerable here.
        const bool user = (flags & 0x400) && !(flags & 0x200);
        const bool plain = !(flags & 0x33000000);
        if (interpolation != 0x08 || !user || !plain) return false;
        float right, nextLeft;
        std::memcpy(&right, &pCurve.mData[i][0], 4);
        std::memcpy(&nextLeft, &pCurve.mData[i][1], 4);
        // There are 141120000 ticks in a second. The slopes are per second, so multiplying by the
        // segment's length in seconds fits them to u running from 0 to 1. A slope of 4 over
        // 70560000 ticks, half a second, gives 2.
        const double seconds = span / 141120000.0;
        const double m0 = right * seconds, m1 = nextLeft * seconds;
        const double u2 = u * u, u3 = u2 * u;
        // The cubic Hermite form. At u = 0.5 the four weights are 0.5, 0.125, 0.5 and -0.125, so
        // v0 = 0, m0 = 2, v1 = 1 and m1 = 0 give 0.25 + 0.5 = 0.75.
        pValue = (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * v1 + (u3 - u2) * m1;
        return true;
    }
    // Reached only for times past the last key.
    return false;
}

// ---- the global transform of a plain animated node, by hand

// 4 by 4, acting on column vectors.
using M4 = std::array<std::array<double, 4>, 4>;

inline M4 Identity4() {
    M4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
    return m;
}

// With column vectors the right-hand factor acts first, so a * b applies b and then a.
inline M4 Multiply4(const M4& a, const M4& b) {
    M4 m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

// A turn about one axis by degrees.
inline M4 AxisTurn(int pAxis, double pDegrees) {
    const double r = pDegrees * 3.14159265358979323846 / 180.0, c = std::cos(r), s = std::sin(r);
    M4 m = Identity4();
    // The other two axes are taken in cyclic order, which keeps the sense of the turn the same for
    // all three. For z they are x and y, and 90 degrees takes x onto y.
    const int a = (pAxis + 1) % 3, b = (pAxis + 2) % 3;
    m[a][a] = c, m[a][b] = -s, m[b][a] = s, m[b][b] = c;
    return m;
}

// A model under the root whose records state no pivot, offset, pre or
// post rotation, rotation order or inherit type.
inline bool IsPlainModel(const StatedModelRecord& pModel) {
    const char* const pivots[] = {"PreRotation", "PostRotation", "RotationPivot", "ScalingPivot", "RotationOffset",
                                  "ScalingOffset", "RotationOrder", "InheritType"};
    // A pivot property that is stated but zero still leaves the model plain, and so does one that
    // is missing. A single value other than zero, or a parent model, rules it out.
    bool plain = pModel.mParent == 0;
    for (const char* pivot : pivots) {
        const auto found = pModel.mProperties.find(pivot);
        if (found == pModel.mProperties.end()) continue;
        for (double v : found->second) plain = plain && v == 0;
    }
    return plain;
}

// The model's nine channels: a curve each where one animates it, else the
// value the curve node or the model's record states.
struct StatedChannels {
    // The first index is translation, rotation or scaling, and the second is the axis. Null means
    // no curve. The pointers lead into the StatedAnimation passed to ChannelsOf and are good only
    // while it lives unchanged.
    const StatedCurve* mCurves[3][3] = {};
    // What holds when the file states nothing: no translation, no rotation and a scaling of one.
    double mValues[3][3] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
};

inline StatedChannels ChannelsOf(const StatedAnimation& pStated, int64_t pModel) {
    StatedChannels channels;
    const char* const properties[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    // The id must be that of a model that was read, since at() throws for an unknown one.
    const StatedModelRecord& model = pStated.mModelRecords.at(pModel);
    // Later sources override earlier ones: the defaults, then the model's record, then the curve
    // node's channel value. A curve is stored beside that value and takes precedence in
    // PlainNodeTransform.
    for (int p = 0; p < 3; ++p) {
        const auto own = model.mProperties.find(properties[p]);
        if (own != model.mProperties.end())
            for (size_t k = 0; k < own->second.size() && k < 3; ++k) channels.mValues[p][k] = own->second[k];
        for (const auto& [id, node] : pStated.mCurveNodes) {
            if (node.mTarget != pModel || node.mTargetProperty != properties[p]) continue;
            for (int k = 0; k < 3; ++k) {
                const std::string channel(1, "XYZ"[k]);
                if (node.mChannels.count(channel)) channels.mValues[p][k] = node.mChannels.at(channel);
                const auto curve = node.mCurveOfChannel.find(channel);
                if (curve != node.mCurveOfChannel.end())
                    channels.mCurves[p][k] = &pStated.mCurves[pStated.mCurveIndex.at(curve->second)];
            }
        }
    }
    return channels;
}

// The key times of a plain model's curves and the middles between them
// (none for other models).
inline std::set<int64_t> PlainNodeTimes(const StatedAnimation& pStated, int64_t pModel) {
    std::set<int64_t> times;
    if (!IsPlainModel(pStated.mModelRecords.at(pModel))) return times;
    const StatedChannels channels = ChannelsOf(pStated, pModel);
    // Null curves are passed over by the loop condition. The set sorts the times and merges those
    // shared by several curves.
    for (const auto& row : channels.mCurves)
        for (const StatedCurve* curve : row)
            for (size_t k = 0; curve && k < curve->mTimes.size(); ++k) {
                times.insert(curve->mTimes[k]);
                // The middle tests interpolation and not just the stored keys: keys at 0 and 10
                // give the times 0, 5 and 10.
                if (k + 1 < curve->mTimes.size()) times.insert((curve->mTimes[k] + curve->mTimes[k + 1]) / 2);
            }
    return times;
}

// T * Rz * Ry * Rx * S at the time; false where a curve cannot answer
// (past its last key, or a segment the stated evaluator leaves alone).
inline bool PlainNodeTransform(const StatedAnimation& pStated, int64_t pModel, int64_t pTime, M4& pOut) {
    // The channels are gathered afresh on each call. When the answer is false, pOut has not been
    // touched.
    const StatedChannels channels = ChannelsOf(pStated, pModel);
    double at[3][3];
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 3; ++k) {
            at[p][k] = channels.mValues[p][k];
            const StatedCurve* curve = channels.mCurves[p][k];
            if (!curve || curve->mTimes.empty()) continue;
            // Before its first key a curve holds that key's value, which EvaluateStated would not
            // count as an answer. Past the last key the whole transform is given up instead of
            // holding the last value.
            if (pTime < curve->mTimes.front()) at[p][k] = curve->mValues.front();
            else if (pTime > curve->mTimes.back() || !EvaluateStated(*curve, pTime, at[p][k])) return false;
        }
    M4 translation = Identity4(), scaling = Identity4();
    // Column vectors put the translation in the last column and the scaling on the diagonal.
    for (int k = 0; k < 3; ++k) translation[k][3] = at[0][k], scaling[k][k] = at[2][k];
    // The x turn stands rightmost and so acts first, followed by y and then z.
    const M4 rotation = Multiply4(AxisTurn(2, at[1][2]), Multiply4(AxisTurn(1, at[1][1]), AxisTurn(0, at[1][0])));
    // Scaling acts first and translation last. With scaling 2, a z turn of 90 degrees and
    // translation (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), then (0, 2, 0), then (5, 2,
    // 0).
    pOut = Multiply4(Multiply4(translation, rotation), scaling);
    return true;
}

}  // namespace stated
