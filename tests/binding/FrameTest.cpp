// The frame's check order, messages and neutral results, kind by kind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "binding/Frame.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"


extern "C" void SWIGRegisterExceptionCallbacks_Globals(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                                                       void*);
extern "C" void SWIGRegisterExceptionArgumentCallbacks_Globals(vx::ArgumentCallback, vx::ArgumentCallback,
                                                               vx::ArgumentCallback);
extern "C" void SWIGRegisterStringCallback_Globals(vx::StringCallback);

namespace {

// One report as the host receives it: the slot that was called, the message and the parameter
// name. An empty param stands for a null pointer, which the tests keep apart from a name: a null
// self reports "self", while a destroyed self reports no name at all. The defaulted comparison
// lets EXPECT_EQ match whole reports.
struct Seen {
    int callback;
    std::string message;
    std::optional<std::string> param;
    bool operator==(const Seen&) const = default;
};
// Global because the callbacks are plain function pointers with no user data to carry a
// destination.
std::vector<Seen> gSeen;
// The slot number is fixed in the function body, since a callback isn't told which slot it was
// called from. Both texts are copied, so a record doesn't depend on how long the caller keeps its
// strings.
void Record0(const char* m, const char* p) { gSeen.push_back({0, m, p ? std::optional<std::string>(p) : std::nullopt}); }
void Record1(const char* m, const char* p) { gSeen.push_back({1, m, p ? std::optional<std::string>(p) : std::nullopt}); }
void Record2(const char* m, const char* p) { gSeen.push_back({2, m, p ? std::optional<std::string>(p) : std::nullopt}); }
std::string gLastText;
// Returns the address of gLastText as the host's string object, so a test can check by pointer
// that a result really came through this callback. The next conversion overwrites the text.
void* KeepText(const char* t) {
    gLastText = t;
    return &gLastText;
}

struct FrameChecks : ::testing::Test {
    void SetUp() override {
        SWIGRegisterExceptionArgumentCallbacks_Globals(Record0, Record1, Record2);
        SWIGRegisterStringCallback_Globals(KeepText);
        gSeen.clear();
        manager = FbxManager::Create();
        object = FbxObject::Create(manager, "obj");
        // Both handles are built by hand and don't come from the handle table, so nothing has to
        // release them. A dead handle is a valid pointer to a handle whose object is null, which
        // Frame reports differently from a null handle pointer.
        live = {object, 1};
        dead = {nullptr, 1};
    }
    // The object needs no call of its own: it was created under this manager and goes with it.
    void TearDown() override { manager->Destroy(); }
    FbxManager* manager;
    FbxObject* object;
    vx::WeakPointerHandle live, dead;
};

using namespace vx;
using pNode = Handle<FbxObject>::As<"pNode">;
using pDoc = OptHandle<FbxObject>::As<"pDocument">;

// R and K must be spelled out at the call, because K::CType can't be deduced from the arguments.
// The arguments have the types a host passes, and Frame does the checking and conversion before
// the lambda runs.
template <class R, class... K>
auto Exercise(typename K::CType... args) {
    int calls = 0;
    struct Out {
        int calls;
        typename R::CType result;
    };
    // The lambda accepts whatever the kinds convert to. Its 42 differs from both neutral results
    // used here, 0 and -1, so a 42 coming back proves that the kit call's own result was passed
    // on.
    auto result = Frame<R, K...>::Run([&](auto&&...) { ++calls; return 42; }, args...);
    // Read after Run has returned, as the lambda raises the counter by reference.
    return Out{calls, result};
}

// In "null self first" both arguments are null, yet the expected report names self alone: checking
// stops at the first failure. In "null handle arg" self is live, so the check moves on and names
// pNode.
TEST_F(FrameChecks, FirstFailingArgumentIsReportedOnceLeftToRight) {
    FbxStatus status;
    struct Case {
        const char* what;
        // The lambdas capture the fixture and the local status by reference, so they may run only
        // while this test body is active.
        std::function<std::pair<int, int32_t>()> run;  // kit calls and result
        // Empty when the arguments should pass; the kit call is then expected once, with 42 and no
        // report.
        std::optional<Seen> report;
    };
    const std::vector<Case> cases = {
        {"all good", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pNode>(&live, &live); return std::pair(o.calls, o.result); }, {}},
        {"null self first", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pNode>(nullptr, nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "FbxObject is null", "self"}},
        {"destroyed self", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pNode>(&dead, nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "Attempt to use destroyed FbxObject self", std::nullopt}},
        {"null handle arg", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pNode>(&live, nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "FbxObject is null", "pNode"}},
        {"destroyed handle arg", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pNode>(&live, &dead); return std::pair(o.calls, o.result); },
         Seen{1, "Attempt to use destroyed FbxObject pNode", std::nullopt}},
        {"optional handle null passes", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pDoc>(&live, nullptr); return std::pair(o.calls, o.result); }, {}},
        {"optional handle destroyed", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, pDoc>(&live, &dead); return std::pair(o.calls, o.result); },
         Seen{1, "Attempt to use destroyed FbxObject pDocument", std::nullopt}},
        {"null this", [&] { auto o = Exercise<R<int32_t>, This<FbxStatus>>(nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "'this' is null (FbxStatus)", "this"}},
        {"null const ref", [&] { auto o = Exercise<R<int32_t>, This<FbxStatus>, CRef<FbxStatus>>(&status, nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "FbxStatus const & type is null", std::nullopt}},
        {"null modifiable ref", [&] { auto o = Exercise<R<int32_t>, MRef<FbxStatus>>(nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "FbxStatus & type is null", std::nullopt}},
        {"null by value", [&] { auto o = Exercise<R<int32_t>, ByVal<FbxStatus>>(nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "Attempt to dereference null FbxStatus", std::nullopt}},
        {"null string", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, NullString>(&live, nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "null string", std::nullopt}},
        {"char is null", [&] { auto o = Exercise<R<int32_t>, CharText<"pDesc">>(nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "char is null", "pDesc"}},
        {"pName is null", [&] { auto o = Exercise<R<int32_t>, NamedText<"pName">>(nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "pName is null", "pName"}},
        {"untested text", [&] { auto o = Exercise<R<int32_t>, Self<FbxObject>, Text>(&live, nullptr); return std::pair(o.calls, o.result); }, {}},
        {"index getter neutral", [&] { auto o = Exercise<RIndex<int32_t>, Self<FbxObject>>(nullptr); return std::pair(o.calls, o.result); },
         Seen{1, "FbxObject is null", "self"}},
    };
    for (const auto& c : cases) {
        // Reports pile up in gSeen, so without this the size check below would count those of
        // earlier cases.
        gSeen.clear();
        auto [calls, result] = c.run();
        if (c.report) {
            EXPECT_EQ(calls, 0) << c.what;
            // The index getter is recognised by its case name, so renaming that case changes the
            // expected result from -1 to 0.
            EXPECT_EQ(result, std::string(c.what) == "index getter neutral" ? -1 : 0) << c.what;
            // Asserted, not merely expected, because the next line reads element 0.
            ASSERT_EQ(gSeen.size(), 1u) << c.what;
            EXPECT_EQ(gSeen[0], *c.report) << c.what;
        } else {
            EXPECT_EQ(calls, 1) << c.what;
            EXPECT_EQ(result, 42) << c.what;
            EXPECT_TRUE(gSeen.empty()) << c.what;
        }
    }
}

// Self is null in every run here, and the callables return values that aren't neutral, so a null,
// zero or zeroed struct can only have come from Frame.
TEST_F(FrameChecks, NeutralResultsByKind) {
    EXPECT_EQ((Frame<RText, Self<FbxObject>>::Run([](auto) { return "x"; }, nullptr)), nullptr);
    EXPECT_EQ((Frame<RBool, Self<FbxObject>>::Run([](auto) { return true; }, nullptr)), 0);
    EXPECT_EQ((Frame<R<double>, Self<FbxObject>>::Run([](auto) { return 2.5; }, nullptr)), 0.0);
    EXPECT_EQ((Frame<RHandle, Self<FbxObject>>::Run([](auto o) { return o; }, nullptr)), nullptr);
    auto pod = Frame<RPod<FbxDouble3>, Self<FbxObject>>::Run([](auto) { return FbxDouble3(1, 2, 3); }, nullptr);
    EXPECT_EQ(pod.v[0], 0.0);
    EXPECT_EQ(pod.v[2], 0.0);
    // Five runs, one report apiece, counted from the clear in SetUp.
    EXPECT_EQ(gSeen.size(), 5u);
}

TEST_F(FrameChecks, ResultConversions) {
    // Any non-zero integer counts as true on the way in and comes back as exactly 1: 5 becomes
    // true, then 1.
    EXPECT_EQ((Frame<RBool, Bool>::Run([](bool b) { return b; }, 5)), 1);
    EXPECT_EQ((Frame<RBool, Bool>::Run([](bool b) { return b; }, 0)), 0);
    // The name passes through the registered string callback, so the result is KeepText's pointer
    // and not the kit's character pointer.
    void* text = Frame<RText, Self<FbxObject>>::Run([](FbxObject* o) { return o->GetName(); }, &live);
    EXPECT_EQ(text, &gLastText);
    EXPECT_EQ(gLastText, "obj");
    const PodOf<FbxDouble3> in{{1, 2, 3}};
    // The struct goes in by pointer and comes out by value. The lambda raises the middle element
    // of its own copy, so {1, 2, 3} comes back as {1, 3, 3}.
    auto out = Frame<RPod<FbxDouble3>, Pod<FbxDouble3>>::Run([](FbxDouble3 v) { v[1] += 1; return v; }, &in);
    EXPECT_EQ(out.v[0], 1);
    EXPECT_EQ(out.v[1], 3);
    EXPECT_EQ(out.v[2], 3);
}

TEST_F(FrameChecks, RegistrationKeepsCodesAndLastPointers) {
    // Registered in reverse first, so the checks below show that the second registration replaces
    // all three pointers while the codes stay tied to their slots.
    SWIGRegisterExceptionArgumentCallbacks_Globals(Record2, Record1, Record0);
    SWIGRegisterExceptionArgumentCallbacks_Globals(Record0, Record1, Record2);
    for (int i = 0; i < kArgumentCallbackCount; ++i) EXPECT_EQ(gArgumentCallbacks[i].code, i);
    EXPECT_EQ(gArgumentCallbacks[0].callback, &Record0);
    EXPECT_EQ(gArgumentCallbacks[1].callback, &Record1);
    EXPECT_EQ(gArgumentCallbacks[2].callback, &Record2);

    // Eleven distinct addresses, one per exception slot. They are compared but never called, and
    // the values of the ints are never read.
    int marks[11];
    SWIGRegisterExceptionCallbacks_Globals(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
    SWIGRegisterExceptionCallbacks_Globals(&marks[0], &marks[1], &marks[2], &marks[3], &marks[4], &marks[5], &marks[6],
                                           &marks[7], &marks[8], &marks[9], &marks[10]);
    for (int i = 0; i < kExceptionCallbackCount; ++i) {
        EXPECT_EQ(gExceptionCallbacks[i].code, i);
        EXPECT_EQ(gExceptionCallbacks[i].callback, &marks[i]);
    }
    // A null registration is replaced like any other, and ending with KeepText leaves a working
    // callback in place.
    SWIGRegisterStringCallback_Globals(nullptr);
    SWIGRegisterStringCallback_Globals(KeepText);
    EXPECT_EQ(gStringCallback, &KeepText);
}

}  // namespace
