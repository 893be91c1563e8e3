#pragma once
// The user's locale, as the upper-flag reading needs it.

#include "flags/upperflags.h"

class QLocale;

namespace Tallyforge {

// The separators of locale as bytes. A separator with no Latin-1 byte cannot appear in the
// 8-bit Upper text: a blank one (such as the narrow no-break space some locales group with)
// becomes a plain space, the right single quotation mark an apostrophe, any other decimal
// separator "." and any other group separator nothing.
// Qt knows no words for true and false, so they are "True" and "False".
LocaleDescription LocaleDescriptionOf(const QLocale& locale);

} // namespace Tallyforge
