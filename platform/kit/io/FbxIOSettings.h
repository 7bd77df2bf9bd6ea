// The option tree of an import or export: groups and options under the root
// "IOSRoot", addressed by paths such as "Import|AdvOptGrp|Cache|CacheSize".
// The kit builds the base groups; every registered reader and writer adds its
// own options through the plug-in registry's fillers.
#pragma once

#include "kit/core/FbxArray.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxString.h"

// The value an option holds. Enumerations hold an item index and their item
// texts; an alias enumeration's items are names of other things (versions).
enum class FbxIOOptionType { eGroup, eBool, eInt, eDouble, eString, eEnum, eAlias };

// Flags of an option, as the kit's property flags carry them.
enum FbxIOOptionFlag : unsigned {
    eFbxOptionNotSavable = 0x40,
    eFbxOptionUIDisabled = 0x8000,
    eFbxOptionUIGroup = 0x10000,
    eFbxOptionUIHidden = 0x400000,
};

// One group or option of the tree, owned by its parent.
class FbxIOOption {
    FBXKIT_ALLOCATED_CLASS
public:
    FbxIOOption(FbxIOOption* pParent, const char* pName, FbxIOOptionType pType, const char* pLabel);
    FbxIOOption(const FbxIOOption&) = delete;
    FbxIOOption& operator=(const FbxIOOption&) = delete;
    ~FbxIOOption();

    const char* GetName() const { return mName.Buffer(); }
    const char* GetLabel() const { return mLabel.Buffer(); }
    FbxIOOptionType GetType() const { return mType; }
    FbxIOOption* GetParent() const { return mParent; }
    // The path from the root's children, "Import|AdvOptGrp|Cache".
    FbxString GetPath() const;

    unsigned GetFlags() const { return mFlags; }
    bool HasFlag(unsigned pFlag) const { return (mFlags & pFlag) == pFlag; }
    void SetFlag(unsigned pFlag, bool pOn) { mFlags = pOn ? (mFlags | pFlag) : (mFlags & ~pFlag); }

    int GetChildCount() const { return mChildren.GetCount(); }
    FbxIOOption* GetChild(int pIndex) const { return mChildren.IsValidIndex(pIndex) ? mChildren[pIndex] : nullptr; }
    // Names compare without regard to letter case, as option paths do.
    FbxIOOption* FindChild(const char* pName) const;
    void DestroyChildren();

    // Values. A setter of another type's value changes nothing.
    bool GetBool() const { return mBool; }
    int GetInt() const { return mInt; }
    double GetDouble() const { return mDouble; }
    const FbxString& GetString() const { return mString; }
    void SetBool(bool pValue);
    void SetInt(int pValue);
    void SetDouble(double pValue);
    void SetString(const char* pValue);

    // Enumerations: the chosen item index and the item texts.
    int GetEnumIndex() const { return mInt; }
    bool SetEnumIndex(int pIndex);
    int GetEnumCount() const { return mEnumItems.GetCount(); }
    const char* GetEnumItem(int pIndex) const { return mEnumItems.IsValidIndex(pIndex) ? mEnumItems[pIndex].Buffer() : nullptr; }
    // Index of the new item, or -1 when the option is no enumeration.
    int AppendEnumItem(const char* pText);
    // Index of the item, compared without regard to letter case, or -1.
    int FindEnumItem(const char* pText) const;
    bool IsEnum() const { return mType == FbxIOOptionType::eEnum || mType == FbxIOOptionType::eAlias; }

private:
    friend class FbxIOSettings;
    FbxIOOption* mParent;
    FbxString mName;
    FbxString mLabel;
    FbxIOOptionType mType;
    unsigned mFlags = 0;
    bool mBool = false;
    int mInt = 0;
    double mDouble = 0.0;
    FbxString mString;
    FbxArray<FbxString> mEnumItems;
    FbxArray<FbxIOOption*> mChildren;
};

class FbxIOSettings : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxIOSettings, FbxObject)
public:
    // Emitted to listeners just before the settings object goes, so that
    // importers and exporters that use it let go of it.
    static constexpr int eEventDestroying = 0x105e7001;

    FbxIOOption* GetRoot() const { return mRoot; }
    // The group or option at a path ("A|B|C", below the root); null when any
    // part is missing. An empty path names the root.
    FbxIOOption* FindOption(const char* pPath) const;

    // A group or option under pParent; null without a parent or when the
    // parent already has a child of that name. The three flags, when false,
    // hide the option, keep it from being saved and disable it in a user
    // interface.
    FbxIOOption* AddOptionGroup(FbxIOOption* pParent, const char* pName, FbxIOOptionType pType = FbxIOOptionType::eGroup,
                                const char* pLabel = "", bool pVisible = true, bool pSavable = true, bool pEnabled = true);
    FbxIOOption* AddOption(FbxIOOption* pParent, const char* pName, FbxIOOptionType pType, const char* pLabel = "",
                           bool pVisible = true, bool pSavable = true, bool pEnabled = true);
    FbxIOOption* AddBoolOption(FbxIOOption* pParent, const char* pName, const char* pLabel, bool pDefault, bool pVisible = true,
                               bool pSavable = true, bool pEnabled = true);
    FbxIOOption* AddIntOption(FbxIOOption* pParent, const char* pName, const char* pLabel, int pDefault, bool pVisible = true,
                              bool pSavable = true, bool pEnabled = true);
    FbxIOOption* AddDoubleOption(FbxIOOption* pParent, const char* pName, const char* pLabel, double pDefault,
                                 bool pVisible = true, bool pSavable = true, bool pEnabled = true);
    FbxIOOption* AddStringOption(FbxIOOption* pParent, const char* pName, const char* pLabel, const char* pDefault,
                                 bool pVisible = true, bool pSavable = true, bool pEnabled = true);

    // Whether an enumeration option has an item of that text (letter case ignored).
    static bool EnumHasItem(const FbxIOOption* pOption, const char* pText);

    // Typed access by path. Readers get pDefault when the option is missing
    // or of another type; writers change nothing then.
    bool GetBoolProp(const char* pPath, bool pDefault) const;
    void SetBoolProp(const char* pPath, bool pValue);
    int GetIntProp(const char* pPath, int pDefault) const;
    void SetIntProp(const char* pPath, int pValue);
    double GetDoubleProp(const char* pPath, double pDefault) const;
    void SetDoubleProp(const char* pPath, double pValue);
    FbxString GetStringProp(const char* pPath, const char* pDefault) const;
    void SetStringProp(const char* pPath, const char* pValue);
    // Enumerations: the chosen item index, and the chosen item's text.
    int GetEnumProp(const char* pPath, int pDefault) const;
    void SetEnumProp(const char* pPath, int pIndex);
    FbxString GetEnumItemProp(const char* pPath, const char* pDefault) const;

    // The names readers and writers of every format use.
    bool ReadBoolProp(const char* pPath, bool pDefault) const { return GetBoolProp(pPath, pDefault); }
    int ReadIntProp(const char* pPath, int pDefault) const { return GetIntProp(pPath, pDefault); }
    FbxString ReadStringProp(const char* pPath, const char* pDefault) const { return GetStringProp(pPath, pDefault); }
    void WriteIntProp(const char* pPath, int pValue) { SetIntProp(pPath, pValue); }
    void WriteStringProp(const char* pPath, const char* pValue) { SetStringProp(pPath, pValue); }

protected:
    ~FbxIOSettings() override;

private:
    void AddBaseGroups();
    FbxIOOption* Option(const char* pPath, FbxIOOptionType pType) const;

    FbxIOOption* mRoot;
};
