// The line search against a plain one written here, one character at a time. From the input
// come a code page's lead bytes (none, a real double-byte code page's, or an invented set), a
// case fold (none, ASCII, or ASCII or nothing with joins of bytes and of pairs), a text, and
// lines in a store as loaded, with some replaced, inserted and removed. Every line must be found
// in, and begun by, the text as the plain search says, and FindLine must give the plain search's
// line from every place, both ways.
//
// The fold joins bytes only with bytes that start no character of two and pairs only with pairs
// that begin with a lead byte, as a code page's fold does: a byte and a character of two never
// match one another.
#include "core/casefold.h"
#include "core/linesearch.h"
#include "core/linestore.h"
#include "text/codepage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Tallyforge;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

unsigned char At(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

const LeadBytes& RealLeadBytes(std::uint8_t choice) {
    static const CodePage pages[] = {CodePage::Build(949), CodePage::Build(932),
                                     CodePage::Build(936), CodePage::Build(950)};
    return pages[choice % (sizeof pages / sizeof pages[0])].LeadBytes();
}

// Lead bytes are at 0x80 and above, as in every double-byte code page: the ASCII letters stay
// single-byte characters.
LeadBytes ChooseLeadBytes(FuzzedDataProvider& in) {
    LeadBytes lead{};
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: // single-byte
        break;
    case 1:
        lead = RealLeadBytes(in.ConsumeIntegral<std::uint8_t>());
        break;
    case 2: { // one range
        const auto a = in.ConsumeIntegralInRange<unsigned>(0x80, 0xFF);
        const auto b = in.ConsumeIntegralInRange<unsigned>(a, 0xFF);
        for (unsigned byte = a; byte <= b; ++byte) {
            lead[byte] = true;
        }
        break;
    }
    default: // any set
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            lead[byte] = in.ConsumeBool();
        }
        break;
    }
    return lead;
}

CaseFold ChooseFold(FuzzedDataProvider& in, const LeadBytes& lead) {
    CaseFold fold = in.ConsumeBool() ? CaseFold::Ascii() : CaseFold();
    const int byteJoins = in.ConsumeIntegralInRange(0, 8);
    for (int k = 0; k < byteJoins; ++k) {
        const auto a = in.ConsumeIntegral<unsigned char>();
        const auto b = in.ConsumeIntegral<unsigned char>();
        if (!lead[a] && !lead[b]) {
            fold.JoinBytes(a, b);
        }
    }
    const int pairJoins = in.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < pairJoins; ++k) {
        const auto a = in.ConsumeIntegral<std::uint16_t>();
        const auto b = in.ConsumeIntegral<std::uint16_t>();
        if (lead[a >> 8] && lead[b >> 8]) {
            fold.JoinPairs(a, b);
        }
    }
    return fold;
}

// The plain search: the line and the text cut into characters from their starts (a lead byte
// and the byte after it are one; a lead byte at the end is one by itself), compared character
// by character, folded or as they are.
class PlainSearch {
public:
    PlainSearch(std::string text, bool matchCase, const LeadBytes& lead, const CaseFold& fold)
        : text_(std::move(text)), matchCase_(matchCase), lead_(lead), fold_(fold) {}

    bool Found(std::string_view line) const {
        if (text_.empty()) {
            return true;
        }
        for (std::size_t at = 0; at < line.size(); at += Length(line, at)) {
            if (MatchesAt(line, at)) {
                return true;
            }
        }
        return false;
    }

    bool Begins(std::string_view line) const { return MatchesAt(line, 0); }

    // The first line holding the text in the order the editor searches in.
    std::optional<std::size_t> FindLine(const std::vector<std::string>& lines, std::size_t from,
                                        bool forwards) const {
        const std::size_t count = lines.size();
        std::vector<std::size_t> order;
        if (from >= count) {
            for (std::size_t k = 0; k < count; ++k) {
                order.push_back(forwards ? k : count - 1 - k);
            }
        } else {
            for (std::size_t k = 1; k <= count; ++k) {
                order.push_back(forwards ? (from + k) % count : (from + count - k) % count);
            }
        }
        for (const std::size_t i : order) {
            if (Found(lines[i])) {
                return i;
            }
        }
        return std::nullopt;
    }

private:
    std::size_t Length(std::string_view s, std::size_t i) const {
        return i + 1 < s.size() && lead_[At(s, i)] ? 2 : 1;
    }

    // `at` is where a character of the line starts.
    bool MatchesAt(std::string_view line, std::size_t at) const {
        if (line.size() - at < text_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < text_.size();) {
            const std::size_t mine = Length(text_, i);
            const std::size_t theirs = Length(line, at + i);
            if (mine == 2) {
                if (theirs != 2) {
                    return false;
                }
                const unsigned char a = At(text_, i), b = At(text_, i + 1);
                const unsigned char c = At(line, at + i), d = At(line, at + i + 1);
                if (matchCase_ ? a != c || b != d : fold_.Pair(a, b) != fold_.Pair(c, d)) {
                    return false;
                }
            } else {
                // A single byte; at the text's end a lone lead byte, which may meet the first
                // byte of a character of two.
                const unsigned char a = At(text_, i), c = At(line, at + i);
                if (matchCase_ ? a != c : fold_.Byte(a) != fold_.Byte(c)) {
                    return false;
                }
                if (theirs == 2 && i + 1 < text_.size()) {
                    return false;
                }
            }
            i += mine;
        }
        return true;
    }

    std::string text_;
    bool matchCase_;
    const LeadBytes& lead_;
    const CaseFold& fold_;
};

// A line holds no break and no NUL.
std::string LineBytes(std::string bytes) {
    for (char& c : bytes) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = '.';
        }
    }
    return bytes;
}

// The text in other characters that fold as its own do, so that lines hold it often: each byte
// and each character of two replaced by one that matches it without case.
std::string Disguised(FuzzedDataProvider& in, const std::string& text, const LeadBytes& lead,
                      const CaseFold& fold) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (lead[At(out, i)] && i + 1 < out.size()) {
            const auto code = static_cast<std::uint16_t>(At(out, i) << 8 | At(out, i + 1));
            const std::vector<std::uint16_t> like = fold.PairsLike(code);
            const std::uint16_t other =
                like[in.ConsumeIntegralInRange<std::size_t>(0, like.size() - 1)];
            out[i] = static_cast<char>(other >> 8);
            out[++i] = static_cast<char>(other & 0xFF);
            continue;
        }
        const std::vector<unsigned char> like = fold.BytesLike(At(out, i));
        out[i] =
            static_cast<char>(like[in.ConsumeIntegralInRange<std::size_t>(0, like.size() - 1)]);
    }
    return out;
}

std::string MakeLine(FuzzedDataProvider& in, const std::string& text, const LeadBytes& lead,
                     const CaseFold& fold) {
    std::string line;
    const int pieces = in.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < pieces; ++k) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            line += text;
            break;
        case 1:
            line += Disguised(in, text, lead, fold);
            break;
        case 2: // a long run of one byte, for the scan by 32 and 16 bytes and its tail
            line += std::string(in.ConsumeIntegralInRange<std::size_t>(0, 100),
                                static_cast<char>(in.ConsumeIntegral<unsigned char>()));
            break;
        default:
            line += in.ConsumeRandomLengthString(48);
            break;
        }
    }
    return LineBytes(std::move(line));
}

LineStore StoreOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    ByteBuffer buffer(text.size());
    if (!text.empty()) {
        std::memcpy(buffer.data(), text.data(), text.size());
    }
    return LineStore::FromFileText(std::move(buffer));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const LeadBytes lead = ChooseLeadBytes(in);
    const CaseFold fold = ChooseFold(in, lead);
    const bool matchCase = in.ConsumeBool();
    const std::string text = in.ConsumeRandomLengthString(12);

    std::vector<std::string> lines(in.ConsumeIntegralInRange<std::size_t>(0, 24));
    for (std::string& line : lines) {
        line = MakeLine(in, text, lead, fold);
    }
    LineStore store = StoreOf(lines);
    // Edits amid the lines as loaded: the search reads replaced and inserted lines apart, and
    // skips the bytes of removed ones.
    const int edits = in.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < edits; ++k) {
        const int what = in.ConsumeIntegralInRange(0, 2);
        const auto at = in.ConsumeIntegralInRange<std::size_t>(0, lines.size());
        if (what == 0 && at < lines.size()) {
            lines[at] = MakeLine(in, text, lead, fold);
            store.ReplaceLine(at, lines[at]);
        } else if (what == 1) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                         MakeLine(in, text, lead, fold));
            store.InsertLine(at, lines[at], LineBreak::CrLf);
        } else if (what == 2 && at < lines.size()) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            store.DeleteLine(at);
        }
    }
    Check(store.size() == lines.size());

    const LineSearch search(text, matchCase, lead, fold);
    const PlainSearch plain(text, matchCase, lead, fold);
    for (const std::string& line : lines) {
        // In a block of exactly its size, so that the sanitizer sees a read past its end.
        const std::unique_ptr<char[]> bytes(new char[line.size()]);
        std::memcpy(bytes.get(), line.data(), line.size());
        const std::string_view alone(bytes.get(), line.size());
        Check(search.FoundIn(alone) == plain.Found(alone));
        Check(search.BeginsLine(alone) == plain.Begins(alone));
    }
    for (std::size_t from = 0; from <= lines.size() + 1; ++from) {
        for (const bool forwards : {true, false}) {
            Check(search.FindLine(store, from, forwards) == plain.FindLine(lines, from, forwards));
        }
    }
    return 0;
}
