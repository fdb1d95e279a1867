#pragma once
// The machinery behind the catalogue: a body is declared once, as `static constexpr auto Fields()` returning
// a tuple of Field{name, &Body::member, kind} in wire order, and everything else walks that list: writing,
// reading, equality, the printed line and the fuzzer's generator. A field written but not read, or two fields
// read in another order than written, cannot be expressed.
//
// Kinds and the members they go with:
//   U8   uint8_t      one byte
//   U16  int32_t      two bytes, read sign-extended
//   U32  int32_t      four bytes little-endian
//   I64  uint64_t     two u32 halves, low first
//   Str  std::string  u16 byte count, then the bytes (cut at 512 on write, at the first zero on read)
//   List<E>           std::vector: a u32 count, then the records (E: U32 for plain ids, Rec for a struct
//                     with its own Fields())
//   Count + Records<E> the same list with other fields between its count and its records
//   Trailing<K>       a fixed-size last field older senders leave out: read only when the body still holds it
//
// A count is the sender's claim: it is taken as signed (negative means no records), nothing is reserved
// from it, and a count beyond the body runs into the codec's over-read error.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/package.h"

namespace zq::wire {

struct U8 {};
struct U16 {};
struct U32 {};
struct I64 {};
struct Str {};
struct Rec {};
template <class E>
struct List {
    using ListOf = E;
    static constexpr bool kWithCount = true;
};
struct Count {};
template <class E>
struct Records {
    using ListOf = E;
    static constexpr bool kWithCount = false;
};
template <class K>
struct Trailing {
    using TrailingOf = K;
};

template <class Body, class Member, class Kind>
struct Field {
    constexpr Field(const char* name, Member Body::*member, Kind) : m_name(name), m_member(member) {}
    using BodyType = Body;
    using MemberType = Member;
    using KindType = Kind;
    const char* m_name;
    Member Body::*m_member;
};

template <class Fn, class... F>
constexpr void ForEachField(const std::tuple<F...>& fields, Fn&& fn) {
    std::apply([&](const auto&... f) { (fn(f), ...); }, fields);
}

// ---- checks of the declarations ------------------------------------------------------------------

template <class Kind, class Member>
constexpr bool KindFits() {
    if constexpr (std::is_same_v<Kind, U8>) return std::is_same_v<Member, uint8_t>;
    else if constexpr (std::is_same_v<Kind, U16> || std::is_same_v<Kind, U32>) return std::is_same_v<Member, int32_t>;
    else if constexpr (std::is_same_v<Kind, I64>) return std::is_same_v<Member, uint64_t>;
    else if constexpr (std::is_same_v<Kind, Str>) return std::is_same_v<Member, std::string>;
    else return true;  // lists and trailing fields are checked where they are walked
}

template <class K>
constexpr uint32_t FixedSize() {
    if constexpr (std::is_same_v<K, U8>) return 1;
    else if constexpr (std::is_same_v<K, U16>) return 2;
    else if constexpr (std::is_same_v<K, U32>) return 4;
    else if constexpr (std::is_same_v<K, I64>) return 8;
    else return 0;
}

// The number of members an aggregate has (each one takes an initialiser).
struct AnyValue {
    template <class T>
    operator T() const;
};
template <class T, class... A>
constexpr size_t MemberCount(A... a) {
    if constexpr (requires { T{a..., AnyValue{}}; }) return MemberCount<T>(a..., AnyValue{});
    else return sizeof...(A);
}

// Members the field list names (a Count shares its member with the Records after it).
template <class T>
constexpr size_t ListedMembers() {
    size_t n = 0;
    ForEachField(T::Fields(), [&](const auto& f) {
        using Kind = typename std::decay_t<decltype(f)>::KindType;
        if constexpr (!std::is_same_v<Kind, Count>) ++n;
    });
    return n;
}

// Every member is listed once; no member is left out of the wire form.
template <class T>
constexpr bool Listed() {
    return MemberCount<T>() == ListedMembers<T>();
}

// ---- writing -------------------------------------------------------------------------------------

// Field by field through the frame, which grows as it goes.
struct FrameSink {
    CPackage& m_frame;
    void U8(uint8_t v) { m_frame.WriteU8(v); }
    void U16(uint16_t v) { m_frame.WriteU16(v); }
    void U32(uint32_t v) { m_frame.WriteU32(v); }
    void I64(uint64_t v) { m_frame.WriteI64(v); }
    void String(std::string_view v) { m_frame.WriteString(v); }
};

template <class Sink, class T>
void WriteFields(Sink& out, const T& body);

template <class K, class Sink, class V>
void WriteValue(Sink& out, const V& v) {
    if constexpr (std::is_same_v<K, U8>) out.U8(v);
    else if constexpr (std::is_same_v<K, U16>) out.U16(uint16_t(v));
    else if constexpr (std::is_same_v<K, U32>) out.U32(uint32_t(v));
    else if constexpr (std::is_same_v<K, I64>) out.I64(v);
    else if constexpr (std::is_same_v<K, Str>) out.String(v);
    else if constexpr (std::is_same_v<K, Rec>) WriteFields(out, v);
    else static_assert(sizeof(K) == 0, "not a value kind");
}

template <class Sink, class T>
void WriteFields(Sink& out, const T& body) {
    ForEachField(T::Fields(), [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        using Kind = typename F::KindType;
        const auto& v = body.*f.m_member;
        static_assert(KindFits<Kind, typename F::MemberType>(), "kind and member type differ");
        if constexpr (std::is_same_v<Kind, Count>) {
            out.U32(uint32_t(v.size()));
        } else if constexpr (requires { typename Kind::ListOf; }) {
            if constexpr (Kind::kWithCount) out.U32(uint32_t(v.size()));
            for (const auto& record : v) WriteValue<typename Kind::ListOf>(out, record);
        } else if constexpr (requires { typename Kind::TrailingOf; }) {
            WriteValue<typename Kind::TrailingOf>(out, v);
        } else {
            WriteValue<Kind>(out, v);
        }
    });
}

// The most a body can take, each string at its full length: when the frame has that much room, no write
// on the way would have grown it.
template <class T>
size_t WriteBound(const T& body);

template <class K, class V>
size_t ValueBound(const V& v) {
    if constexpr (std::is_same_v<K, Str>) return 2 + v.size();
    else if constexpr (std::is_same_v<K, Rec>) return WriteBound(v);
    else return FixedSize<K>();
}

template <class T>
size_t WriteBound(const T& body) {
    size_t bound = 0;
    ForEachField(T::Fields(), [&](const auto& f) {
        using Kind = typename std::decay_t<decltype(f)>::KindType;
        const auto& v = body.*f.m_member;
        if constexpr (std::is_same_v<Kind, Count>) {
            bound += 4;
        } else if constexpr (requires { typename Kind::ListOf; }) {
            if constexpr (Kind::kWithCount) bound += 4;
            for (const auto& record : v) bound += ValueBound<typename Kind::ListOf>(record);
        } else if constexpr (requires { typename Kind::TrailingOf; }) {
            bound += FixedSize<typename Kind::TrailingOf>();
        } else {
            bound += ValueBound<Kind>(v);
        }
    });
    return bound;
}

template <class T>
void WriteBody(CPackage& frame, const T& body) {
    if (auto direct = frame.WriteDirect(WriteBound(body))) {
        WriteFields(*direct, body);
        direct->Commit();
    } else {
        FrameSink sink{frame};
        WriteFields(sink, body);
    }
}

// ---- reading -------------------------------------------------------------------------------------

using Reader = CPackage::CBodyReader;

template <class T>
void ReadFields(Reader& in, T& body);

template <class K, class V>
void ReadValue(Reader& in, V& v) {
    if constexpr (std::is_same_v<K, U8>) v = in.U8();
    else if constexpr (std::is_same_v<K, U16>) v = in.U16();  // int16_t widened: sign-extended
    else if constexpr (std::is_same_v<K, U32>) v = in.U32();
    else if constexpr (std::is_same_v<K, I64>) v = in.I64();
    else if constexpr (std::is_same_v<K, Str>) v.assign(in.StringView());
    else if constexpr (std::is_same_v<K, Rec>) ReadFields(in, v);
    else static_assert(sizeof(K) == 0, "not a value kind");
}

inline uint32_t ReadCount(Reader& in) {
    const int32_t count = in.U32();
    return count < 0 ? 0 : uint32_t(count);
}

template <class T>
void ReadFields(Reader& in, T& body) {
    uint32_t pendingCount = 0;  // a Count read ahead of its Records
    ForEachField(T::Fields(), [&](const auto& f) {
        using Kind = typename std::decay_t<decltype(f)>::KindType;
        auto& v = body.*f.m_member;
        if constexpr (std::is_same_v<Kind, Count>) {
            pendingCount = ReadCount(in);
        } else if constexpr (requires { typename Kind::ListOf; }) {
            // Nothing is reserved from the count; each record takes bytes, so an overclaim ends in the error.
            const uint32_t count = Kind::kWithCount ? ReadCount(in) : pendingCount;
            v.clear();
            for (uint32_t i = 0; i < count; ++i) ReadValue<typename Kind::ListOf>(in, v.emplace_back());
        } else if constexpr (requires { typename Kind::TrailingOf; }) {
            using K = typename Kind::TrailingOf;
            static_assert(FixedSize<K>() > 0, "only a fixed-size field can be left out");
            if (in.Remaining() >= FixedSize<K>()) ReadValue<K>(in, v);
        } else {
            ReadValue<Kind>(in, v);
        }
    });
}

template <class T>
void ReadBody(CPackage& frame, T& body) {
    Reader in = frame.ReadDirect();
    ReadFields(in, body);
    in.Commit();
}

template <class T>
std::unique_ptr<CPackage> Encode(const T& body) {
    auto frame = std::make_unique<CPackage>(T::kCode, kDefaultFrameCapacity);
    WriteBody(*frame, body);
    return frame;
}

template <class T>
T Decode(CPackage& frame) {
    frame.Rewind();
    T body;
    ReadBody(frame, body);
    return body;
}

// ---- reading without copies ----------------------------------------------------------------------

// A body read in place: its strings are views into the frame's bytes, valid while the frame lives and is not
// written to; the rest are values. For bodies without lists: what a relay needs to route a line it forwards
// as it came (View<InstantMessage>(frame).Get<&InstantMessage::m_receiverId>()), with no text copied.
template <class T>
class View {
    using FieldList = decltype(T::Fields());
    static constexpr size_t kCount = std::tuple_size_v<FieldList>;
    template <class F>
    using ValueOf =
        std::conditional_t<std::is_same_v<typename F::KindType, Str>, std::string_view, typename F::MemberType>;
    template <class L>
    struct Values;
    template <class... F>
    struct Values<std::tuple<F...>> {
        using type = std::tuple<ValueOf<F>...>;
    };

public:
    explicit View(CPackage& frame) {
        frame.Rewind();
        Reader in = frame.ReadDirect();
        Read(in, std::make_index_sequence<kCount>{});
        in.Commit();
    }

    template <auto Member>
    const auto& Get() const {
        static_assert(IndexOf<Member>() < kCount, "not a field of this body");
        return std::get<IndexOf<Member>()>(m_values);
    }

private:
    template <size_t... I>
    void Read(Reader& in, std::index_sequence<I...>) {
        (ReadOne<std::tuple_element_t<I, FieldList>>(in, std::get<I>(m_values)), ...);
    }
    template <class F, class V>
    static void ReadOne(Reader& in, V& v) {
        using Kind = typename F::KindType;
        if constexpr (std::is_same_v<Kind, Str>) {
            v = in.StringView();
        } else if constexpr (requires { typename Kind::TrailingOf; }) {
            using K = typename Kind::TrailingOf;
            if (in.Remaining() >= FixedSize<K>()) ReadValue<K>(in, v);
        } else {
            static_assert(!std::is_same_v<Kind, Count> && !requires { typename Kind::ListOf; }, "a view holds no lists");
            ReadValue<Kind>(in, v);
        }
    }
    template <auto Member>
    static constexpr size_t IndexOf() {
        size_t index = kCount, i = 0;
        ForEachField(T::Fields(), [&](const auto& f) {
            if constexpr (std::is_same_v<std::decay_t<decltype(f.m_member)>, decltype(Member)>) {
                if (index == kCount && f.m_member == Member) index = i;
            }
            ++i;
        });
        return index;
    }

    typename Values<FieldList>::type m_values{};
};

// ---- equality ------------------------------------------------------------------------------------

template <class T>
bool Equal(const T& a, const T& b);

template <class V>
bool EqualValue(const V& a, const V& b) {
    if constexpr (requires { V::Fields(); }) {
        return Equal(a, b);
    } else if constexpr (requires { a.size(); a.begin(); } && !std::is_same_v<V, std::string>) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!EqualValue(a[i], b[i])) return false;
        return true;
    } else {
        return a == b;
    }
}

template <class T>
bool Equal(const T& a, const T& b) {
    bool same = true;
    ForEachField(T::Fields(), [&](const auto& f) { same = same && EqualValue(a.*f.m_member, b.*f.m_member); });
    return same;
}

// ---- printing ------------------------------------------------------------------------------------

// Values separated by spaces; strings quoted (bytes outside printable ASCII as \xNN), lists in [ ],
// records in { }. With names, each value is preceded by "name=".
template <class T>
void PrintFields(std::string& out, const T& body, bool names);

inline void PrintString(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

template <class V>
void PrintValue(std::string& out, const V& v, bool names) {
    if constexpr (std::is_same_v<V, std::string>) {
        PrintString(out, v);
    } else if constexpr (requires { V::Fields(); }) {
        out += '{';
        PrintFields(out, v, names);
        out += '}';
    } else if constexpr (requires { v.size(); v.begin(); }) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ' ';
            PrintValue(out, v[i], names);
        }
        out += ']';
    } else {
        out += std::to_string(v);
    }
}

template <class T>
void PrintFields(std::string& out, const T& body, bool names) {
    bool first = true;
    ForEachField(T::Fields(), [&](const auto& f) {
        using Kind = typename std::decay_t<decltype(f)>::KindType;
        if constexpr (!std::is_same_v<Kind, Count>) {  // the count shows as the list's length
            if (!first) out += ' ';
            first = false;
            if (names) {
                out += f.m_name;
                out += '=';
            }
            PrintValue(out, body.*f.m_member, names);
        }
    });
}

// "FriendAddedNotice 10002", "FriendIdList [10002 10003]", "HallHello".
template <class T>
std::string Print(const T& body, bool names = false) {
    std::string out = T::kName;
    if constexpr (std::tuple_size_v<decltype(T::Fields())> > 0) {
        out += ' ';
        PrintFields(out, body, names);
    }
    return out;
}

}  // namespace zq::wire

// The declarations every body shares; all of them walk Fields(). `wireName` is the message's name where one
// name carries a body per direction.
#define ZQ_MESSAGE_BODY_NAMED(Name, code, wireName)                                          \
    using Self = Name;                                                                       \
    static constexpr uint32_t kCode = code;                                                  \
    static constexpr const char* kName = wireName;                                           \
    std::unique_ptr<CPackage> Encode() const { return wire::Encode(*this); }                 \
    static Name Decode(CPackage& frame) { return wire::Decode<Name>(frame); }                \
    friend bool operator==(const Name& a, const Name& b) { return wire::Equal(a, b); }
#define ZQ_MESSAGE_BODY(Name, code) ZQ_MESSAGE_BODY_NAMED(Name, code, #Name)
