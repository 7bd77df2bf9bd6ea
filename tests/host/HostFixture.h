// The fixture the host tests share: one loaded Vantrel, argument reports
// cleared before each test, and every handle a test receives through Call
// given back after it, as the managed host does.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "HostLibrary.h"

namespace host {

// Small structures of doubles that cross by value or by address: vectors,
// colours, three-double values.
template <size_t N>
struct Doubles {
    double v[N];
    bool operator==(const Doubles&) const = default;
};
template <size_t N>
std::ostream& operator<<(std::ostream& pOut, const Doubles<N>& pValue) {
    pOut << '(';
    for (size_t i = 0; i < N; ++i) pOut << (i ? ", " : "") << pValue.v[i];
    return pOut << ')';
}
using Vec2 = Doubles<2>;
using Vec3 = Doubles<3>;
using Vec4 = Doubles<4>;

class HostTest : public ::testing::Test {
protected:
    static Vantrel& Lib() {
        static Vantrel lib;
        return lib;
    }
    // Calls an export by its short name. A handle it answers is one more
    // host reference, released when the test ends.
    template <class R = void, class... A>
    static R Call(const std::string& pShortName, A... pArgs) {
        if constexpr (std::is_same_v<R, Handle*>)
            return Keep(Lib().Call<Handle*>(pShortName, pArgs...));
        else
            return Lib().Call<R>(pShortName, pArgs...);
    }
    // Takes over a reference the test got some other way.
    static Handle* Keep(Handle* pHandle) {
        if (pHandle) Held().push_back(pHandle);
        return pHandle;
    }
    static std::vector<Report>& Reports() { return host::Reports(); }

    void SetUp() override { Reports().clear(); }
    void TearDown() override {
        // Latest first: a handle received twice is released twice.
        for (auto it = Held().rbegin(); it != Held().rend(); ++it) Lib().Release(*it);
        Held().clear();
    }

private:
    static std::vector<Handle*>& Held() {
        static std::vector<Handle*> held;
        return held;
    }
};

// With a manager of the test's own, destroyed after it.
class ManagerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        manager = Call<Handle*>("FbxManager_Create");
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        Call("FbxManager_Destroy", manager);
        HostTest::TearDown();
    }
    // A new object of the class in the test's manager.
    Handle* Make(const std::string& pClass, const char* pName = "") {
        return Call<Handle*>(pClass + "_Create__SWIG_0", manager, pName);
    }

    Handle* manager = nullptr;
};

}  // namespace host
