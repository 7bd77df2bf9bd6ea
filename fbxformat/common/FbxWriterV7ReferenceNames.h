// The names under which a file's "References" section lists the objects
// that others in the file are instances of: records of instances refer to
// their referenced object by that name.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FbxObject;

class FbxWriterV7ReferenceNames {
public:
    // False when the object already has a name (it keeps the first).
    bool Add(const FbxObject* pObject, const char* pName);
    // The object's name, or null when it has none.
    const char* Find(const FbxObject* pObject) const;
    int Count() const { return static_cast<int>(mEntries.size()); }
    const FbxObject* ObjectAt(int pIndex) const { return mEntries[static_cast<size_t>(pIndex)].first; }
    const char* NameAt(int pIndex) const { return mEntries[static_cast<size_t>(pIndex)].second.c_str(); }
    void Clear();

private:
    std::vector<std::pair<const FbxObject*, std::string>> mEntries;
    std::unordered_map<const FbxObject*, size_t> mIndex;
};
