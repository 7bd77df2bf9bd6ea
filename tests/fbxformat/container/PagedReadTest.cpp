// A file on disk is read page by page, its bytes loaded only as they are
// about to be read in place (see FbxFieldFile::LoadView). Read so, a file
// gives the same records and the same tree as a copy of it read whole from
// memory, and as the records its writer put there, wherever they lie.
//
// The files put records at every offset from 64 bytes before to 64 bytes
// after each end of the steps in which a level's walk loads its bytes:
// 4 KiB from the level's start (or from the end of a record too large to
// load with the level), each step twice the last, a step of 2 MiB or more
// ending where a 2 MiB page of the file does, so that the 2 MiB step ends a
// few bytes after the step before it. Each such record comes right after a
// long one, so that it is the record whose walk loads the next step; small
// ones (some with a nested block, parsed when it is entered) and a large
// one (read when a reader reaches it) at the first 4 MiB step. The level is
// a top level or a nested one (the first record's: no walk of the top
// level loads its bytes first), in binary FBX 7 files of both record
// widths and in FBX 6 files; text files, loaded whole when opened, hold
// the same records at some of those offsets. A build with the address
// sanitizer holds the bytes not loaded as unreadable, and reports any read
// of them where it is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxAlloc.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kLargePage = int64_t(2) << 20;

// ---- the tree a file states, as its writer put it

struct Value {
    char letter = 'I';  // 'I', 'S' (text), 'R' (raw bytes) or 'i' (an array of 32-bit integers)
    int64_t number = 0;
    std::string text;
    size_t count = 0;  // of bytes or elements
    uint64_t hash = 0;
};

struct Node {
    std::string name;
    std::vector<Value> values;
    std::vector<Node> children;
    bool block = false;
};

// A word of every 4 KiB, and the last bytes: a page read but not
// loaded differs in many of them.
uint64_t HashBytes(const void* pBytes, size_t pCount) {
    const auto* bytes = static_cast<const uint8_t*>(pBytes);
    uint64_t hash = 1469598103934665603ull ^ pCount;
    const auto mix = [&hash](uint64_t pWord) {
        hash = (hash ^ pWord) * 1099511628211ull;
        hash ^= hash >> 29;
    };
    for (size_t at = 0; at + 8 <= pCount; at += 4096) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        mix(word);
    }
    for (size_t at = pCount >= 16 ? pCount - 16 : 0; at < pCount; ++at) mix(bytes[at]);
    return hash;
}

// How a value reads: a text file's scalars are all texts.
std::string ValueText(const Value& pValue, bool pText) {
    switch (pValue.letter) {
    case 'I': return (pText ? "S" : "I") + std::to_string(pValue.number);
    case 'S':
        if (pValue.text.size() > 64) return "S" + std::to_string(pValue.text.size()) + ":" + std::to_string(HashBytes(pValue.text.data(), pValue.text.size()));
        return "S" + pValue.text;
    default: return std::string(1, pValue.letter) + std::to_string(pValue.count) + ":" + std::to_string(pValue.hash);
    }
}

struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

// A level as its reader lists it: names in order, whatever the case of
// their letters, each with its records in file order.
void DumpTree(const std::vector<Node>& pLevel, bool pText, std::string& pOut) {
    std::map<std::string, std::vector<const Node*>, NameOrder> byName;
    for (const Node& node : pLevel) byName[node.name].push_back(&node);
    for (const auto& [name, nodes] : byName) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            pOut += name + "#" + std::to_string(i) + ":";
            for (const Value& value : nodes[i]->values) pOut += ValueText(value, pText) + ",";
            if (nodes[i]->block) {
                pOut += "{\n";
                DumpTree(nodes[i]->children, pText, pOut);
                pOut += "}";
            }
            pOut += "\n";
        }
    }
}

// The same listing, read through the container from its current block.
void DumpRead(FbxFieldContainer& c, std::string& pOut) {
    const int fields = c.GetFieldCount();
    for (int i = 0; i < fields; ++i) {
        const std::string name = c.GetFieldName(i);
        const int occurrences = c.CountFieldOccurrences(name.c_str());
        for (int o = 0; o < occurrences; ++o) {
            pOut += name + "#" + std::to_string(o) + ":";
            if (!c.SelectFieldAt(i, o)) {
                pOut += "<not read>\n";
                continue;
            }
            while (c.GetRemainingValueCount() > 0) {
                Value value;
                value.letter = c.PeekValueType();
                switch (value.letter) {
                case 'I': value.number = c.NextInt(); break;
                case 'S': value.text = c.NextString(); break;
                case 'R': {
                    int size = 0;
                    const void* bytes = c.NextRawBytes(&size);
                    value.count = size_t(size);
                    value.hash = bytes ? HashBytes(bytes, value.count) : 0;
                    break;
                }
                case 'i': {
                    int count = 0;
                    const int* elements = c.NextIntArray(&count);
                    value.count = size_t(count);
                    value.hash = elements ? HashBytes(elements, value.count * 4) : 0;
                    break;
                }
                default: value.number = c.NextLong(); break;
                }
                pOut += ValueText(value, false) + ",";
            }
            if (c.FieldHasBlock()) {
                pOut += "{\n";
                if (c.EnterBlock()) {
                    DumpRead(c, pOut);
                    c.ExitBlock();
                } else {
                    pOut += "<not entered>\n";
                }
                pOut += "}";
            }
            pOut += "\n";
        }
    }
}

// ---- where records go

// The ends of the steps a level's walk loads, from pFrom (the level's start
// or the end of a large record) on.
std::vector<int64_t> StepEnds(int64_t pFrom, int pCount) {
    std::vector<int64_t> ends;
    int64_t step = int64_t(4) << 10, at = pFrom;
    for (int i = 0; i < pCount; ++i) {
        int64_t end = at + step;
        if (step >= kLargePage) end &= ~(kLargePage - 1);
        ends.push_back(end);
        at = end;
        step = std::min(step * 2, int64_t(4) << 20);
    }
    return ends;
}

// Step ends a few bytes apart are one place: [first, last].
std::vector<std::pair<int64_t, int64_t>> Places(const std::vector<int64_t>& pEnds) {
    std::vector<std::pair<int64_t, int64_t>> places;
    for (const int64_t end : pEnds) {
        if (!places.empty() && end - places.back().second < 400)
            places.back().second = end;
        else
            places.emplace_back(end, end);
    }
    return places;
}

constexpr int64_t kAround = 64;
// Variant pVariant of a file puts a record at this offset of a place.
int64_t RecordStart(const std::pair<int64_t, int64_t>& pPlace, int pVariant) {
    return pPlace.first - kAround + std::min<int64_t>(pVariant, pPlace.second - pPlace.first + 2 * kAround);
}

enum class Kind { eLeaf, eNode, eLarge };

// ---- a file written record by record

class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual int64_t Here() const = 0;
    // The least bytes a filler record takes (they take less than a large
    // record does).
    virtual int64_t LeastFiller() const = 0;
    static constexpr int64_t kFillerGrain = 32768;
    virtual void Filler(int64_t pBytes) = 0;
    virtual void Record(Kind pKind, int pIndex) = 0;
    virtual void OpenNest() = 0;
    virtual void CloseNest() = 0;
    virtual bool Text() const = 0;

    // Fillers up to pTo, ending on multiples of kFillerGrain where they can
    // (variants of a layout then differ around their places alone); false
    // when that cannot be.
    bool FillTo(int64_t pTo) {
        while (Here() < pTo) {
            const int64_t left = pTo - Here();
            int64_t size = kFillerGrain - Here() % kFillerGrain;
            if (size < LeastFiller()) size += kFillerGrain;
            if (left - size < LeastFiller()) size = left;
            if (size < LeastFiller()) return false;
            Filler(size);
        }
        return Here() == pTo;
    }
    // Around each place: a long record, then the record of that kind at the
    // variant's offset, then small records past the place.
    bool PutAround(const std::vector<std::pair<int64_t, int64_t>>& pPlaces, int pVariant,
                   const std::vector<Kind>& pKinds) {
        for (size_t i = 0; i < pPlaces.size(); ++i) {
            const int64_t start = RecordStart(pPlaces[i], pVariant);
            if (!FillTo(start - kLongBytes)) return false;
            Filler(kLongBytes);
            if (Here() != start) return false;
            Record(pKinds[i], int(i));
            for (int n = 0; Here() <= pPlaces[i].second + kAround; ++n) Record(n % 2 ? Kind::eNode : Kind::eLeaf, 100 + n);
        }
        return true;
    }

protected:
    // Long enough that its walk does not load the next step before the
    // record after it.
    static constexpr int64_t kLongBytes = 2400;
};

class BinaryWriter : public FileWriter {
public:
    // pRoom: memory to write into, kept from an earlier file (fresh memory
    // costs a fault a page).
    BinaryWriter(int pVersion, bool pWide, bool pArrays, std::vector<uint8_t>&& pRoom)
        : mBytes(std::move(pRoom)), mWide(pWide), mArrays(pArrays) {
        const char magic[] = "Kaydara FBX Binary  ";
        mBytes.clear();
        mBytes.reserve(size_t(3) << 20);
        mBytes.assign(magic, magic + 20);
        mBytes.insert(mBytes.end(), {0, 0x1a, 0});
        Word32(uint32_t(pVersion));
        mVersion = pVersion;
    }
    // The header extension, ending where the section starts.
    bool HeaderExtension(int64_t pSectionStart) {
        const int64_t before = Here();
        Open("FBXHeaderExtension", {});
        Leaf("FBXHeaderVersion", {Int(1003)});
        Leaf("FBXVersion", {Int(mVersion)});
        const int64_t fixed = Here() + int64_t(HeaderBytes()) + 7 + 5 - before;
        const int64_t padding = pSectionStart - int64_t(HeaderBytes()) - before - fixed;
        if (padding < 1) return false;
        Leaf("Padding", {Raw(size_t(padding), 0x33)});
        Close(true);
        mTop.clear();
        return Here() == pSectionStart;
    }
    void Finish() {
        mBytes.resize(mBytes.size() + HeaderBytes(), 0);
    }

    int64_t Here() const override { return int64_t(mBytes.size()); }
    int64_t LeastFiller() const override { return int64_t(HeaderBytes()) + 1 + 5 + 1; }
    bool Text() const override { return false; }
    void Filler(int64_t pBytes) override {
        const int64_t payload = pBytes - (int64_t(HeaderBytes()) + 1 + 5);
        // Bytes by place: variants of a layout differ around their places alone.
        Leaf(pBytes == kLongBytes ? "g" : "f", {Raw(size_t(payload), uint8_t(0x41 + (Here() >> 12) % 50))});
    }
    void Record(Kind pKind, int pIndex) override {
        switch (pKind) {
        case Kind::eLeaf: Leaf("leaf", {Int(pIndex), Text("t" + std::to_string(pIndex))}); break;
        case Kind::eNode:
            Open("node", {Int(pIndex)});
            Leaf("x", {Int(pIndex * 3)});
            Leaf("y", {Text("inner")});
            // Nested lists may end at their parent's end without a null record.
            Close(pIndex % 2 == 0);
            break;
        case Kind::eLarge:
            Leaf("large", {Int(pIndex), mArrays ? Ints(17000, pIndex) : Raw(68000, uint8_t(0x61 + pIndex))});
            break;
        }
    }
    // A record whose nested level starts here, after its header and name.
    void OpenNest() override { Open("nest", {}); }
    void CloseNest() override { Close(true); }
    size_t HeaderBytes() const { return mWide ? 25 : 13; }

    std::vector<uint8_t> mBytes;
    std::vector<Node> mTop;

private:
    static Value Int(int64_t pNumber) {
        Value v;
        v.number = pNumber;
        return v;
    }
    Value Text(const std::string& pText) const {
        Value v;
        v.letter = 'S';
        v.text = pText;
        return v;
    }
    static Value Raw(size_t pCount, uint8_t pByte) {
        Value v;
        v.letter = 'R';
        v.count = pCount;
        v.number = pByte;
        return v;
    }
    static Value Ints(size_t pCount, int pSeed) {
        Value v;
        v.letter = 'i';
        v.count = pCount;
        v.number = pSeed;
        return v;
    }
    void Word32(uint32_t pWord) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&pWord);
        mBytes.insert(mBytes.end(), bytes, bytes + 4);
    }
    void Word(uint64_t pWord) {
        Word32(uint32_t(pWord));
        if (mWide) Word32(uint32_t(pWord >> 32));
    }
    void PutValue(Value& pValue) {
        mBytes.push_back(uint8_t(pValue.letter));
        switch (pValue.letter) {
        case 'I': Word32(uint32_t(int32_t(pValue.number))); break;
        case 'S':
            Word32(uint32_t(pValue.text.size()));
            mBytes.insert(mBytes.end(), pValue.text.begin(), pValue.text.end());
            break;
        case 'R': {
            Word32(uint32_t(pValue.count));
            const size_t at = mBytes.size();
            mBytes.resize(at + pValue.count, uint8_t(pValue.number));
            // A mark every few bytes, so that bytes from anywhere else differ.
            for (size_t i = 0; i < pValue.count; i += 1000) mBytes[at + i] = uint8_t(i / 1000 + 1);
            pValue.hash = HashBytes(mBytes.data() + at, pValue.count);
            break;
        }
        case 'i': {
            Word32(uint32_t(pValue.count));
            Word32(0);
            Word32(uint32_t(pValue.count * 4));
            std::vector<int32_t> elements(pValue.count);
            for (size_t i = 0; i < pValue.count; ++i) elements[i] = int32_t(i * 7 + size_t(pValue.number));
            const auto* bytes = reinterpret_cast<const uint8_t*>(elements.data());
            mBytes.insert(mBytes.end(), bytes, bytes + elements.size() * 4);
            pValue.hash = HashBytes(elements.data(), elements.size() * 4);
            break;
        }
        default: break;
        }
    }
    void Open(const std::string& pName, std::vector<Value> pValues) {
        Pending pending;
        pending.start = mBytes.size();
        Word(0);
        Word(pValues.size());
        Word(0);
        mBytes.push_back(uint8_t(pName.size()));
        mBytes.insert(mBytes.end(), pName.begin(), pName.end());
        const size_t valuesAt = mBytes.size();
        for (Value& value : pValues) PutValue(value);
        Patch(pending.start + 2 * (mWide ? 8 : 4), mBytes.size() - valuesAt);
        pending.node.name = pName;
        pending.node.values = std::move(pValues);
        mOpen.push_back(std::move(pending));
    }
    void Close(bool pNullRecord) {
        Pending pending = std::move(mOpen.back());
        mOpen.pop_back();
        pending.node.block = !pending.node.children.empty();
        if (pending.node.block && pNullRecord) mBytes.resize(mBytes.size() + HeaderBytes(), 0);
        Patch(pending.start, mBytes.size());
        (mOpen.empty() ? mTop : mOpen.back().node.children).push_back(std::move(pending.node));
    }
    void Leaf(const std::string& pName, std::vector<Value> pValues) {
        Open(pName, std::move(pValues));
        Close(false);
    }
    void Patch(size_t pAt, uint64_t pWord) {
        std::memcpy(mBytes.data() + pAt, &pWord, mWide ? 8 : 4);
    }

    struct Pending {
        size_t start = 0;
        Node node;
    };
    bool mWide;
    bool mArrays;
    int mVersion = 0;
    std::vector<Pending> mOpen;
};

struct BinaryForm {
    const char* what;
    int version;
    bool wide;
    bool fbx7;
    // Whether the level walked is a nested one (else the top level), how
    // far its 2 MiB step ends past the step before it, and what record
    // starts around that end.
    bool nested;
    int64_t gap;
    Kind last;
};

// Each offset is a file, which takes a few milliseconds to write and read
// twice: a top level and a nested one, each record width, and FBX 6.
constexpr BinaryForm kForms[] = {
    {"fbx7400top", 7400, false, true, false, 6, Kind::eLeaf},
    {"fbx7500nested", 7500, true, true, true, 12, Kind::eLarge},
    {"fbx6100nested", 6100, false, false, true, 3, Kind::eNode},
};

// A level walks its steps up to the first of the largest, 4 MiB: the one
// before it ends at a 2 MiB page, a few bytes after the one before that.
constexpr int kSteps = 11;

std::vector<Kind> KindsAround(size_t pPlaces, Kind pLast) {
    std::vector<Kind> kinds;
    for (size_t i = 0; i + 1 < pPlaces; ++i) kinds.push_back(i % 2 ? Kind::eNode : Kind::eLeaf);
    kinds.push_back(pLast);
    return kinds;
}

int VariantsOf(const BinaryForm& pForm) { return int(2 * kAround + 1 + pForm.gap); }

// Writes variant pVariant of the form's file; false when the layout cannot
// be made. The level starts so that its 2 MiB step ends gap bytes after
// the step before it. A nested level is the first record's: the top level
// walks over it without loading it (a step of the top level loads all it
// reaches, nested records or not).
bool WriteBinary(const BinaryForm& pForm, int pVariant, BinaryWriter& w) {
    const int64_t levelStart = (int64_t(4) << 10) - pForm.gap;
    if (!w.HeaderExtension(pForm.nested ? levelStart - int64_t(w.HeaderBytes()) - 4 : levelStart)) return false;
    if (pForm.nested) w.OpenNest();
    if (w.Here() != levelStart) return false;
    const auto places = Places(StepEnds(levelStart, kSteps));
    if (!w.PutAround(places, pVariant, KindsAround(places.size(), pForm.last))) return false;
    // The end of the file, which its open reads, lies pages away.
    if (!w.FillTo(w.Here() + (int64_t(16) << 10))) return false;
    if (pForm.nested) w.CloseNest();
    w.Finish();
    return true;
}

// Writes pBytes over the file, which held pBefore: only the pieces that
// differ (variants of a layout differ around their places alone).
void WriteOver(const fs::path& pPath, const std::vector<uint8_t>& pBytes, const std::vector<uint8_t>& pBefore) {
    if (pBefore.empty()) {
        testsupport::WriteWholeFile(pPath, pBytes.data(), pBytes.size());
        return;
    }
    std::fstream file(pPath, std::ios::in | std::ios::out | std::ios::binary);
    constexpr size_t kPiece = 4096;
    for (size_t at = 0; at < pBytes.size(); at += kPiece) {
        const size_t count = std::min(kPiece, pBytes.size() - at);
        if (at + count <= pBefore.size() && std::memcmp(pBytes.data() + at, pBefore.data() + at, count) == 0) continue;
        file.seekp(std::streamoff(at));
        file.write(reinterpret_cast<const char*>(pBytes.data() + at), std::streamsize(count));
    }
    file.close();
    if (pBefore.size() > pBytes.size()) fs::resize_file(pPath, pBytes.size());
}

fs::path TempPath(const std::string& pName) {
    const fs::path dir = fs::path(VANTREL_TEST_TMP) / "paged";
    fs::create_directories(dir);
    return dir / pName;
}

// The file read through the container, from disk (page by page) or from a
// copy in memory: its listing, or what went wrong.
std::string ReadListing(const std::vector<uint8_t>& pBytes, const fs::path& pPath, bool pFromDisk, bool pWide,
                        bool pFbx7) {
    FbxStatus status;
    FbxFieldContainer c(&status, pWide);
    c.SetFbx7Mode(pFbx7);
    bool opened;
    if (pFromDisk) {
        opened = c.OpenFile(pPath.string().c_str());
    } else {
        void* copy = FbxMalloc(pBytes.size());
        std::memcpy(copy, pBytes.data(), pBytes.size());
        opened = c.OpenMemoryBuffer(copy, pBytes.size());
    }
    if (!opened) return std::string("<not opened: ") + status.GetErrorString() + ">";
    std::string listing;
    DumpRead(c, listing);
    if (status.GetCode() != FbxStatus::eSuccess) listing += std::string("<status: ") + status.GetErrorString() + ">";
    c.CloseFile();
    return listing;
}

struct BinaryCase {
    const BinaryForm* form;
    int firstVariant;
    int variants;
};

void PrintTo(const BinaryCase& pCase, std::ostream* pOut) {
    *pOut << pCase.form->what << " variants " << pCase.firstVariant << "+" << pCase.variants;
}

class PagedBinaryRead : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(PagedBinaryRead, GivesTheRecordsAndTreeOfTheWholeFile) {
    const BinaryCase& c = GetParam();
    const BinaryForm& form = *c.form;
    const fs::path path = TempPath(std::string(form.what) + "-" + std::to_string(c.firstVariant) + ".fbx");
    std::vector<uint8_t> before, spare;
    for (int variant = c.firstVariant; variant < c.firstVariant + c.variants; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        BinaryWriter w(form.version, form.wide, form.fbx7, std::move(spare));
        ASSERT_TRUE(WriteBinary(form, variant, w)) << "no such layout";
        WriteOver(path, w.mBytes, before);
        std::string stated;
        DumpTree(w.mTop, false, stated);
        const std::string whole = ReadListing(w.mBytes, path, false, form.wide, form.fbx7);
        ASSERT_EQ(whole, stated) << "a copy in memory";
        const std::string paged = ReadListing(w.mBytes, path, true, form.wide, form.fbx7);
        ASSERT_EQ(paged, whole) << "the file on disk";
        spare = std::move(before);
        before = std::move(w.mBytes);
    }
    fs::remove(path);
}

std::vector<BinaryCase> BinaryCases() {
    std::vector<BinaryCase> cases;
    constexpr int kChunk = 25;
    for (const BinaryForm& form : kForms)
        for (int first = 0; first < VariantsOf(form); first += kChunk)
            cases.push_back({&form, first, std::min(kChunk, VariantsOf(form) - first)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOffsetAroundEveryStepEnd, PagedBinaryRead, ::testing::ValuesIn(BinaryCases()),
                         [](const auto& pInfo) {
                             return std::string(pInfo.param.form->what) + "_from" +
                                    std::to_string(pInfo.param.firstVariant);
                         });

// ---- the same in a text file, which is loaded whole when it is opened

class TextWriter : public FileWriter {
public:
    TextWriter() {
        mText.reserve(size_t(5) << 20);
        mText = "; FBX 7.4.0 project file\n; ----\n\n";
        // A text file's section starts with its header extension.
        Open("FBXHeaderExtension", {});
        Leaf("FBXHeaderVersion", {Int(1003)});
        Leaf("FBXVersion", {Int(7400)});
        Close();
    }
    int64_t Here() const override { return int64_t(mText.size()); }
    int64_t LeastFiller() const override { return 8; }
    bool Text() const override { return true; }
    void Filler(int64_t pBytes) override {
        const char letter = char('a' + (Here() >> 12) % 26);
        Leaf(pBytes == kLongBytes ? "g" : "f", {Quoted(std::string(size_t(pBytes - 6), letter))});
    }
    void Record(Kind pKind, int pIndex) override {
        switch (pKind) {
        case Kind::eLeaf: Leaf("leaf", {Int(pIndex), Quoted("t" + std::to_string(pIndex))}); break;
        case Kind::eNode:
            Open("node", {Int(pIndex)});
            Leaf("x", {Int(pIndex * 3)});
            Leaf("y", {Quoted("inner")});
            Close();
            break;
        case Kind::eLarge: Leaf("large", {Int(pIndex), Quoted(std::string(68000, char('A' + pIndex % 26)))}); break;
        }
    }
    void OpenNest() override { Open("nest", {}); }
    void CloseNest() override { Close(); }

    std::string mText;
    std::vector<Node> mTop;

private:
    static Value Int(int64_t pNumber) {
        Value v;
        v.number = pNumber;
        return v;
    }
    static Value Quoted(const std::string& pText) {
        Value v;
        v.letter = 'S';
        v.text = pText;
        return v;
    }
    void PutValues(const std::vector<Value>& pValues) {
        for (size_t i = 0; i < pValues.size(); ++i) {
            if (i) mText += ",";
            mText += pValues[i].letter == 'I' ? std::to_string(pValues[i].number) : "\"" + pValues[i].text + "\"";
        }
    }
    void Open(const std::string& pName, std::vector<Value> pValues) {
        mText += pName + ": ";
        PutValues(pValues);
        mText += " {\n";
        Node node;
        node.name = pName;
        node.values = std::move(pValues);
        node.block = true;
        mOpen.push_back(std::move(node));
    }
    void Close() {
        mText += "}\n";
        Node node = std::move(mOpen.back());
        mOpen.pop_back();
        (mOpen.empty() ? mTop : mOpen.back().children).push_back(std::move(node));
    }
    void Leaf(const std::string& pName, std::vector<Value> pValues) {
        mText += pName + ": ";
        PutValues(pValues);
        mText += "\n";
        Node node;
        node.name = pName;
        node.values = std::move(pValues);
        (mOpen.empty() ? mTop : mOpen.back().children).push_back(std::move(node));
    }
    std::vector<Node> mOpen;
};

// Text files have no record widths: the places are those of the binary
// files' levels, from the level's start; a few of the offsets around them.
TEST(PagedTextRead, GivesTheRecordsAndTreeOfTheWholeFile) {
    const fs::path path = TempPath("text.fbx");
    std::vector<uint8_t> before;
    for (int variant = 0; variant <= 2 * kAround; variant += 32) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        TextWriter w;
        const int64_t topStart = w.Here();
        const auto top = Places(StepEnds(topStart, kSteps));
        ASSERT_TRUE(w.PutAround(top, variant, KindsAround(top.size(), Kind::eNode)));
        w.OpenNest();
        const auto nested = Places(StepEnds(w.Here(), 7));
        ASSERT_TRUE(w.PutAround(nested, variant, KindsAround(nested.size(), Kind::eLarge)));
        w.CloseNest();
        const std::vector<uint8_t> bytes(w.mText.begin(), w.mText.end());
        WriteOver(path, bytes, before);
        std::string stated;
        DumpTree(w.mTop, true, stated);
        const std::string whole = ReadListing(bytes, path, false, false, true);
        ASSERT_EQ(whole, stated) << "a copy in memory";
        const std::string paged = ReadListing(bytes, path, true, false, true);
        ASSERT_EQ(paged, whole) << "the file on disk";
        before = bytes;
    }
    fs::remove(path);
}

}  // namespace
