// SPDX-License-Identifier: MIT
// A stand-in transfer tool for the benchmarks: writes the moment it started (nanoseconds of
// the real-time clock) to the file QUOREL_BENCH_STAMP names, and ends.
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main() {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const char* path = std::getenv("QUOREL_BENCH_STAMP");
    if (!path) return 1;
    std::FILE* file = std::fopen(path, "w");
    if (!file) return 1;
    std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return std::fclose(file) == 0 ? 0 : 1;
}
