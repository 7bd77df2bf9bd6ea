// Scopes over the field API's pairs: each ends what it began when it goes
// out of scope, so an early return or a skipped branch cannot leave a field
// open or a block entered. Reading: FbxFieldReadScope finds a field and
// closes it (moves to its next occurrence), FbxBlockReadScope enters the
// current field's block and leaves it. Writing: FbxFieldWriteScope starts a
// field and finishes it, FbxBlockWriteScope starts its block and finishes it.
// Nest them as the records nest: a block scope inside its field's scope.
#pragma once

#include "fbxformat/container/FbxFieldContainer.h"

class FbxFieldReadScope {
public:
    FbxFieldReadScope(FbxFieldContainer& pContainer, const char* pName)
        : mContainer(pContainer), mFound(pContainer.FindField(pName)) {}
    // An occurrence other than the first.
    FbxFieldReadScope(FbxFieldContainer& pContainer, const char* pName, int pOccurrence)
        : mContainer(pContainer), mFound(pContainer.FindFieldOccurrence(pName, pOccurrence)) {}
    ~FbxFieldReadScope() {
        if (mFound) mContainer.CloseField();
    }
    FbxFieldReadScope(const FbxFieldReadScope&) = delete;
    FbxFieldReadScope& operator=(const FbxFieldReadScope&) = delete;
    explicit operator bool() const { return mFound; }

private:
    FbxFieldContainer& mContainer;
    bool mFound;
};

class FbxBlockReadScope {
public:
    explicit FbxBlockReadScope(FbxFieldContainer& pContainer)
        : mContainer(pContainer), mEntered(pContainer.EnterBlock()) {}
    ~FbxBlockReadScope() {
        if (mEntered) mContainer.ExitBlock();
    }
    FbxBlockReadScope(const FbxBlockReadScope&) = delete;
    FbxBlockReadScope& operator=(const FbxBlockReadScope&) = delete;
    explicit operator bool() const { return mEntered; }

private:
    FbxFieldContainer& mContainer;
    bool mEntered;
};

class FbxFieldWriteScope {
public:
    FbxFieldWriteScope(FbxFieldContainer& pContainer, const char* pName) : mContainer(pContainer) {
        pContainer.StartField(pName);
    }
    ~FbxFieldWriteScope() { mContainer.FinishField(); }
    FbxFieldWriteScope(const FbxFieldWriteScope&) = delete;
    FbxFieldWriteScope& operator=(const FbxFieldWriteScope&) = delete;

private:
    FbxFieldContainer& mContainer;
};

class FbxBlockWriteScope {
public:
    explicit FbxBlockWriteScope(FbxFieldContainer& pContainer) : mContainer(pContainer) { pContainer.StartBlock(); }
    ~FbxBlockWriteScope() { mContainer.FinishBlock(); }
    FbxBlockWriteScope(const FbxBlockWriteScope&) = delete;
    FbxBlockWriteScope& operator=(const FbxBlockWriteScope&) = delete;

private:
    FbxFieldContainer& mContainer;
};
