#pragma once
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "core/package.h"
#include "protocol/messages.h"

namespace zq::test {

// The reading copy a receiver would get of a built frame.
inline std::unique_ptr<CPackage> Received(CPackage& built) {
    built.Finish();
    return CPackage::FromBytes(built.Data(), built.Length());
}

template <class T>
std::unique_ptr<CPackage> Received(const T& message) {
    auto built = message.Encode();
    return Received(*built);
}

// A reading frame with the given code over raw body bytes.
inline std::unique_ptr<CPackage> FrameOf(uint32_t code, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes(kFrameHeaderSize + body.size(), 0);
    const uint32_t length = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(length >> (8 * i));
        bytes[4 + i] = uint8_t(code >> (8 * i));
    }
    if (!body.empty()) std::memcpy(bytes.data() + kFrameHeaderSize, body.data(), body.size());
    return CPackage::FromBytes(bytes.data(), bytes.size());
}

template <class L>
struct TupleOf;
template <class... T>
struct TupleOf<MessageTypeList<T...>> {
    using type = std::tuple<T...>;
};
using MessageSamples = TupleOf<AllMessageTypes>::type;

// One filled value of every body, every field distinct, in the order of AllMessageTypes.
MessageSamples MakeSamples();

}  // namespace zq::test
