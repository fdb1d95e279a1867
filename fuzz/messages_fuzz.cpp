// Decodes arbitrary bodies as every message of every channel and runs them through both dispatchers.
// Input: byte 0 selects the origin and the hooks' answers, byte 1 the frame's code, the rest is the body.
// Only the codec's PackageError may come out of a Decode; anything else (or a sanitizer report) is a fault.
// The same bytes also fill a value of one body (byte 1 picks it) through its field list, which must come back
// equal from Encode + Decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/package.h"
#include "protocol/dispatcher.h"
#include "protocol/hall_dispatcher.h"
#include "protocol/messages.h"

namespace {

using namespace zq;

// Input byte 1 picks an entry modulo the 44 listed, so byte 45 gives index 1, code 1. Code 19 is
// among them, which lets the input try the handler that must never run.
constexpr uint32_t kCodes[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,
                               15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  600, 601, 602, 603,
                               604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 700, 800, 900, 999};

// Decodes the body as T and encodes the result again. A PackageError ends the attempt quietly,
// from the encoding steps too; another exception passes through and ends the run. The decoded
// values are not compared with the second encoding.
template <class T>
void TryDecode(CPackage& frame) {
    try {
        const T message = T::Decode(frame);
        // What was read must encode again.
        auto again = message.Encode();
        again->Finish();
    } catch (const PackageError&) {
    }
}

// The list parameter only carries the types for deduction; its value is not used. The fold over
// the comma runs the types in list order, all on the same frame.
template <class... T>
void DecodeAsEach(CPackage& frame, MessageTypeList<T...>) {
    (TryDecode<T>(frame), ...);
}

// Field values taken from the input; zeros once it runs out.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    // Up to 40 bytes without zeros (a text ends at its first zero byte on the wire).
    std::string Text() {
        std::string text(Byte() % 41, '\0');
        for (char& c : text) c = char(Byte() | 1);
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

template <class T>
void Fill(CInput& in, T& body);

template <class K, class V>
void FillValue(CInput& in, V& v) {
    if constexpr (std::is_same_v<K, wire::U8>) v = in.Byte();
    else if constexpr (std::is_same_v<K, wire::U16>) v = int16_t(uint16_t(in.U32()));
    else if constexpr (std::is_same_v<K, wire::U32>) v = int32_t(in.U32());
    else if constexpr (std::is_same_v<K, wire::I64>) v = uint64_t(in.U32()) << 32 | in.U32();
    else if constexpr (std::is_same_v<K, wire::Str>) v = in.Text();
    else if constexpr (std::is_same_v<K, wire::Rec>) Fill(in, v);
    else static_assert(sizeof(K) == 0, "a kind the generator does not know");
}

template <class T>
void Fill(CInput& in, T& body) {
    wire::ForEachField(T::Fields(), [&](const auto& f) {
        using Kind = typename std::decay_t<decltype(f)>::KindType;
        auto& v = body.*f.m_member;
        if constexpr (std::is_same_v<Kind, wire::Count>) {
            // the count is the length of the records' vector
        } else if constexpr (requires { typename Kind::ListOf; }) {
            v.resize(in.Byte() % 4);
            for (auto& record : v) FillValue<typename Kind::ListOf>(in, record);
        } else if constexpr (requires { typename Kind::TrailingOf; }) {
            FillValue<typename Kind::TrailingOf>(in, v);
        } else {
            FillValue<Kind>(in, v);
        }
    });
}

template <class T>
void RoundTrip(const uint8_t* data, size_t size) {
    CInput in(data, size);
    T body;
    Fill(in, body);
    auto built = body.Encode();
    built->Finish();
    auto received = CPackage::FromBytes(built->Data(), built->Length());
    if (!received || !(T::Decode(*received) == body)) std::abort();
    if (Print(body).rfind(T::kName, 0) != 0) std::abort();
}

// The body numbered `which` (in AllMessageTypes order, modulo their count).
template <class... T>
void RoundTripOne(size_t which, const uint8_t* data, size_t size, MessageTypeList<T...>) {
    size_t i = 0;
    const size_t pick = which % sizeof...(T);
    ((i++ == pick ? RoundTrip<T>(data, size) : void()), ...);
}

// Makes a handler that decodes and drops the message. It does not catch PackageError, and neither
// does the entry point around Dispatch, so an error from a malformed body must be caught by the
// dispatcher or the run fails.
template <class T>
CDispatcher::Hook Decoder() {
    return [](CPackage& frame, const CFrameOrigin&) { T::Decode(frame); };
}

// The hooks' answers for the current input, and the frames ShouldQueue took.
uint8_t g_selector = 0;
std::vector<std::unique_ptr<CPackage>> g_queue;

void RegisterHandlers(CDispatcher& d);

// Every hook installed; with the peer check of the endpoint discovery or without it.
CDispatcher MakeDispatcher(bool withPeerCheck) {
    // The hooks capture no state and read g_selector and g_queue when called. That is why a
    // dispatcher built once can serve every later input.
    CDispatcher d;
    d.SetConversationRecorder([](CPackage& frame, const CFrameOrigin&) {
        switch (frame.Code()) {
            case msgcode::kInstantMessage:
                InstantMessage::Decode(frame);
                break;
            case msgcode::kOfflineMessages:
                OfflineMessages::Decode(frame);
                break;
            case msgcode::kLeaveMessage:
                LeaveMessage::Decode(frame);
                break;
            default:
                std::abort();  // the recorder sees chat lines only
        }
    });
    // Only invitations may arrive here. The body is decoded before the answer is given, so a
    // malformed one throws whatever bit 3 of the selector says.
    d.SetInvitationFilter([](CPackage& frame, const CFrameOrigin&) {
        if (frame.Code() != msgcode::kFriendInvitation) std::abort();
        FriendInvitation::Decode(frame);
        return (g_selector & 8) != 0;
    });
    d.SetMessageSound([](CPackage& frame, const CFrameOrigin&) {
        if (!IsChatLineCode(frame.Code())) std::abort();
    });
    // Bit 2 of the selector turns queueing on. The frame belongs to the entry point, so the queue
    // stores a clone that it owns itself.
    d.SetShouldQueue([](CPackage& frame, const CFrameOrigin&) {
        if ((g_selector & 4) == 0) return false;
        g_queue.push_back(frame.Clone());
        return true;
    });
    if (withPeerCheck) {
        // Accepts the named user when the id's lowest bit equals bit 5 of the selector: with
        // selector 0x30 only odd ids pass. The shift binds tighter than the mask, so the bit is
        // moved down first and then isolated.
        d.SetPeerCheck([](const CFrameOrigin&, int32_t named) { return (named & 1) == (g_selector >> 5 & 1); });
    }
    RegisterHandlers(d);
    return d;
}

void RegisterHandlers(CDispatcher& d) {
    d.Register(msgcode::kLoginReply, Decoder<LoginReply>());
    d.Register(msgcode::kFriendListReply, Decoder<FriendListReply>());
    d.Register(msgcode::kFriendOnline, Decoder<FriendOnline>());
    d.Register(msgcode::kFriendUpdate, Decoder<FriendUpdate>());
    d.Register(msgcode::kFriendOffline, Decoder<FriendOffline>());
    d.Register(msgcode::kFriendInvitation, Decoder<FriendInvitation>());
    d.Register(msgcode::kInvitationResult, Decoder<InvitationResult>());
    d.Register(msgcode::kAddFriendResult, Decoder<AddFriendResult>());
    d.Register(msgcode::kFriendRemoved, Decoder<FriendRemoved>());
    d.Register(msgcode::kEnemyListReply, Decoder<EnemyListReply>());
    d.Register(msgcode::kInstantMessage, Decoder<InstantMessage>());
    d.Register(msgcode::kOfflineMessages, Decoder<OfflineMessages>());
    d.Register(msgcode::kSystemMessage, Decoder<SystemMessage>());
    d.Register(msgcode::kLeaveMessage, Decoder<LeaveMessage>());
    d.Register(msgcode::kProfileReply, Decoder<ProfileReply>());
    d.Register(msgcode::kFriendState, Decoder<FriendState>());
    d.Register(msgcode::kVersionError, Decoder<VersionError>());
    d.Register(msgcode::kMessageAck, Decoder<MessageAck>());
    d.Register(msgcode::kFriendAdded, Decoder<FriendAdded>());
    d.Register(msgcode::kPeerEndpoint, Decoder<PeerEndpointFromServer>());
    d.Register(msgcode::kPeerHello, Decoder<PeerHello>());
    d.Register(msgcode::kGiftNotice, Decoder<GiftNotice>());
    d.Register(19, [](CPackage&, const CFrameOrigin&) { std::abort(); });  // never reached: 19 is no code
}

// As in the other dispatcher, the handlers let PackageError out, so catching it is left to the
// hall dispatcher's Dispatch.
CHallDispatcher MakeHallDispatcher() {
    CHallDispatcher d;
    d.Register(msgcode::kHallHello, [](CPackage& f) { HallHelloFromHall::Decode(f); });
    d.Register(msgcode::kHallAddFriend, [](CPackage& f) { HallAddFriend::Decode(f); });
    d.Register(msgcode::kHallAddEnemy, [](CPackage& f) { HallAddEnemy::Decode(f); });
    d.Register(msgcode::kHallForwardText, [](CPackage& f) { HallForwardText::Decode(f); });
    d.Register(msgcode::kHallExit, [](CPackage& f) { HallExit::Decode(f); });
    d.Register(msgcode::kHallShowWindow, [](CPackage& f) { HallShowWindow::Decode(f); });
    d.Register(msgcode::kFriendIdList, [](CPackage&) { std::abort(); });  // the client's own code
    return d;
}

// Maps the two lowest selector bits to an origin: 0 server over TCP, 1 server over UDP, 2 a peer
// with a user if one can be read, 3 a peer without a user.
CFrameOrigin OriginOf(uint8_t selector, CPackage& frame) {
    switch (selector & 3) {
        case 0:
            return CFrameOrigin::ServerTcp();
        case 1:
            return CFrameOrigin::ServerUdp(7);
        case 2: {
            // A peer connection kept with the user the body names, when it names one.
            std::optional<int32_t> user;
            // With fewer than four bytes left there is no id to read, and the peer stays without a
            // user. The rewind undoes the read, so that the dispatcher does not start behind the
            // id.
            if (frame.Remaining() >= 4) {
                user = frame.ReadU32();
                frame.Rewind();
            }
            return CFrameOrigin::Peer(8, user);
        }
        default:
            return CFrameOrigin::Peer(9, std::nullopt);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t selector = data[0];
    const uint32_t code = kCodes[data[1] % (sizeof(kCodes) / sizeof(kCodes[0]))];
    const size_t bodySize = size - 2;

    std::vector<uint8_t> bytes(kFrameHeaderSize + bodySize);
    const uint32_t length = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(length >> (8 * i));
        bytes[4 + i] = uint8_t(code >> (8 * i));
    }
    if (bodySize) std::memcpy(bytes.data() + kFrameHeaderSize, data + 2, bodySize);
    auto frame = CPackage::FromBytes(bytes.data(), bytes.size());
    if (!frame) std::abort();

    DecodeAsEach(*frame, AllMessageTypes{});
    RoundTripOne(data[1], data + 2, bodySize, AllMessageTypes{});

    static CDispatcher plain = MakeDispatcher(false);
    static CDispatcher checked = MakeDispatcher(true);
    static CHallDispatcher hall = MakeHallDispatcher();

    g_selector = selector;
    g_queue.clear();
    const CFrameOrigin origin = OriginOf(selector, *frame);
    const DispatchResult result = (selector & 16 ? checked : plain).Dispatch(*frame, origin);
    if (result == DispatchResult::kQueued && g_queue.size() != 1) std::abort();
    // A queued copy is handled later as the original would have been.
    for (auto& copy : g_queue) {
        if (copy->Length() != frame->Length() || std::memcmp(copy->Data(), frame->Data(), frame->Length()) != 0)
            std::abort();
        DecodeAsEach(*copy, AllMessageTypes{});
    }

    hall.Dispatch(*frame);
    return 0;
}
