// Every FBX 7 file of the corpus, read, written in its own version and form
// and read again, gives the same node tree and local transforms as the first
// read, and the same global settings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CorpusFiles.h"
#include "ReaderTestSupport.h"
#include "SameProperties.h"
#include "SharedInputs.h"
#include "StatedFbx.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace {

namespace fs = std::filesystem;

// The version name that writes a given file version.
const char* VersionNameOf(int pFileVersion) {
    // The match is exact, so a number without a case, 7700 among them, takes the FBX202000 branch.
    // A corpus file of some other version would then come back with a different header version and
    // fail the version check in the test below.
    switch (pFileVersion) {
        case 7100: return "FBX201100";
        case 7200: return "FBX201200";
        case 7300: return "FBX201300";
        case 7400: return "FBX201400";
        case 7500: return "FBX201600";
        default: return "FBX202000";
    }
}

// The buffer starts as zeros, so a file that is missing or shorter than 18 bytes compares unequal
// and counts as ASCII. The comparison covers the 18 characters of the text and no terminator.
bool IsBinaryFile(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    char magic[18] = {};
    in.read(magic, sizeof magic);
    return std::memcmp(magic, "Kaydara FBX Binary", sizeof magic) == 0;
}

// One line per node, depth first: its path, the attribute kinds the writer
// carries and its local transform. A stack of its own: some trees are deep.
std::string DescribeTree(const FbxNode& pRoot) {
    // Numbers are printed at the stream's default six significant digits, so 1 and 1.00000001 give
    // the same text and tiny rounding differences do not count as a changed tree.
    std::ostringstream out;
    std::vector<std::pair<const FbxNode*, std::string>> pending{{&pRoot, ""}};
    const char* kinds[] = {"FbxNull", "FbxCamera", "FbxLight", "FbxSkeleton", "FbxMarker"};
    while (!pending.empty()) {
        const auto [node, path] = pending.back();
        pending.pop_back();
        if (node != &pRoot) {
            out << path;
            // An attribute of a class outside the list adds nothing to the line; the node still
            // gets its path and transform.
            const FbxNodeAttribute* attribute = node->GetNodeAttribute();
            if (attribute)
                for (const char* kind : kinds)
                    if (std::strcmp(attribute->GetClassId().GetName(), kind) == 0) out << " " << kind;
            for (const FbxDouble3& v : {node->LclTranslation.Get(), node->LclRotation.Get(), node->LclScaling.Get()})
                out << " " << v[0] << "," << v[1] << "," << v[2];
            out << "\n";
        }
        // Children are pushed last to first because the stack pops the newest entry: for children
        // A and B, A and its whole subtree are printed before B. Sibling order is therefore part
        // of the text that gets compared.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) {
            const FbxNode* child = node->GetChild(i);
            pending.emplace_back(child, path + "/" + child->GetName());
        }
    }
    return out.str();
}

TEST(CorpusRoundTrip, EveryFbx7FileKeepsItsNodeTree) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    int compared = 0;
    for (const fs::path& path : stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        const std::string name = path.filename().string();
        if (corpusfiles::IsFailFile(name)) continue;
        readertest::KitSession session;
        FbxScene* first = FbxScene::Create(session.Manager(), "");
        // The corpus names every file with the version it was written in.
        std::smatch digits;
        // A name holding "_7400_" yields 7400. The match keeps iterators into the searched string,
        // so name has to stay alive while digits is used.
        ASSERT_TRUE(std::regex_search(name, digits, std::regex(R"(_(7\d\d\d)_)"))) << name;
        const int version = std::stoi(digits[1]);
        const auto read = session.Import(path, first);
        if (!read.mImported) continue;  // the reader's own tests answer for these

        const fs::path copy = readertest::TempDir() / ("again_" + name);
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        // The third argument is the file form, 0 for binary and 1 for ASCII, taken from the
        // original's first bytes so that the copy has the same form.
        ASSERT_TRUE(exporter->Initialize(copy.string().c_str(), IsBinaryFile(path) ? 0 : 1, session.Settings()))
            << name;
        ASSERT_TRUE(exporter->SetFileExportVersion(VersionNameOf(version))) << name;
        // A failed export is recorded without leaving the test, so the exporter is still destroyed
        // before the copy is opened for reading.
        EXPECT_TRUE(exporter->Export(first)) << name << ": " << exporter->GetStatus().GetErrorString();
        exporter->Destroy();

        FbxScene* second = FbxScene::Create(session.Manager(), "");
        int versionAgain = 0;
        // The header version is picked up in the callback, where the importer used inside Import
        // can be reached.
        const auto again = session.Import(copy, second, [&](FbxImporter& pImporter) {
            versionAgain = pImporter.GetFileHeaderInfo()->mFileVersion;
        });
        ASSERT_TRUE(again.mImported) << name << ": " << again.mStatus.GetErrorString();
        EXPECT_EQ(versionAgain, version) << name;
        EXPECT_EQ(IsBinaryFile(copy), IsBinaryFile(path)) << name;
        const std::string tree = DescribeTree(*first->GetRootNode());
        EXPECT_EQ(DescribeTree(*second->GetRootNode()), tree) << name;
        // Walking the two trees in step indexes the second tree with the first one's child counts,
        // which holds only once their descriptions are equal. Without this condition a lost child
        // would be asked for by an index that is not there.
        if (DescribeTree(*second->GetRootNode()) == tree) {
            SCOPED_TRACE(name);
            // The same trees: every node and attribute keeps its properties.
            std::vector<std::pair<FbxNode*, FbxNode*>> pending{{first->GetRootNode(), second->GetRootNode()}};
            while (!pending.empty()) {
                const auto [was, is] = pending.back();
                pending.pop_back();
                if (was != first->GetRootNode()) sameproperties::Expect(*was, *is);
                FbxNodeAttribute* attribute = was->GetNodeAttribute();
                // Attributes are compared when both nodes have one of the same class, since the
                // properties of different classes do not pair up.
                if (attribute && is->GetNodeAttribute() &&
                    attribute->GetClassId() == is->GetNodeAttribute()->GetClassId())
                    sameproperties::Expect(*attribute, *is->GetNodeAttribute());
                for (int i = 0; i < was->GetChildCount(); ++i) pending.emplace_back(was->GetChild(i), is->GetChild(i));
            }
        }
        const FbxGlobalSettings& was = first->GetGlobalSettings();
        const FbxGlobalSettings& is = second->GetGlobalSettings();
        EXPECT_EQ(is.UpAxis.Get(), was.UpAxis.Get()) << name;
        EXPECT_EQ(is.UpAxisSign.Get(), was.UpAxisSign.Get()) << name;
        EXPECT_EQ(is.FrontAxis.Get(), was.FrontAxis.Get()) << name;
        EXPECT_EQ(is.CoordAxis.Get(), was.CoordAxis.Get()) << name;
        EXPECT_EQ(is.UnitScaleFactor.Get(), was.UnitScaleFactor.Get()) << name;
        EXPECT_EQ(is.TimeMode.Get(), was.TimeMode.Get()) << name;
        fs::remove(copy);
        ++compared;
    }
    // Files that cannot be read are skipped above, so this count keeps the test from passing when
    // nothing at all was compared.
    EXPECT_GT(compared, 0);
}

}  // namespace
