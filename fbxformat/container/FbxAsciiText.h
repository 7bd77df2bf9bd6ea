// The text of an ASCII FBX file, held in memory once per open, and the walk
// over one nesting level of it.
//
// Every byte counts as itself: a zero byte or any other byte never shortens
// a line or moves a position. The structure of the text (which braces open
// and close blocks) is decided by one set of rules, used both by the index
// that finds where a block ends and by the walk over a level, so the two
// always agree:
//   - a line feed ends a line; blanks are space, tab, line feed, carriage
//     return, vertical tab and form feed;
//   - a ";" that is the first non-blank character of a line, or of the text
//     right after a "{", makes the rest of that line a comment;
//   - a double quote opens quoted text, which ends at the next double quote
//     or at the end of the line;
//   - "{" and "}" outside comments and quoted text open and close blocks.
// The index is built in a single forward pass, only as far as a look-up
// needs it, so a level is walked in time proportional to its own text
// whatever lies nested inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FbxFieldFile;

class FbxAsciiText {
public:
    // The whole file, viewed where it lies when it is a block of memory,
    // read into memory otherwise; null when it cannot be read. With a limit
    // above 0, a file read into memory is read only that far (the text is
    // then partial when the file is longer).
    static std::shared_ptr<FbxAsciiText> Load(FbxFieldFile& pFile, int64_t pLimit = 0);
    // Text held by the caller, who keeps it alive (tests, tools).
    FbxAsciiText(const char* pData, size_t pSize);
    ~FbxAsciiText();
    FbxAsciiText(const FbxAsciiText&) = delete;
    FbxAsciiText& operator=(const FbxAsciiText&) = delete;

    const char* Data() const { return mData; }
    bool IsPartial() const { return mPartial; }
    int64_t Size() const { return mSize; }
    std::string_view Span(int64_t pOffset, int64_t pLength) const {
        return std::string_view(mData + pOffset, size_t(pLength));
    }

    // The offset of the brace that closes the block whose text begins at
    // pOpen (just after its "{"), or Size() when the block runs to the end.
    int64_t BlockEnd(int64_t pOpen);
    // The first level walked roots the index: its text starts as a line.
    void NoteLevelStart(int64_t pPosition);

private:
    FbxAsciiText() = default;
    // Runs the index pass up to pUntil, or until the stack of open blocks
    // is no deeper than pStopDepth.
    void Advance(int64_t pUntil, size_t pStopDepth);
    // The matching brace found by scanning, for blocks the index does not keep.
    int64_t ScanBlockEnd(int64_t pOpen) const;

    const char* mData = nullptr;
    int64_t mSize = 0;
    std::unique_ptr<char[]> mOwned;
    bool mPartial = false;

    struct Entry {
        int64_t open;
        int64_t close;  // -1 while still open
    };
    bool mIndexStarted = false;
    int64_t mRoot = 0;
    int64_t mPos = 0;
    bool mLineStart = true;
    std::vector<Entry> mEntries;  // ordered by their opening position
    std::vector<size_t> mOpen;    // entries of the blocks open at mPos
    int64_t mUnkeptOpen = 0;      // blocks open beyond the kept depth
    Entry mLastDropped{-1, -1};
};

namespace fbxascii {

// Byte classes of the walk and the index.
// Bytes of the first two classes belong to a token (a semicolon starts a
// comment only at the start of a line).
enum : uint8_t { kPlain = 0, kSemicolon, kBlank, kLineFeed, kQuote, kOpen, kClose, kComma, kColon, kAt, kZero };
extern const uint8_t kClass[256];

inline bool IsBlankByte(unsigned char c) { return kClass[c] == kBlank || kClass[c] == kLineFeed; }

// Whether the semicolon at p starts a comment that runs to the line's end:
// at the start of a line, or where a token would start (after a blank or a
// separator), as writers end value lines with comments. A lone semicolon
// directly before a comma is a character value.
inline bool StartsComment(const unsigned char* d, int64_t n, int64_t p, bool pLineStart) {
    if (pLineStart) return true;
    if (p > 0) {
        const uint8_t before = kClass[d[p - 1]];
        if (before != kBlank && before != kLineFeed && before != kComma && before != kColon) return false;
    }
    return !(p + 1 < n && d[p + 1] == ',');
}

// Calls pSink.Name(std::string_view), pSink.Value(offset, length) and
// pSink.Block(open, close) for the names, values and nested blocks of the
// level whose text begins at pStart, in text order; any of them answers
// false to stop. Answers where the level's text ends: just after its closing
// brace, or the end of the text.
template <class Sink>
int64_t WalkLevel(FbxAsciiText& pText, int64_t pStart, Sink& pSink) {
    const unsigned char* d = reinterpret_cast<const unsigned char*>(pText.Data());
    const int64_t n = pText.Size();
    int64_t p = pStart;
    bool lineStart = true;
    // The first stop of a name look-ahead, kept so that a line of many
    // blank-separated values is looked through once, not once per value.
    int64_t lookFrom = -1, lookStop = -1;
    for (;;) {
        while (p < n) {
            const uint8_t k = kClass[d[p]];
            if (k == kLineFeed)
                lineStart = true;
            else if (k != kBlank)
                break;
            ++p;
        }
        if (p >= n) return n;
        const uint8_t k = kClass[d[p]];
        if (k == kSemicolon && StartsComment(d, n, p, lineStart)) {
            while (p < n && d[p] != '\n') ++p;
            continue;
        }
        lineStart = false;
        if (k == kOpen) {
            const int64_t close = pText.BlockEnd(p + 1);
            if (!pSink.Block(p + 1, close)) return close < n ? close + 1 : n;
            p = close < n ? close + 1 : n;
            continue;
        }
        if (k == kClose) return p + 1;

        int64_t start = p, end = p, j = p;
        char terminator = 0;
        bool emptyQuotes = false;
        bool quoted = k == kQuote;
        if (!quoted) {
            while (j < n && kClass[d[j]] <= kSemicolon) ++j;
            end = j;
            if (j >= n) {
                terminator = ' ';
            } else {
                switch (kClass[d[j]]) {
                case kZero: ++j; break;  // the token is dropped
                case kComma: terminator = ','; ++j; break;
                case kColon: terminator = ':'; ++j; break;
                case kAt: terminator = '@'; ++j; break;
                case kLineFeed:
                    terminator = ' ';
                    lineStart = true;
                    ++j;
                    break;
                case kOpen:
                case kClose: terminator = ' '; break;
                case kQuote: quoted = true; break;
                default: {
                    // A blank: a name may hold blanks when a colon ends it on its line.
                    if (d[j] == '\r') {
                        terminator = ' ';
                        ++j;
                        break;
                    }
                    const int64_t from = j + 1;
                    if (!(lookFrom >= 0 && lookFrom <= from && from <= lookStop)) {
                        int64_t s = from;
                        while (s < n) {
                            const uint8_t c = kClass[d[s]];
                            if (c == kLineFeed || c == kQuote || c == kComma || c == kAt || c == kColon ||
                                c == kOpen || c == kClose || d[s] == '\r' ||
                                (c == kSemicolon && StartsComment(d, n, s, false)))
                                break;
                            ++s;
                        }
                        lookFrom = from;
                        lookStop = s;
                    }
                    if (lookStop < n && d[lookStop] == ':') {
                        end = lookStop;
                        terminator = ':';
                        j = lookStop + 1;
                    } else {
                        terminator = ' ';
                        ++j;
                    }
                    break;
                }
                }
            }
        }
        if (quoted) {
            // From the quote at j: the text up to the next quote or the line's end.
            start = j + 1;
            end = start;
            while (end < n && d[end] != '"' && d[end] != '\n') ++end;
            emptyQuotes = end == start;
            j = end < n && d[end] == '"' ? end + 1 : end;
            // Whatever follows the closing quote up to the terminator is passed over.
            terminator = 0;
            while (j < n) {
                const uint8_t c = kClass[d[j]];
                if (c == kComma || c == kColon || c == kAt) {
                    terminator = char(d[j]);
                    ++j;
                    break;
                }
                if (c == kLineFeed) {
                    terminator = ' ';
                    lineStart = true;
                    ++j;
                    break;
                }
                if (c == kBlank) {
                    terminator = ' ';
                    ++j;
                    break;
                }
                if (c == kOpen || c == kClose) {
                    terminator = ' ';
                    break;
                }
                if (c == kQuote) {
                    ++j;
                    while (j < n && d[j] != '"' && d[j] != '\n') ++j;
                    if (j < n && d[j] == '"') ++j;
                    continue;
                }
                ++j;
            }
            if (j >= n && !terminator) terminator = ' ';
        }
        p = j > p ? j : p + 1;
        if (terminator == ':') {
            while (end > start && IsBlankByte(d[end - 1])) --end;
            if (!pSink.Name(pText.Span(start, end - start))) return p;
        } else if (terminator == ' ' || terminator == ',') {
            if ((end > start || emptyQuotes) && !pSink.Value(start, end - start)) return p;
        }
    }
}

}  // namespace fbxascii
