// The library as the import tests reach it: loaded by name once for the
// whole program, and its exports called by their short names.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "HostLibrary.h"

namespace importhost {

inline host::Vantrel& Lib() {
    static host::Vantrel lib;
    return lib;
}

template <class R, class... A>
R Call(const char* pName, A... pArgs) {
    return Lib().Call<R>(pName, pArgs...);
}

// A node as the host reads it: its name, its parent's name, local
// translation, rotation and scaling (nine values) and its visibility.
struct HostNode {
    std::string mName, mParent;
    std::array<double, 9> mTRS{0, 0, 0, 0, 0, 0, 1, 1, 1};
    bool mVisible = true;
};

// The scene's nodes depth first from the root (left out), children in
// their order.
inline std::vector<HostNode> ReadTree(host::Handle* pScene) {
    struct V3 {
        double v[3];
    };
    std::vector<HostNode> tree;
    host::Handle* root = Call<host::Handle*>("FbxScene_GetRootNode", pScene);
    std::vector<std::pair<host::Handle*, std::string>> pending;
    for (int32_t i = Call<int32_t>("FbxNode_GetChildCount__SWIG_1", root) - 1; i >= 0; --i)
        pending.emplace_back(Call<host::Handle*>("FbxNode_GetChild", root, i), "");
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        HostNode entry;
        entry.mName = host::Text(Call<void*>("FbxObject_GetName", node));
        entry.mParent = parent;
        const char* getters[] = {"FbxNode_LclTranslation_get", "FbxNode_LclRotation_get", "FbxNode_LclScaling_get"};
        for (int p = 0; p < 3; ++p) {
            const V3 value = Call<V3>("FbxPropertyDouble3_Get", Call<void*>(getters[p], node));
            for (int i = 0; i < 3; ++i) entry.mTRS[size_t(p * 3 + i)] = value.v[i];
        }
        entry.mVisible = Call<int32_t>("FbxNode_GetVisibility", node) != 0;
        tree.push_back(entry);
        for (int32_t i = Call<int32_t>("FbxNode_GetChildCount__SWIG_1", node) - 1; i >= 0; --i)
            pending.emplace_back(Call<host::Handle*>("FbxNode_GetChild", node, i), entry.mName);
        Lib().Release(node);
    }
    Lib().Release(root);
    return tree;
}

}  // namespace importhost
