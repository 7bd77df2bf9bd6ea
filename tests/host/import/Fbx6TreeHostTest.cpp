// The node tree of every FBX 6 file of the corpus as the host reads it
// through the exports, against the tree the file's own "Model" objects and
// "OO" links state (read through the field container linked into this
// program). Scenes stored both as text and as binary read to the same tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "ImportHost.h"
#include "SharedInputs.h"
#include "StatedFbx6.h"

namespace {

using host::Handle;
using host::Text;

using importhost::Call;
using importhost::Lib;

template <class N>
std::vector<std::string> Lines(const std::vector<N>& pTree) {
    // Files carry clash suffixes on repeated names; reading takes them off.
    static const std::regex clash(R"(_ncl1_\d+$)");
    std::vector<std::string> lines;
    for (const N& node : pTree) {
        std::string line = std::regex_replace(node.mName, clash, "") + " < " + std::regex_replace(node.mParent, clash, "");
        for (double value : node.mTRS) {
            char text[32];
            std::snprintf(text, sizeof text, " %.5g", std::fabs(value) < 5e-7 ? 0.0 : value);
            line += text;
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(Fbx6TreeHost, EveryCorpusFileReadsTheTreeItStates) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS));
    const auto files = stated6::Fbx6CorpusFiles(VANTREL_CORPUS);
    EXPECT_EQ(int(files.size()), corpusfiles::kFbx6Files);
    std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> twins;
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
        EXPECT_TRUE(imported);
        if (imported) {
            stated6::Stated stated;
            ASSERT_TRUE(stated6::ReadStated(path, stated));
            const std::vector<std::string> expected = Lines(stated6::StatedTree(stated));
            const std::vector<std::string> read = Lines(importhost::ReadTree(scene));
            EXPECT_EQ(read, expected);
            comparedNodes += expected.size();
            std::string key = name;
            for (const char* form : {"_ascii", "_binary"})
                if (key.find(form) != std::string::npos) key.erase(key.find(form), std::string(form).size());
            twins[key].emplace_back(name, read);
        }
        Call<void>("FbxManager_Destroy", manager);
        for (Handle* handle : {scene, importer, settings, manager}) Lib().Release(handle);
    }
    EXPECT_GT(comparedNodes, 250u);
    int pairs = 0;
    for (const auto& [key, forms] : twins) {
        for (size_t i = 1; i < forms.size(); ++i, ++pairs)
            EXPECT_EQ(forms[i].second, forms[0].second) << forms[i].first << " and " << forms[0].first;
    }
    EXPECT_GT(pairs, 10);
    std::printf("compared %zu nodes, %d text and binary pairs\n", comparedNodes, pairs);
}

}  // namespace
