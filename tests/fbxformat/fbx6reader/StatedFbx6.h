// What an FBX 6 file states, read through the field container alone: its
// "Model" objects with their property entries, the object links of its
// "Connections" by full name, its global settings, definitions and takes.
// These are the expected values of the import tests, independent of the
// reader.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"

namespace stated6 {

using Values = std::map<std::string, std::vector<double>>;

// A model as the file states it, with the numbers of its own property block alone. Nothing is
// filled in from the node template at reading time; StatedTree makes that fallback later. The full
// name keeps its prefix, as in "Model::Cube", because links refer to models by that exact text.
struct Model {
    std::string mFullName;
    Values mValues;
};

// Start and stop are the raw integer counts of the two times. Both stay 0 when the take has no
// block or no "LocalTime" field, so 0 to 0 does not prove that the file states such a span.
struct Take {
    std::string mName;
    int64_t mStart = 0, mStop = 0;
    bool mHasFileName = false;
};

// The "Version5" block: numbers by "Block|Field", texts apart.
struct Version5 {
    bool mPresent = false;
    // A key looks like "FogOptions|FogMode". A field that is present without values gets an empty
    // vector, while an absent field gets no entry at all.
    std::map<std::string, std::vector<double>> mNumbers;
    // Keyed by the field name alone, so if two blocks hold the same text field, the block read
    // later wins.
    std::map<std::string, std::string> mTexts;
    std::vector<std::string> mMarkers;
};

// ReadStated appends to the lists and never clears them, so each file needs a fresh object.
struct Stated {
    std::string mCreator;
    int mVersion = 0;
    // First "Model" object of each full name, in file order.
    std::vector<Model> mModels;
    // Values of the "FbxNode" template inside the "Model" definition, used wherever a model does
    // not state a property itself.
    Values mNodeTemplate;
    Values mSettings;
    // "OO" links in file order: source and destination full names.
    std::vector<std::pair<std::string, std::string>> mLinks;
    // "ObjectType" names and counts of "Definitions".
    std::vector<std::pair<std::string, int>> mDefinitions;
    std::vector<Take> mTakes;
    Version5 mVersion5;
};

// Every field of the sub-blocks of "Version5": texts as texts, the rest as
// numbers (64-bit integers exactly as stored).
inline void ReadVersion5(FbxFieldContainer& c, Version5& pOut) {
    // The search starts in the block the container is in, so the caller rewinds first. Below, each
    // successful FindField is paired with CloseField and each successful EnterBlock with
    // ExitBlock; a missing pair would leave later searches at the wrong level.
    if (!c.FindField("Version5")) return;
    pOut.mPresent = true;
    if (c.EnterBlock()) {
        for (const char* block : {"AmbientRenderSettings", "FogOptions", "ShadowPlanes", "Settings", "RendererSetting"}) {
            if (!c.FindField(block)) continue;
            if (c.EnterBlock()) {
                for (const char* field : {"AmbientLightColor", "FlogEnable", "FogMode", "FogDensity", "FogStart", "FogEnd",
                                          "FogColor", "Count", "UseShadow", "ShadowIntensity", "TimeFormat",
                                          "SnapOnFrames", "ReferenceTimeIndex", "TimeLineStartTime", "TimeLineStopTime",
                                          "DefaultViewingMode", "TimeMode"}) {
                    if (!c.FindField(field)) continue;
                    std::vector<double> numbers;
                    // Integers of binary files by their type; text numbers
                    // as written.
                    for (int i = c.GetValueCount(); i > 0; --i) {
                        // The type has to be peeked before the value is taken, because taking it
                        // moves on to the next one.
                        const char type = c.PeekValueType();
                        const bool integral = type == 'I' || type == 'L' || type == 'Y' || type == 'C' || type == 'Z';
                        // A prefix test that matches TimeLineStartTime and TimeLineStopTime. Both
                        // go through NextLong whatever their type code, which avoids parsing a
                        // large count as a floating-point number; the cast to double then keeps
                        // integers exact up to a magnitude of 2^53.
                        const bool wide = std::string(field).rfind("TimeLine", 0) == 0;
                        numbers.push_back(integral || wide ? static_cast<double>(c.NextLong()) : c.NextDouble());
                    }
                    pOut.mNumbers[std::string(block) + "|" + field] = numbers;
                    c.CloseField();
                }
                for (const char* field : {"FrameRate", "DefaultCamera"})
                    if (c.FindField(field)) {
                        pOut.mTexts[field] = c.NextString();
                        c.CloseField();
                    }
                // The field repeats, once per marker. The first string of each is kept, in file
                // order, and markers from all the blocks searched share one list.
                while (c.FindField("TimeMarker")) {
                    pOut.mMarkers.push_back(c.NextString());
                    c.CloseField();
                }
                c.ExitBlock();
            }
            // Needed even when EnterBlock failed, since FindField has already opened the field.
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

// The comparison is case-sensitive, which is why both "blob" and "Blob" are listed. A type that is
// not in the set counts as numeric, so a new text type must be added here or ReadValues will read
// its strings as numbers.
inline bool IsTextType(const std::string& pType) {
    static const std::set<std::string> texts = {"KString", "object", "DateTime", "Url", "XRefUrl", "Compound",
                                                "Reference", "blob", "charptr", "Blob", "Action", "event"};
    return texts.count(pType) != 0;
}

// One property block ("Properties70" first, else "Properties60"), numbers
// by property name.
inline void ReadValues(FbxFieldContainer& c, Values& pValues) {
    // Tells how many strings stand between an entry's type and its values: two under
    // "Properties70", one under "Properties60". Skipping the wrong number would take a string for
    // the first value or lose a value.
    bool labelled = true;
    if (!c.FindField("Properties70")) {
        if (!c.FindField("Properties60")) return;
        labelled = false;
    }
    if (c.EnterBlock()) {
        while (c.FindField("Property")) {
            const std::string name = c.NextString();
            const std::string type = c.NextString();
            if (labelled) c.NextString();
            c.NextString();
            if (!IsTextType(type)) {
                // The declared type name decides how values are read, not their stored type code,
                // so text and binary files take the same path.
                const bool integral = type == "enum" || type == "Enum" || type == "int" || type == "Integer" ||
                                      type == "bool" || type == "Bool" || type == "Visibility";
                std::vector<double> numbers;
                // At most 16 values are kept, enough for a 4x4 matrix. An entry without values
                // ends up as an empty vector, which StatedTree treats as not stated.
                while (c.GetRemainingValueCount() > 0 && numbers.size() < 16)
                    numbers.push_back(integral ? static_cast<double>(c.NextLong()) : c.NextDouble());
                // A name that occurs twice keeps the values of its last entry.
                pValues[name] = numbers;
            }
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

// Returns false without calling pRead when the file cannot be opened, and true once pRead has run,
// whatever it found. The container and header information are locals, so pRead has to copy out
// what it wants to keep.
template <class Read>
bool WithOpenFbx6(const std::filesystem::path& pPath, Read&& pRead) {
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    FbxIOFileHeaderInfo info;
    if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &info)) return false;
    pRead(c, info);
    c.CloseFile();
    return true;
}

// A true result says only that the file opened; sections that are absent leave their part of
// pStated as it was. The container is rewound between sections, so they may stand in any order in
// the file.
inline bool ReadStated(const std::filesystem::path& pPath, Stated& pStated) {
    return WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo& info) {
        pStated.mCreator = info.mCreator.Buffer();
        pStated.mVersion = info.mFileVersion;
        if (c.FindField("Definitions")) {
            if (c.EnterBlock()) {
                while (c.FindField("ObjectType")) {
                    const std::string type = c.NextString();
                    int count = 0;
                    if (c.EnterBlock()) {
                        count = c.ReadIntField("Count", 0);
                        // The type is tested first, so templates of other object types are never
                        // searched for. Templates with a name other than "FbxNode" are closed and
                        // the loop moves on to the next.
                        while (type == "Model" && c.FindField("PropertyTemplate")) {
                            if (std::string(c.NextString()) == "FbxNode" && c.EnterBlock()) {
                                ReadValues(c, pStated.mNodeTemplate);
                                c.ExitBlock();
                            }
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    // Recorded even if the definition has no block or no "Count", then with a
                    // count of 0.
                    pStated.mDefinitions.emplace_back(type, count);
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.RewindBlock();
        if (c.FindField("Objects")) {
            if (c.EnterBlock()) {
                std::set<std::string> seen;
                while (c.FindField("Model")) {
                    Model model;
                    model.mFullName = c.NextString();
                    // Only the first object of a name is kept, since links could not tell two of
                    // them apart. A later duplicate is still closed below so that the loop can go
                    // on.
                    if (seen.insert(model.mFullName).second) {
                        if (c.FieldHasBlock() && c.EnterBlock()) {
                            ReadValues(c, model.mValues);
                            c.ExitBlock();
                        }
                        pStated.mModels.push_back(model);
                    }
                    c.CloseField();
                }
                // The loop above has searched to the end of the block, and the global settings may
                // stand before the models.
                c.RewindBlock();
                if (c.FindField("GlobalSettings")) {
                    if (c.EnterBlock()) {
                        ReadValues(c, pStated.mSettings);
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.RewindBlock();
        if (c.FindField("Connections")) {
            if (c.EnterBlock()) {
                while (c.FindField("Connect")) {
                    if (std::string(c.NextString()) == "OO") {
                        // The source is read in its own statement because C++ does not fix the
                        // order in which function arguments are evaluated; two NextString calls in
                        // one argument list could swap the ends of the link.
                        const std::string source = c.NextString();
                        pStated.mLinks.emplace_back(source, c.NextString());
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.RewindBlock();
        ReadVersion5(c, pStated.mVersion5);
        c.RewindBlock();
        if (c.FindField("Takes")) {
            if (c.EnterBlock()) {
                while (c.FindField("Take")) {
                    Take take;
                    take.mName = c.NextString();
                    if (c.EnterBlock()) {
                        take.mHasFileName = c.FindField("FileName");
                        // A field that was found must be closed before the next search; one that
                        // was not found must not be.
                        if (take.mHasFileName) c.CloseField();
                        if (c.FindField("LocalTime")) {
                            take.mStart = c.NextTime().Get();
                            take.mStop = c.NextTime().Get();
                            c.CloseField();
                        }
                        c.ExitBlock();
                    }
                    pStated.mTakes.push_back(take);
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
    });
}

// One node of a tree: its name, its parent's name and its local transform.
struct Node {
    // Names come without their prefix, and a child of the scene has an empty parent name. The
    // array holds translation at 0 to 2, rotation at 3 to 5 and scaling at 6 to 8.
    std::string mName, mParent;
    std::array<double, 9> mTRS{};
};

// Cuts at the first "::" only: "Model::a::b" gives "a::b", and a name without a separator comes
// back unchanged.
inline std::string AfterPrefix(const std::string& pName) {
    const size_t at = pName.find("::");
    return at == std::string::npos ? pName : pName.substr(at + 2);
}

// The tree the file states, depth first from the scene root, children in
// the order of their links. A model's first link to a model (or the scene)
// makes its parent.
inline std::vector<Node> StatedTree(const Stated& pStated) {
    std::map<std::string, const Model*> models;
    // The map points into pStated.mModels, so that vector must not change while the tree is built.
    for (const Model& model : pStated.mModels) models[model.mFullName] = &model;
    std::map<std::string, std::vector<std::string>> children;
    std::set<std::string> parented;
    for (const auto& [source, destination] : pStated.mLinks) {
        if (!models.count(source) || source == "Model::Scene") continue;
        // Links to anything but a model or the scene are dropped before the parent is recorded, so
        // they do not use up a model's first link.
        if (destination != "Model::Scene" && !models.count(destination)) continue;
        if (!parented.insert(source).second) continue;
        children[destination].push_back(source);
    }
    // The fallback works per component: if a model states two values for a property, index 2 comes
    // from the template, or from the default if the template lacks it too.
    const auto value = [&](const Model& pModel, const char* pName, int pIndex, double pDefault) {
        for (const Values* values : {&pModel.mValues, &pStated.mNodeTemplate}) {
            const auto found = values->find(pName);
            if (found != values->end() && int(found->second.size()) > pIndex) return found->second[size_t(pIndex)];
        }
        return pDefault;
    };
    std::vector<Node> tree;
    std::set<std::string> visited;
    // Depth first, children in order: walk a stack of names in reverse.
    std::vector<std::pair<std::string, std::string>> work;
    // Pushing in reverse makes the first child come off the stack first. With links A then B, B is
    // pushed, then A; A is taken, and its whole subtree follows before B. Models that cannot be
    // reached from the scene, such as two linked only to each other, do not appear in the result.
    for (auto it = children["Model::Scene"].rbegin(); it != children["Model::Scene"].rend(); ++it)
        work.emplace_back(*it, "Model::Scene");
    while (!work.empty()) {
        // This has to be a copy, because pop_back destroys the element on the next line.
        const auto [name, parent] = work.back();
        work.pop_back();
        if (!visited.insert(name).second) continue;
        // The lookup cannot miss: only names found in the model map were entered as children.
        const Model& model = *models[name];
        Node node;
        node.mName = AfterPrefix(name);
        node.mParent = parent == "Model::Scene" ? "" : AfterPrefix(parent);
        const char* names[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        // Scaling Y, for example, has p = 2 and i = 1 and lands at index 7. Scaling defaults to 1,
        // the other two to 0.
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 3; ++i) node.mTRS[size_t(p * 3 + i)] = value(model, names[p], i, p == 2 ? 1.0 : 0.0);
        tree.push_back(node);
        auto& mine = children[name];
        for (auto it = mine.rbegin(); it != mine.rend(); ++it) work.emplace_back(*it, name);
    }
    return tree;
}

// Picks names such as "cube_6100_ascii.fbx" directly inside the folder, without descending into
// subfolders. The extension must be lower case, and a folder that does not exist throws.
inline std::vector<std::filesystem::path> Fbx6CorpusFiles(const char* pFolder) {
    std::vector<std::filesystem::path> files;
    const std::regex six(R"(_6\d\d\d_)");
    for (const auto& entry : std::filesystem::directory_iterator(pFolder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".fbx" && std::regex_search(name, six)) files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps the test order stable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace stated6
