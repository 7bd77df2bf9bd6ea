/*
 * Loads the text of an ASCII file into memory and answers where a nested block of it ends. Lex
 * applies the brace, quote and comment rules; Advance drives it forward from mPos to record blocks
 * as they open and close, while ScanBlockEnd runs it from a single brace and leaves the index
 * alone. BlockEnd chooses between the two. NoteLevelStart has to come first for the index to be
 * used, otherwise look-ups scan. mPos, mLineStart, mOpen and mUnkeptOpen carry the pass from one
 * call to the next.
 */
#include "fbxformat/container/FbxAsciiText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "fbxformat/container/FbxFieldFile.h"

namespace fbxascii {

namespace {
// Bytes not named here, including those from 128 up, stay kPlain, so multi-byte characters pass as
// token text.
constexpr auto MakeClasses() {
    struct Table {
        uint8_t v[256];
    } t{};
    for (auto& c : t.v) c = kPlain;
    for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) t.v[c] = kBlank;
    t.v[uint8_t('\n')] = kLineFeed;
    t.v[uint8_t(';')] = kSemicolon;
    t.v[uint8_t('"')] = kQuote;
    t.v[uint8_t('{')] = kOpen;
    t.v[uint8_t('}')] = kClose;
    t.v[uint8_t(',')] = kComma;
    t.v[uint8_t(':')] = kColon;
    t.v[uint8_t('@')] = kAt;
    t.v[0] = kZero;
    return t;
}
constexpr auto kClasses = MakeClasses();
}  // namespace

// Each entry is a compile-time constant, so the table is ready before any static initializer runs.
const uint8_t kClass[256] = {
#define R(i) kClasses.v[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

}  // namespace fbxascii

namespace {

using namespace fbxascii;

// Blocks nested deeper than this below the first level walked are not kept:
// no parse goes that deep.
constexpr size_t kKeptDepth = 256;
// Blocks this short are found again by scanning, which costs less than
// keeping them.
constexpr int64_t kSmallBlock = 64;

// The structure rules, from p with the given line-start state up to pUntil
// (or further, to the end of a comment or quoted text begun before it).
// pOpen(position after the brace) and pClose(position of the brace) are
// called for each brace; pClose answers true to stop.
template <class Open, class Close>
int64_t Lex(const unsigned char* d, int64_t n, int64_t p, bool& pLineStart, int64_t pUntil, Open pOpen, Close pClose) {
    bool lineStart = pLineStart;
    while (p < pUntil) {
        switch (kClass[d[p]]) {
        case kBlank: ++p; break;
        case kLineFeed:
            lineStart = true;
            ++p;
            break;
        case kSemicolon:
            if (StartsComment(d, n, p, lineStart)) {
                const void* lf = std::memchr(d + p, '\n', size_t(n - p));
                // Stops on the line feed rather than after it, so that the next turn sets
                // lineStart.
                p = lf ? static_cast<const unsigned char*>(lf) - d : n;
            } else {
                ++p;
            }
            break;
        case kQuote:
            lineStart = false;
            ++p;
            while (p < n && d[p] != '"' && d[p] != '\n') ++p;
            // An unclosed quote leaves the line feed unread, so it hides braces only to the end of
            // its own line.
            if (p < n && d[p] == '"') ++p;
            break;
        case kOpen:
            lineStart = true;
            ++p;
            pOpen(p);
            break;
        case kClose:
            lineStart = false;
            if (pClose(p)) {
                pLineStart = lineStart;
                // Answers the position after the brace, so a pass resumed there does not count the
                // same brace twice.
                return p + 1;
            }
            ++p;
            break;
        default:
            lineStart = false;
            // The run halts at a semicolon because it may start a comment. In "a;b" the byte
            // before it is plain, so StartsComment refuses it and the token goes on.
            ++p;
            while (p < pUntil && kClass[d[p]] == kPlain) ++p;
            break;
        }
    }
    pLineStart = lineStart;
    return p;
}

}  // namespace

FbxAsciiText::FbxAsciiText(const char* pData, size_t pSize) : mData(pData), mSize(int64_t(pSize)) {}
FbxAsciiText::~FbxAsciiText() = default;

std::shared_ptr<FbxAsciiText> FbxAsciiText::Load(FbxFieldFile& pFile, int64_t pLimit) {
    std::shared_ptr<FbxAsciiText> text(new (std::nothrow) FbxAsciiText());
    if (!text) return nullptr;
    const int64_t size = pFile.GetSize();
    // A text in memory is read in place, whole: a file on disk is loaded
    // whole into its view once, for the header and the rest alike.
    if (size > 0) {
        if (const uint8_t* view = pFile.View(0, size_t(size))) {
            if (!pFile.LoadView(view, size_t(size))) return nullptr;
            // mOwned stays empty on this path, so the view's memory has to outlast the text.
            // pLimit is not applied, and mPartial stays false.
            text->mData = reinterpret_cast<const char*>(view);
            text->mSize = size;
            return text;
        }
    }
    pFile.Seek(0, FbxFile::eBegin);
    if (size > 0) {
        // With a size of 10000 and a limit of 4096, 4096 bytes are asked for and the text is
        // marked partial.
        const int64_t wanted = pLimit > 0 ? std::min(size, pLimit) : size;
        text->mPartial = wanted < size;
        text->mOwned.reset(new (std::nothrow) char[size_t(wanted)]);
        if (!text->mOwned) return nullptr;
        // A short read shrinks mSize to the bytes that arrived, so the unfilled tail of the buffer
        // is never walked.
        text->mSize = int64_t(pFile.Read(text->mOwned.get(), size_t(wanted)));
    } else {
        // A stream that does not tell its size is read to its end (or limit).
        std::vector<char> all;
        char chunk[65536];
        for (size_t got; (got = pFile.Read(chunk, sizeof chunk)) > 0;) {
            all.insert(all.end(), chunk, chunk + got);
            // Tested after a whole chunk is added, so the text can run past the limit: with a
            // limit of 1000, a first read of 65536 bytes is kept entire.
            if (pLimit > 0 && int64_t(all.size()) >= pLimit) {
                text->mPartial = true;
                break;
            }
        }
        text->mOwned.reset(new (std::nothrow) char[std::max<size_t>(all.size(), 1)]);
        if (!text->mOwned) return nullptr;
        if (!all.empty()) std::memcpy(text->mOwned.get(), all.data(), all.size());
        text->mSize = int64_t(all.size());
    }
    text->mData = text->mOwned.get();
    return text;
}

void FbxAsciiText::NoteLevelStart(int64_t pPosition) {
    // Only the first valid call counts; moving the root later would break the order of mEntries.
    if (mIndexStarted || pPosition < 0 || pPosition > mSize) return;
    mIndexStarted = true;
    mRoot = mPos = pPosition;
    mLineStart = true;
}

void FbxAsciiText::Advance(int64_t pUntil, size_t pStopDepth) {
    const auto* d = reinterpret_cast<const unsigned char*>(mData);
    mPos = Lex(
        d, mSize, mPos, mLineStart, std::min(pUntil, mSize),
        [this](int64_t pOpen) {
            if (mUnkeptOpen == 0 && mOpen.size() < kKeptDepth) {
                mEntries.push_back({pOpen, -1});
                mOpen.push_back(mEntries.size() - 1);
            } else {
                // Once one block is too deep to keep, those inside it are only counted too.
                // Closing braces use up this count first, since the uncounted blocks on mOpen all
                // lie further out.
                ++mUnkeptOpen;
            }
        },
        [this, pStopDepth](int64_t pClose) {
            if (mUnkeptOpen > 0) {
                --mUnkeptOpen;
                return false;
            }
            if (mOpen.empty()) return false;  // a stray brace of the first level
            const size_t i = mOpen.back();
            mOpen.pop_back();
            mEntries[i].close = pClose;
            // Only the last entry may be removed: mOpen holds indices into mEntries, and look-ups
            // need the order by position. A block open at 100 and closed at 140 spans 40 bytes,
            // under 64, so it is dropped and remembered in mLastDropped.
            if (pClose - mEntries[i].open < kSmallBlock && i + 1 == mEntries.size()) {
                mLastDropped = mEntries[i];
                mEntries.pop_back();
            }
            return mOpen.size() <= pStopDepth;
        });
}

// Depth starts at 1 for the brace just before pOpen. In "{a{b}c}" with pOpen 1 it goes to 2, back
// to 1 at offset 4, and reaches 0 at offset 6, the answer. An unclosed block leaves found at
// mSize.
int64_t FbxAsciiText::ScanBlockEnd(int64_t pOpen) const {
    const auto* d = reinterpret_cast<const unsigned char*>(mData);
    int64_t depth = 1, found = mSize;
    bool lineStart = true;
    Lex(
        d, mSize, pOpen, lineStart, mSize, [&depth](int64_t) { ++depth; },
        [&depth, &found](int64_t pClose) {
            if (--depth > 0) return false;
            found = pClose;
            return true;
        });
    return found;
}

int64_t FbxAsciiText::BlockEnd(int64_t pOpen) {
    if (pOpen <= 0 || pOpen >= mSize) return mSize;
    if (mIndexStarted && pOpen > mRoot) {
        if (mPos < pOpen) Advance(pOpen, std::numeric_limits<size_t>::max());
        auto byOpen = [](const Entry& e, int64_t pAt) { return e.open < pAt; };
        auto at = std::lower_bound(mEntries.begin(), mEntries.end(), pOpen, byOpen);
        if (at != mEntries.end() && at->open == pOpen) {
            if (at->close >= 0) return at->close;
            // Kept as an index because Advance can grow mEntries and invalidate the iterator.
            const size_t i = size_t(at - mEntries.begin());
            // mOpen is in ascending order, so this finds how many open blocks enclose this one. If
            // it is 1, the pass stops when a close leaves one block on the stack, which is when
            // this block has closed.
            const size_t depth = size_t(std::lower_bound(mOpen.begin(), mOpen.end(), i) - mOpen.begin());
            Advance(mSize, depth);
            // The entry may be gone by now if the block proved small; mLastDropped then holds its
            // answer.
            if (i < mEntries.size() && mEntries[i].open == pOpen) return mEntries[i].close < 0 ? mSize : mEntries[i].close;
        }
        if (mLastDropped.open == pOpen) return mLastDropped.close;
    }
    // Reached for blocks nested too deep to keep, small ones dropped earlier, and those outside
    // the indexed text.
    return ScanBlockEnd(pOpen);
}
