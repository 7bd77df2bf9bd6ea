// The frame around one document read, the same for every generation of
// reader: the container lent for the read (the reader's own or the one a
// nested read is given), the manager's reference manager in it while the
// read lasts, the main section opened or its cursor rewound, the password
// checked, the import events, and at the end what the container had to
// leave out reported. The reader's own sections run between Open and
// Finish; whatever way the read ends, the frame puts back what it swapped.
#pragma once

#include <optional>

#include "fbxformat/common/FbxParentLinks.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"

class FbxDocument;
class FbxFieldContainer;
class FbxIOSettings;
class FbxManager;
class FbxReferenceManager;
class FbxStatus;

// The container a read goes through: the one a nested read is given, else
// the reader's own. The reader's pointer to it comes back when the scope
// ends (or at Restore): the previous one after a nested read, else its own.
class FbxLentContainer {
public:
    FbxLentContainer(FbxFieldContainer*& pActive, FbxFieldContainer* pOwn, FbxFieldContainer* pGiven)
        : mActive(pActive), mPrevious(pActive), mOwn(pOwn), mGiven(pGiven) {
        mActive = pGiven ? pGiven : pOwn;
    }
    ~FbxLentContainer() { Restore(); }
    FbxLentContainer(const FbxLentContainer&) = delete;
    FbxLentContainer& operator=(const FbxLentContainer&) = delete;

    // The lent container; with none, the status says "File not opened".
    FbxFieldContainer* Checked(FbxStatus& pStatus) const;
    FbxFieldContainer* Get() const { return mGiven ? mGiven : mOwn; }
    bool IsNested() const { return mGiven != nullptr; }
    void Restore() { mActive = mGiven ? mPrevious : mOwn; }

private:
    FbxFieldContainer*& mActive;
    FbxFieldContainer* const mPrevious;
    FbxFieldContainer* const mOwn;
    FbxFieldContainer* const mGiven;
};

// What the generations' reads differ in around their sections.
struct FbxReadFrameDialect {
    // The read switches to the "C" numeric locale itself, nested reads
    // included; otherwise the reader's top-level read does.
    bool mOwnNumericLocale = false;
    // The manager's listeners hear that an import starts and that it
    // succeeded.
    bool mImportEvents = true;
    // The manager's reference manager places the media the read extracts.
    bool mLendReferenceManager = true;
};

inline constexpr FbxReadFrameDialect kFbx7ReadFrame{false, true, true};
inline constexpr FbxReadFrameDialect kFbx6ReadFrame{true, true, true};
inline constexpr FbxReadFrameDialect kFbx5ReadFrame{false, false, false};

// The reader's side of the frame.
struct FbxReadFrameReader {
    // The container the reader's sections read from; the frame sets it for
    // the read and puts it back.
    FbxFieldContainer*& mActive;
    // The reader's own container, null when no file is open.
    FbxFieldContainer* mOwn;
    FbxManager& mManager;
    FbxStatus& mStatus;
    FbxIOSettings* mSettings;
    // The links the read dropped rather than give a node a second parent;
    // null for a reader that never drops any.
    FbxParentLinks* mParentLinks = nullptr;
};

class FbxReadFrame {
public:
    // Sends the pre-import event and lends the container; pGiven (null for
    // the reader's own) is the container of a nested read.
    FbxReadFrame(const FbxReadFrameDialect& pDialect, const FbxReadFrameReader& pReader, FbxDocument& pDocument,
                 FbxFieldContainer* pGiven);
    ~FbxReadFrame();
    FbxReadFrame(const FbxReadFrame&) = delete;
    FbxReadFrame& operator=(const FbxReadFrame&) = delete;

    // Called once the main section is open, before the password check.
    // pCallersLayout: a nested read found the section open, so the layout
    // its caller set on the container stands.
    using SectionReady = void (*)(void* pContext, bool pCallersLayout);

    // Opens the main section (or rewinds the reader's own open one) and,
    // for the reader's own container, unlocks it with the password option.
    // False when the read cannot start; the status says why.
    bool Open(SectionReady pReady = nullptr, void* pContext = nullptr);

    // Reports what the container left out and the links dropped, gives the
    // reader its container back and, when pRead holds, sends the
    // post-import event. Answers the read's result, which a status of an
    // invalid file turns false unless the relaxed check is on.
    bool Finish(bool pRead);

    // The folder the read's media went to, when there is one, becomes the
    // document information's embedded-media address.
    void RecordMediaFolder();

    bool IsNested() const { return mLent.IsNested(); }

private:
    bool ReadBoolOption(const char* pPath, bool pDefault) const;
    void Restore();

    const FbxReadFrameDialect mDialect;
    FbxReadFrameReader mReader;
    FbxDocument& mDocument;
    FbxLentContainer mLent;
    FbxReferenceManager* mOwnReferences = nullptr;
    FbxParentLinks mOuterParentLinks;
    std::optional<FbxNumericLocaleScope> mLocale;
    bool mRestored = false;
};
