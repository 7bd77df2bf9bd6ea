// What one evaluation of an animation curve costs: a curve of 10,000 keys of
// every interpolation and tangent kind (automatic with each clamping,
// user, broken, weighted, with velocities, TCB, linear, constant), repeated
// after its last key, evaluated at random times from a little before its
// first key to a little after its last. Prints nanoseconds per call, the best
// of a few runs, for times in random order without and with the key hint a
// caller keeps, and for times in playback order with the hint; and the
// allocations the calls made (none are expected). The aim for random times
// is at most 100 ns per call.
//   curveevaluationbench [calls per run [runs]]   (default 1,000,000 and 7)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "kit/animation/FbxAnimCurve.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxScene.h"

namespace {
long long gAllocations = 0;
}  // namespace

void* operator new(std::size_t pSize) {
    ++gAllocations;
    if (void* block = std::malloc(pSize ? pSize : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* pBlock) noexcept { std::free(pBlock); }
void operator delete(void* pBlock, std::size_t) noexcept { std::free(pBlock); }

namespace {

using Def = FbxAnimCurveDef;
using Clock = std::chrono::steady_clock;

constexpr int kKeys = 10000;
constexpr double kAimNanoseconds = 100.0;

FbxTime Frames(double pFrames) {
    FbxTime time;
    time.SetSecondDouble(pFrames / 24.0);
    return time;
}

// Keys one to three frames apart, each of the next kind in turn.
void FillCurve(FbxAnimCurve& pCurve, std::mt19937& pRandom) {
    std::uniform_real_distribution<float> value(-10.0f, 10.0f), slope(-40.0f, 40.0f), fraction(0.05f, 0.6f);
    std::uniform_int_distribution<int> gap(1, 3);
    const auto cubic = [](int pMode) { return static_cast<Def::ETangentMode>(pMode); };
    pCurve.KeyModifyBegin();
    double frame = 0;
    for (int i = 0; i < kKeys; ++i, frame += gap(pRandom)) {
        const FbxTime time = Frames(frame);
        const int key = pCurve.KeyAdd(time);
        const float v = value(pRandom);
        switch (i % 10) {
            case 0: pCurve.KeySet(key, time, v); break;
            case 1: pCurve.KeySet(key, time, v, Def::eInterpolationCubic, cubic(Def::eTangentAuto | Def::eTangentGenericClampProgressive)); break;
            case 2: pCurve.KeySet(key, time, v, Def::eInterpolationCubic, cubic(Def::eTangentAuto | Def::eTangentGenericClamp)); break;
            case 3: pCurve.KeySet(key, time, v, Def::eInterpolationCubic, Def::eTangentUser, slope(pRandom), slope(pRandom)); break;
            case 4: pCurve.KeySet(key, time, v, Def::eInterpolationCubic, Def::eTangentBreak, slope(pRandom), slope(pRandom)); break;
            case 5:
                pCurve.KeySet(key, time, v, Def::eInterpolationCubic, Def::eTangentUser, slope(pRandom), slope(pRandom),
                              Def::eWeightedAll, fraction(pRandom), fraction(pRandom));
                break;
            case 6:
                pCurve.KeySet(key, time, v, Def::eInterpolationCubic, Def::eTangentAuto, 0, 0, Def::eWeightedNone,
                              Def::sDEFAULT_WEIGHT, Def::sDEFAULT_WEIGHT, fraction(pRandom) / 4, fraction(pRandom) / 4);
                pCurve.KeySetTangentVelocityMode(key, Def::eVelocityAll);
                break;
            case 7: pCurve.KeySetTCB(key, time, v, 0.2f, -0.1f, 0.3f); break;
            case 8: pCurve.KeySet(key, time, v, Def::eInterpolationLinear); break;
            default: pCurve.KeySet(key, time, v, Def::eInterpolationConstant); break;
        }
    }
    pCurve.KeyModifyEnd();
    pCurve.SetPostExtrapolation(FbxAnimCurveBase::eRepetition);
}

struct Figure {
    double mNanoseconds = 1e300;
    long long mAllocations = 0;
};

// The best of the runs over the times; pHint keeps the caller's key index.
Figure Measure(FbxAnimCurve& pCurve, const std::vector<FbxTime>& pTimes, int pRuns, bool pHint, double& pSum) {
    Figure figure;
    for (int run = 0; run < pRuns; ++run) {
        int last = 0;
        const long long allocations = gAllocations;
        const auto start = Clock::now();
        for (const FbxTime& time : pTimes) pSum += pCurve.Evaluate(time, pHint ? &last : nullptr);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        figure.mNanoseconds = std::min(figure.mNanoseconds, seconds * 1e9 / double(pTimes.size()));
        figure.mAllocations += gAllocations - allocations;
    }
    return figure;
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::max(1L, std::atol(argv[1])) : 1000000L;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "bench");
    FbxAnimCurve* curve = FbxAnimCurve::Create(scene, "curve");
    std::mt19937 random(20261217);
    FillCurve(*curve, random);

    FbxTimeSpan span;
    curve->GetTimeInterval(span);
    const double first = span.GetStart().GetSecondDouble(), last = span.GetStop().GetSecondDouble();
    const double margin = (last - first) / 20;
    std::uniform_real_distribution<double> seconds(first - margin, last + margin);
    std::vector<FbxTime> shuffled(static_cast<size_t>(calls));
    for (FbxTime& time : shuffled) time.SetSecondDouble(seconds(random));
    std::vector<FbxTime> playback = shuffled;
    std::sort(playback.begin(), playback.end(), [](const FbxTime& a, const FbxTime& b) { return a.Get() < b.Get(); });

    double sum = 0;
    const Figure random0 = Measure(*curve, shuffled, runs, false, sum);
    const Figure random1 = Measure(*curve, shuffled, runs, true, sum);
    const Figure ordered = Measure(*curve, playback, runs, true, sum);
    std::printf("Curve of %d keys, %ld calls per run, best of %d runs\n", curve->KeyGetCount(), calls, runs);
    std::printf("%-36s %10s %14s\n", "times", "ns/call", "allocations");
    std::printf("%-36s %10.1f %14lld\n", "random order", random0.mNanoseconds, random0.mAllocations);
    std::printf("%-36s %10.1f %14lld\n", "random order, key hint kept", random1.mNanoseconds, random1.mAllocations);
    std::printf("%-36s %10.1f %14lld\n", "playback order, key hint kept", ordered.mNanoseconds, ordered.mAllocations);
    std::printf("aim for random times: at most %.0f ns per call: %s (checksum %g)\n", kAimNanoseconds,
                random0.mNanoseconds <= kAimNanoseconds ? "met" : "NOT met", sum);
    manager->Destroy();
    return 0;
}
