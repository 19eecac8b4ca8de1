// What the panel benchmarks share about their measured windows. On a virtual
// machine one window can read far more than the next for the same work while
// the host is busy, so a benchmark measures several back to back, prints each
// beside the load average and judges the median.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Ends a figure's line: with the figure of every window, when there were several.
inline void endWithWindows(const std::vector<double>& windows)
{
    if (windows.size() > 1) {
        std::printf("   median of");
        for (double figure : windows)
            std::printf(" %.2f", figure);
    }
    std::printf("\n");
}

// The machine's load average over the last minute; -1 where it cannot be read.
inline double loadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}
