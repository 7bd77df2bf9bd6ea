// Running the peer tool (Debian's assimp) on written files: its output,
// and the node tree its "info" listing shows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace peertool {

// The command's output, standard error included.
inline std::string RunCommand(const std::string& pCommand) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((pCommand + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    return output;
}

// The node names of the peer's hierarchy listing, depth first, without the
// tree drawing before each.
inline std::vector<std::string> PeerNodeNames(const std::string& pInfo) {
    std::vector<std::string> names;
    const size_t start = pInfo.find("Node hierarchy:");
    if (start == std::string::npos) return names;
    std::istringstream lines(pInfo.substr(start));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        size_t at = 0;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) >= 0x80 || line[at] == ' ')) ++at;
        if (at < line.size()) names.push_back(line.substr(at));
    }
    return names;
}

// The peer's dump of a file: per bone, the weights it gives the vertices
// (which it splits per polygon corner).
inline std::map<std::string, std::vector<double>> PeerBoneWeights(const std::filesystem::path& pDump) {
    std::map<std::string, std::vector<double>> bones;
    std::ifstream in(pDump);
    std::string line, bone;
    bool weight = false;
    while (std::getline(in, line)) {
        const size_t name = line.find("<Bone name=\"");
        if (name != std::string::npos) {
            bone = line.substr(name + 12, line.find('"', name + 12) - name - 12);
            bones[bone];
        } else if (line.find("<Weight index=") != std::string::npos) {
            weight = true;
        } else if (weight) {
            bones[bone].push_back(std::stod(line));
            weight = false;
        }
    }
    return bones;
}

}  // namespace peertool
