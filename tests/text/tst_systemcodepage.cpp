// The code page chosen from the text of the locale variables: the language decides, whatever
// the locale's own character set.

#include "tests/support/rows.h"
#include "text/systemcodepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tallyforge;

namespace {

TEST(SystemCodePage, ByTheLanguageOfTheLocaleText) {
    const struct {
        const char* name;
        int codePage;
    } rows[] = {
        {"ko_KR.UTF-8", 949},
        {"ja_JP.UTF-8", 932},
        {"zh_CN.UTF-8", 936},
        {"zh_SG.GBK", 936},
        {"zh_TW.UTF-8", 950},
        {"zh_HK.Big5-HKSCS", 950},
        {"ru_RU.UTF-8", 1251},
        {"ru_RU.KOI8-R", 1251},
        {"uk_UA", 1251},
        {"sr_RS@latin", 1250},
        {"sr_RS", 1251},
        {"pl_PL.UTF-8", 1250},
        {"el_GR.UTF-8", 1253},
        {"tr_TR.UTF-8", 1254},
        {"he_IL.UTF-8", 1255},
        {"fa_IR", 1256},
        {"lt_LT.UTF-8", 1257},
        {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},
        {"de_DE.UTF-8", 1252},
        {"en_US", 1252},
        {"C", 1252},
        {"POSIX", 1252},
        {"C.UTF-8", 1252},
        {"", 1252},
        {"kok_IN", 1252},
    };
    forEachRow(rows, [](const auto& row) { EXPECT_EQ(CodePageForLocale(row.name), row.codePage); });
}

TEST(SystemCodePage, TheFirstNonEmptyVariableDecides) {
    const struct {
        const char* name;
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        std::string_view chosen;
    } rows[] = {
        {"LC_ALL over LANG", "ru_RU.UTF-8", nullptr, "ko_KR.UTF-8", "ru_RU.UTF-8"},
        {"LC_ALL over LC_CTYPE", "ja_JP", "ko_KR", "", "ja_JP"},
        {"LC_CTYPE over LANG", nullptr, "el_GR", "de_DE", "el_GR"},
        {"an empty LC_ALL does not count", "", "", "pl_PL", "pl_PL"},
        {"LANG alone", nullptr, nullptr, "ko_KR.UTF-8", "ko_KR.UTF-8"},
        {"none", nullptr, nullptr, nullptr, ""},
    };
    forEachRow(rows, [](const auto& row) {
        EXPECT_EQ(ChosenLocale(row.lcAll, row.lcCtype, row.lang), row.chosen);
    });
}

// The code page of the system the tests run on, where the run knows it: scripts/windows/test
// says which through TF_EXPECTED_CODE_PAGE when it runs this under Wine with a Korean and a
// Russian locale.
TEST(SystemCodePage, AsTheSystemReportsIt) {
    const char* expected = std::getenv("TF_EXPECTED_CODE_PAGE");
    if (expected == nullptr) {
        GTEST_SKIP() << "TF_EXPECTED_CODE_PAGE does not say which code page this system has";
    }
    EXPECT_EQ(SystemCodePage(), std::atoi(expected));
}

} // namespace
