#pragma once
// The list's keyboard search over the stored bytes. No Qt.

#include "core/casefold.h"
#include "core/linesearch.h"
#include "core/linestore.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace Tallyforge {

// The first line, from `from` on and then from the top, that begins with `prefix`, without
// regard to case as `fold` says (by default the letters A-Z and a-z), every other character as
// it is. None when no line does, or when the prefix is empty.
std::optional<std::size_t> FindLineStartingWith(const LineStore& lines, std::string_view prefix,
                                                std::size_t from, const LeadBytes& leadBytes = {},
                                                const CaseFold& fold = CaseFold::Ascii());

} // namespace Tallyforge
