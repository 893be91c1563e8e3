// Any byte string, in each code page item DBs are commonly written in, comes back byte for byte
// from bytes to text to bytes, and every character shown gives back bytes of its own.
#include "text/codepage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Tallyforge;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const CodePage& Page(std::uint8_t choice) {
    static const CodePage pages[] = {
        CodePage::Build(1252), CodePage::Build(1251),
        CodePage::Build(1250), CodePage::Build(949),
        CodePage::Build(932),  CodePage::Build(950),
        CodePage::Build(936),  CodePage::Build(CodePage::kUtf8),
    };
    return pages[choice % (sizeof pages / sizeof pages[0])];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const CodePage& page = Page(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string text = page.Decode(bytes);
    Check(text.size() <= bytes.size());
    const std::optional<std::string> back = page.Encode(text);
    // NUL has no bytes to give back: a line holds none.
    Check(bytes.find('\0') != std::string_view::npos ? !back : back == bytes);
    return 0;
}
