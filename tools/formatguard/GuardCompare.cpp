// Compares two folders of records row by row; where two dumps differ,
// prints how many lines each holds alone and the first line they part at.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GuardFiles.h"
#include "GuardRecord.h"

namespace formatguard {

namespace fs = std::filesystem;

namespace {

// Reads in binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// text, and so a record without rows.
std::string ReadText(const fs::path& pFile) {
    std::ifstream in(pFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines, and an empty
// text gives none.
std::vector<std::string> Lines(const std::string& pText) {
    std::vector<std::string> lines;
    std::istringstream in(pText);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The records under a folder, by their path relative to it.
std::set<std::string> RecordNames(const fs::path& pFolder) {
    // Names are relative so that the sets of both folders can be merged and each name looked up
    // under either. A path that is not a folder gives an empty set, where the iterator would
    // throw. Text files lying directly in a .dumps folder are not records and are left out.
    std::set<std::string> names;
    if (!fs::is_directory(pFolder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(pFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".txt" &&
            entry.path().parent_path().extension() != ".dumps")
            names.insert(fs::relative(entry.path(), pFolder).string());
    return names;
}

// Rows by "<label>\t<what>", in the order of the record.
using Rows = std::vector<std::pair<std::string, std::string>>;

Rows ReadRows(const fs::path& pRecord) {
    Rows rows;
    for (const std::string& line : Lines(ReadText(pRecord))) {
        // Finds the second tab, which ends the key: "import\tstatus\tok code 0" splits into the
        // key "import\tstatus" and the value "ok code 0". Further tabs stay in the value. In a
        // line without tabs the inner search gives npos, adding 1 wraps it to 0, and the outer
        // search finds nothing either.
        const size_t tab = line.find('\t', line.find('\t') + 1);
        if (tab == std::string::npos) continue;
        rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return rows;
}

// Keeps the report readable; the comparison itself is made on the uncut values.
std::string Cut(const std::string& pLine) { return pLine.size() > 160 ? pLine.substr(0, 160) + "..." : pLine; }

// How two dumps differ: lines each holds that the other does not (counted
// with repeats) and the first line where they part.
std::string DumpDifference(const fs::path& pBefore, const fs::path& pAfter) {
    const std::vector<std::string> before = Lines(ReadCompressed(pBefore.string()));
    const std::vector<std::string> after = Lines(ReadCompressed(pAfter.string()));
    // Each line counts up for the dump before and down for the one after, so lines held equally
    // often cancel to 0 wherever they stand. With A A B before and A C after, A is left at 1, B at
    // 1 and C at -1: two lines only before, one only after.
    std::map<std::string, int> count;
    for (const std::string& line : before) ++count[line];
    for (const std::string& line : after) --count[line];
    int onlyBefore = 0, onlyAfter = 0;
    for (const auto& [line, n] : count) (n > 0 ? onlyBefore : onlyAfter) += std::abs(n);
    // Stops at the first unequal pair or at the end of the shorter dump, whose side then prints
    // "(end)". The report counts lines from 1, hence the added 1.
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    std::string text = std::to_string(onlyBefore) + " lines only before, " + std::to_string(onlyAfter) +
                       " only after; first difference at line " + std::to_string(at + 1) + "\n";
    text += "      before: " + (at < before.size() ? Cut(before[at]) : "(end)") + "\n";
    text += "      after:  " + (at < after.size() ? Cut(after[at]) : "(end)") + "\n";
    text += "      zdiff " + pBefore.string() + " " + pAfter.string() + "\n";
    return text;
}

// The first row with the key wins. The text for a missing key makes a row that one record lacks
// show up as a difference.
std::string ValueOf(const Rows& pRows, const std::string& pKey) {
    for (const auto& [key, value] : pRows)
        if (key == pKey) return value;
    return "(none)";
}

// The differences between two records of one file; empty when the same.
std::string RecordDifference(const fs::path& pBefore, const fs::path& pAfter) {
    const Rows before = ReadRows(pBefore), after = ReadRows(pAfter);
    // Keys keep the order of the record before, and those found only in the record after follow at
    // the end. A sorted set would lose the order of the targets.
    std::vector<std::string> keys;
    for (const Rows* rows : {&before, &after})
        for (const auto& row : *rows)
            if (std::find(keys.begin(), keys.end(), row.first) == keys.end()) keys.push_back(row.first);
    std::string text;
    for (const std::string& key : keys) {
        const std::string was = ValueOf(before, key), is = ValueOf(after, key);
        if (was == is) continue;
        std::string label = key;
        std::replace(label.begin(), label.end(), '\t', ' ');
        // The value of a dump row is the name of a file, so two differing names can be followed to
        // the dumps themselves.
        const bool dump = key.size() > 5 && key.compare(key.size() - 5, 5, "\tdump") == 0;
        // For the record a/b.txt and the value 12ab this is a/b.dumps/12ab.txt.gz. When either
        // file is missing, as when the value is "(none)", the two values are printed instead.
        const fs::path beforeDump = fs::path(pBefore).replace_extension(".dumps") / (was + ".txt.gz");
        const fs::path afterDump = fs::path(pAfter).replace_extension(".dumps") / (is + ".txt.gz");
        if (dump && fs::exists(beforeDump) && fs::exists(afterDump))
            text += "  " + label + ": " + DumpDifference(beforeDump, afterDump);
        else
            text += "  " + label + ": " + Cut(was) + "\n    -> " + Cut(is) + "\n";
    }
    return text;
}

// ExportAndReread writes one "bytes" row for each target, so these rows count the targets whose
// child delivered its rows. A child that died leaves a "child" row and is not counted.
int TargetCount(const fs::path& pRecord) {
    int targets = 0;
    for (const auto& row : ReadRows(pRecord)) targets += row.first.ends_with("\tbytes");
    return targets;
}

}  // namespace

int CompareRecords(const std::string& pBefore, const std::string& pAfter) {
    std::set<std::string> names = RecordNames(pBefore);
    // A name found in both folders stays in the set once, so a file is compared once and a file on
    // one side alone is still reported.
    names.merge(RecordNames(pAfter));
    int differing = 0, targets = 0;
    for (const std::string& name : names) {
        const fs::path before = fs::path(pBefore) / name, after = fs::path(pAfter) / name;
        std::string difference;
        if (!fs::exists(before)) difference = "  only after\n";
        else if (!fs::exists(after)) difference = "  only before\n";
        else difference = RecordDifference(before, after);
        // Targets are counted in the records after; a file that exists only before adds none.
        targets += fs::exists(after) ? TargetCount(after) : 0;
        if (difference.empty()) continue;
        ++differing;
        std::printf("%s:\n%s", fs::path(name).replace_extension().string().c_str(), difference.c_str());
    }
    const std::string verdict = differing ? std::to_string(differing) + " files differ" : "all the same";
    std::printf("%zu files, %d targets: %s\n", names.size(), targets, verdict.c_str());
    // Finding no records at all also gives 1, so a mistyped pair of folders does not pass as
    // equal.
    return names.empty() || differing ? 1 : 0;
}

}  // namespace formatguard
