#pragma once

#include <fstream>
#include <string>

// The process's resident memory in KiB as Linux counts it (VmRSS), or -1 where there is none to read.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}
