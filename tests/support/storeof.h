#pragma once
// A line store made from file text given as bytes, split the way a loaded file is.

#include "core/linestore.h"

#include <QByteArrayView>

#include <cstring>

inline LineStore storeOf(QByteArrayView text) {
    ByteBuffer buffer(static_cast<std::size_t>(text.size()));
    if (!text.isEmpty()) {
        std::memcpy(buffer.data(), text.data(), buffer.size());
    }
    return LineStore::fromFileText(std::move(buffer));
}
