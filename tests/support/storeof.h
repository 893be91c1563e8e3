#pragma once
// A line store made from file text given as bytes, split the way a loaded file is, and a store's
// lines as bytes again.

#include "core/linestore.h"
#include "tests/support/bytes.h"

#include <QByteArrayList>
#include <QByteArrayView>

#include <cstring>

namespace Tallyforge {

inline LineStore storeOf(QByteArrayView text) {
    ByteBuffer buffer(static_cast<std::size_t>(text.size()));
    if (!text.isEmpty()) {
        std::memcpy(buffer.data(), text.data(), buffer.size());
    }
    return LineStore::FromFileText(std::move(buffer));
}

inline QByteArrayList linesOf(const LineStore& store) {
    QByteArrayList lines;
    for (std::size_t i = 0; i < store.size(); ++i) {
        lines.append(bytes(store.Line(i)));
    }
    return lines;
}

} // namespace Tallyforge
