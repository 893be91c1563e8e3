// The generator keeps its own random numbers (splitmix64) rather than the standard
// distributions, whose results differ between library versions: a benchmark file must be the
// same everywhere.

#include "itemdbgen.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>

namespace {

// Name parts are drawn at random, so a name can start with a lowercase syllable; name()
// capitalises its first letter.
constexpr std::array<std::string_view, 24> kSyllables = {
    "Ash", "bel", "Cor", "dun", "Ela", "fen", "Gra", "hol", "Ivo", "jar", "Kel", "lum",
    "Mor", "nax", "Orn", "pyr", "Qua", "ris", "Sol", "tor", "Umb", "vex", "Wyr", "zan"};
constexpr std::array<std::string_view, 12> kKinds = {"Blade", "Tonic", "Helm",  "Ring",
                                                     "Card",  "Bow",   "Robe",  "Boots",
                                                     "Egg",   "Shard", "Staff", "Mail"};
constexpr std::array<std::string_view, 10> kBonuses = {
    "bonus bStr,", "bonus bAgi,",   "bonus bVit,",   "bonus bInt,", "bonus bDex,",
    "bonus bLuk,", "bonus bMaxHP,", "bonus bMaxSP,", "bonus bDef,", "bonus bAtkRate,"};
// Job, upper and location fields take one of these texts as they stand, empty ones included, so
// some item lines leave those fields blank.
constexpr std::array<std::string_view, 6> kJobs = {"0xFFFFFFFF", "",           "2147483647",
                                                   "6",          "0xFFFFFFFE", "1048575"};
constexpr std::array<std::string_view, 5> kUppers = {"7", "", "15", "$7", "0"};
constexpr std::array<std::string_view, 10> kPlaces = {"2",   "32",  "4",  "16", "64",
                                                      "136", "769", "34", "",   "$8000"};

} // namespace

// Splitmix64: the state advances by a fixed odd constant on each call and the result is a mix of
// it, so a seed fixes the whole sequence of draws.
std::uint64_t ItemDbGenerator::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string ItemDbGenerator::name() {
    std::string text;
    // One to three syllables.
    const std::uint64_t syllables = 1 + below(3);
    for (std::uint64_t i = 0; i < syllables; ++i) {
        text += kSyllables[below(kSyllables.size())];
    }
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += '_';
    text += kKinds[below(kKinds.size())];
    // chance counts in tenths of a percent: 100 is a 10% chance of the "_of_...wood" suffix.
    if (chance(100)) {
        text += "_of_";
        text += kSyllables[below(kSyllables.size())];
        text += "wood";
    }
    if (text.size() > 30) {
        text.resize(30);
    }
    return text;
}

std::string ItemDbGenerator::script() {
    // Scripts run from none to about 300 bytes, with a few of 1,500.
    std::size_t length;
    // Each chance is a fresh draw, so the later shares apply only to what is left: 0.3% of scripts
    // run 1,500 bytes, 35% of the rest are "{}", 6% of the rest after that run 150 to 299 bytes,
    // and the others 10 to 127.
    if (chance(3)) {
        length = 1500;
    } else if (chance(350)) {
        return "{}";
    } else if (chance(60)) {
        length = 150 + below(150);
    } else {
        length = 10 + below(118);
    }
    std::string text = "{";
    while (text.size() < length - 2) {
        text += ' ';
        text += kBonuses[below(kBonuses.size())];
        text += std::to_string(1 + below(20));
        text += ';';
    }
    // Bonuses are added until the text reaches length - 2, then it is cut there and " }" closes
    // it, so the script is exactly length bytes. For length 10: "{ bonus bStr,5;" is cut to "{
    // bonus " and becomes "{ bonus  }".
    text.resize(length - 2);
    text += " }";
    return text;
}

std::string ItemDbGenerator::comment() {
    // 15% of comment lines come out empty.
    if (chance(150)) {
        return {};
    }
    std::string text = "// ";
    text += kKinds[below(kKinds.size())];
    text += " from the ";
    text += kSyllables[below(kSyllables.size())];
    text += kSyllables[below(kSyllables.size())];
    text += " vaults";
    return text;
}

std::string ItemDbGenerator::nextLine() {
    // 3% of lines are comments or empty; these take no item id.
    if (chance(30)) {
        return comment();
    }
    const std::string itemName = name();
    std::string jname = itemName;
    for (char& c : jname) {
        if (c == '_') {
            c = ' ';
        }
    }
    const std::uint64_t type = below(22);
    // A multiple of 50 up to 950, plus up to 99,999 in 30% of lines; the large draw happens even
    // when it is multiplied by zero.
    const std::uint64_t price = below(20) * 50 + below(100000) * (chance(300) ? 1 : 0);
    // Type 5 counts as both weapon and armour; fields that only fit a weapon or armour stay empty
    // on other lines.
    const bool weapon = type == 4 || type == 5;
    const bool armour = type == 5 || type == 6 || type == 10;

    std::string line;
    line.reserve(160);
    line += std::to_string(id_++);
    line += ',';
    line += itemName;
    line += ',';
    line += jname;
    line += ',';
    line += std::to_string(type);
    line += ',';
    line += std::to_string(price);
    line += ',';
    line += std::to_string(price / 2);
    line += ',';
    line += std::to_string(below(3000));
    line += ',';
    line += weapon ? std::to_string(below(300)) : "";
    line += ',';
    line += armour ? std::to_string(below(12)) : "";
    line += ',';
    line += weapon ? std::to_string(1 + below(9)) : "";
    line += ',';
    line += weapon || armour ? std::to_string(below(5)) : "";
    line += ',';
    line += kJobs[below(kJobs.size())];
    line += ',';
    line += kUppers[below(kUppers.size())];
    line += ',';
    line += std::to_string(below(3));
    line += ',';
    line += weapon || armour ? kPlaces[below(kPlaces.size())] : "";
    line += ',';
    line += weapon ? std::to_string(1 + below(4)) : "";
    line += ',';
    line += weapon || armour ? std::to_string(below(99)) : "";
    line += ',';
    line += weapon || armour ? "1" : "";
    line += ',';
    line += weapon || armour ? std::to_string(below(1200)) : "";
    line += ',';
    // The script is the twentieth and last field; the commas in its bonuses lie inside its braces.
    line += script();
    return line;
}

bool WriteGeneratedItemDb(const std::string& path, std::size_t count, std::uint64_t seed) {
    // The file is opened in binary mode so "\r\n" is written byte for byte, and the deleter closes
    // it on every return.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               &std::fclose);
    if (!file) {
        return false;
    }
    ItemDbGenerator generator(seed);
    for (std::size_t i = 0; i < count; ++i) {
        std::string line = generator.nextLine();
        line += "\r\n";
        // A short write stops at once and leaves a partial file behind.
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) {
            return false;
        }
    }
    return std::fflush(file.get()) == 0;
}

double ProcStatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    // Each status line reads as "Key: value kB": the key token is compared with field plus its
    // colon, the number after it is returned and the unit is ignored.
    while (status >> key) {
        if (key == field + ":") {
            double kib = 0;
            status >> kib;
            return kib;
        }
        // Any other key has the rest of its line skipped; a missing field or an unreadable file
        // ends the loop and gives 0.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}
