// The node tree of every FBX 7 file of the corpus as the host reads it
// through the exports, against the tree the file's own "Model" records and
// object links state (read through the field container linked into this
// program). Scenes stored both as text and as binary read to the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "ImportHost.h"
#include "SharedInputs.h"
#include "StatedFbx.h"
#include "StatedModels.h"

namespace {

using host::Handle;
using host::Text;

using importhost::Call;
using importhost::Lib;

// The layout in which Call hands back a Double3 property value; it must stay three plain doubles.
struct V3 {
    double v[3];
};
// The layout in which Call hands back a four-component vector, used for pivots and for matrix
// rows. The fourth value is fetched but not compared in this file.
struct V4 {
    double v[4];
};

// Turns a value into text that can be compared for equality. Magnitudes below 5e-7 become a plain
// 0, which removes both rounding residue such as 1e-17 and the "-0" of a negative zero. Five
// significant digits absorb the rest: 0.3333333 and 0.3333334 both read 0.33333.
std::string Number(double pValue) {
    if (std::fabs(pValue) < 5e-7) pValue = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", pValue);
    return text;
}

// Joins the values with commas and no spaces, so {1, 0, 2.5} gives "(1,0,2.5)". The pointer must
// lead to at least pCount values.
std::string Numbers(const double* pValues, int pCount) {
    std::string text = "(";
    for (int i = 0; i < pCount; ++i) {
        if (i) text += ',';
        text += Number(pValues[i]);
    }
    return text + ")";
}

// The attribute-type code the kit gives each sub-class; "?" for geometry
// kinds whose readers come later, 0 for attribute classes made at run time.
std::string KindOf(const std::string& pSubClass, bool pGeometry) {
    static const std::map<std::string, int> kAttributes = {
        {"Null", 1},          {"Marker", 2},         {"OpticalMarker", 2}, {"IKEffector", 2}, {"FKEffector", 2},
        {"Root", 3},          {"Limb", 3},           {"LimbNode", 3},      {"Effector", 3},   {"Camera", 7},
        {"CameraStereo", 8},  {"CameraSwitcher", 9}, {"Light", 10},        {"Optical", 11},   {"LodGroup", 18},
        {"CachedEffect", 20},
    };
    // Geometry is settled before the table is consulted, so a geometry sub-class never falls
    // through to the 0 given to unlisted attributes.
    if (pGeometry) return pSubClass == "Mesh" ? "4" : "?";
    const auto found = kAttributes.find(pSubClass);
    return std::to_string(found == kAttributes.end() ? 0 : found->second);
}

// One line per node: name, parent, kind, transform values, inherit type,
// visibility. Lines are compared as sorted lists, so that nodes of the same
// name need no matching.
using Tree = std::vector<std::string>;

// Both the stated and the read tree are written here, so equal nodes give equal text. A line
// begins like "A < P [1] (1,0,0)" and ends like "order 0 inherit 1 shown". ReadLines searches
// these lines for " [?]", " [" and " inherit * ", so a change of format must be made there too.
// Three numbers are taken from each vector, so none may be shorter.
std::string Line(const std::string& pName, const std::string& pParent, const std::string& pKind,
                 const std::vector<std::vector<double>>& pVectors, int pOrder, const std::string& pInherit, bool pVisible) {
    std::string line = pName + " < " + pParent + " [" + pKind + "]";
    for (const auto& vector : pVectors) line.append(" ").append(Numbers(vector.data(), 3));
    line += " order " + std::to_string(pOrder) + " inherit " + pInherit + (pVisible ? " shown" : " hidden");
    return line;
}

// Builds the expected lines from the file's records alone: for each model it resolves the property
// values, then walks the links once for its parent and its attribute kind, and at last sorts the
// lines to match the order ReadLines returns.
Tree StatedLines(const stated::StatedTree& pTree) {
    // Finds a parent's name by id. The pointers lead into pTree, so the map must not outlive it.
    std::map<int64_t, const stated::StatedModel*> models;
    for (const auto& model : pTree.mModels) models.emplace(model.mId, &model);
    Tree lines;
    for (const auto& model : pTree.mModels) {
        // Looks in the model's own values first, then in the file's template, then takes the
        // default. The default also sets the length: an entry with fewer values is passed over as
        // if absent, and a longer one is cut, so the result can be indexed up to the default's
        // size.
        auto value = [&](const char* pName, std::vector<double> pDefault) {
            for (const stated::StatedValues* values : {&model.mValues, &pTree.mTemplate}) {
                const auto found = values->find(pName);
                if (found != values->end() && found->second.size() >= pDefault.size()) {
                    std::vector<double> kept = found->second;
                    kept.resize(pDefault.size());
                    return kept;
                }
            }
            return pDefault;
        };
        // A node the file links under several parents sits under the first
        // of them (the others are dropped with a warning); a model linked
        // under none (the producer cameras of older writers) is no part of
        // the tree.
        std::vector<std::string> parents;
        // A dash stands for a model without an attribute; ReadLines starts from the same mark.
        std::string kind = "-";
        bool haveKind = false;
        // Links run from child to parent, with destination 0 for the root. The order of the links
        // matters, since the first fitting one decides. Links to anything that is neither the root
        // nor a model are ignored as parents.
        for (const auto& [source, destination] : pTree.mLinks) {
            if (source == model.mId && parents.empty() && (destination == 0 || models.count(destination)))
                parents.push_back(destination == 0 ? "<root>" : models[destination]->mName);
            // Attributes are linked the other way round from parents: here the model is the
            // destination and the attribute the source. The first attribute in link order gives
            // the kind and later ones are ignored.
            if (destination == model.mId && !haveKind && pTree.mAttributeSubClass.count(source)) {
                kind = KindOf(pTree.mAttributeSubClass.at(source), pTree.mIsGeometry.at(source));
                haveKind = true;
            }
        }
        const std::vector<double> zero{0, 0, 0};
        const std::vector<std::vector<double>> vectors = {
            value("Lcl Translation", zero), value("Lcl Rotation", zero), value("Lcl Scaling", {1, 1, 1}),
            value("PreRotation", zero),     value("PostRotation", zero), value("RotationPivot", zero),
            value("ScalingPivot", zero),    value("RotationOffset", zero), value("ScalingOffset", zero),
        };
        // Older skeleton models may have their inherit type corrected
        // after the read; their stated value is not the one to compare.
        const bool legacy = model.mVersion < 232 && kind == "3";
        const std::string inherit = legacy ? "*" : Number(value("InheritType", {0})[0]);
        // The list holds at most one parent, so this writes one line or, for a model without a
        // parent, none.
        for (const std::string& parent : parents)
            lines.push_back(Line(model.mName, parent, kind, vectors, static_cast<int>(value("RotationOrder", {0})[0]),
                                 inherit, value("Visibility", {1})[0] >= 0.5));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<double> Vector3Of(void* pProperty) {
    const V3 value = Call<V3>("FbxPropertyDouble3_Get", pProperty);
    return {value.v[0], value.v[1], value.v[2]};
}

// The six pivot getters share one signature, so the export's name is passed in. The 0 selects the
// source pivot set, and the fourth component is dropped to give the three numbers Line prints.
std::vector<double> PivotOf(Handle* pNode, const char* pGetter) {
    const V4 value = Call<V4>(pGetter, pNode, int32_t{0});
    return {value.v[0], value.v[1], value.v[2]};
}

// The tree under the root, as the exports answer it. The stated tree says
// which nodes read geometry of kinds still to come ("?").
Tree ReadLines(Handle* pScene, const Tree& pStated) {
    // Holds the "name < parent" part of each stated line marked "[?]". A line starting "Curve < P
    // [?]" is stored as "Curve < P", the form in which nodes are looked up below.
    std::set<std::string> unknownKinds;
    // The stated lines of corrected legacy skeletons, looked up for each node.
    std::vector<const std::string*> legacyLines;
    for (const std::string& line : pStated) {
        if (line.find(" [?]") != std::string::npos) unknownKinds.insert(line.substr(0, line.find(" [")));
        if (line.find(" inherit * ") != std::string::npos) legacyLines.push_back(&line);
    }
    Tree lines;
    Handle* root = Call<Handle*>("FbxScene_GetRootNode", pScene);
    // Nodes still to visit, each with its parent's name. A handle in this list is owned by the
    // loop, which releases it once the node's line is written and its children are queued.
    std::vector<std::pair<Handle*, std::string>> pending;
    // The root itself gets no line. Its children are given the parent "<root>", the same text
    // StatedLines uses for destination 0.
    const int32_t top = Call<int32_t>("FbxNode_GetChildCount__SWIG_1", root);
    for (int32_t i = 0; i < top; ++i) pending.emplace_back(Call<Handle*>("FbxNode_GetChild", root, i), "<root>");
    // An explicit stack walks the tree without recursion. It visits the last child first, which
    // does no harm because the lines are sorted at the end.
    while (!pending.empty()) {
        // The pair is copied, not bound by reference: pop_back destroys the stored element, and
        // its parent name is still needed afterwards.
        auto [node, parent] = pending.back();
        pending.pop_back();
        const std::string name = Text(Call<void*>("FbxObject_GetName", node));
        std::string kind = "-";
        // A null attribute is an ordinary case and leaves the dash in place.
        if (Handle* attribute = Call<Handle*>("FbxNode_GetNodeAttribute", node)) {
            kind = std::to_string(Call<int32_t>("FbxNodeAttribute_GetAttributeType", attribute));
            Lib().Release(attribute);
        }
        // Replaces whatever kind was read, so that for these nodes the rest of the line is still
        // compared while the kind is not.
        if (unknownKinds.count(name + " < " + parent)) kind = "?";
        const std::vector<std::vector<double>> vectors = {
            Vector3Of(Call<void*>("FbxNode_LclTranslation_get", node)),
            Vector3Of(Call<void*>("FbxNode_LclRotation_get", node)),
            Vector3Of(Call<void*>("FbxNode_LclScaling_get", node)),
            PivotOf(node, "FbxNode_GetPreRotation"),
            PivotOf(node, "FbxNode_GetPostRotation"),
            PivotOf(node, "FbxNode_GetRotationPivot"),
            PivotOf(node, "FbxNode_GetScalingPivot"),
            PivotOf(node, "FbxNode_GetRotationOffset"),
            PivotOf(node, "FbxNode_GetScalingOffset"),
        };
        // Filled in by the export through the pointer. The -1 is no valid order, so a call that
        // writes nothing shows up as a difference.
        int32_t order = -1;
        Call<void>("FbxNode_GetRotationOrder", node, int32_t{0}, &order);
        std::string inherit = Number(Call<int32_t>("FbxPropertyEInheritType_Get", Call<void*>("FbxNode_InheritType_get", node)));
        // Matched by the stated line's mark for corrected legacy skeletons.
        const std::string statedPrefix = name + " < " + parent + " [" + kind + "]";
        // Calling rfind with position 0 tests only whether the line starts with the prefix.
        for (const std::string* line : legacyLines)
            if (line->rfind(statedPrefix, 0) == 0) inherit = "*";
        lines.push_back(Line(name, parent, kind, vectors, order, inherit, Call<int32_t>("FbxNode_GetVisibility", node) != 0));
        const int32_t children = Call<int32_t>("FbxNode_GetChildCount__SWIG_1", node);
        // Children are fetched while the node's handle is still held, and this node's name becomes
        // their parent text.
        for (int32_t i = 0; i < children; ++i) pending.emplace_back(Call<Handle*>("FbxNode_GetChild", node, i), name);
        Lib().Release(node);
    }
    Lib().Release(root);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The scene's name with the storage form taken out.
std::string TwinKey(const std::string& pFileName) {
    // Takes out the first form found, so "cube_ascii.fbx" and "cube_binary.fbx" both become
    // "cube.fbx". A name with neither form gives an empty key, which the caller leaves out of the
    // pairing.
    std::string key = pFileName;
    for (const char* form : {"_ascii", "_binary"}) {
        const size_t at = key.find(form);
        if (at != std::string::npos) return key.erase(at, std::string(form).size());
    }
    return "";
}

TEST(Fbx7TreeHost, EveryCorpusFileReadsTheTreeItStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS));
    const auto files = stated::Fbx7CorpusFiles(VANTREL_CORPUS);
    EXPECT_EQ(int(files.size()), corpusfiles::kFbx7Files);
    // The stated lines are kept beside the read ones so that the pairing below can tell whether
    // two files really hold the same scene.
    struct Form {
        std::string mName;
        Tree mStated, mRead;
    };
    std::map<std::string, std::vector<Form>> twins;
    size_t comparedNodes = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        Handle* manager = Call<Handle*>("FbxManager_Create");
        Handle* settings = Call<Handle*>("FbxIOSettings_Create__SWIG_0", manager, "IOSRoot");
        Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
        const bool imported = Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, path.string().c_str(), -1, settings) &&
                              Call<int32_t>("FbxImporter_Import", importer, scene);
        if (imported) {
            stated::StatedTree tree;
            ASSERT_TRUE(stated::ReadStatedTree(path, tree));
            const Tree expected = StatedLines(tree);
            // The expected lines must be built first, because ReadLines takes from them which
            // kinds and inherit types to mask.
            const Tree read = ReadLines(scene, expected);
            EXPECT_EQ(read, expected);
            comparedNodes += expected.size();
            const std::string key = TwinKey(name);
            if (!key.empty()) twins[key].push_back({name, expected, read});
        } else {
            const corpusfiles::FailFile* fail = corpusfiles::FindFailFile(name);
            EXPECT_TRUE(fail && !fail->import.Read()) << "only files meant to fail may fail";
        }
        Call<void>("FbxManager_Destroy", manager);
        for (Handle* handle : {scene, importer, settings, manager}) Lib().Release(handle);
    }
    EXPECT_GT(comparedNodes, 500u);
    int pairs = 0;
    for (const auto& [key, forms] : twins) {
        // Each later form is compared with the first one. The pair count rises only after the
        // skip, so the bound below speaks of pairs truly compared.
        for (size_t i = 1; i < forms.size(); ++i) {
            // Some pairs were saved at different frames: only the same
            // scene must read the same.
            if (forms[i].mStated != forms[0].mStated) continue;
            EXPECT_EQ(forms[i].mRead, forms[0].mRead) << forms[i].mName << " and " << forms[0].mName;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 5);
    std::printf("compared %zu nodes, %d text and binary pairs\n", comparedNodes, pairs);
}

// A small scene whose global transforms are worked out by hand: a parent
// rotated a quarter turn about Z and stretched along X, children of each
// inherit type, and nodes with pivots, offsets and pre/post rotation.
struct FixtureNode {
    const char* mName;
    // Ids are the position in kFixture counted from 1, as WriteFixture hands them out, so 1 means
    // "P". Placing an entry before "P" would change the parent of its children.
    int64_t mParent;  // 0: the root
    // Property names as the file spells them. InheritType takes a single value, written as an
    // integer; the others take three.
    std::vector<std::pair<const char*, std::vector<double>>> mValues;
    // Rows of the global matrix: the images of X, Y, Z, then the translation.
    double mRows[4][3];
};

// P maps X to (0,2,0) and sits at (10,0,0), so A, one unit along X, lands at (10,2,0). The inherit
// types differ in where P's stretch acts: before the child's turn in I0, giving X length 2; after
// it in I1, giving Y length 2; not at all in I2. Pivot turns the origin about (1,0,0), to
// (1,-1,0). For Offsets, x is 1 + 2 + 1 - 2 = 2 and y is 3. Post applies its rotation inverted, so
// X goes to -Y.
const FixtureNode kFixture[] = {
    {"P", 0, {{"Lcl Translation", {10, 0, 0}}, {"Lcl Rotation", {0, 0, 90}}, {"Lcl Scaling", {2, 1, 1}}},
     {{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 0, 0}}},
    {"A", 1, {{"Lcl Translation", {1, 0, 0}}, {"InheritType", {1}}}, {{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 2, 0}}},
    {"I0", 1, {{"Lcl Rotation", {0, 0, 90}}, {"InheritType", {0}}}, {{-2, 0, 0}, {0, -1, 0}, {0, 0, 1}, {10, 0, 0}}},
    {"I1", 1, {{"Lcl Rotation", {0, 0, 90}}, {"InheritType", {1}}}, {{-1, 0, 0}, {0, -2, 0}, {0, 0, 1}, {10, 0, 0}}},
    {"I2", 1, {{"Lcl Rotation", {0, 0, 90}}, {"InheritType", {2}}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {10, 0, 0}}},
    {"Pivot", 0, {{"Lcl Rotation", {0, 0, 90}}, {"RotationPivot", {1, 0, 0}}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, -1, 0}}},
    {"Offsets",
     0,
     {{"Lcl Translation", {1, 0, 0}},
      {"RotationOffset", {2, 0, 0}},
      {"ScalingOffset", {0, 3, 0}},
      {"ScalingPivot", {1, 0, 0}},
      {"Lcl Scaling", {2, 2, 2}}},
     {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 3, 0}}},
    {"Pre", 0, {{"PreRotation", {0, 0, 90}}, {"Lcl Rotation", {90, 0, 0}}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}},
    {"Post", 0, {{"PostRotation", {0, 0, 90}}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}}},
};

// Returns void because the fatal assertions need it. Such a failure leaves only this function, not
// the test that called it.
void WriteFixture(const std::string& pPath, bool pBinary) {
    // Declared before the container, which is given its address, so it is destroyed after it.
    FbxStatus status;
    FbxFieldContainer c(&status, true);
    c.SetFbx7Mode(true);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7500;
    info.mCreator = "transform fixture";
    ASSERT_TRUE(c.CreateFile(pPath.c_str(), nullptr, pBinary, false, &info)) << status.GetErrorString();
    // Fields and blocks nest strictly: a field takes its values, then an optional block, and each
    // start needs its finish in reverse order.
    c.StartField("Definitions");
    c.StartBlock();
    c.StartField("ObjectType");
    c.PutString("Model");
    c.StartBlock();
    c.WriteIntField("Count", static_cast<int>(std::size(kFixture)));
    c.FinishBlock();
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
    c.StartField("Objects");
    c.StartBlock();
    // Numbering starts at 1 because 0 stands for the root in the connections.
    int64_t id = 1;
    for (const FixtureNode& node : kFixture) {
        c.StartField("Model");
        c.PutLong(id++);
        c.PutString((std::string("Model::") + node.mName).c_str());
        c.PutString("Null");
        c.StartBlock();
        // At 232 the models are not below the version under which StatedLines treats skeletons as
        // legacy.
        c.WriteIntField("Version", 232);
        c.StartField("Properties70");
        c.StartBlock();
        // Pre- and post-rotation take effect only while RotationActive is on, so without this
        // property the "Pre" and "Post" nodes would not give their expected rows.
        c.StartField("P");
        for (const char* text : {"RotationActive", "bool", "", ""}) c.PutString(text);
        c.PutInt(1);
        c.FinishField();
        for (const auto& [name, values] : node.mValues) {
            c.StartField("P");
            // A property is four strings and then its values. The local transforms repeat their
            // name as the type and carry the "A" flag, InheritType is an enum, and the rest are
            // plain vectors.
            const bool inherit = std::string(name) == "InheritType";
            const bool local = std::string(name).rfind("Lcl ", 0) == 0;
            c.PutString(name);
            c.PutString(inherit ? "enum" : local ? name : "Vector3D");
            c.PutString(inherit || local ? "" : "Vector");
            c.PutString(local ? "A" : "");
            if (inherit) c.PutInt(static_cast<int>(values[0]));
            else for (double value : values) c.PutDouble(value);
            c.FinishField();
        }
        c.FinishBlock();
        c.FinishField();
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    c.StartField("Connections");
    c.StartBlock();
    // The ids are not stored anywhere, so this loop must run over the fixture in the same order as
    // the one above to arrive at the same numbers.
    id = 1;
    for (const FixtureNode& node : kFixture) {
        c.StartField("C");
        c.PutString("OO");
        // The child's id comes first and the parent's second; swapping them would turn the tree
        // upside down.
        c.PutLong(id++);
        c.PutLong(node.mParent);
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    // The file is closed before the status is checked, so an error raised while closing fails the
    // fixture as well.
    c.CloseFile();
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
}

TEST(Fbx7TreeHost, GlobalTransformsOfPivotsOffsetsAndInheritTypes) {
    // The two storage forms must give the same matrices; each has its own file name, so neither
    // run reads the other's output.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string path = ::testing::TempDir() + (binary ? "transform-fixture-bin.fbx" : "transform-fixture.fbx");
        WriteFixture(path, binary);
        Handle* manager = Call<Handle*>("FbxManager_Create");
        Handle* importer = Call<Handle*>("FbxImporter_Create__SWIG_0", manager, "");
        Handle* scene = Call<Handle*>("FbxScene_Create__SWIG_0", manager, "");
        ASSERT_TRUE(Call<int32_t>("FbxIOBase_Initialize__SWIG_0", importer, path.c_str(), -1, nullptr));
        ASSERT_TRUE(Call<int32_t>("FbxImporter_Import", importer, scene));
        Handle* root = Call<Handle*>("FbxScene_GetRootNode", scene);
        for (const FixtureNode& expected : kFixture) {
            SCOPED_TRACE(expected.mName);
            // Nodes are found by name alone, from the root down, so names in the fixture must stay
            // unique.
            Handle* node = Call<Handle*>("FbxNode_FindChild__SWIG_2", root, expected.mName);
            ASSERT_NE(node, nullptr);
            void* global = Call<void*>("FbxNode_EvaluateGlobalTransform__SWIG_4", node);
            ASSERT_NE(global, nullptr);
            for (int32_t row = 0; row < 4; ++row) {
                const V4 read = Call<V4>("FbxAMatrix_GetRow", global, row);
                // The fixture states three columns, so the fourth is left out. The expected
                // numbers are exact, and 1e-9 only covers rounding such as the cosine of 90
                // degrees coming out near 6e-17.
                for (int column = 0; column < 3; ++column)
                    EXPECT_NEAR(read.v[column], expected.mRows[row][column], 1e-9) << "row " << row << " column " << column;
            }
            Lib().Release(node);
        }
        Lib().Release(root);
        Call<void>("FbxManager_Destroy", manager);
        for (Handle* handle : {scene, importer, manager}) Lib().Release(handle);
    }
}

}  // namespace
