#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "SharedInputs.h"
#include "TestSupport.h"
#include "fbxformat/container/FbxFieldBlock.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldFile.h"
#include "kit/io/FbxStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hand-made record trees with 32-bit headers, for shapes our writer never
// produces.
struct Record {
    std::string name;
    Bytes values;
    uint32_t valueCount = 0;
    std::vector<Record> children = {};
    bool closeChildren = true;  // end the nested list with a null record
    int64_t endAdjust = 0;      // damage: added to the stored end offset
};

Bytes IntValue(int32_t pValue) {
    Bytes b = {'I', 0, 0, 0, 0};
    std::memcpy(b.data() + 1, &pValue, 4);
    return b;
}

void Put32(Bytes& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

void Serialize(Bytes& out, const Record& r) {
    const size_t start = out.size();
    out.resize(start + 12);
    out.push_back(uint8_t(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
    out.insert(out.end(), r.values.begin(), r.values.end());
    for (const Record& child : r.children) Serialize(out, child);
    if (!r.children.empty() && r.closeChildren) out.resize(out.size() + 13, 0);
    Put32(out, start, uint32_t(int64_t(out.size()) + r.endAdjust));
    Put32(out, start + 4, r.valueCount);
    Put32(out, start + 8, uint32_t(r.values.size()));
}

Bytes Build(const std::vector<Record>& pTop) {
    Bytes out(16, 0xCC);  // a lead so no record starts at 0
    for (const Record& r : pTop) Serialize(out, r);
    out.resize(out.size() + 13, 0);
    return out;
}

Record Leaf(const std::string& pName, int32_t pValue) { return Record{pName, IntValue(pValue), 1}; }

struct Parsed {
    FbxMemoryFile memory;
    FbxFieldFile file{0, nullptr, 0, true};
    std::unique_ptr<FbxFieldBlock> top;
    explicit Parsed(const Bytes& pBytes) : memory(pBytes.data(), pBytes.size()) {
        file.AttachFileObject(&memory);
        top = std::make_unique<FbxFieldBlock>(&file, 16, true, false, FbxFieldBlock::eRecords32);
    }
};

// Parses the top level and enters every nested block; false on any failure.
bool ParsesWhole(FbxFieldBlock& pBlock) {
    if (!pBlock.ParseBlock()) return false;
    for (int i = 0; i < pBlock.FieldCount(); ++i) {
        FbxField* field = pBlock.FieldAt(i);
        for (int o = 0; o < field->OccurrenceCount(); ++o) {
            FbxFieldValueList* values = field->OccurrenceAt(o);
            if (!values->GetSubBlockPosition()) continue;
            FbxFieldBlock* child = pBlock.EnterChildBlock(*values);
            const bool good = ParsesWhole(*child);
            pBlock.LeaveChildBlock();
            if (!good) return false;
        }
    }
    return true;
}

// The top level parsed, and its field of that name when it has that many
// occurrences; null (with the failure reported) otherwise.
FbxField* TopField(Parsed& pParsed, const char* pName, size_t pOccurrences) {
    if (!pParsed.top->ParseBlock()) {
        ADD_FAILURE() << "the top level does not parse";
        return nullptr;
    }
    FbxField* field = pParsed.top->FindFieldByName(pName);
    if (!field || field->OccurrenceCount() != int(pOccurrences)) {
        ADD_FAILURE() << "no field " << pName << " of " << pOccurrences << " occurrences";
        return nullptr;
    }
    return field;
}

TEST(BlockParser, FieldsMergeIgnoringCaseAndSortByName) {
    const Bytes bytes = Build({Leaf("b", 1), Leaf("Model", 2), Leaf("A", 3), Leaf("model", 4), Leaf("MODEL", 5), Leaf("c", 6)});
    Parsed p(bytes);
    ASSERT_TRUE(p.top->ParseBlock());
    ASSERT_EQ(p.top->FieldCount(), 4);
    EXPECT_STREQ(p.top->FieldNameAt(0), "A");
    EXPECT_STREQ(p.top->FieldNameAt(1), "b");
    EXPECT_STREQ(p.top->FieldNameAt(2), "c");
    EXPECT_STREQ(p.top->FieldNameAt(3), "Model") << "the spelling met first";
    FbxField* model = p.top->FindFieldByName("mOdEl");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->OccurrenceCount(), 3);
    EXPECT_EQ(model->OccurrenceAt(2)->Int32At(0), 5) << "occurrences in file order";
}

TEST(BlockParser, ManyRecordsOfOneNameKeepTheirValuesInFileOrder) {
    // Enough records of one name to fill several of the runs they are kept
    // in, another name in between; the block is parsed twice, as a reader
    // that rewinds it does.
    std::vector<Record> records;
    for (int i = 0; i < 1000; ++i) {
        records.push_back(Leaf("P", i));
        if (i % 10 == 0) {
            const std::string text = "q" + std::to_string(i);
            Bytes value = {'S', 0, 0, 0, 0};
            Put32(value, 1, uint32_t(text.size()));
            value.insert(value.end(), text.begin(), text.end());
            records.push_back(Record{"Q", value, 1});
        }
    }
    const Bytes bytes = Build(records);
    Parsed p(bytes);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(p.top->ParseBlock()) << "pass " << pass;
        FbxField* many = p.top->FindFieldByName("P");
        FbxField* few = p.top->FindFieldByName("Q");
        ASSERT_NE(many, nullptr);
        ASSERT_NE(few, nullptr);
        ASSERT_EQ(many->OccurrenceCount(), 1000);
        ASSERT_EQ(few->OccurrenceCount(), 100);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(many->OccurrenceAt(i)->Int32At(0), i) << "pass " << pass;
        // Every list hands out its own text, each kept while the block lives.
        std::vector<const char*> texts;
        for (int i = 0; i < 100; ++i) texts.push_back(few->OccurrenceAt(i)->TextAt(0));
        for (int i = 0; i < 100; ++i) ASSERT_STREQ(texts[size_t(i)], ("q" + std::to_string(10 * i)).c_str());
        EXPECT_EQ(many->OccurrenceAt(1000), nullptr);
        EXPECT_EQ(many->OccurrenceAt(-1), nullptr);
    }
}

Bytes TextValue(const std::string& pText) {
    Bytes b = {'S', 0, 0, 0, 0};
    Put32(b, 1, uint32_t(pText.size()));
    b.insert(b.end(), pText.begin(), pText.end());
    return b;
}

template <class T>
Bytes NumberValue(char pLetter, T pValue) {
    Bytes b(1 + sizeof(T), uint8_t(pLetter));
    std::memcpy(b.data() + 1, &pValue, sizeof(T));
    return b;
}

// A top level of one record "L" per list, each holding its list's values.
Bytes ListRecords(const std::vector<std::vector<Bytes>>& pLists) {
    std::vector<Record> records;
    for (const std::vector<Bytes>& values : pLists) {
        Record r{"L", {}, uint32_t(values.size())};
        for (const Bytes& value : values) r.values.insert(r.values.end(), value.begin(), value.end());
        records.push_back(r);
    }
    return Build(records);
}

TEST(BlockParser, MixedValueListsOfEveryLengthAndSizeReadEachValueAtItsPlace) {
    // Lists of mixed letters, short and long, small and past 64 KB (a long
    // text first, in the middle or last): every value read by its index.
    struct Case {
        int count;
        int longTextAt;  // -1: none
    };
    const Case cases[] = {{1, -1}, {2, -1}, {7, -1}, {8, -1}, {9, -1}, {20, -1},
                          {1, 0},  {2, 0},  {3, 1},  {8, 7},  {9, 4},  {2, 1}};
    const std::string longText(70000, 'x');
    auto textOf = [&](const Case& c, int i) { return i == c.longTextAt ? longText : "t" + std::to_string(i); };
    std::vector<std::vector<Bytes>> stored;
    for (const Case& c : cases) {
        std::vector<Bytes>& values = stored.emplace_back();
        for (int i = 0; i < c.count; ++i) {
            if (i % 3 == 1 || i == c.longTextAt)
                values.push_back(TextValue(textOf(c, i)));
            else if (i % 3 == 2)
                values.push_back(NumberValue('D', i + 0.5));
            else
                values.push_back(IntValue(100 + i));
        }
    }
    const Bytes bytes = ListRecords(stored);
    Parsed p(bytes);
    FbxField* lists = TopField(p, "L", std::size(cases));
    ASSERT_NE(lists, nullptr);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        FbxFieldValueList* values = lists->OccurrenceAt(int(k));
        ASSERT_EQ(values->CountValues(), c.count) << "case " << k;
        for (int i = c.count; i-- > 0;) {  // last to first: each found by its own index
            if (i % 3 == 1 || i == c.longTextAt) {
                ASSERT_EQ(values->TypeAt(i), 'S') << "case " << k << " value " << i;
                ASSERT_EQ(std::string(values->TextAt(i)), textOf(c, i)) << "case " << k << " value " << i;
            } else if (i % 3 == 2) {
                ASSERT_EQ(values->DoubleAt(i), i + 0.5) << "case " << k << " value " << i;
            } else {
                ASSERT_EQ(values->Int32At(i), 100 + i) << "case " << k << " value " << i;
            }
        }
    }
}

TEST(BlockParser, RunsOfDoublesReadInOnePassOnlyWhenEveryOneIsADouble) {
    // Each list: its values, where the run asked for starts, how long it
    // is, and whether it holds doubles alone.
    struct Case {
        std::vector<Bytes> values;
        int first, count;
        bool doubles;
    };
    const Bytes text = TextValue("Lcl Translation");
    const Case cases[] = {
        {{NumberValue('D', 1.5), NumberValue('D', -2.0), NumberValue('D', 3.25)}, 0, 3, true},
        {{text, text, TextValue(""), TextValue("A"), NumberValue('D', 0.5), NumberValue('D', 2.0), NumberValue('D', -7.0)}, 4, 3, true},
        {{text, NumberValue('D', 0.5), NumberValue('F', 2.0f), NumberValue('D', -7.0)}, 1, 3, false},
        {{text, NumberValue('D', 0.5), NumberValue('D', 2.0)}, 0, 3, false},
        {{NumberValue('I', int32_t(4)), NumberValue('I', int32_t(5))}, 0, 2, false},
        {{text, NumberValue('D', 0.5)}, 1, 2, false},
    };
    std::vector<std::vector<Bytes>> stored;
    for (const Case& c : cases) stored.push_back(c.values);
    const Bytes bytes = ListRecords(stored);
    Parsed p(bytes);
    FbxField* lists = TopField(p, "L", std::size(cases));
    ASSERT_NE(lists, nullptr);
    int k = 0;
    for (const Case& c : cases) {
        std::vector<double> read(size_t(c.count), 99.0);
        ASSERT_EQ(lists->OccurrenceAt(k)->DoublesAt(c.first, c.count, read.data()), c.doubles) << "case " << k;
        for (int i = 0; i < c.count; ++i) {
            double expected = 99.0;  // nothing written
            if (c.doubles) std::memcpy(&expected, c.values[size_t(c.first + i)].data() + 1, sizeof(double));
            EXPECT_EQ(read[size_t(i)], expected) << "case " << k << " value " << i;
        }
        ++k;
    }
}

// Names as the block compares them: ASCII letters folded (to lower case,
// or to upper case).
std::string Folded(const std::string& pName, bool pUpper = false) {
    std::string folded = pName;
    for (char& c : folded) {
        if (!pUpper && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (pUpper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return folded;
}

TEST(BlockParser, LevelsParsedInTurnEachKeepTheirOwnNames) {
    // Sibling levels entered one after the other through one child block:
    // the same names in the same order, in another order, in another case,
    // repeated, fewer, more, and a level of more names than a block keeps.
    std::vector<std::vector<std::string>> levels = {
        {"Version", "Properties70", "Culling"},
        {"Version", "Properties70", "Culling"},
        {"Version", "properties70", "Culling"},
        {"X", "C", "B"},
        {"B"},
        {"B", "C", "B"},
        {"b", "C", "B", "c"},
        {"Culling", "Version", "Properties70"},
        {"Version", "Properties70", "Culling", "Extra"},
        {"VERSION", "version"},
        {},
        {"Version", "Properties70", "Culling"},
    };
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("N" + std::to_string(i % 37));
    levels.push_back(many);
    levels.push_back({"N3", "N1", "N3"});
    std::vector<Record> parents;
    for (const auto& names : levels) {
        Record parent{"Level", IntValue(0), 1};
        for (size_t k = 0; k < names.size(); ++k) parent.children.push_back(Leaf(names[k], int32_t(k)));
        if (names.empty()) parent.children.push_back(Record{"", {}, 0});
        parents.push_back(parent);
    }
    const Bytes bytes = Build(parents);
    Parsed p(bytes);
    FbxField* field = TopField(p, "Level", levels.size());
    ASSERT_NE(field, nullptr);
    for (size_t l = 0; l < levels.size(); ++l) {
        // What the level holds, worked out here: each name folded, its
        // spelling met first and its values in file order.
        std::vector<std::string> order;
        std::map<std::string, std::pair<std::string, std::vector<int>>> expected;
        for (size_t k = 0; k < levels[l].size(); ++k) {
            const std::string key = Folded(levels[l][k]);
            if (!expected.count(key)) {
                order.push_back(key);
                expected[key].first = levels[l][k];
            }
            expected[key].second.push_back(int(k));
        }
        FbxFieldBlock* child = p.top->EnterChildBlock(*field->OccurrenceAt(int(l)));
        ASSERT_TRUE(child->ParseBlock()) << "level " << l;
        const int empty = levels[l].empty() ? 1 : 0;  // the one unnamed record
        ASSERT_EQ(child->FieldCount(), int(expected.size()) + empty) << "level " << l;
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i) {
            const auto& [spelling, values] = expected[order[i]];
            EXPECT_EQ(child->FieldNameAt(int(i) + empty), spelling) << "level " << l << ": fields in name order";
            for (const std::string& asked : {spelling, Folded(spelling), Folded(spelling, true)}) {
                FbxField* found = child->FindFieldByName(asked);
                ASSERT_NE(found, nullptr) << "level " << l << " name " << asked;
                ASSERT_EQ(found->OccurrenceCount(), int(values.size())) << "level " << l << " name " << asked;
                for (size_t o = 0; o < values.size(); ++o)
                    EXPECT_EQ(found->OccurrenceAt(int(o))->Int32At(0), values[o]) << "level " << l << " name " << asked;
            }
        }
        EXPECT_EQ(child->FindFieldByName("Absent"), nullptr) << "level " << l;
        p.top->LeaveChildBlock();
    }
}

TEST(BlockParser, NestedListsMayEndAtTheirParentWithoutANullRecord) {
    Record parent{"Parent", IntValue(1), 1, {Leaf("Child", 7), Leaf("Other", 8)}};
    parent.closeChildren = false;
    Record grand{"Grand", {}, 0, {parent}};
    grand.closeChildren = false;
    const Bytes bytes = Build({grand, Leaf("After", 9)});
    Parsed p(bytes);
    ASSERT_TRUE(ParsesWhole(*p.top));
    FbxFieldValueList* g = p.top->FindFieldByName("Grand")->OccurrenceAt(0);
    FbxFieldBlock* child = p.top->EnterChildBlock(*g);
    ASSERT_TRUE(child->ParseBlock());
    FbxFieldBlock* inner = child->EnterChildBlock(*child->FindFieldByName("Parent")->OccurrenceAt(0));
    ASSERT_TRUE(inner->ParseBlock());
    EXPECT_EQ(inner->FindFieldByName("Other")->OccurrenceAt(0)->Int32At(0), 8);
    EXPECT_EQ(p.top->FindFieldByName("After")->OccurrenceAt(0)->Int32At(0), 9);
}

struct DamageCase {
    const char* what;
    std::vector<Record> records;
    size_t truncateTo = 0;
};

std::vector<DamageCase> DamageCases() {
    std::vector<DamageCase> cases;
    Record self = Leaf("Self", 1);
    self.endAdjust = -int64_t(13 + 4 + 5);  // back to its own start
    cases.push_back({"end offset at its own start", {Leaf("A", 1), self}});
    Record inside = Leaf("Inside", 1);
    inside.endAdjust = -3;  // inside its own values
    cases.push_back({"end offset inside its values", {inside}});
    Record overrun = Leaf("Child", 1);
    overrun.endAdjust = 40;
    cases.push_back({"child beyond its parent", {Record{"Parent", {}, 0, {overrun}}, Leaf("Next", 2)}});
    Record beyond = Leaf("Far", 1);
    beyond.endAdjust = 1 << 30;
    cases.push_back({"end offset beyond the file", {beyond}});
    cases.push_back({"more values than bytes", {Record{"Count", IntValue(1), 3}}});
    Record unknown{"Letter", {'X', 1, 2, 3, 4}, 1};
    cases.push_back({"unknown type letter", {unknown}});
    Record longText{"Text", {'S', 0xff, 0xff, 0, 0, 'a'}, 1};
    cases.push_back({"text longer than its record", {longText}});
    Record array{"Array", {'i', 9, 0, 0, 0, 0, 0, 0, 0, 36, 0, 0, 0}, 1};
    cases.push_back({"array payload beyond its record", {array}});
    cases.push_back({"file cut inside the values", {Leaf("A", 1), Leaf("B", 2)}, 16 + 22 + 15});
    return cases;
}

TEST(BlockParser, DamagedRecordsFailWithoutLoopingOrReadingOutOfBounds) {
    for (const DamageCase& c : DamageCases()) {
        Bytes bytes = Build(c.records);
        if (c.truncateTo) bytes.resize(c.truncateTo);
        Parsed p(bytes);
        EXPECT_FALSE(ParsesWhole(*p.top)) << c.what;
    }
}

TEST(BlockParser, NestingBeyondTheRecordTableIsRefused) {
    Record deepest = Leaf("Leaf", 1);
    for (int depth = 0; depth < 230; ++depth) deepest = Record{"N", {}, 0, {deepest}};
    const Bytes bytes = Build({deepest});
    Parsed p(bytes);
    EXPECT_FALSE(ParsesWhole(*p.top));
}

// A stream that keeps no bytes, so positions beyond 4 GiB cost nothing.
class SparseStream : public FbxStream {
public:
    EState GetState() override { return eOpen; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Flush() override { return true; }
    size_t Write(const void*, size_t pSize) override {
        mPosition += int64_t(pSize);
        return pSize;
    }
    size_t Read(void*, size_t) const override { return 0; }
    void Seek(const int64_t& pOffset, const FbxFile::ESeekPos& pSeekPos) override {
        mPosition = (pSeekPos == FbxFile::eCurrent ? mPosition : 0) + pOffset;
    }
    int64_t GetPosition() const override { return mPosition; }
    void SetPosition(int64_t pPosition) override { mPosition = pPosition; }
    int GetError() const override { return 0; }
    void ClearError() override {}
    int64_t mPosition = 0;
};

TEST(BlockParser, ThirtyTwoBitOffsetsThatWouldWrapAreWriteErrors) {
    for (bool wide : {false, true}) {
        SparseStream stream;
        FbxStatus status;
        FbxFieldContainer w(&status, wide);
        ASSERT_TRUE(w.CreateStream(&stream, nullptr, nullptr, wide ? 7500 : 7400, true, false));
        w.TopFile()->Seek(100, FbxFile::eBegin);
        w.WriteIntField("Before", 1);
        w.TopFile()->Seek(int64_t(5) << 30, FbxFile::eBegin);
        w.WriteIntField("After", 2);  // completes "Before" with an end beyond 4 GiB
        EXPECT_EQ(status.GetCode(), wide ? FbxStatus::eSuccess : FbxStatus::eFailure) << wide;
    }
}

// Five records "R" of an int and a raw value of pPadding bytes; the third
// record's int has an unknown letter.
Bytes FiveRecordsThirdDamaged(size_t pPadding) {
    std::vector<Record> records;
    for (int i = 0; i < 5; ++i) {
        Record r{"R", IntValue(i), 2};
        if (i == 2) r.values[0] = 'X';
        Bytes raw = {'R', 0, 0, 0, 0};
        Put32(raw, 1, uint32_t(pPadding));
        raw.resize(raw.size() + pPadding, uint8_t(i));
        r.values.insert(r.values.end(), raw.begin(), raw.end());
        records.push_back(r);
    }
    return Build(records);
}

TEST(BlockParser, ALargeLevelChecksEachRecordsValuesWhenTheRecordIsReached) {
    // A small level refuses a malformed value list when it is parsed; a
    // level too large to index whole finds it when the record is reached,
    // and reads the records around it.
    for (const bool large : {false, true}) {
        const Bytes bytes = FiveRecordsThirdDamaged(large ? size_t(FbxFieldBlock::kLazyLevelBytes) / 4 : 8);
        Parsed p(bytes);
        if (!large) {
            EXPECT_FALSE(p.top->ParseBlock());
            continue;
        }
        FbxField* field = TopField(p, "R", 5);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(p.top->TakeMalformed()) << "nothing reached yet";
        for (int i : {4, 0, 3, 1}) {
            FbxFieldValueList* values = field->OccurrenceAt(i);
            ASSERT_NE(values, nullptr) << i;
            EXPECT_EQ(values->Int32At(0), i);
            int size = 0;
            const uint8_t* raw = values->RawAt(1, &size);
            ASSERT_EQ(size, FbxFieldBlock::kLazyLevelBytes / 4) << i;
            EXPECT_EQ(raw[size - 1], uint8_t(i));
        }
        EXPECT_EQ(field->OccurrenceAt(2), nullptr);
        EXPECT_TRUE(p.top->TakeMalformed());
        EXPECT_FALSE(p.top->TakeMalformed()) << "answered once";
        field->SetOccurrenceCursor(2);
        EXPECT_EQ(field->CurrentOccurrence(), nullptr);
        EXPECT_TRUE(p.top->TakeMalformed());
        field->SetOccurrenceCursor(3);
        ASSERT_NE(field->CurrentOccurrence(), nullptr);
        EXPECT_EQ(field->CurrentOccurrence()->Int32At(0), 3);
    }
}

// How a level's file is stored: its version, and whether it is big-endian
// (the level then lies in a section appended to a big-endian file).
struct LevelForm {
    const char* what;
    int version;
    bool bigEndian;
};
constexpr LevelForm kLevelForms[] = {
    {"32-bit records", 7400, false}, {"64-bit records", 7500, false}, {"big-endian", 7400, true}};

// A file whose (first) section holds a level "Level" written through the
// container: pCount records "P" with their index, and after every tenth a
// record "Q" with a text, an array and a block holding "Inner"; pPadding
// raw bytes in each "P" make the level large or keep it small.
std::vector<uint8_t> WriteLevel(const LevelForm& pForm, int pCount, int pPadding, bool pDamageTenthText = false) {
    const std::vector<uint8_t> padding(size_t(pPadding), 0x5a);
    const auto body = [&](FbxFieldContainer& c) {
        c.StartField("Level");
        c.StartBlock();
        for (int i = 0; i < pCount; ++i) {
            c.StartField("P");
            c.PutInt(i);
            if (pPadding) c.PutRawBytes(padding.data(), pPadding);
            c.FinishField();
            if (i % 10 != 0) continue;
            const int q = i / 10;
            c.StartField("Q");
            c.PutString(("q" + std::to_string(q) + "#").c_str());
            const int elements[3] = {q, q + 1, q + 2};
            c.PutIntArray(3, elements);
            c.StartBlock();
            c.WriteIntField("Inner", q);
            c.FinishBlock();
            c.FinishField();
        }
        c.FinishBlock();
        c.FinishField();
    };
    std::vector<uint8_t> bytes;
    if (!pForm.bigEndian) {
        bytes = testsupport::WriteToMemory({pForm.version}, body);
    } else {
        const std::filesystem::path path = sharedinputs::CorpusFile("a_cube_big_endian_7400_binary.fbx");
        if (!sharedinputs::Present(path)) return {};
        bytes = testsupport::AppendSectionToBigEndian(testsupport::ReadWholeFile(path), body);
    }
    if (pDamageTenthText) {
        // The text value's letter of "q10#" becomes one no value has.
        const std::string mark = "q10#";
        const auto at = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
        if (at != bytes.end()) *(at - 5) = 'X';
    }
    return bytes;
}

// Opens a file WriteLevel wrote at the section that holds the level.
::testing::AssertionResult OpenLevelFile(FbxFieldContainer& r, const LevelForm& pForm, const std::vector<uint8_t>& pBytes) {
    r.SetFbx7Mode(true);
    if (pBytes.empty() || !testsupport::OpenFromMemory(r, pBytes)) return ::testing::AssertionFailure() << "no file";
    if (const char* wrong = testsupport::OpenWrittenSection(r, pForm.bigEndian)) return ::testing::AssertionFailure() << wrong;
    if (!r.FindField("Level")) return ::testing::AssertionFailure() << "no level";
    return ::testing::AssertionSuccess();
}

TEST(BlockParser, LargeAndSmallLevelsReadAlikeThroughTheContainer) {
    struct Case {
        const char* what;
        int count;
        int padding;
    };
    const Case sizes[] = {{"small level", 60, 0}, {"large level", 3000, 40}};
    for (const LevelForm& form : kLevelForms) {
        for (Case c : sizes) {
            const std::string what = std::string(c.what) + ", " + form.what;
            c.what = what.c_str();
            const std::vector<uint8_t> bytes = WriteLevel(form, c.count, c.padding);
            ASSERT_EQ(bytes.size() > size_t(FbxFieldBlock::kLazyLevelBytes), c.padding > 0) << c.what;
            FbxStatus status;
            FbxFieldContainer r(&status, form.version >= 7500);
            ASSERT_TRUE(OpenLevelFile(r, form, bytes)) << c.what;
            ASSERT_TRUE(r.EnterBlock()) << c.what;
            const int qCount = (c.count + 9) / 10;
            EXPECT_EQ(r.CountFieldOccurrences("P"), c.count) << c.what;
            EXPECT_EQ(r.CountFieldOccurrences("Q"), qCount) << c.what;
            // Occurrences at scattered indices, back and forth, each read with
            // its text, array and block; the texts and arrays handed out stay.
            std::map<int, const char*> texts;
            std::map<int, const int*> arrays;
            uint32_t seed = 12345;
            for (int step = 0; step < 200; ++step) {
                seed = seed * 1103515245u + 12345u;
                const int p = int((seed >> 8) % uint32_t(c.count));
                ASSERT_TRUE(r.FindFieldOccurrence("P", p)) << c.what << " P " << p;
                EXPECT_EQ(r.GetValueCount(), c.padding ? 2 : 1);
                EXPECT_EQ(r.NextInt(), p) << c.what;
                EXPECT_FALSE(r.FieldHasBlock());
                r.CloseField();
                const int q = int((seed >> 4) % uint32_t(qCount));
                ASSERT_TRUE(r.FindFieldOccurrence("Q", q)) << c.what << " Q " << q;
                const char* text = r.NextString();
                int n = 0;
                const int* elements = r.NextIntArray(&n);
                ASSERT_EQ(n, 3) << c.what;
                // An occurrence read again decodes its array again (the one
                // handed out before goes): the last visit's are kept.
                texts[q] = text;
                arrays[q] = elements;
                ASSERT_TRUE(r.EnterBlock()) << c.what;
                EXPECT_EQ(r.ReadIntField("Inner", -1), q) << c.what;
                r.ExitBlock();
                r.CloseField();
            }
            for (const auto& [q, text] : texts) ASSERT_STREQ(text, ("q" + std::to_string(q) + "#").c_str()) << c.what;
            for (const auto& [q, elements] : arrays) {
                ASSERT_EQ(elements[0], q) << c.what;
                ASSERT_EQ(elements[2], q + 2) << c.what;
            }
            // Then every record in file order, twice.
            for (int pass = 0; pass < 2; ++pass) {
                r.RewindBlock();
                int seen = 0;
                while (r.FindField("P")) {
                    ASSERT_EQ(r.NextInt(), seen) << c.what << " pass " << pass;
                    r.CloseField();
                    ++seen;
                }
                EXPECT_EQ(seen, c.count) << c.what;
            }
            r.ExitBlock();
            r.CloseField();
            EXPECT_EQ(status.GetCode(), FbxStatus::eSuccess) << c.what;
            r.CloseFile();
        }
    }
}

TEST(BlockParser, AMalformedRecordReachedInALargeLevelIsReportedAsTheLevelWouldBe) {
    // A small level with the damage does not enter; a large one reads up to
    // the damaged record, which reports the same error and ends the field.
    for (const LevelForm& form : kLevelForms) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(std::string(form.what) + (large ? ", large" : ", small"));
            const std::vector<uint8_t> bytes = WriteLevel(form, large ? 3000 : 200, large ? 40 : 0, true);
            FbxStatus status;
            FbxFieldContainer r(&status, form.version >= 7500);
            ASSERT_TRUE(OpenLevelFile(r, form, bytes));
            if (!large) {
                EXPECT_FALSE(r.EnterBlock());
                EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidFile);
                EXPECT_NE(std::string(status.GetErrorString()).find("File is corrupted"), std::string::npos);
                continue;
            }
            ASSERT_TRUE(r.EnterBlock());
            EXPECT_EQ(r.CountFieldOccurrences("Q"), 300);
            int read = 0;
            while (r.FindField("Q")) {
                EXPECT_EQ(std::string(r.NextString()), "q" + std::to_string(read) + "#");
                r.CloseField();
                ++read;
            }
            EXPECT_EQ(read, 10) << "the records before the damaged one";
            EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidFile);
            EXPECT_NE(std::string(status.GetErrorString()).find("File is corrupted"), std::string::npos);
            EXPECT_TRUE(r.FindFieldOccurrence("Q", 11)) << "records after it read as they are";
            EXPECT_EQ(std::string(r.NextString()), "q11#");
            r.CloseField();
            EXPECT_TRUE(r.FindFieldOccurrence("P", 2999));
            EXPECT_EQ(r.NextInt(), 2999);
            r.CloseField();
            r.ExitBlock();
            r.CloseField();
            r.CloseFile();
        }
    }
}

}  // namespace
