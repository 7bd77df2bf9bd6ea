// The node tree an FBX 7 file states: its "Model" records with their
// property records (falling back on the file's own node template, then on
// the fixed defaults of a node), the node attributes and geometry linked to
// them and the object links of "Connections". Read through the field
// container alone, so that the tree is independent of the reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "StatedFbx.h"

namespace stated {

// Numbers of a property record, by property name.
using StatedValues = std::map<std::string, std::vector<double>>;

// One node with only the numbers its own record states. Template values are not merged in, so a
// name missing from mValues has to be looked up in StatedTree::mTemplate next.
struct StatedModel {
    int64_t mId = 0;
    std::string mName;
    int mVersion = 100;
    StatedValues mValues;
};

// The records are not joined here: mLinks refers to models, attributes and geometry by id, and a
// test follows the ids through mModels and the two maps.
struct StatedTree {
    std::vector<StatedModel> mModels;
    // Stays empty when the file defines no "FbxNode" template for "Model".
    StatedValues mTemplate;
    // Sub-class of each node attribute and geometry record, by id.
    std::map<int64_t, std::string> mAttributeSubClass;
    // Filled together with mAttributeSubClass, so both maps have the same keys; false marks a node
    // attribute.
    std::map<int64_t, bool> mIsGeometry;
    // Object links in file order: source id, destination id.
    std::vector<std::pair<int64_t, int64_t>> mLinks;
};

// Cuts at the first "::" only, so "Model::Arm::L" gives "Arm::L".
inline std::string AfterClassPrefix(const std::string& pName) {
    const size_t at = pName.find("::");
    return at == std::string::npos ? pName : pName.substr(at + 2);
}

// Expects the container to be inside the block that owns "Properties70", and leaves it in that
// same block. Without such a field pValues is unchanged.
inline void ReadStatedValues(FbxFieldContainer& c, StatedValues& pValues) {
    if (!c.FindField("Properties70")) return;
    if (c.EnterBlock()) {
        while (c.FindField("P")) {
            const std::string name = c.NextString();
            const std::string type = c.NextString();
            // Two more strings stand between a record's type and its values; they are consumed to
            // reach the values.
            c.NextString();
            c.NextString();
            // A list of exclusions: any type not named here is read as numbers, so a further type
            // that holds text must be added.
            const bool numeric = type != "KString" && type != "object" && type != "DateTime" && type != "Url" &&
                                 type != "XRefUrl" && type != "Compound" && type != "Reference" && type != "blob";
            // These types are read with NextLong, the other numeric ones with NextDouble.
            const bool integral = type == "enum" || type == "Enum" || type == "int" || type == "Integer" ||
                                  type == "bool" || type == "Bool";
            if (numeric) {
                std::vector<double> numbers;
                // Takes as many values as the record has, up to 16. A record with three values
                // gives three numbers; one with none gives an empty vector, so a name being
                // present doesn't promise a first element.
                while (c.GetRemainingValueCount() > 0 && numbers.size() < 16)
                    numbers.push_back(integral ? static_cast<double>(c.NextLong()) : c.NextDouble());
                // Assignment, not insertion: when a name is repeated, the last record wins.
                pValues[name] = numbers;
            }
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

inline void ReadNodeTemplate(FbxFieldContainer& c, StatedTree& pTree) {
    c.RewindBlock();
    if (!c.FindField("Definitions")) return;
    if (c.EnterBlock()) {
        while (c.FindField("ObjectType")) {
            const std::string type = c.NextString();
            if (type == "Model" && c.EnterBlock()) {
                while (c.FindField("PropertyTemplate")) {
                    // Reading the template's name is part of the test; a template of another class
                    // is closed without being entered.
                    if (std::string(c.NextString()) == "FbxNode" && c.EnterBlock()) {
                        ReadStatedValues(c, pTree.mTemplate);
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
    // Returns to the top level's start, so that the caller's search for "Objects" doesn't depend
    // on where "Definitions" stands.
    c.RewindBlock();
}

// True means that the file opened; a missing section just leaves its part of pTree empty. Results
// are added to pTree, so pass a fresh one.
inline bool ReadStatedTree(const std::filesystem::path& pPath, StatedTree& pTree) {
    return WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        ReadNodeTemplate(c, pTree);
        if (c.FindField("Objects")) {
            if (c.EnterBlock()) {
                for (const char* kind : {"Model", "NodeAttribute", "Geometry"}) {
                    // One pass over the whole block per kind. Without the rewind, the second pass
                    // would start where the first ended and miss records that stand among the
                    // models.
                    c.RewindBlock();
                    while (c.FindField(kind)) {
                        const int64_t id = c.NextLong();
                        const std::string name = c.NextString();
                        const std::string subClass = c.NextString();
                        if (std::string(kind) == "Model") {
                            StatedModel model;
                            model.mId = id;
                            model.mName = AfterClassPrefix(name);
                            // A model record without a block is not added, so a link may name an
                            // id that mModels lacks.
                            if (c.FieldHasBlock() && c.EnterBlock()) {
                                model.mVersion = c.ReadIntField("Version", 100);
                                ReadStatedValues(c, model.mValues);
                                c.ExitBlock();
                                pTree.mModels.push_back(model);
                            }
                        } else {
                            pTree.mAttributeSubClass[id] = subClass;
                            pTree.mIsGeometry[id] = std::string(kind) == "Geometry";
                        }
                        c.CloseField();
                    }
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        // Links are searched from the top again, wherever the reading of "Objects" stopped.
        c.RewindBlock();
        if (c.FindField("Connections")) {
            if (c.EnterBlock()) {
                while (c.FindField("C")) {
                    // Only object-to-object links are kept; connections of other kinds are closed
                    // unread.
                    if (std::string(c.NextString()) == "OO") {
                        // Read in its own statement because C++ doesn't fix the order in which
                        // function arguments are evaluated; two NextLong calls in one argument
                        // list could swap source and destination.
                        const int64_t source = c.NextLong();
                        pTree.mLinks.emplace_back(source, c.NextLong());
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
    });
}

}  // namespace stated
