#include "fbxformat/container/FbxArrayFill.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fbxarrayfill {
namespace {

// Fills smaller than two parts' worth run on the calling thread alone.
constexpr size_t kPartBytes = size_t(4) << 20;
constexpr size_t kMostParts = 8;

// pWork(first, end) over [0, pItems), in parts of at least kPartBytes of
// output each.
template <class Work>
void InParts(size_t pItems, size_t pItemBytes, const Work& pWork) {
    const size_t parts = PartCount(pItems * pItemBytes);
    if (parts <= 1) {
        pWork(size_t(0), pItems);
        return;
    }
    RunParts(pItems, parts, [&](size_t, size_t pFirst, size_t pEnd) { pWork(pFirst, pEnd); });
}

// Stored triples need not lie on a double's alignment: each is copied out.
void Spread(double* pTo, const unsigned char* pFrom, size_t pFirst, size_t pEnd, double pW) {
    for (size_t i = pFirst; i < pEnd; ++i) {
        double xyz[3];
        std::memcpy(xyz, pFrom + i * sizeof xyz, sizeof xyz);
        double* to = pTo + i * 4;
        to[0] = xyz[0];
        to[1] = xyz[1];
        to[2] = xyz[2];
        to[3] = pW;
    }
}

}  // namespace

size_t PartCount(size_t pBytes) {
    size_t parts = std::min(kMostParts, pBytes / kPartBytes);
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0) parts = std::min<size_t>(parts, cores);
    return std::max<size_t>(parts, 1);
}

namespace {
// Where part pPart of pParts parts of [0, pItems) starts (pPart == pParts:
// the end); the last part takes the remainder.
size_t PartBound(size_t pItems, size_t pParts, size_t pPart) {
    return pItems / pParts * pPart + (pPart == pParts ? pItems % pParts : 0);
}
}  // namespace

// One fill at a time is shared out: its parts are taken one by one by the
// calling thread and the helpers that join it while it is open.
struct PartHelpers::State {
    std::mutex mutex;
    std::condition_variable wake;  // a fill opened, or the end
    std::condition_variable left;  // the last helper left the fill
    std::vector<std::thread> threads;
    bool ending = false;
    bool open = false;
    bool busy = false;  // owner thread only: a fill is being shared out
    uint64_t fill = 0;  // which fill is open
    size_t inFill = 0;  // helpers taking parts of it
    const std::function<void(size_t, size_t, size_t)>* work = nullptr;
    size_t items = 0, parts = 0;
    std::atomic<size_t> next{0};

    void TakeParts() {
        for (size_t part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;)
            (*work)(part, PartBound(items, parts, part), PartBound(items, parts, part + 1));
    }

    void Help() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return ending || (open && fill != seen); });
            if (ending) return;
            seen = fill;
            ++inFill;
            lock.unlock();
            TakeParts();
            lock.lock();
            if (--inFill == 0) left.notify_one();
        }
    }

    // Closes the open fill and waits until no helper is in it: every part
    // taken is then done.
    void Close() {
        std::unique_lock<std::mutex> lock(mutex);
        open = false;
        left.wait(lock, [&] { return inFill == 0; });
        busy = false;
    }
};

namespace {
thread_local PartHelpers* tHelpers = nullptr;
}  // namespace

PartHelpers::PartHelpers() : mState(new State), mOuter(tHelpers) {
    mState->threads.reserve(kMostParts);
    tHelpers = this;
}

PartHelpers::~PartHelpers() {
    tHelpers = mOuter;
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->ending = true;
    }
    mState->wake.notify_all();
    for (std::thread& thread : mState->threads) thread.join();
    delete mState;
}

namespace {

// The parts shared with pState's helpers; false when none could be started.
bool RunShared(PartHelpers::State& pState, size_t pItems, size_t pParts,
               const std::function<void(size_t, size_t, size_t)>& pWork) {
    while (pState.threads.size() + 1 < std::min(pParts, kMostParts)) {
        try {
            pState.threads.emplace_back([&pState] { pState.Help(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pState.threads.empty()) return false;
    {
        std::lock_guard<std::mutex> lock(pState.mutex);
        pState.busy = pState.open = true;
        ++pState.fill;
        pState.work = &pWork;
        pState.items = pItems;
        pState.parts = pParts;
        pState.next.store(0, std::memory_order_relaxed);
    }
    pState.wake.notify_all();
    struct CloseAtEnd {
        PartHelpers::State& state;
        ~CloseAtEnd() { state.Close(); }
    } closeAtEnd{pState};
    pState.TakeParts();
    return true;
}

}  // namespace

void RunParts(size_t pItems, size_t pParts, const std::function<void(size_t, size_t, size_t)>& pWork) {
    if (pParts <= 1) {
        pWork(0, 0, pItems);
        return;
    }
    if (PartHelpers* helpers = tHelpers; helpers && !helpers->mState->busy &&
                                         RunShared(*helpers->mState, pItems, pParts, pWork))
        return;
    auto bound = [&](size_t pPart) { return PartBound(pItems, pParts, pPart); };
    std::vector<std::thread> helpers;
    helpers.reserve(pParts - 1);
    size_t part = 1;
    for (; part < pParts; ++part) {
        try {
            helpers.emplace_back(
                [&pWork, part, first = bound(part), end = bound(part + 1)] { pWork(part, first, end); });
        } catch (const std::system_error&) {
            break;
        }
    }
    pWork(0, bound(0), bound(1));
    for (; part < pParts; ++part) pWork(part, bound(part), bound(part + 1));
    for (std::thread& helper : helpers) helper.join();
}

void Copy(void* pTo, const void* pFrom, size_t pBytes) {
    if (pBytes == 0) return;
    auto* to = static_cast<unsigned char*>(pTo);
    const auto* from = static_cast<const unsigned char*>(pFrom);
    InParts(pBytes, 1, [&](size_t pFirst, size_t pEnd) { std::memcpy(to + pFirst, from + pFirst, pEnd - pFirst); });
}

void SpreadTriples(double* pTo, const void* pFrom, size_t pVectors, double pW) {
    const auto* from = static_cast<const unsigned char*>(pFrom);
    InParts(pVectors, 4 * sizeof(double), [&](size_t pFirst, size_t pEnd) { Spread(pTo, from, pFirst, pEnd, pW); });
}

void SpreadTriplesInPlace(double* pData, size_t pVectors, double pW) {
    // From the last vector down: each vector's triple lies at or before its
    // own place, and after every vector already spread.
    for (size_t i = pVectors; i-- > 0;) {
        double xyz[3];
        std::memcpy(xyz, pData + i * 3, sizeof xyz);
        double* to = pData + i * 4;
        to[0] = xyz[0];
        to[1] = xyz[1];
        to[2] = xyz[2];
        to[3] = pW;
    }
}

}  // namespace fbxarrayfill
