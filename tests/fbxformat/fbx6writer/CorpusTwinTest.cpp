// The corpus holds many scenes twice: as an FBX 6 file (version 6100) and
// as an FBX 7 file of the same scene, both written by the same tool. Each
// FBX 7 twin, read and written by our FBX 6 writer, must give the record
// tree of the tool's own FBX 6 file: the object types and their counts, the
// record names inside each kind of object, the kinds of connections, and in
// the takes the channels and their nesting, the key counts and, per key,
// its letters and how many numbers it holds. Both files are read through
// the field container alone. What still differs is listed below with its
// reason; anything else fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "Fbx6Written.h"
#include "SharedInputs.h"
#include "kit/animation/FbxAnimCurve.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// ---- a record tree whose letters stay letters

struct Node {
    std::string mName;
    std::vector<std::string> mValues;
    std::vector<Node> mChildren;

    // Returns the first child of that name, or null when there is none. The pointer leads into
    // mChildren and holds only while that list stays unchanged.
    const Node* Child(const std::string& pName) const {
        for (const Node& child : mChildren)
            if (child.mName == pName) return &child;
        return nullptr;
    }
    // A missing value reads as an empty string, so callers can ask for any position without
    // checking the count first.
    std::string Value(size_t pIndex) const { return pIndex < mValues.size() ? mValues[pIndex] : std::string(); }
};

// Turns the next value into text and moves past it. Each branch has to consume one value, because
// ReadFields loops until none remain. A character stays a letter and is not turned into its code,
// which KeySignatures needs to tell letters from numbers.
std::string ValueText(FbxFieldContainer& c) {
    switch (c.PeekValueType()) {
        case 'L': return std::to_string(c.NextLong());
        case 'I': return std::to_string(c.NextInt());
        case 'Y': return std::to_string(c.NextShort());
        case 'Z': return std::to_string(c.NextByte());
        case 'C': return std::string(1, c.NextChar());
        case 'D': return std::to_string(c.NextDouble());
        case 'F': return std::to_string(c.NextFloat());
        case 'R': {
            int size = 0;
            // The bytes are read just to get past them; for the comparison it is enough that the
            // value is there.
            c.NextRawBytes(&size);
            return "raw";
        }
        default: return c.NextString();
    }
}

// Reads the fields called for in pNames, one name at a time, and goes into their blocks by calling
// itself. Children therefore end up grouped by name, in file order within a name. A name listed
// twice does no harm: the first round has taken its fields, so the second finds none left.
void ReadFields(FbxFieldContainer& c, Node& pParent, int pDepth, const std::vector<std::string>& pNames) {
    for (const std::string& name : pNames) {
        while (c.FindField(name.c_str())) {
            Node node;
            node.mName = name;
            // Long arrays say nothing here but their presence.
            const int count = c.GetRemainingValueCount();
            // A "Key" list is read whole however long it is, because KeySignatures needs its
            // single tokens. For other fields 4096 values are still read in full and 4097 become
            // the one word "array".
            if (count > 4096 && name != "Key") {
                node.mValues.push_back("array");
            } else {
                while (c.GetRemainingValueCount() > 0) node.mValues.push_back(ValueText(c));
            }
            // Blocks below the depth limit are not entered, which bounds the recursion; such a
            // field keeps its values but gets no children.
            if (pDepth < 32 && c.FieldHasBlock() && c.EnterBlock()) {
                std::vector<std::string> names;
                // The names are collected before the recursion starts, as reading the fields moves
                // the container's position.
                for (int i = 0; i < c.GetFieldCount(); ++i) names.push_back(c.GetFieldName(i));
                ReadFields(c, node, pDepth + 1, names);
                c.ExitBlock();
            }
            c.CloseField();
            pParent.mChildren.push_back(std::move(node));
        }
    }
}

// Loads just the three sections that FactsOf looks at. A file that cannot be opened gives an empty
// tree and so no facts, which the test catches for the tool's file by asserting that its facts are
// not empty.
Node ReadFile(const fs::path& pPath) {
    Node top;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    if (!c.OpenFile(pPath.string().c_str())) return top;
    ReadFields(c, top, 0, {"Objects", "Connections", "Takes"});
    c.CloseFile();
    return top;
}

// ---- what is compared

using Facts = std::map<std::string, std::string>;

// The cast matters: std::isalpha is undefined for negative values, which a plain char outside
// ASCII can have.
bool IsLetter(const std::string& pToken) { return pToken.size() == 1 && std::isalpha(static_cast<unsigned char>(pToken[0])); }

// The keys of a "Key" list: per key its letters and the count of numbers
// after time and value, e.g. "U s 2 a 2". The list's grammar: time, value,
// an interpolation letter ("C" with a constant letter, "L", or "U" with a
// tangent letter and its numbers, weights and clamp letter).
std::vector<std::string> KeySignatures(const std::vector<std::string>& pTokens) {
    // Worked example: the tokens 0, 1.5, U, s, 0.1, 0.2, a, 0.3, 0.3 lose time and value, then
    // give the letters U and s, two numbers, the letter a and two more numbers, so the signature
    // is "U s 2 a 2".
    std::vector<std::string> keys;
    size_t i = 0;
    // Takes up to pCount numbers but stops at a letter or at the end of the list, and records how
    // many it took. A key with too few numbers thus shows a smaller count in its signature, and
    // the letter that follows is still read as a letter.
    auto numbers = [&](int pCount, std::string& pText) {
        int taken = 0;
        while (taken < pCount && i < pTokens.size() && !IsLetter(pTokens[i])) ++i, ++taken;
        pText += " " + std::to_string(taken);
    };
    // Takes a token only if it is a letter; otherwise it returns the null character and leaves the
    // position where it was, so a missing letter does not swallow a number.
    auto letter = [&](std::string& pText) -> char {
        if (i >= pTokens.size() || !IsLetter(pTokens[i])) return '\0';
        pText += " " + pTokens[i];
        return pTokens[i++][0];
    };
    // The letter decides how many weights follow: two for a, one for r or l, none for others. The
    // count is written even when it is zero, so a key without weights ends in " 0" here.
    auto weights = [&](std::string& pText) {
        const char w = letter(pText);
        numbers(w == 'a' ? 2 : (w == 'r' || w == 'l') ? 1 : 0, pText);
    };
    // A key needs at least a time, a value and one letter, so fewer than three leftover tokens end
    // the list. Each pass moves on by two or more, so the loop ends on any input.
    while (i + 2 < pTokens.size()) {
        i += 2;  // time and value
        std::string key;
        const char interpolation = letter(key);
        if (interpolation == 'C') {
            letter(key);
        } else if (interpolation == 'U') {
            // The commas in the cases run their calls from left to right, which is the order of
            // the tokens: slopes, then weights, then the closing letter where there is one.
            switch (letter(key)) {
                case 's':
                case 'b': numbers(2, key), weights(key); break;
                case 'p':
                case 'q': numbers(2, key), weights(key), letter(key); break;
                case 'd': numbers(1, key), weights(key), letter(key); break;
                case 't': numbers(3, key); break;
                case 'a': letter(key); break;
                default: break;
            }
        } else if (interpolation != 'L') {
            // Once the interpolation letter is unknown, the start of the next key is unknown too,
            // so reading stops. The keys before it are kept and the mark becomes a fact that shows
            // up in the comparison.
            keys.push_back("unreadable");
            break;
        }
        // Each piece was added with a space before it; this drops the leading one so that
        // signatures start with their letter, as the prefixes in kReasons expect.
        keys.push_back(key.empty() ? key : key.substr(1));
    }
    return keys;
}

// One channel tree of a take, as facts under pPath.
void ChannelFacts(const Node& pChannel, const std::string& pPath, Facts& pFacts) {
    // The path grows by one name per level, so channels of the same name under different parents
    // get facts of their own.
    const std::string path = pPath + "/" + pChannel.Value(0);
    // The child names are joined in file order, so the same channels in another order count as a
    // difference.
    std::vector<std::string> children;
    for (const Node& child : pChannel.mChildren)
        if (child.mName == "Channel") children.push_back(child.Value(0));
    if (!children.empty()) {
        std::string list;
        for (const std::string& name : children) list += name + ",";
        pFacts["channels of " + path] = list;
    }
    const Node* count = pChannel.Child("KeyCount");
    // A channel that states no count gives the same fact as one that states zero.
    pFacts["keys of " + path] = count ? count->Value(0) : "0";
    if (const Node* keys = pChannel.Child("Key")) {
        const std::vector<std::string> signatures = KeySignatures(keys->mValues);
        // Each key gets a fact of its own, so a difference names the key by its position. The text
        // starts with "key " and a space, which is how rows in kReasons pick these facts out from
        // the "keys of " counts.
        for (size_t k = 0; k < signatures.size(); ++k) pFacts["key " + std::to_string(k) + " of " + path] = signatures[k];
    }
    for (const char* side : {"Pre-Extrapolation", "Post-Extrapolation"})
        if (const Node* extrapolation = pChannel.Child(side))
            if (const Node* type = extrapolation->Child("Type")) pFacts[side + std::string(" of ") + path] = type->Value(0);
    for (const Node& child : pChannel.mChildren)
        if (child.mName == "Channel") ChannelFacts(child, path, pFacts);
}

// Object names without the tool's own suffixes and name encodings.
std::string PlainName(const std::string& pName) {
    // Cuts the name from the marker onwards, so "Box_ncl1_2" becomes "Box"; other names pass
    // through unchanged. Both files' names take this route, so that entries meet under one path.
    std::string name = pName;
    if (const size_t ncl = name.find("_ncl1_"); ncl != std::string::npos) name = name.substr(0, ncl);
    return name;
}

// Flattens the record tree into pairs of text, so two files can be compared by looking up the same
// key in both. Whatever is not turned into a fact here, such as most field values, is not compared
// at all.
Facts FactsOf(const Node& pFile) {
    Facts facts;
    if (const Node* objects = pFile.Child("Objects")) {
        std::map<std::string, int> counts;
        std::map<std::string, std::set<std::string>> fields;
        for (const Node& object : objects->mChildren) {
            // The kind is the record's name and its second value. Where that value is absent or
            // empty the kind ends in a space, as in "Material ", and a row in kReasons is spelled
            // to match that.
            const std::string kind = object.mName + " " + object.Value(1);
            ++counts[kind];
            // Fields are pooled over the objects of a kind: one object that has the field is
            // enough to make it present, and how many have it is not recorded.
            for (const Node& field : object.mChildren) fields[kind].insert(field.mName);
        }
        for (const auto& [kind, count] : counts) facts["count of " + kind] = std::to_string(count);
        for (const auto& [kind, names] : fields)
            for (const std::string& name : names) facts["field " + name + " of " + kind] = "present";
    }
    if (const Node* connections = pFile.Child("Connections")) {
        std::map<std::string, int> kinds;
        // Connections are counted by record name and first value, for example "Connect OO". Which
        // objects they join is not part of the fact.
        for (const Node& connect : connections->mChildren) ++kinds[connect.mName + " " + connect.Value(0)];
        for (const auto& [kind, count] : kinds) facts["connections " + kind] = std::to_string(count);
    }
    if (const Node* takes = pFile.Child("Takes")) {
        for (const Node& take : takes->mChildren) {
            if (take.mName != "Take") continue;
            const std::string where = "take " + take.Value(0);
            facts[where] = "present";
            for (const Node& entry : take.mChildren) {
                if (entry.mName == "Channel") {
                    ChannelFacts(entry, where, facts);
                    continue;
                }
                if (entry.mName != "Model" && entry.mName != "Material" && entry.mName != "Texture" &&
                    entry.mName != "GenericNode" && entry.mName != "Constraint")
                    continue;
                const std::string path = where + "/" + entry.mName + " " + PlainName(entry.Value(0));
                // Recorded even when the entry has no channels, so that an entry missing from one
                // file is still noticed.
                facts["entry " + path] = "present";
                for (const Node& channel : entry.mChildren)
                    if (channel.mName == "Channel") ChannelFacts(channel, path, facts);
            }
        }
    }
    return facts;
}

// ---- why the rest differs

struct Reason {
    const char* mScene;   // "*": every scene
    const char* mFact;    // a part of the fact's text
    const char* mOurs;    // how our value starts ("" for any)
    const char* mTheirs;  // how the tool's value starts ("" for any)
    // Kept for the reader of the table. The test only asks whether a reason was found, so the text
    // itself does not affect the result.
    const char* mWhy;
};

// "(none)" stands for a fact one of the files does not hold.
const Reason kReasons[] = {
    // Values the two writers set differently.
    {"*", "key ", "U a", "U s",
     "automatic tangents: the tool turns each into a user tangent with its slopes; ours stay automatic "
     "(\"a\" without stored slopes), which readers compute again"},
    {"*", "key ", "U p", "U s",
     "automatic tangents with stored slopes: the tool writes them as user tangents, ours as automatic "
     "ones with their slopes (\"p\")"},
    {"*", "connections Connect OP", "", "(none)",
     "textures feed the material property they are linked to (OP), as in the FBX 7 file; the tool links "
     "them to the material object"},
    {"a_texture_layers", "connections Connect OO", "13", "15", "the same textures, linked by OO in the tool's file"},
    {"*", "of Video Clip", "(none)", "present",
     "the tool's FBX 6 file is binary and embeds the media (Content, Version, OriginalFormat, "
     "OriginalFilename); ours is written as text, which embeds nothing"},
    // What the FBX 7 file does not hold.
    {"*", "UV of Model Mesh", "(none)", "present",
     "the tool adds a UV element per texture channel; the FBX 7 file holds the mesh's UV sets only"},
    {"e_d20", "field LayerElementTexture of Model Mesh", "(none)", "present",
     "the FBX 7 file links its texture to the material alone; the tool adds a texture element on export"},
    {"d_edge_vertex", "Camera", "", "",
     "the tool's FBX 6 file holds its producer cameras and camera switcher; its FBX 7 file has none"},
    {"d_edge_vertex", "Material ", "(none)", "",
     "the tool's FBX 6 file holds a default material (and its layer element) the FBX 7 file lacks"},
    {"d_edge_vertex", "LayerElementMaterial", "(none)", "present", "the default material's layer element"},
    {"d_edge_vertex", "BindPose", "(none)", "", "the tool's FBX 6 file holds a bind pose the FBX 7 file lacks"},
    {"d_edge_vertex", "Default Take", "(none)", "",
     "the tool's FBX 6 file holds a take with one key per channel; the FBX 7 file holds no animation"},
    {"d_edge_vertex", "SceneInfo", "", "(none)",
     "the FBX 7 file holds scene information that the tool's FBX 6 file leaves out"},
    {"d_edge_vertex", "field Shading of Model Mesh", "(none)", "present",
     "the tool states a shading mode that its FBX 7 file leaves at the default, which is not written"},
    {"d_edge_vertex", "field NodeAttributeName of Model Mesh", "present", "(none)",
     "the tool names no attribute of the mesh's model; ours names it, as other scenes' files do"},
    {"d_edge_vertex", "connections Connect OO", "1", "2", "the default material's link"},
};

// Looks for a row that covers the difference and returns its text, or null when none does. Rows
// are tried from the top and the conditions must hold together: scene, part of the fact, start of
// our value and start of theirs.
const char* ReasonFor(const std::string& pScene, const std::string& pFact, const std::string& pOurs,
                      const std::string& pTheirs) {
    for (const Reason& reason : kReasons) {
        if (std::string(reason.mScene) != "*" && pScene != reason.mScene) continue;
        if (pFact.find(reason.mFact) == std::string::npos) continue;
        // rfind with position 0 can match at the start only, so this is a prefix test, and an
        // empty prefix fits any value. "U s" accepts "U s 2 a 2", so a row need not spell out the
        // numbers and weights.
        if (pOurs.rfind(reason.mOurs, 0) != 0 || pTheirs.rfind(reason.mTheirs, 0) != 0) continue;
        return reason.mWhy;
    }
    return nullptr;
}

// ---- curves evaluated

// Every curve of the scene's first layers, by stack, object, property and
// channel, evaluated at 20 times from before its first key to after its
// last.
std::map<std::string, std::vector<float>> CurveSamples(FbxScene& pScene) {
    // The label is the key under which curves of the written and the read scene meet, so it is
    // built from names and the channel number, not from object order.
    std::map<std::string, std::vector<float>> samples;
    for (int s = 0; s < pScene.GetSrcObjectCount<FbxAnimStack>(); ++s) {
        FbxAnimStack* stack = pScene.GetSrcObject<FbxAnimStack>(s);
        FbxAnimLayer* layer = stack->GetLayer(0);
        if (!layer) continue;
        for (int n = 0; n < layer->GetMemberCount<FbxAnimCurveNode>(); ++n) {
            FbxAnimCurveNode* node = layer->GetMember<FbxAnimCurveNode>(n);
            for (int d = 0; d < node->GetDstPropertyCount(); ++d) {
                const FbxProperty property = node->GetDstProperty(d);
                // Attributes by their node: files name them as they like.
                FbxObject* owner = property.GetFbxObject();
                std::string ownerName = owner->GetName();
                if (const auto* attribute = FbxCast<FbxNodeAttribute>(owner); attribute && attribute->GetNode())
                    ownerName = std::string(attribute->GetNode()->GetName()) + " attribute";
                for (unsigned channel = 0; channel < node->GetChannelsCount(); ++channel) {
                    FbxAnimCurve* curve = node->GetCurve(static_cast<int>(channel));
                    // A curve without keys has no first or last time to sample between, so it is
                    // left out as if it did not exist.
                    if (!curve || curve->KeyGetCount() == 0) continue;
                    const double first = curve->KeyGetTime(0).GetSecondDouble();
                    const double last = curve->KeyGetTime(curve->KeyGetCount() - 1).GetSecondDouble();
                    // A curve with a single key has a span of zero; taking at least one second
                    // still spreads its samples around the key.
                    const double span = std::max(last - first, 1.0);
                    std::vector<float>& values =
                        samples[std::string(stack->GetName()) + " " + ownerName + "." +
                                property.GetHierarchicalName().Buffer() + " " + std::to_string(channel)];
                    // The range is one and a half spans, starting a quarter span early, cut into
                    // 19 steps. Keys from 2 s to 6 s have a span of 4, so the samples run from 1 s
                    // to 7 s and also cover the extrapolation on both sides.
                    for (int i = 0; i < 20; ++i)
                        values.push_back(curve->Evaluate(FbxTime::FromSecondDouble(first - 0.25 * span + i * 1.5 * span / 19)));
                }
            }
        }
    }
    return samples;
}

// ---- the twins

struct Twin {
    std::string mScene;
    fs::path mSix, mSeven;
};

// Names are <tool>_<scene>_<version>_<form>[_<variant>].fbx; twins share
// tool, scene and variant. The FBX 6 file in text form where there are both.
std::vector<Twin> Twins(const fs::path& pFolder) {
    // For "b_cube_anim_6100_binary.fbx" the groups are "b_cube_anim", "6100", "binary" and an
    // empty variant. Names that do not fit the pattern are skipped.
    const std::regex pattern(R"(^(.*)_(\d{4})_(ascii|binary|binary_bigendian)(_.*)?\.fbx$)");
    std::map<std::string, Twin> byScene;
    for (const auto& entry : fs::directory_iterator(pFolder)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (corpusfiles::IsFailFile(name) || !std::regex_match(name, match, pattern)) continue;
        // Version and form are left out of the key, which is what brings the two files of a scene
        // together.
        const std::string scene = match[1].str() + match[4].str();
        const std::string version = match[2].str();
        Twin& twin = byScene[scene];
        if (version == "6100") {
            // The directory is listed in no particular order, so the choice must not depend on it:
            // a text file replaces whatever was found before, another form only fills an empty
            // place.
            if (twin.mSix.empty() || match[3].str() == "ascii") twin.mSix = entry.path();
        } else if (version[0] == '7') {
            // Of several FBX 7 files the one with the smallest name wins, again whatever the
            // listing order. Because the version comes before the form in the name, the lowest
            // version is preferred.
            if (twin.mSeven.empty() || name < twin.mSeven.filename().string()) twin.mSeven = entry.path();
        }
    }
    // Scenes with just one of the two files are dropped here. The rest come out in the order of
    // the map's keys, so runs go through the twins in the same order.
    std::vector<Twin> twins;
    for (auto& [scene, twin] : byScene)
        if (!twin.mSix.empty() && !twin.mSeven.empty()) {
            twin.mScene = scene;
            twins.push_back(twin);
        }
    return twins;
}

TEST(Fbx6CorpusTwins, OurFbx6FileOfEachFbx7TwinHasTheRecordsOfTheToolsOwn) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    // The number of pairs is checked on its own, since a twin that is no longer found would simply
    // not be compared.
    const std::vector<Twin> twins = Twins(VANTREL_CORPUS_DIR);
    // Counted from the corpus listing.
    EXPECT_EQ(twins.size(), 39u);
    // Differences are collected over the twins and reported together at the end, so one run shows
    // the full list instead of stopping at the first.
    std::string unexplained;
    size_t curves = 0;
    for (const Twin& twin : twins) {
        SCOPED_TRACE(twin.mSeven.filename().string());
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto read = session.Import(twin.mSeven, scene);
        ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
        const fs::path ours = readertest::TempDir() / ("twin_" + twin.mScene + ".fbx");
        const written6::Result written = written6::Write(session, scene, ours, FbxWriterV6::eASCII, "FBX201000");
        ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();
        // Our own reader evaluates the written curves as the FBX 7 file's.
        FbxScene* back = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(ours, back).mImported);
        written6::ExpectSameSamples(CurveSamples(*scene), CurveSamples(*back));
        // Counts twins whose curve comparison was reached, not single curves; the last check sets
        // it against the number of twins.
        ++curves;
        const Facts mine = FactsOf(ReadFile(ours));
        const Facts theirs = FactsOf(ReadFile(twin.mSix));
        ASSERT_FALSE(theirs.empty());
        // The union of both files' facts is needed so that a fact held by one file alone is looked
        // at as well.
        std::set<std::string> keys;
        for (const auto& [fact, value] : mine) keys.insert(fact);
        for (const auto& [fact, value] : theirs) keys.insert(fact);
        for (const std::string& fact : keys) {
            const auto a = mine.find(fact), b = theirs.find(fact);
            const std::string ourValue = a == mine.end() ? "(none)" : a->second;
            const std::string theirValue = b == theirs.end() ? "(none)" : b->second;
            // A difference passes only if a row of kReasons covers it. Adding a row therefore
            // loosens the test for each fact the row matches, so keep its scene, fact and prefixes
            // narrow.
            if (ourValue == theirValue || ReasonFor(twin.mScene, fact, ourValue, theirValue)) continue;
            unexplained += twin.mScene + ": " + fact + ": ours " + ourValue + ", theirs " + theirValue + "\n";
        }
        fs::remove(ours);
    }
    EXPECT_TRUE(unexplained.empty()) << unexplained;
    EXPECT_EQ(curves, twins.size());
}

}  // namespace
