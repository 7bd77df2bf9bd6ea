// Scopes over the field API's pairs: each ends what it began when it goes
// out of scope, so an early return or a skipped branch cannot leave a field
// open or a block entered. Reading: FbxFieldReadScope finds a field and
// closes it (moves to its next occurrence; at its end, or earlier when the
// reader asks), FbxBlockReadScope enters the current field's block and
// leaves it. Writing: FbxFieldWriteScope starts a
// field and finishes it (a routine may start one and hand it to its caller),
// FbxBlockWriteScope starts its block and finishes it.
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
    // Looks for nothing yet: Find looks the field up once the reader knows
    // it wants it (a lookup that stands last in a condition).
    explicit FbxFieldReadScope(FbxFieldContainer& pContainer) : mContainer(pContainer), mFound(false) {}
    ~FbxFieldReadScope() { Close(); }
    FbxFieldReadScope(const FbxFieldReadScope&) = delete;
    FbxFieldReadScope& operator=(const FbxFieldReadScope&) = delete;
    // Whether the field was found (and is not closed yet).
    explicit operator bool() const { return mFound; }
    // Closes what the scope found, then finds pName; answers whether it is there.
    bool Find(const char* pName) {
        Close();
        mFound = mContainer.FindField(pName);
        return mFound;
    }
    bool Find(const char* pName, int pOccurrence) {
        Close();
        mFound = mContainer.FindFieldOccurrence(pName, pOccurrence);
        return mFound;
    }
    // Closes the field now, for a reader that goes on in the same block
    // before the scope ends; the scope then closes nothing.
    void Close() {
        if (mFound) mContainer.CloseField();
        mFound = false;
    }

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

// Walks a chain of fields of one name, each in the block of the one before,
// the outermost first: pLevel(depth) reads each level while its field is
// current (depth 0 for the outermost). A level whose block cannot be entered
// ends the chain. Every level entered is then left and closed, innermost
// first. A loop, not recursion, so that a file's nesting cannot exhaust the
// stack.
template <class Level>
void FbxReadNestedFields(FbxFieldContainer& pContainer, const char* pName, Level&& pLevel) {
    int entered = 0;
    while (pContainer.FindField(pName)) {
        pLevel(entered);
        if (!pContainer.EnterBlock()) {
            pContainer.CloseField();
            break;
        }
        ++entered;
    }
    for (; entered > 0; --entered) {
        pContainer.ExitBlock();
        pContainer.CloseField();
    }
}


class FbxFieldWriteScope {
public:
    FbxFieldWriteScope(FbxFieldContainer& pContainer, const char* pName) : mContainer(&pContainer) {
        pContainer.StartField(pName);
    }
    // A scope that started nothing and finishes nothing: what a routine that
    // starts a record for its caller answers when it declines to.
    FbxFieldWriteScope() = default;
    // Handed on whole: only the last holder finishes the field.
    FbxFieldWriteScope(FbxFieldWriteScope&& pOther) noexcept : mContainer(pOther.mContainer) {
        pOther.mContainer = nullptr;
    }
    ~FbxFieldWriteScope() {
        if (mContainer) mContainer->FinishField();
    }
    FbxFieldWriteScope(const FbxFieldWriteScope&) = delete;
    FbxFieldWriteScope& operator=(const FbxFieldWriteScope&) = delete;
    FbxFieldWriteScope& operator=(FbxFieldWriteScope&&) = delete;
    explicit operator bool() const { return mContainer != nullptr; }

private:
    FbxFieldContainer* mContainer = nullptr;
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
