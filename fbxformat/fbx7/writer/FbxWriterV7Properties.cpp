// "P" records, an object's "Properties70" block and the class templates of
// the "Definitions" section.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/writer/FbxPropertyValueWriting.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/io/FbxProgress.h"

namespace {

using Flags = FbxPropertyFlags;

constexpr uint32_t kLockMuteBits = 0x7f80;

// The member digit of a lock or mute set: "1".."9", "a".."e"; all four
// members are the letter alone.
void AppendMemberSet(std::string& pText, char pLetter, uint32_t pSet) {
    if (pSet == 0) return;
    pText += pLetter;
    if (pSet == 15) return;
    pText += pSet < 10 ? char('0' + pSet) : char('a' + pSet - 10);
}

bool SameIgnoringCase(const char* pA, const char* pB) {
    for (; *pA && *pB; ++pA, ++pB) {
        const int a = std::tolower(static_cast<unsigned char>(*pA));
        if (a != std::tolower(static_cast<unsigned char>(*pB))) return false;
    }
    return *pA == *pB;
}

bool HasModifiedFlags(const FbxProperty& pProperty) {
    return pProperty.ModifiedFlag(Flags::eAnimatable) || pProperty.ModifiedFlag(Flags::eHidden) ||
           pProperty.ModifiedFlag(Flags::eLockedAll) || pProperty.ModifiedFlag(Flags::eMutedAll) ||
           pProperty.ModifiedFlag(Flags::eAnimated);
}

// Compounds and references hold no value of their own.
bool HasValue(const FbxProperty& pProperty) {
    const EFbxType code = pProperty.GetPropertyDataType().ToEnum();
    return code != eFbxUndefined && code != eFbxReference;
}

}  // namespace

void FbxWriterV7Engine::EmitBinaryData(const void* pData, int pSize) {
    FbxPutBinaryData(mContainer, pData, pSize, false);
}

void FbxWriterV7Engine::EmitPropertyRecord(const FbxProperty& pProperty) {
    if (!pProperty.IsValid() || pProperty.GetFlag(Flags::eNotSavable)) return;
    FbxFieldContainer& c = mContainer;
    const FbxDataType type = pProperty.GetPropertyDataType();
    const EFbxType code = type.ToEnum();
    const uint32_t flags = static_cast<uint32_t>(pProperty.GetFlags());
    const bool animatable = (flags & Flags::eAnimatable) != 0;
    const bool user = (flags & Flags::eUserDefined) != 0;

    std::string flagText;
    if (animatable) {
        flagText += 'A';
        if (flags & Flags::eAnimated) flagText += '+';
    }
    if (user) flagText += 'U';
    if (flags & Flags::eHidden) flagText += 'H';
    AppendMemberSet(flagText, 'L', (flags & Flags::eLockedAll) >> 7);
    AppendMemberSet(flagText, 'M', (flags & Flags::eMutedAll) >> 11);

    const char* typeText = animatable ? type.GetName() : type.GetNameForIO();
    const char* label = SameIgnoringCase(type.GetName(), typeText) ? "" : type.GetName();

    c.StartField("P");
    c.PutString(pProperty.GetHierarchicalName().Buffer());
    c.PutString(typeText);
    c.PutString(label);
    c.PutString(flagText.c_str());

    FbxPutPropertyValue(c, pProperty);
    // Limits go out with a user property that has them, animatable or not,
    // and only then: the reader takes limits from any user property's
    // record, so one written for a property without limits would give it
    // limits it never had. The reader takes no limits after a 64-bit value.
    const bool hasLower = pProperty.HasLowerLimit();
    const bool hasUpper = pProperty.HasUpperLimit();
    const bool scalar = code == eFbxChar || code == eFbxUChar || code == eFbxShort || code == eFbxUShort ||
                        code == eFbxUInt || code == eFbxULongLong || code == eFbxHalfFloat || code == eFbxFloat ||
                        code == eFbxBool || code == eFbxInt || code == eFbxDouble;
    if (user && scalar && (hasLower || hasUpper)) {
        // A side without a limit is left as open as the value's type allows.
        constexpr double kOpen = std::numeric_limits<double>::max();
        FbxPutPropertyLimit(c, code, hasLower ? pProperty.GetLowerLimit() : -kOpen);
        FbxPutPropertyLimit(c, code, hasUpper ? pProperty.GetUpperLimit() : kOpen);
    }
    if (user && (code == eFbxEnum || code == eFbxEnumM)) FbxPutEnumItems(c, pProperty);
    c.FinishField();
}

bool FbxWriterV7Engine::PropertyGoesOut(const FbxObject& pObject, const FbxProperty& pProperty,
                                        const FbxProperty& pTemplateRoot) const {
    if (pProperty.GetFlag(Flags::eNotSavable)) return false;
    const uint32_t flags = static_cast<uint32_t>(pProperty.GetFlags());
    if ((flags & kLockMuteBits) || HasModifiedFlags(pProperty)) return true;
    const FbxObject* referenced = pObject.GetReferencedObject();
    if (referenced && mReferenceNames.Find(referenced)) {
        // An instance starts as its referenced object: only what differs
        // from the same property there (same place in the tree) is its own.
        const FbxProperty same = referenced->RootProperty.FindDescendantByPath(
            pProperty.GetHierarchicalName().Buffer(), true, "|");
        if (!same.IsValid() || same.GetPropertyDataType().ToEnum() != pProperty.GetPropertyDataType().ToEnum() ||
            same.GetFlags() != pProperty.GetFlags())
            return true;
        return HasValue(pProperty) && !pProperty.HasSameValueAs(same);
    }
    if (!pTemplateRoot.IsValid()) return true;
    if (pProperty.IsValueInherited()) return false;
    // A value equal to the template's is what the reader gives the new object.
    const FbxProperty inTemplate =
        pTemplateRoot.FindDescendantByPath(pProperty.GetHierarchicalName().Buffer(), true, "|");
    if (!inTemplate.IsValid() || pProperty.GetFlag(Flags::eUserDefined)) return true;
    if (inTemplate.GetPropertyDataType().ToEnum() != pProperty.GetPropertyDataType().ToEnum()) return true;
    return HasValue(pProperty) && !pProperty.HasSameValueAs(inTemplate);
}

bool FbxWriterV7Engine::EmitObjectProperties(FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    // Readers give every new object of a class the template written for
    // it, whatever record type the object stands under.
    const FbxProperty templateRoot =
        TemplateWritten(pObject.GetClassTag()) ? pObject.GetClassRootProperty() : FbxProperty();
    bool started = false;
    for (FbxProperty property = pObject.RootProperty.FirstInTree(); property.IsValid();
         property = property.NextInTree()) {
        if (!PropertyGoesOut(pObject, property, templateRoot)) continue;
        if (!started) {
            c.StartField("Properties70");
            c.StartBlock();
            started = true;
        }
        EmitPropertyRecord(property);
    }
    if (started) {
        c.FinishBlock();
        c.FinishField();
    }
    return true;
}

bool FbxWriterV7Engine::EmitObjectPropertiesWithProgress(FbxObject& pObject) {
    Step(pObject);
    return EmitObjectProperties(pObject);
}

void FbxWriterV7Engine::Step(const FbxObject& pObject) {
    FbxProgressTracker* progress = mSettings.mProgress;
    if (mHoldProgress || !progress || progress->IsCanceled()) return;
    progress->Advance(1.0f, pObject.GetName());
    if (progress->IsCanceled()) mCancelled = true;
}

void FbxWriterV7Engine::EmitPropertyTemplate(const FbxClassId& pClass) {
    if (!mManager) return;
    const FbxProperty root = mManager->GetClassRootProperty(pClass);
    if (!root.IsValid()) return;
    const FbxProperty first = root.FirstInTree();
    if (!first.IsValid() || first.GetFlag(Flags::eNotSavable)) return;
    FbxFieldContainer& c = mContainer;
    c.StartField("PropertyTemplate");
    c.PutString(pClass.ClassName());
    c.StartBlock();
    c.StartField("Properties70");
    c.StartBlock();
    for (FbxProperty property = first; property.IsValid(); property = property.NextInTree())
        EmitPropertyRecord(property);
    c.FinishBlock();
    c.FinishField();
    c.FinishBlock();
    c.FinishField();
    mTemplatesWritten.insert(pClass.GetInfo());
}
