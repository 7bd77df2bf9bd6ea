// The process's processor time (user and system) and page faults so far:
// the difference of two readings tells a step slowed by the system (taking
// fresh pages) from one that did more work.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace benchusage {

struct Usage {
    double user = 0, system = 0;
    long faults = 0;
    static Usage Now() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& pTime) { return double(pTime.tv_sec) + double(pTime.tv_usec) * 1e-6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_minflt + usage.ru_majflt};
    }
    Usage operator-(const Usage& pEarlier) const {
        return {user - pEarlier.user, system - pEarlier.system, faults - pEarlier.faults};
    }
};

// The process's resident memory now, in KiB.
inline long CurrentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace benchusage
