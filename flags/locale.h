#pragma once
// How the user's locale writes numbers and truth values, as bytes (one byte per character).

#include <string>

namespace Tallyforge {

struct LocaleDescription {
    std::string decimalSeparator;
    std::string groupSeparator;
    std::string trueWord;
    std::string falseWord;
};

} // namespace Tallyforge
