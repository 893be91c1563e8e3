#pragma once
// One measuring run of the real main window, in a process of its own so that its memory peaks
// are its own: the window is shown offscreen, the item DB is loaded through the load action and
// the interactive figures are taken on it, then it is saved through the save action twice: over
// an older file (a new file renamed over it), and over a file with a second name (in place).
// The figures go to stdout as "key value" lines (times in milliseconds, sizes in MiB), which
// the driver in bench_form.cpp collects over several runs.

#include <cstddef>
#include <string>

struct ProbeRequest {
    std::string itemDb;    // the file to load
    std::size_t lines = 0; // how many lines it must load as
    std::string saveTo;    // where the save goes; removed afterwards
    bool noHugePages = false;
};

// Returns the process exit code: 0, or 1 after telling stderr what went wrong.
int RunFormProbe(int argc, char** argv, const ProbeRequest& request);
