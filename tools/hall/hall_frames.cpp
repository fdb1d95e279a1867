/*
 * Turns the link's frames into printable lines and typed command lines into frames, with no I/O of
 * its own. DescribeClientFrame rebuilds a package from raw bytes, picks the message type by its
 * code and prints the decoded body. ParseHallCommand goes the other way: it cuts words off the
 * front of the line, checks them and returns a HallCommand holding an encoded frame, a plain
 * action or an error text. Bad input on either side comes back as text, not as an exception from
 * decoding.
 */
#include "hall_frames.h"

#include <optional>
#include <vector>

#include "platform/gbk_text.h"
#include "protocol/messages.h"

namespace zq::hall {

namespace {

template <class T>
std::string Line(CPackage& frame) {
    return Print(T::Decode(frame));
}

// Message types not listed here end in the default line instead of an error, so a client with more
// codes still gets its frames shown. A PackageError from decoding passes through to
// DescribeClientFrame.
std::string Describe(CPackage& frame) {
    switch (frame.Code()) {
        case HallHelloFromClient::kCode: return Line<HallHelloFromClient>(frame);
        case FriendIdList::kCode: return Line<FriendIdList>(frame);
        case EnemyIdList::kCode: return Line<EnemyIdList>(frame);
        case FriendAddedNotice::kCode: return Line<FriendAddedNotice>(frame);
        case FriendRemovedNotice::kCode: return Line<FriendRemovedNotice>(frame);
        case EnemyRemovedNotice::kCode: return Line<EnemyRemovedNotice>(frame);
        case EnemyAddedNotice::kCode: return Line<EnemyAddedNotice>(frame);
        case PendingMessagesNotice::kCode: return Line<PendingMessagesNotice>(frame);
        default:
            return "code " + std::to_string(frame.Code()) + " (" + std::to_string(frame.Length()) + " bytes)";
    }
}

// Splits off the next word (spaces and tabs between words); empty at the end of the line.
std::string_view NextWord(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    // The blank after the word stays in `rest`; the next NextWord or RestText skips it. For
    // "add-friend 7 Bob" the first call returns "add-friend" and leaves " 7 Bob".
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return word;
}

// The rest of the line after the separating blanks, as typed.
std::string_view RestText(std::string_view rest) {
    const size_t start = rest.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : rest.substr(start);
}

// Ids use the whole unsigned 32-bit range but travel as int32_t, so 4294967295 comes back as -1
// with the same bits. Signs, blanks and an empty word give nullopt.
std::optional<int32_t> Number(std::string_view word) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so the range check
    // after the loop sees the true value.
    if (word.empty() || word.size() > 10) return std::nullopt;
    uint64_t n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + uint64_t(c - '0');
    }
    if (n > 0xFFFFFFFFu) return std::nullopt;
    return int32_t(uint32_t(n));
}

HallCommand Error(std::string text) {
    HallCommand c;
    c.m_kind = HallCommand::Kind::kError;
    c.m_error = std::move(text);
    return c;
}

HallCommand Send(std::unique_ptr<CPackage> frame) {
    HallCommand c;
    c.m_kind = HallCommand::Kind::kSend;
    c.m_frame = std::move(frame);
    return c;
}

HallCommand Plain(HallCommand::Kind kind) {
    HallCommand c;
    c.m_kind = kind;
    return c;
}

}  // namespace

std::string DescribeClientFrame(const uint8_t* bytes, size_t length) {
    const auto frame = CPackage::FromBytes(bytes, length);
    if (!frame) return "malformed frame (" + std::to_string(length) + " bytes)";
    // Only the body can still fail here: the frame itself was accepted, so its code is known and
    // can be named in the message.
    try {
        return Describe(*frame);
    } catch (const PackageError&) {
        return "malformed code " + std::to_string(frame->Code());
    }
}

HallCommand ParseHallCommand(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    std::string_view rest = line;
    const std::string_view command = NextWord(rest);
    if (command.empty()) return Plain(HallCommand::Kind::kNothing);

    // The command is built before this check and dropped if words follow it, so "quit now" yields
    // the usage error and not kQuit.
    auto noArguments = [&](HallCommand c) {
        return RestText(rest).empty() ? std::move(c) : Error("usage: " + std::string(command));
    };
    if (command == "show") return noArguments(Send(HallShowWindow{}.Encode()));
    if (command == "exit") return noArguments(Send(HallExit{}.Encode()));
    if (command == "close") return noArguments(Plain(HallCommand::Kind::kClose));
    if (command == "connect") return noArguments(Plain(HallCommand::Kind::kConnect));
    if (command == "quit") return noArguments(Plain(HallCommand::Kind::kQuit));

    if (command == "forward") {
        // Inner and trailing blanks belong to the text; only those before it are skipped.
        const std::string_view text = RestText(rest);
        if (text.empty()) return Error("usage: forward TEXT");
        return Send(HallForwardText{.m_text = Utf8ToGbk(text)}.Encode());
    }
    if (command == "add-friend") {
        const auto id = Number(NextWord(rest));
        const std::string_view name = RestText(rest);
        if (!id || name.empty()) return Error("usage: add-friend ID NAME");
        return Send(HallAddFriend{.m_userId = *id, .m_name = Utf8ToGbk(name)}.Encode());
    }
    if (command == "add-enemy") {
        // Each call moves `rest` on, so these statements must keep the order of the words on the
        // line. A missing word reaches Number empty and becomes nullopt, which the one check below
        // catches.
        const auto id = Number(NextWord(rest));
        const auto face = Number(NextWord(rest));
        const auto mark = Number(NextWord(rest));
        const std::string_view nick = RestText(rest);
        if (!id || !face || !mark || nick.empty()) return Error("usage: add-enemy ID FACE MARK NICK");
        return Send(
            HallAddEnemy{.m_userId = *id, .m_faceIndex = *face, .m_membership = *mark, .m_nickname = Utf8ToGbk(nick)}
                .Encode());
    }
    return Error(
        "unknown command \"" + std::string(command) +
        "\" (add-friend ID NAME, add-enemy ID FACE MARK NICK, forward TEXT, show, exit, close, connect, quit)");
}

}  // namespace zq::hall
