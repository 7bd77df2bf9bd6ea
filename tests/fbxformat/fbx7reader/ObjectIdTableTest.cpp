// The reader's table of objects by id against a plain map: ids in runs,
// strides, scattered and negative, entries forgotten (by id and by object)
// and given again, the table growing through all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"

namespace {

TEST(ObjectIdTable, AgreesWithAMap) {
    // Stand-ins for objects: only their addresses are kept.
    std::vector<char> objects(4096);
    const auto object = [&](size_t pIndex) { return reinterpret_cast<FbxObject*>(&objects[pIndex % objects.size()]); };

    std::vector<int64_t> ids;
    for (int64_t id = 1000001; id < 1003001; ++id) ids.push_back(id);               // a writer's run
    for (int64_t id = 0; id < 2000 * 64; id += 64) ids.push_back(id);                // one place in each stretch
    for (int64_t id = 1; id < 1500 * 4096; id += 4096) ids.push_back(id);            // wide strides
    for (int64_t id = -1; id > -1500; --id) ids.push_back(id);                       // negative ids
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; ++i) ids.push_back(static_cast<int64_t>(random()));   // scattered
    std::shuffle(ids.begin() + 3000, ids.end(), random);

    FbxObjectIdTable table;
    std::unordered_map<int64_t, FbxObject*> model;
    const auto agree = [&]() {
        ASSERT_EQ(table.Size(), model.size());
        for (int64_t id : ids) {
            const auto found = model.find(id);
            ASSERT_EQ(table.Find(id), found == model.end() ? nullptr : found->second) << id;
        }
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        table.Emplace(ids[i], object(i));
        model.emplace(ids[i], object(i));
        // A second object for an id known already is not taken.
        table.Emplace(ids[i], object(i + 1));
    }
    agree();
    // Forgetting every third id, then giving some of them other objects.
    for (size_t i = 0; i < ids.size(); i += 3) {
        table.Erase(ids[i]);
        model.erase(ids[i]);
    }
    table.Erase(42424242);  // never known
    agree();
    for (size_t i = 0; i < ids.size(); i += 6) {
        table.Emplace(ids[i], object(i + 7));
        model.emplace(ids[i], object(i + 7));
    }
    agree();
    // Many forgotten entries and few live ones: the table stays usable.
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < ids.size(); ++i) {
            table.Erase(ids[i]);
            model.erase(ids[i]);
        }
        for (size_t i = size_t(round); i < ids.size(); i += 5) {
            table.Emplace(ids[i], object(i));
            model.emplace(ids[i], object(i));
        }
        agree();
    }
    // Forgetting by object: every id of the objects named goes.
    const auto gone = [&](const FbxObject* pObject) {
        return (reinterpret_cast<const char*>(pObject) - objects.data()) % 4 == 1;
    };
    table.EraseWhere(gone);
    std::erase_if(model, [&](const auto& pEntry) { return gone(pEntry.second); });
    agree();
    table.Clear();
    model.clear();
    agree();
    table.Reserve(100);
    table.Emplace(5, object(1));
    EXPECT_EQ(table.Find(5), object(1));
    EXPECT_EQ(table.Find(6), nullptr);
    table.Emplace(6, nullptr);  // no object, no entry
    EXPECT_EQ(table.Size(), 1u);
}

}  // namespace
