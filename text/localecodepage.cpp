/*
 * Picks a Windows ANSI code page for a POSIX locale string. ChosenLocale takes the first non-empty
 * of the three strings it is given, in the order passed. CodePageForLocale splits that string into
 * language, territory and modifier, looks the language up, and answers 1252 for anything not
 * listed. The charset part is never consulted, so a UTF-8 locale still yields an ANSI page.
 */
#include "text/systemcodepage.h"

#include <algorithm>
#include <array>
#include <string>

namespace Tallyforge {

namespace {

struct Language {
    std::string_view name;
    int codePage;
};

// Windows' ANSI code page by language, where it is not 1252.
constexpr std::array kLanguages{
    Language{"ko", 949},
    Language{"ja", 932},
    Language{"th", 874},
    Language{"vi", 1258},
    // Cyrillic
    Language{"ru", 1251},
    Language{"uk", 1251},
    Language{"be", 1251},
    Language{"bg", 1251},
    Language{"mk", 1251},
    Language{"sr", 1251},
    Language{"kk", 1251},
    Language{"ky", 1251},
    Language{"tt", 1251},
    Language{"mn", 1251},
    Language{"tg", 1251},
    Language{"ba", 1251},
    Language{"cv", 1251},
    Language{"os", 1251},
    Language{"sah", 1251},
    Language{"ce", 1251},
    // Central European
    Language{"pl", 1250},
    Language{"cs", 1250},
    Language{"sk", 1250},
    Language{"hu", 1250},
    Language{"sl", 1250},
    Language{"hr", 1250},
    Language{"bs", 1250},
    Language{"ro", 1250},
    Language{"sq", 1250},
    Language{"hsb", 1250},
    Language{"dsb", 1250},
    Language{"tk", 1250},
    Language{"el", 1253},
    Language{"tr", 1254},
    Language{"az", 1254},
    Language{"uz", 1254},
    Language{"he", 1255},
    Language{"iw", 1255},
    Language{"yi", 1255},
    Language{"ar", 1256},
    Language{"fa", 1256},
    Language{"ur", 1256},
    Language{"ps", 1256},
    Language{"ug", 1256},
    Language{"ckb", 1256},
    Language{"sd", 1256},
    Language{"lt", 1257},
    Language{"lv", 1257},
    Language{"et", 1257},
};

bool IsOneOf(std::string_view territory, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), territory) != list.end();
}

} // namespace

// The view points into the chosen string and is valid only as long as that string lives. With none
// set, the result is empty, which CodePageForLocale maps to 1252.
std::string_view ChosenLocale(const char* lcAll, const char* lcCtype, const char* lang) {
    for (const char* text : {lcAll, lcCtype, lang}) {
        if (text != nullptr && *text != '\0') {
            return text;
        }
    }
    return {};
}

int CodePageForLocale(std::string_view locale) {
    // language[_territory][.charset][@modifier]
    const std::size_t modifierAt = locale.find('@');
    const std::string_view modifier =
        modifierAt == std::string_view::npos ? std::string_view() : locale.substr(modifierAt + 1);
    // The name ends at the first '.' or '@'. With neither present, both finds give npos and the
    // whole string is kept. For "zh_TW.UTF-8" this yields language "zh" and territory "TW", hence
    // 950.
    const std::string_view name = locale.substr(0, std::min(locale.find('.'), modifierAt));
    const std::size_t territoryAt = name.find('_');
    const std::string_view language = name.substr(0, territoryAt);
    const std::string_view territory =
        territoryAt == std::string_view::npos ? std::string_view() : name.substr(territoryAt + 1);

    if (language == "zh") {
        return IsOneOf(territory, {"TW", "HK", "MO"}) ? 950 : 936;
    }
    // These checks come before the table lookup, because the table maps sr to 1251 and uz to 1254.
    // For example, "sr_RS@latin" gives 1250.
    if (language == "sr" && modifier == "latin") {
        return 1250;
    }
    if (language == "uz" && modifier == "cyrillic") {
        return 1251;
    }
    const auto found = std::find_if(kLanguages.begin(), kLanguages.end(),
                                    [&](const Language& l) { return l.name == language; });
    return found != kLanguages.end() ? found->codePage : 1252;
}

} // namespace Tallyforge
