// Numbers in text files use a point, whatever the host's locale says: a
// read or write runs in the "C" numeric locale, and the host's own setting
// comes back however it ends.
#pragma once

#include <clocale>
#include <string>

class FbxNumericLocaleScope {
public:
    FbxNumericLocaleScope() {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        mSaved = current ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~FbxNumericLocaleScope() { std::setlocale(LC_NUMERIC, mSaved.c_str()); }
    FbxNumericLocaleScope(const FbxNumericLocaleScope&) = delete;
    FbxNumericLocaleScope& operator=(const FbxNumericLocaleScope&) = delete;

private:
    std::string mSaved;
};
