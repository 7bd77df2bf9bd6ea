#include "fbxformat/common/FbxPropertyValueWriting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxProperty.h"

namespace {

// An unbounded limit would otherwise make no number at all.
template <class T>
T LimitAs(double pValue) {
    if (std::isnan(pValue)) return T(0);
    if constexpr (std::numeric_limits<T>::is_integer) {
        if (pValue <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
        if (pValue >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    }
    return static_cast<T>(pValue);
}

template <class T>
T ValueOf(const FbxProperty& pProperty, EFbxType pType) {
    T value{};
    pProperty.Get(&value, pType);
    return value;
}

}  // namespace

void FbxPutPropertyValue(FbxFieldContainer& c, const FbxProperty& pProperty) {
    const EFbxType code = pProperty.GetPropertyDataType().ToEnum();
    switch (code) {
        case eFbxChar: c.PutByte(ValueOf<int8_t>(pProperty, code)); break;
        case eFbxUChar: c.PutUByte(ValueOf<uint8_t>(pProperty, code)); break;
        case eFbxShort: c.PutShort(ValueOf<int16_t>(pProperty, code)); break;
        case eFbxUShort: c.PutUShort(ValueOf<uint16_t>(pProperty, code)); break;
        case eFbxUInt: c.PutUInt(ValueOf<unsigned>(pProperty, code)); break;
        case eFbxLongLong: c.PutLong(ValueOf<int64_t>(pProperty, code)); break;
        case eFbxULongLong: c.PutULong(ValueOf<uint64_t>(pProperty, code)); break;
        case eFbxHalfFloat:
        case eFbxFloat: c.PutFloat(ValueOf<float>(pProperty, eFbxFloat)); break;
        case eFbxBool: c.PutBool(ValueOf<bool>(pProperty, code)); break;
        case eFbxInt: c.PutInt(ValueOf<int>(pProperty, code)); break;
        case eFbxDouble: c.PutDouble(ValueOf<double>(pProperty, code)); break;
        case eFbxDouble2:
        case eFbxDouble3:
        case eFbxDouble4:
        case eFbxDouble4x4: {
            double values[16] = {};
            pProperty.Get(static_cast<void*>(values), code);
            c.PutDoubles(values, FbxDoubleCountOf(code));
            break;
        }
        case eFbxEnum:
        case eFbxEnumM: c.PutInt(ValueOf<int>(pProperty, eFbxInt)); break;
        case eFbxString: c.PutString(ValueOf<FbxString>(pProperty, code).Buffer()); break;
        case eFbxTime: c.PutTime(ValueOf<FbxTime>(pProperty, code)); break;
        case eFbxBlob: {
            const FbxBlob value = ValueOf<FbxBlob>(pProperty, code);
            FbxPutBinaryData(c, value.Access(), value.Size(), !c.IsFbx7Mode());
            break;
        }
        case eFbxDistance: {
            const FbxDistance value = ValueOf<FbxDistance>(pProperty, code);
            c.PutFloat(value.Value());
            c.PutString(value.UnitName());
            break;
        }
        case eFbxDateTime: {
            const FbxDateTime value = ValueOf<FbxDateTime>(pProperty, code);
            c.PutString(value.IsValid() ? value.ToText().Buffer() : "");
            break;
        }
        default:
            // No value of its own: a reference's value is what links to it.
            break;
    }
}

void FbxPutPropertyLimit(FbxFieldContainer& c, EFbxType pType, double pLimit) {
    switch (pType) {
        case eFbxChar: c.PutByte(LimitAs<int8_t>(pLimit)); break;
        case eFbxUChar: c.PutUByte(LimitAs<uint8_t>(pLimit)); break;
        case eFbxShort: c.PutShort(LimitAs<int16_t>(pLimit)); break;
        case eFbxUShort: c.PutUShort(LimitAs<uint16_t>(pLimit)); break;
        case eFbxUInt: c.PutUInt(LimitAs<unsigned>(pLimit)); break;
        case eFbxInt: c.PutInt(LimitAs<int>(pLimit)); break;
        case eFbxLongLong: c.PutLong(LimitAs<int64_t>(pLimit)); break;
        case eFbxULongLong: c.PutULong(LimitAs<uint64_t>(pLimit)); break;
        case eFbxBool:
        case eFbxHalfFloat:
        case eFbxFloat:
        case eFbxDouble: c.PutDouble(pLimit); break;
        default: break;
    }
}

void FbxPutEnumItems(FbxFieldContainer& c, const FbxProperty& pProperty) {
    std::string items;
    for (int i = 0; i < pProperty.GetEnumCount(); ++i) {
        if (i) items += '~';
        items += pProperty.GetEnumValue(i);
    }
    c.PutString(items.c_str());
}

void FbxPutBinaryData(FbxFieldContainer& c, const void* pData, int pSize, bool pOneField) {
    const auto* bytes = static_cast<const uint8_t*>(pData);
    c.PutInt(pSize);
    c.StartBlock();
    const int piece = std::max(1, std::min(c.MaxRawBytes(), 1 << 24));
    bool started = false;
    for (int at = 0; at < pSize && bytes; at += piece) {
        if (!started || !pOneField) {
            if (started) c.FinishField();
            c.StartField("BinaryData");
            started = true;
        }
        c.PutRawBytes(bytes + at, std::min(piece, pSize - at));
    }
    if (started) c.FinishField();
    c.FinishBlock();
}
