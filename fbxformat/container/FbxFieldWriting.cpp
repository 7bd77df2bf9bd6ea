// Writing fields: binary records with back-patched headers and the text
// lines of the ASCII form, through one write API.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fbxformat/container/FbxArrayCompressor.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldContainerState.h"
#include "fbxformat/container/FbxTextNumbers.h"
#include "kit/io/FbxBase64.h"

namespace {

// Reported by each write path that needs an open field, that is, when fieldState is 0. fieldState
// becomes 1 when a field opens and grows by one per value, so n written values leave it at n + 1.
constexpr const char* kFieldNotOpened = "Write field error : Field not opened";
constexpr const char* kNullValue = "Write field error : NULL value";
// Upper bound for the numbers of a 4-byte-wide record header and for the 32-bit lengths of strings
// and arrays. Values are compared with it before the narrowing cast, which would otherwise wrap
// silently.
constexpr uint64_t kLargest32 = std::numeric_limits<uint32_t>::max();

FbxFieldContainerState& StateOf(FbxFieldContainerImpl& pImpl) { return *pImpl.mState; }

// Copies through memcpy because the targets often sit at odd offsets, such as right after a letter
// byte. With pSwap the bytes are reversed in place, so stored bytes 0D 00 00 00 become 00 00 00
// 0D.
template <class T>
void StoreNumber(uint8_t* pOut, T pValue, bool pSwap) {
    std::memcpy(pOut, &pValue, sizeof(T));
    if (pSwap) std::reverse(pOut, pOut + sizeof(T));
}

// A status that is no longer clean turns later value writes into no-ops, which lets callers chain
// several puts without testing each one.
bool ValueWriteAllowed(FbxFieldContainerState& s) { return s.Clean() && s.FileOpen(); }

// Only sets the status and does not stop the caller. Raw and array writes make their own check and
// return instead.
void ReportNoField(FbxFieldContainerState& s) {
    if (s.fieldState == 0) s.status->SetCode(FbxStatus::eInvalidParameter, "%s", kFieldNotOpened);
}

// ---- text form helpers

void WriteText(FbxFieldContainerState& s, std::string_view pText) { s.topFile->WriteText(pText.data(), pText.size()); }

void WriteTabs(FbxFieldContainerState& s, int pCount) {
    // The test keeps a negative depth from turning into a huge size_t.
    if (pCount > 0) WriteText(s, std::string(size_t(pCount), '\t'));
}

// Counts a value's characters and wraps the line once it passes the width.
void AdvanceColumn(FbxFieldContainerState& s, size_t pCharacters) {
    // The clamp keeps a very large count from becoming a negative int in the cast.
    s.textColumn += static_cast<int>(std::min<size_t>(pCharacters, 1u << 30));
    // The check runs after the value is written, so a line may pass the width by its last value
    // and a value is never split. The next value's comma then starts the new line.
    if (s.textColumn > s.textLineWidth) {
        WriteText(s, "\n");
        WriteText(s, std::string(size_t(std::max(s.textContinuationIndent, 0)), ' '));
        // The new line already holds that many spaces, so counting resumes there and not at 0.
        s.textColumn = s.textContinuationIndent;
    }
}

// Completes a half-quoted name with the quote it lacks and adds a pair only when the name contains
// a separator character. For example, a b becomes "a b", a name with just a leading quote gets the
// closing one, and a lone quote becomes an empty pair. Quotes inside the name are left as they
// are.
std::string QuoteFieldName(std::string_view pName) {
    if (pName.empty()) return std::string();
    if (pName.front() == '"') return pName.size() > 1 && pName.back() == '"' ? std::string(pName) : std::string(pName) + '"';
    if (pName.back() == '"') return '"' + std::string(pName);
    if (pName.find_first_of("@:;, \t\n\r") != std::string_view::npos) return '"' + std::string(pName) + '"';
    return std::string(pName);
}

void AppendEscaped(std::string& pOut, std::string_view pText) {
    for (size_t i = 0; i < pText.size(); ++i) {
        const char c = pText[i];
        switch (c) {
        case '"': pOut += "&quot;"; break;
        case '\n': pOut += "&lf;"; break;
        case '\r': pOut += "&cr;"; break;
        case '&': {
            // Only an ampersand that would read back as the start of an
            // escape is escaped itself, so "&quot;" and '"' stay apart.
            const std::string_view rest = pText.substr(i);
            // The list includes "&amp;" itself, so the text "&amp;" is written as "&amp;amp;" and
            // stays distinct from a plain ampersand. Text such as "A&B" passes through unchanged.
            const bool escapeLike = rest.starts_with("&quot;") || rest.starts_with("&lf;") ||
                                    rest.starts_with("&cr;") || rest.starts_with("&amp;");
            pOut += escapeLike ? "&amp;" : "&";
            break;
        }
        default: pOut += c; break;
        }
    }
}

// Bools and one-byte types are widened to int first, so an int8_t of 65 is passed on as the number
// 65 and not as a character.
template <class T>
void AppendElement(std::string& pOut, T pValue) {
    if constexpr (std::is_same_v<T, bool>)
        fbxtext::AppendNumber(pOut, int(pValue ? 1 : 0));
    else if constexpr (sizeof(T) == 1)
        fbxtext::AppendNumber(pOut, int(pValue));
    else
        fbxtext::AppendNumber(pOut, pValue);
}

// A scalar value in text: "," before all but the first value of the field.
void WriteTextScalar(FbxFieldContainerState& s, const std::string& pText) {
    // The caller raises fieldState after this call, so it is still 1 for the first value and no
    // comma is written.
    const std::string text = (s.fieldState > 1 ? "," : "") + pText;
    WriteText(s, text);
    AdvanceColumn(s, text.size());
}

}  // namespace

// ---- records

namespace fbxrecords {

// Fills in the header of the latest record at the current depth, whose end is known only once the
// next sibling starts or the level is closed. It overwrites the zeros that BeginFieldRecord left
// there with end position, value count and value bytes.
void PatchRecordHeader(FbxFieldContainerImpl& pImpl, int64_t pPosition) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!s.binary || !s.topFile) return;
    const int depth = s.blockDepth;
    const uint64_t start = pImpl.GetRecordStart(depth);
    // Zero stands for "no record started at this depth yet", which is the case for the first child
    // of a block.
    if (start == 0) return;
    const int width = pImpl.RecordFieldWidth();
    const uint64_t count = pImpl.GetRecordValueCount(depth), bytes = pImpl.GetRecordValueBytes(depth);
    if (width == 4 && (uint64_t(pPosition) > kLargest32 || count > kLargest32 || bytes > kLargest32)) {
        // Would wrap in a 32-bit record header.
        if (s.Clean()) s.status->SetCode(FbxStatus::eFailure, "Write error");
        return;
    }
    pImpl.SetRecordEnd(depth, uint64_t(pPosition));
    // Room for three 8-byte numbers. The narrow form uses only the first 12 bytes.
    uint8_t header[24];
    if (width == 8) {
        StoreNumber<uint64_t>(header, uint64_t(pPosition), s.byteSwap);
        StoreNumber<uint64_t>(header + 8, count, s.byteSwap);
        StoreNumber<uint64_t>(header + 16, bytes, s.byteSwap);
    } else {
        StoreNumber<uint32_t>(header, uint32_t(pPosition), s.byteSwap);
        StoreNumber<uint32_t>(header + 4, uint32_t(count), s.byteSwap);
        StoreNumber<uint32_t>(header + 8, uint32_t(bytes), s.byteSwap);
    }
    // The stream must return to where it was, or the next record would be written over the data
    // that follows the patched header.
    const int64_t resume = s.Tell();
    s.Seek(int64_t(start));
    s.WriteBytes(header, size_t(width) * 3);
    s.Seek(resume);
}

void BeginFieldRecord(FbxFieldContainerImpl& pImpl, const char* pName) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!ValueWriteAllowed(s)) return;
    if (!pName) {
        s.status->SetCode(FbxStatus::eInvalidParameter, "%s", kNullValue);
        return;
    }
    if (s.fieldState != 0) s.status->SetCode(FbxStatus::eFailure, "Begin Field error: last field not closed");
    std::string_view name(pName);
    if (s.binary) {
        // Quotes come off only as a pair around the name.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        if (name.size() > 255) {
            // The length byte cannot say more; cutting would rename the field.
            s.status->SetCode(FbxStatus::eInvalidParameter, "Write field error : Field name longer than 255 bytes");
            return;
        }
        s.fieldState = 1;
        const int64_t position = s.Tell();
        // Must run before the slot for this depth is reused below, because it still describes the
        // previous sibling. The same position serves as that sibling's end and as this record's
        // start.
        PatchRecordHeader(pImpl, position);
        const int depth = s.blockDepth;
        pImpl.SetRecordStart(depth, uint64_t(position));
        pImpl.SetRecordEnd(depth, 0);
        pImpl.SetRecordValueCount(depth, 0);
        pImpl.SetRecordValueBytes(depth, 0);
        // Three zeroed numbers plus the name's length byte. With 4-byte numbers the length byte is
        // at index 12 and 13 bytes are written; with 8-byte numbers it is at index 24 and 25 are
        // written. PatchRecordHeader later replaces the zeros but leaves the length byte alone.
        uint8_t header[25] = {};
        const size_t headerBytes = size_t(pImpl.RecordFieldWidth()) * 3;
        header[headerBytes] = static_cast<uint8_t>(name.size());
        s.WriteBytes(header, headerBytes + 1);
        s.WriteBytes(name.data(), name.size());
    } else {
        s.fieldState = 1;
        WriteTabs(s, s.textDepth);
        WriteText(s, QuoteFieldName(name) + ": ");
    }
    // Indent in spaces for wrapped lines, growing with the square of the depth: depth 0 gives 4,
    // depth 3 gives 13. The column count also starts from this figure, not from the length of the
    // name just written.
    s.textContinuationIndent = s.textDepth * s.textDepth + 4;
    s.textColumn = s.textContinuationIndent;
    s.CheckWriteError();
}

// A binary record needs no end marker here, since its header is completed by the next sibling or
// by the null record. fieldState is reset even if the status holds an error, unlike in
// CloseFieldAfterWrite.
void EndFieldRecord(FbxFieldContainerImpl& pImpl) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!s.binary && s.FileOpen() && s.Clean()) WriteText(s, "\n");
    s.fieldState = 0;
}

void BeginBlockRecord(FbxFieldContainerImpl& pImpl) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (s.fieldState == 0) s.status->SetCode(FbxStatus::eInvalidParameter, "%s", kFieldNotOpened);
    // Tested before anything changes, so a refused block leaves the depth as it was. The deepest
    // level that can be entered is kRecordDepths - 1.
    if ((s.binary ? s.blockDepth : s.textDepth) + 1 >= FbxFieldContainerImpl::kRecordDepths) {
        s.status->SetCode(FbxStatus::eInvalidParameter, "Write field error : Blocks nested too deep");
        return;
    }
    // The enclosing field stops taking values, and the first child can begin without raising the
    // "last field not closed" error.
    s.fieldState = 0;
    if (s.binary) {
        ++s.blockDepth;
        // Clears what an earlier block at this depth left behind. Otherwise the first child would
        // patch the header of a record that belongs to that older block. The parent's slot, one
        // level up, stays intact for its own later patch.
        pImpl.SetRecordStart(s.blockDepth, 0);
    } else {
        WriteText(s, " {\n");
    }
    // Raised in both forms, and EndBlockRecord lowers it in both. Only blockDepth is particular to
    // the binary form.
    ++s.textDepth;
}

// Closes a nesting level: the last record at this depth gets its final header, then an all-zero
// record is written as the terminator. That record is 13 bytes with 4-byte numbers and 25 with
// 8-byte ones. In an empty block the start is still 0, so nothing is patched but the terminator is
// written all the same.
void WriteNullRecord(FbxFieldContainerImpl& pImpl) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!s.topFile || !s.binary) return;
    const int64_t position = s.Tell();
    PatchRecordHeader(pImpl, position);
    const int depth = s.blockDepth;
    pImpl.SetRecordStart(depth, uint64_t(position));
    pImpl.SetRecordEnd(depth, 0);
    pImpl.SetRecordValueCount(depth, 0);
    pImpl.SetRecordValueBytes(depth, 0);
    const uint8_t zeros[25] = {};
    s.WriteBytes(zeros, size_t(pImpl.RecordFieldWidth()) * 3 + 1);
}

void EndBlockRecord(FbxFieldContainerImpl& pImpl) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (s.binary) {
        // Has to come before blockDepth drops, because it patches the last child, whose slot is at
        // the inner depth.
        WriteNullRecord(pImpl);
        s.blockDepth = std::max(s.blockDepth - 1, 0);
        s.textDepth = std::max(s.textDepth - 1, 0);
    } else {
        // Lowered before the tabs are written, so the brace lines up with the field that owns the
        // block. The line break after the brace is left to the call that closes that field.
        s.textDepth = std::max(s.textDepth - 1, 0);
        WriteTabs(s, s.textDepth);
        WriteText(s, "}");
    }
    s.fieldState = 0;
}

}  // namespace fbxrecords

// ---- values

namespace {

// Counts a written value into the open record.
bool CountValue(FbxFieldContainerImpl& pImpl, uint64_t pBytes) {
    FbxFieldContainerState& s = StateOf(pImpl);
    const int depth = s.blockDepth;
    const uint64_t bytes = pImpl.GetRecordValueBytes(depth) + pBytes;
    // With 4-byte header numbers the total must still fit when the header is patched. On refusal
    // neither the record's counts nor fieldState move.
    if (pImpl.RecordFieldWidth() == 4 && bytes > kLargest32) {
        s.status->SetCode(FbxStatus::eFailure, "Write error");
        return false;
    }
    pImpl.SetRecordValueCount(depth, pImpl.GetRecordValueCount(depth) + 1);
    pImpl.SetRecordValueBytes(depth, bytes);
    ++s.fieldState;
    return true;
}

// Letter and payload go out in a single write, and the letter is part of the counted size: an
// int32_t adds 5 bytes to the record, a double adds 9.
template <class T>
void WriteBinaryScalar(FbxFieldContainerImpl& pImpl, char pLetter, T pValue) {
    FbxFieldContainerState& s = StateOf(pImpl);
    uint8_t bytes[1 + sizeof(T)];
    bytes[0] = static_cast<uint8_t>(pLetter);
    StoreNumber<T>(bytes + 1, pValue, s.byteSwap);
    s.WriteBytes(bytes, sizeof bytes);
    CountValue(pImpl, sizeof bytes);
}

// Scalars of every kind: binary letter and payload, or the text form.
template <class T>
void WriteScalar(FbxFieldContainerImpl& pImpl, char pLetter, T pValue, bool pIsInteger) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!ValueWriteAllowed(s)) return;
    ReportNoField(s);
    if (s.binary) {
        WriteBinaryScalar(pImpl, pLetter, pValue);
    } else {
        std::string text;
        AppendElement(text, pValue);
        WriteTextScalar(s, text);
        ++s.fieldState;
    }
    s.CheckWriteError(pIsInteger ? "Write error" : nullptr);
}

// In text the character is escaped but not quoted, so a line feed is written as &lf; and cannot
// break the line.
void WriteCharValue(FbxFieldContainerImpl& pImpl, char pValue) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!ValueWriteAllowed(s)) return;
    ReportNoField(s);
    if (s.binary) {
        WriteBinaryScalar<uint8_t>(pImpl, 'C', static_cast<uint8_t>(pValue));
    } else {
        std::string text;
        AppendEscaped(text, std::string_view(&pValue, 1));
        WriteTextScalar(s, text);
        ++s.fieldState;
    }
    s.CheckWriteError();
}

void WriteStringValue(FbxFieldContainerImpl& pImpl, const char* pText) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!ValueWriteAllowed(s)) return;
    ReportNoField(s);
    if (!pText) {
        s.status->SetCode(FbxStatus::eInvalidParameter, "%s", kNullValue);
        return;
    }
    const std::string_view text(pText);
    if (s.binary) {
        std::string stored;
        // "Name::Class" is stored as Class, 0x00, 0x01, Name.
        const size_t mark = text.find("::");
        if (mark != std::string_view::npos) {
            // Splits at the first "::" only. "Cube::Model" has its mark at 4 and is stored as
            // Model, the two marker bytes and Cube, 11 bytes in all. The marker needs its explicit
            // length of 2, since a plain C string would end at its leading zero byte.
            stored.append(text.substr(mark + 2)).append(std::string_view("\0\1", 2)).append(text.substr(0, mark));
        } else {
            stored.assign(text);
        }
        if (stored.size() > kLargest32) {
            s.status->SetCode(FbxStatus::eFailure, "Write error");
            return;
        }
        // One letter byte and a 32-bit length. Those 5 bytes count toward the record's value
        // bytes, so the 11-byte example above adds 16.
        uint8_t head[5] = {'S'};
        StoreNumber<uint32_t>(head + 1, uint32_t(stored.size()), s.byteSwap);
        s.WriteBytes(head, sizeof head);
        s.WriteBytes(stored.data(), stored.size());
        CountValue(pImpl, 5 + stored.size());
    } else {
        std::string out = s.fieldState > 1 ? ", \"" : "\"";
        AppendEscaped(out, text);
        out += '"';
        WriteText(s, out);
        // Uses the length before escaping: a"b counts as 3 characters although 8 are written
        // between the quotes. The extra 3 or 1 covers the opening quote and, after an earlier
        // value, the comma and space.
        AdvanceColumn(s, text.size() + (s.fieldState > 1 ? 3 : 1));
        ++s.fieldState;
    }
    s.CheckWriteError();
}

// Can be called several times for one field, and each call adds a separate value. A null pointer
// is refused even when the length is 0.
bool WriteRawValue(FbxFieldContainerImpl& pImpl, const void* pBytes, int pLength) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!ValueWriteAllowed(s)) return false;
    if (s.fieldState == 0) {
        s.status->SetCode(FbxStatus::eInvalidParameter, "%s", kFieldNotOpened);
        return false;
    }
    if (!pBytes || pLength < 0) {
        s.status->SetCode(FbxStatus::eInvalidParameter, "%s", kNullValue);
        return false;
    }
    if (s.binary) {
        uint8_t head[5] = {'R'};
        StoreNumber<uint32_t>(head + 1, uint32_t(pLength), s.byteSwap);
        s.WriteBytes(head, sizeof head);
        s.WriteBytes(pBytes, size_t(pLength));
        CountValue(pImpl, 5 + uint64_t(pLength));
    } else {
        const FbxString encoded = FbxBase64Encode(pBytes, size_t(pLength));
        // Each further chunk starts on a line of its own, after the comma that ends the previous
        // one.
        std::string out = s.fieldState > 1 ? ",\n \"" : "\"";
        out.append(encoded.Buffer(), encoded.GetLen());
        out += '"';
        WriteText(s, out);
        // Added directly and not through AdvanceColumn, so no wrap is inserted after a chunk. The
        // raised count still affects a scalar that follows in the same field.
        s.textColumn += static_cast<int>(encoded.GetLen()) + (s.fieldState > 1 ? 3 : 1);
        ++s.fieldState;
    }
    s.CheckWriteError();
    return true;
}

bool CheckArrayWrite(FbxFieldContainerImpl& pImpl, int64_t pItemCount, const void* pData, int pElementsPerItem) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!ValueWriteAllowed(s)) return false;
    struct Check {
        bool failed;
        const char* message;
    };
    // All conditions are evaluated before the loop runs, so the product check has to exclude
    // negative counts and sizes itself. The order decides which message is reported when several
    // fail. Null data is accepted when the item count is 0.
    const Check checks[] = {
        {s.fieldState == 0, kFieldNotOpened},
        {pItemCount < 0, "Write Array Count : negative count"},
        {pItemCount != 0 && !pData, "Write Field Error : NULL pointer received"},
        {!s.fbx7Mode, "Write field error : Arrays are not supported in FBX files versions prior to 7.0"},
        {pElementsPerItem < 1, "Write Array Error : Size must be at least one"},
        {pItemCount > 0 && pElementsPerItem > 0 && uint64_t(pItemCount) * uint64_t(pElementsPerItem) > 1073741824u,
         "Write Array Error : Attempt to write too many entries in the array"},
    };
    for (const Check& check : checks) {
        if (check.failed) {
            s.status->SetCode(FbxStatus::eInvalidParameter, "%s", check.message);
            return false;
        }
    }
    return true;
}

template <class T>
void WriteTextArray(FbxFieldContainerState& s, int64_t pItemCount, const T* pData, int pElementsPerItem,
                    size_t pStride) {
    // The number after the star counts single elements, not items. Two items of three at depth 0
    // give "*6 {", then a tabbed line "a: 1,2,3,4,5,6", then the closing brace.
    const int64_t count = pItemCount * pElementsPerItem;
    std::string out = s.fieldState > 1 ? "," : "";
    out += "*";
    fbxtext::AppendNumber(out, count);
    out += " {\n";
    int64_t column = s.textColumn + int64_t(out.size());
    out.append(size_t(s.textDepth + 1), '\t');
    out += "a: ";
    column += 3;
    if (column > 2048) {
        out += '\n';
        column = 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(pData);
    for (int64_t item = 0; item < pItemCount; ++item) {
        const size_t before = out.size();
        // pStride is the distance in bytes between the starts of two items, while the elements
        // inside one item lie next to each other.
        const T* elements = reinterpret_cast<const T*>(bytes + size_t(item) * pStride);
        for (int e = 0; e < pElementsPerItem; ++e) {
            if (e) out += ',';
            T element;
            // Copied out because a caller's stride need not keep the elements aligned for T.
            std::memcpy(&element, elements + e, sizeof(T));
            AppendElement(out, element);
        }
        // The comma is added before the length check, so it ends the line and the next line starts
        // with a number. Breaks fall only between items.
        if (item + 1 < pItemCount) out += ',';
        column += int64_t(out.size() - before);
        if (column > 2048) {
            out += '\n';
            column = 0;
        }
        // Hands the text over in pieces of about 1 MiB so that a large array is not held in memory
        // whole. The column was already updated from the size difference, so clearing the buffer
        // does not disturb it.
        if (out.size() > (1u << 20)) {
            WriteText(s, out);
            out.clear();
        }
    }
    // A column of 0 means a break was just added, and a second one would leave an empty line.
    if (column > 0) out += '\n';
    out.append(size_t(s.textDepth), '\t');
    out += "} ";
    WriteText(s, out);
    // Matches the two characters of the closing "} ".
    s.textColumn = 2;
}

// Works on a copy because the caller's data is const. The result is the number of payload bytes
// written, which is the compressed size when compressing, and WriteArrayValue compares it with the
// length in the array header.
class SwappedElements {
public:
    // Other-byte-order payloads: each element reversed, staged 1024 at a time.
    template <class T>
    static int64_t Write(FbxFieldContainerState& s, int64_t pItemCount, const T* pData, int pElementsPerItem,
                         size_t pStride, bool pCompress) {
        constexpr size_t kStaged = 1024;
        T staging[kStaged];
        size_t staged = 0;
        int64_t written = 0;
        FbxArrayCompressor compressor;
        compressor.SetLevel(unsigned(s.compressLevel));
        FbxFileByteSink sink(s.topFile.get());
        // One deflate stream spans all staged blocks: begun once, fed at each flush and finished
        // after the last one.
        if (pCompress && !compressor.BeginDeflate()) {
            s.status->SetCode(FbxStatus::eFailure, "Unable to initialize array compressor");
            return 0;
        }
        bool good = true;
        auto flush = [&]() {
            if (!staged) return;
            if (pCompress) {
                const int result = compressor.FeedDeflate(sink, staging, int64_t(staged), 1, 0, sizeof(T));
                if (result < 0) good = false;
                // A negative result marks failure, and its magnitude is still added to the byte
                // total.
                written += result < 0 ? -int64_t(result) : result;
            } else {
                written += int64_t(s.topFile->Write(staging, staged * sizeof(T)));
            }
            // Reset after a failed feed too, because the inner loop carries on to the end of the
            // current item and would otherwise run past the staging array.
            staged = 0;
        };
        const auto* bytes = reinterpret_cast<const uint8_t*>(pData);
        for (int64_t item = 0; item < pItemCount && good; ++item) {
            for (int e = 0; e < pElementsPerItem; ++e) {
                T element;
                std::memcpy(&element, bytes + size_t(item) * pStride + size_t(e) * sizeof(T), sizeof(T));
                StoreNumber<T>(reinterpret_cast<uint8_t*>(&staging[staged++]), element, true);
                if (staged == kStaged) flush();
            }
        }
        // Writes the remainder. For 2500 elements two full blocks of 1024 have already gone out
        // and 452 are left.
        flush();
        if (pCompress && good) {
            // Must follow the last flush, and the bytes it produces belong to the stored length as
            // well.
            const int finished = compressor.FinishDeflate(sink);
            if (finished < 0) good = false;
            written += finished < 0 ? -int64_t(finished) : finished;
        }
        if (!good) s.status->SetCode(FbxStatus::eFailure, "Error writing compressed array data");
        return written;
    }
};

// Writes a 13-byte array header with the expected size, then the payload by one of several routes,
// and rewrites the header if the stored size turns out different. The whole array counts as one
// value of the field, however many elements it has.
template <class T>
void WriteArrayValue(FbxFieldContainerImpl& pImpl, int64_t pItemCount, const T* pData, int pElementsPerItem,
                     size_t pStride, char pLetter) {
    FbxFieldContainerState& s = StateOf(pImpl);
    if (!CheckArrayWrite(pImpl, pItemCount, pData, pElementsPerItem)) return;
    const size_t itemBytes = size_t(pElementsPerItem) * sizeof(T);
    // A stride of 0 means tightly packed items. Three floats per item give 12 bytes, whereas a
    // stride of 16 would skip 4 bytes after each item.
    if (pStride == 0) pStride = itemBytes;
    if (!s.binary) {
        WriteTextArray(s, pItemCount, pData, pElementsPerItem, pStride);
        ++s.fieldState;
        s.CheckWriteError();
        return;
    }
    const uint64_t count = uint64_t(pItemCount) * uint64_t(pElementsPerItem);
    const uint64_t size = count * sizeof(T);
    // Tighter than the element limit for wider types: 8-byte elements fit only up to 536870911 of
    // them.
    if (size > kLargest32) {
        // The array header's stored length has 32 bits.
        s.status->SetCode(FbxStatus::eFailure, "Write error");
        return;
    }
    const bool compress = s.compressArrays && size >= uint64_t(std::max(s.compressMinSize, 0)) &&
                          FbxArrayCompressor::IsWorthCompressing(int64_t(count), 1, int(sizeof(T)));
    const int64_t headerAt = s.Tell();
    auto writeHeader = [&](uint32_t pStored) {
        // Layout: letter at 0, element count at 1, compression flag at 5, stored length at 9.
        // Bytes 6 to 8 stay zero.
        uint8_t header[13] = {static_cast<uint8_t>(pLetter)};
        StoreNumber<uint32_t>(header + 1, uint32_t(count), s.byteSwap);
        header[5] = compress ? 1 : 0;
        StoreNumber<uint32_t>(header + 9, pStored, s.byteSwap);
        s.WriteBytes(header, sizeof header);
    };
    // Reserves the header's place. The compressed length is known only after the payload is out.
    writeHeader(uint32_t(size));
    int64_t written = 0;
    // One-byte elements have no byte order, so they take the ordinary routes below.
    if (s.byteSwap && sizeof(T) > 1) {
        written = SwappedElements::Write(s, pItemCount, pData, pElementsPerItem, pStride, compress);
    } else if (compress) {
        FbxArrayCompressor compressor;
        compressor.SetLevel(unsigned(s.compressLevel));
        FbxFileByteSink sink(s.topFile.get());
        const int result = compressor.CompressArray(sink, pData, pItemCount, pElementsPerItem, pStride, sizeof(T));
        if (result < 1) s.status->SetCode(FbxStatus::eFailure, "Error writing compressed array data");
        written = result < 0 ? -int64_t(result) : result;
    } else if (pStride == itemBytes) {
        written = int64_t(s.topFile->Write(pData, size_t(size)));
    } else {
        // Strided items are gathered into a staging block and written a block
        // at a time, not item by item.
        constexpr size_t kStagingBytes = size_t(1) << 16;
        const auto* bytes = reinterpret_cast<const uint8_t*>(pData);
        // An item larger than the staging block is written directly. This also guarantees that
        // perBlock is at least 1, without which the loop below would not advance.
        if (itemBytes > kStagingBytes) {
            for (int64_t item = 0; item < pItemCount; ++item)
                written += int64_t(s.topFile->Write(bytes + size_t(item) * pStride, itemBytes));
        } else {
            std::vector<uint8_t> staging(kStagingBytes);
            // With 12-byte items a block holds 5461 of them, or 65532 bytes.
            const int64_t perBlock = int64_t(kStagingBytes / itemBytes);
            for (int64_t first = 0; first < pItemCount; first += perBlock) {
                const int64_t count = std::min(perBlock, pItemCount - first);
                uint8_t* to = staging.data();
                for (int64_t item = first; item < first + count; ++item, to += itemBytes)
                    std::memcpy(to, bytes + size_t(item) * pStride, itemBytes);
                const size_t blockBytes = size_t(count) * itemBytes;
                const size_t put = s.topFile->Write(staging.data(), blockBytes);
                written += int64_t(put);
                // Stopping at a short write keeps the total equal to one unbroken run of bytes
                // from the start of the payload.
                if (put != blockBytes) break;
            }
        }
    }
    // True after compression has changed the size, or after a short write. The header is written
    // again at its old place with the real length, and the stream then returns to the end of the
    // payload.
    if (uint64_t(written) != size) {
        const int64_t resume = s.Tell();
        s.Seek(headerAt);
        writeHeader(uint32_t(written));
        s.Seek(resume);
    }
    CountValue(pImpl, 13 + uint64_t(written));
    s.CheckWriteError();
}

}  // namespace

// ---- write API

bool FbxFieldContainer::WriteGuard() const {
    const FbxFieldContainerState& s = *mImpl->mState;
    return s.topFile && s.Clean() && s.FileOpen();
}

// The text line break ends the field whether it held values or a block. If the guard fails,
// fieldState keeps its value.
void FbxFieldContainer::CloseFieldAfterWrite() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!WriteGuard()) return;
    if (!s.binary) WriteText(s, "\n");
    s.fieldState = 0;
    s.CheckWriteError();
}

void FbxFieldContainer::StartField(const char* pName) { fbxrecords::BeginFieldRecord(*mImpl, pName); }
void FbxFieldContainer::FinishField() { CloseFieldAfterWrite(); }

void FbxFieldContainer::StartBlock() {
    if (!WriteGuard()) return;
    fbxrecords::BeginBlockRecord(*mImpl);
    mImpl->mState->CheckWriteError();
}

void FbxFieldContainer::FinishBlock() {
    if (!WriteGuard()) return;
    fbxrecords::EndBlockRecord(*mImpl);
    mImpl->mState->CheckWriteError();
}

// Leaves both the block and its field open, so each call needs a matching FinishObject. A null
// pType just leaves out the Type field.
void FbxFieldContainer::StartObject(const char* pFieldName, const char* pObjectName, const char* pType) {
    StartField(pFieldName);
    PutString(pObjectName);
    StartBlock();
    if (pType) WriteStringField("Type", pType);
}

// The block has to be closed first: its brace is written without a line break, and closing the
// field supplies it.
void FbxFieldContainer::FinishObject() {
    FinishBlock();
    CloseFieldAfterWrite();
}

void FbxFieldContainer::PutChar(char pValue) { WriteCharValue(*mImpl, pValue); }
void FbxFieldContainer::PutString(const char* pValue) { WriteStringValue(*mImpl, pValue); }
// Stored as a 32-bit integer, so in the file it looks the same as PutInt with 0 or 1.
void FbxFieldContainer::PutBool(bool pValue) { WriteScalar<int32_t>(*mImpl, 'I', pValue ? 1 : 0, true); }
void FbxFieldContainer::PutInt(int pValue) { WriteScalar<int32_t>(*mImpl, 'I', pValue, true); }
// Shares its letter with PutInt. In binary, 4294967295 has the same bytes as -1, so signedness is
// not recorded. The other unsigned variants share letters in the same way.
void FbxFieldContainer::PutUInt(unsigned pValue) { WriteScalar<uint32_t>(*mImpl, 'I', pValue, true); }
void FbxFieldContainer::PutLong(int64_t pValue) { WriteScalar<int64_t>(*mImpl, 'L', pValue, true); }
void FbxFieldContainer::PutULong(uint64_t pValue) { WriteScalar<uint64_t>(*mImpl, 'L', pValue, true); }
void FbxFieldContainer::PutByte(int8_t pValue) { WriteScalar<int8_t>(*mImpl, 'Z', pValue, true); }
void FbxFieldContainer::PutUByte(uint8_t pValue) { WriteScalar<uint8_t>(*mImpl, 'Z', pValue, true); }
void FbxFieldContainer::PutShort(int16_t pValue) { WriteScalar<int16_t>(*mImpl, 'Y', pValue, true); }
void FbxFieldContainer::PutUShort(uint16_t pValue) { WriteScalar<uint16_t>(*mImpl, 'Y', pValue, true); }
void FbxFieldContainer::PutFloat(float pValue) { WriteScalar<float>(*mImpl, 'F', pValue, false); }
void FbxFieldContainer::PutDouble(double pValue) { WriteScalar<double>(*mImpl, 'D', pValue, false); }

// The section version decides the type: up to 2000 the time is a double in seconds, above that an
// integer tick count, converted first if UsesTimeConversion says so.
void FbxFieldContainer::PutTimeTicks(int64_t pKitTicks) {
    const int version = GetSectionVersion();
    if (version <= 2000)
        PutDouble(FbxTime(pKitTicks).GetSecondDouble());
    else
        PutLong(UsesTimeConversion() ? FbxFromLegacyTime(pKitTicks) : pKitTicks);
}

void FbxFieldContainer::PutTimeSpanTicks(int64_t pStart, int64_t pStop) {
    PutTimeTicks(pStart);
    PutTimeTicks(pStop);
}

// Writes separate scalars, so three floats count as 3 values and 15 bytes in a binary record,
// whereas PutFloatArray adds a single value. A null pointer or a count below 1 writes nothing.
void FbxFieldContainer::PutFloats(const float* pValues, int pCount) {
    for (int i = 0; pValues && i < pCount; ++i) PutFloat(pValues[i]);
}
void FbxFieldContainer::PutDoubles(const double* pValues, int pCount) {
    for (int i = 0; pValues && i < pCount; ++i) PutDouble(pValues[i]);
}

// Opens a field, writes its value and closes it, with no checks in between. If StartField reports
// an error, the value write and the close see the status and do nothing.
#define FBX_WRITE_FIELD(Name, Type, Put) \
    void FbxFieldContainer::Name(const char* pName, Type pValue) { \
        StartField(pName);                                          \
        Put(pValue);                                                \
        CloseFieldAfterWrite();                                     \
    }
FBX_WRITE_FIELD(WriteCharField, char, PutChar)
FBX_WRITE_FIELD(WriteStringField, const char*, PutString)
FBX_WRITE_FIELD(WriteBoolField, bool, PutBool)
FBX_WRITE_FIELD(WriteIntField, int, PutInt)
FBX_WRITE_FIELD(WriteUIntField, unsigned, PutUInt)
FBX_WRITE_FIELD(WriteLongField, int64_t, PutLong)
FBX_WRITE_FIELD(WriteULongField, uint64_t, PutULong)
FBX_WRITE_FIELD(WriteByteField, int8_t, PutByte)
FBX_WRITE_FIELD(WriteUByteField, uint8_t, PutUByte)
FBX_WRITE_FIELD(WriteShortField, int16_t, PutShort)
FBX_WRITE_FIELD(WriteUShortField, uint16_t, PutUShort)
FBX_WRITE_FIELD(WriteFloatField, float, PutFloat)
FBX_WRITE_FIELD(WriteDoubleField, double, PutDouble)
FBX_WRITE_FIELD(WriteTimeTicksField, int64_t, PutTimeTicks)
#undef FBX_WRITE_FIELD

void FbxFieldContainer::WriteTimeSpanTicksField(const char* pName, int64_t pStart, int64_t pStop) {
    StartField(pName);
    PutTimeSpanTicks(pStart, pStop);
    CloseFieldAfterWrite();
}

void FbxFieldContainer::WriteFloatsField(const char* pName, const float* pValues, int pCount) {
    StartField(pName);
    // With a null pointer the field is still opened and closed, and simply has no values.
    PutFloats(pValues, pCount);
    CloseFieldAfterWrite();
}

void FbxFieldContainer::WriteDoublesField(const char* pName, const double* pValues, int pCount) {
    StartField(pName);
    PutDoubles(pValues, pCount);
    CloseFieldAfterWrite();
}

namespace {
// The order of the tests matters: bool would otherwise match the one-byte case, and float and
// double the 4-byte and 8-byte integer cases. Signed and unsigned types of one size share a
// letter.
template <class T>
constexpr char ArrayLetter() {
    if constexpr (std::is_same_v<T, bool>) return 'b';
    else if constexpr (std::is_same_v<T, double>) return 'd';
    else if constexpr (std::is_same_v<T, float>) return 'f';
    else if constexpr (sizeof(T) == 1) return 'c';
    else if constexpr (sizeof(T) == 2) return 'h';
    else if constexpr (sizeof(T) == 4) return 'i';
    else return 'l';
}
}  // namespace

template <class T>
void FbxFieldContainer::PutArray(int64_t pItemCount, const T* pValues, int pElementsPerItem, size_t pStride) {
    WriteArrayValue(*mImpl, pItemCount, pValues, pElementsPerItem, pStride, ArrayLetter<T>());
}

// Arguments are item count, data, elements per item and stride in bytes. For example, 100 items of
// 3 doubles with a stride of 32 write 300 doubles, taking 24 bytes from every 32.
void FbxFieldContainer::PutDoubleArray(int64_t n, const double* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutFloatArray(int64_t n, const float* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutIntArray(int64_t n, const int* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutUIntArray(int64_t n, const unsigned* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutLongArray(int64_t n, const int64_t* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutULongArray(int64_t n, const uint64_t* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutBoolArray(int64_t n, const bool* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutByteArray(int64_t n, const uint8_t* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutSignedByteArray(int64_t n, const int8_t* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutShortArray(int64_t n, const int16_t* v, int e, size_t s) { PutArray(n, v, e, s); }
void FbxFieldContainer::PutUShortArray(int64_t n, const uint16_t* v, int e, size_t s) { PutArray(n, v, e, s); }

int FbxFieldContainer::MaxRawBytes() const {
    const FbxFieldContainerState& s = *mImpl->mState;
    if (s.binary) return std::numeric_limits<int32_t>::max();
    // Both text limits are multiples of 3, so a full chunk encodes to Base64 without padding: 2688
    // bytes become 3584 characters and 762 become 1016. Larger data must be split over several
    // PutRawBytes calls within one field.
    return s.fbx7Mode ? 2688 : 762;
}

void FbxFieldContainer::PutRawBytes(const void* pBytes, int pLength) {
    // A negative length passes this test and is refused in WriteRawValue.
    if (pLength > MaxRawBytes()) {
        mStatus->SetCode(FbxStatus::eFailure, "Raw data size too large for current file mode");
        return;
    }
    WriteRawValue(*mImpl, pBytes, pLength);
}

void FbxFieldContainer::WriteRawBytesField(const char* pName, const void* pBytes, int pLength) {
    StartField(pName);
    PutRawBytes(pBytes, pLength);
    CloseFieldAfterWrite();
}

void FbxFieldContainer::WriteComment(const char* pText) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.topFile || !s.Clean()) return;
    if (!s.FileOpen()) {
        mStatus->SetCode(FbxStatus::eFailure, "File not opened");
        return;
    }
    // The binary form gets no comment, and this is not treated as an error.
    if (s.binary) return;
    WriteTabs(s, s.textDepth);
    // Every line of the text is its own comment, so nothing in it can end
    // the comment early.
    std::string out;
    // Null is treated like empty text, and both produce only tabs and a line break.
    std::string_view text(pText ? pText : "");
    if (!text.empty()) {
        out = ";";
        // The text a, line feed, b becomes ";a" and ";b" on two lines. Only the first line gets
        // the tabs of the current depth.
        for (char c : text) {
            out += c;
            if (c == '\n') out += ';';
        }
    }
    out += '\n';
    WriteText(s, out);
    s.CheckWriteError();
}
