// What an FBX 6 file's takes state, read through the field container alone:
// per take, per "Model" channel block, the key curve of every channel leaf
// (its "Default" and keys), under the node name and the property it
// animates. The expected values of the take tests, independent of the
// reader's channel mapping.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StatedFbx6.h"
#include "fbxformat/container/FbxKeyCurveFields.h"

namespace stated6 {

struct StatedCurve {
    std::string mNode, mProperty;
    int mChannel = 0;
    std::shared_ptr<KFCurve> mCurve;
};

// Channels of one "Model" block: "Transform" (nested at any depth) holds
// T, R and S with X, Y and Z; any other channel is a property of its own
// name, its key curve either its own or in X, Y, Z children.
inline void ReadChannels(FbxFieldContainer& c, const std::string& pNode, bool pTransform,
                         std::vector<StatedCurve>& pOut) {
    while (c.FindField("Channel")) {
        const std::string name = c.NextString();
        if (c.EnterBlock()) {
            if (name == "Transform") {
                ReadChannels(c, pNode, true, pOut);
            } else {
                std::string property = name;
                if (pTransform && name == "T") property = "Lcl Translation";
                if (pTransform && name == "R") property = "Lcl Rotation";
                if (pTransform && name == "S") property = "Lcl Scaling";
                if (c.CountFieldOccurrences("Channel") == 0) {
                    if (KFCurve* curve = CreateKeyCurveFromField(c, false, false))
                        pOut.push_back({pNode, property, 0, std::shared_ptr<KFCurve>(curve, [](KFCurve* p) { p->Destroy(); })});
                } else {
                    int channel = 0;
                    while (c.FindField("Channel")) {
                        if (c.EnterBlock()) {
                            if (KFCurve* curve = CreateKeyCurveFromField(c, false, false))
                                pOut.push_back({pNode, property, channel,
                                                std::shared_ptr<KFCurve>(curve, [](KFCurve* p) { p->Destroy(); })});
                            c.ExitBlock();
                        }
                        ++channel;
                        c.CloseField();
                    }
                }
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
}

// Take name to the curves of its "Model" blocks.
inline std::map<std::string, std::vector<StatedCurve>> ReadTakeCurves(const std::filesystem::path& pPath) {
    std::map<std::string, std::vector<StatedCurve>> takes;
    WithOpenFbx6(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Takes") || !c.EnterBlock()) return;
        while (c.FindField("Take")) {
            const std::string take = c.NextString();
            auto& curves = takes[take];
            if (c.EnterBlock()) {
                while (c.FindField("Model")) {
                    const std::string node = AfterPrefix(c.NextString());
                    if (c.EnterBlock()) {
                        ReadChannels(c, node, false, curves);
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
    });
    return takes;
}

}  // namespace stated6
