#pragma once
// Invented item DB text for benchmarks: the same seed always gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

class ItemDbGenerator {
public:
    explicit ItemDbGenerator(std::uint64_t seed) : state_(seed) {}

    // The next line, without its break: mostly item lines of twenty fields, about 3% comments
    // and empty lines; about 127 bytes a line on average.
    std::string nextLine();

private:
    std::uint64_t next();
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    bool chance(unsigned percentTimesTen) { return below(1000) < percentTimesTen; }
    std::string name();
    std::string script();
    std::string comment();

    std::uint64_t state_;
    std::uint64_t id_ = 500;
};

// Writes count lines, each followed by CR LF. Returns false when the file cannot be written.
bool WriteGeneratedItemDb(const std::string& path, std::size_t count, std::uint64_t seed);

// A field of /proc/self/status in KiB (VmRSS: resident now; VmHWM: highest resident so far);
// 0 when it is missing.
double ProcStatusKiB(const std::string& field);
