#pragma once
// The twenty field controls of the main window, named in field order. Written out here on
// their own, apart from the window's table, so that a test of the window checks that table
// instead of repeating it.

#include "app/form1.h"

#include <array>
#include <string>
#include <vector>

namespace Tallyforge {

namespace fieldorder {

inline constexpr std::array<const char*, 20> kNames = {
    "LEI_ID",  "LEI_NAME", "LEI_JNAME", "CBI_TYPE",       "LEI_PRICE", "LEI_SELL",  "LEI_WEIGHT",
    "LEI_ATK", "LEI_DEF",  "LEI_RANGE", "LEI_SLOT",       "LEI_JOB",   "LEI_UPPER", "CBI_SEX",
    "LEI_LOC", "LEI_WLV",  "LEI_ELV",   "LEI_REFINEABLE", "LEI_VIEW",  "LEI_SCRIPT"};

// The field (1 to 20) a control shows, by its name; 0 for none.
inline int FieldNumber(const QString& name) {
    for (std::size_t n = 0; n < kNames.size(); ++n) {
        if (name == kNames[n]) {
            return static_cast<int>(n) + 1;
        }
    }
    return 0;
}

// The eighteen field edits, in field order (the drop-downs left out).
inline std::vector<Edit*> Edits(const TForm1& form) {
    std::vector<Edit*> edits;
    for (const char* name : kNames) {
        if (auto* edit = form.findChild<Edit*>(name)) {
            edits.push_back(edit);
        }
    }
    return edits;
}

// The values the twenty controls show, in field order: edits as their text, drop-downs as
// their selected index in decimal.
inline std::vector<std::string> Values(const TForm1& form) {
    std::vector<std::string> values;
    for (const char* name : kNames) {
        if (const auto* edit = form.findChild<Edit*>(name)) {
            values.push_back(edit->Bytes());
        } else {
            values.push_back(std::to_string(form.findChild<ComboBox*>(name)->ItemIndex()));
        }
    }
    return values;
}

} // namespace fieldorder

} // namespace Tallyforge
