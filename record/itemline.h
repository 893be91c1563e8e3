#pragma once
// One line of the item DB: twenty comma-separated fields, or a comment. Fields 1 to 19 are
// cut at commas counted from the start; the script (field 20) is found by its first "{" and
// may hold commas of its own.

#include <array>
#include <string>
#include <string_view>

namespace Tallyforge {

enum FieldNumber : int {
    FieldId = 1,
    FieldName,
    FieldJName,
    FieldType,
    FieldPrice,
    FieldSell,
    FieldWeight,
    FieldAtk,
    FieldDef,
    FieldRange,
    FieldSlot,
    FieldJob,
    FieldUpper,
    FieldSex,
    FieldLoc,
    FieldWlv,
    FieldElv,
    FieldRefineable,
    FieldView,
    FieldScript
};

constexpr int kFieldCount = FieldScript; // fields 1..20
constexpr int kScriptField = FieldScript;

// Empty lines and lines starting with "/" are never split into fields nor rebuilt.
bool IsCommentLine(std::string_view line);

// Field number (1..19) of a record line.
std::string ReadField(std::string_view line, int number);

// The script: from the first "{" to the end of the line, whole; empty without a "{".
// The line must not be empty (ERangeError otherwise); record lines never are.
std::string ReadScript(std::string_view line);

using ItemFields = std::array<std::string, kFieldCount>; // [0] is field 1

// The values a record line holds, each read once: fields 1 to 19, and the script whole (empty
// for an empty line). The inverse of ComposeLine for every line that has a script.
ItemFields ReadValues(std::string_view line);

// Twenty values joined by exactly nineteen ',' (values written unchanged; script last).
std::string ComposeLine(const ItemFields& values);

// The line with field `number` (1 to 20) replaced by `value`, every other byte kept. Field n
// (1 to 19) is the span that ReadField reads; the script runs from the first "{" to the end,
// and is empty and at the end in a line without "{". A line whose commas do not reach field n
// gets the commas it lacks up to nineteen directly before its first "{" (at the end without
// one), so that the new value is read back as field n and the script stays the script.
std::string ReplaceField(std::string_view line, int number, std::string_view value);

} // namespace Tallyforge
