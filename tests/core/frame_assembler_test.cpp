/*
 * Feeds CFrameAssembler through a receive callback instead of a socket and checks when it yields a
 * frame, waits or fails. A Step stands for one readable notification: it takes what the callback
 * offers, first for the 9-byte header and then for the body, and yields at most one frame, which
 * TakeFrame hands over. ScriptedStream plays back outcomes in order, and Drain repeats Step over
 * it. After a frame or a failure the assembler must be ready for a new header and hold no buffer.
 */
#include "core/frame_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace zq {
namespace {

// A scripted stream: each entry is one receive call's outcome; data entries hand out their bytes
// in chunks no larger than what the assembler asks for.
class ScriptedStream {
public:
    void Data(const std::vector<uint8_t>& bytes) { m_steps.push_back({StreamReceive::kData, bytes}); }
    void Status(StreamReceive::Status s) { m_steps.push_back({s, {}}); }

    // The callback keeps a pointer to this object, so the stream has to outlive it. Once the
    // script is used up it answers would-block, and calls counts that answer too.
    StreamReceiveFn Fn() {
        return [this](uint8_t* buffer, size_t max) -> StreamReceive {
            ++calls;
            if (m_steps.empty()) return {StreamReceive::kWouldBlock};
            Step& s = m_steps.front();
            if (s.status != StreamReceive::kData) {
                // Copied first, because pop_front destroys the step that s refers to.
                const auto status = s.status;
                m_steps.pop_front();
                return {status, 0, status == StreamReceive::kError ? 10054 : 0};
            }
            const size_t n = std::min(max, s.bytes.size());
            std::memcpy(buffer, s.bytes.data(), n);
            s.bytes.erase(s.bytes.begin(), s.bytes.begin() + long(n));
            if (s.bytes.empty()) m_steps.pop_front();
            return {StreamReceive::kData, n};
        };
    }
    int calls = 0;

private:
    struct Step {
        StreamReceive::Status status;
        std::vector<uint8_t> bytes;
    };
    std::deque<Step> m_steps;
};

std::vector<uint8_t> Frame(uint32_t code, const std::string& text) {
    CPackage p(code);
    p.WriteString(text);
    p.Finish();
    return {p.Data(), p.Data() + p.Length()};
}

// Runs notifications until the script is used up; collects completed frames.
std::vector<std::vector<uint8_t>> Drain(CFrameAssembler& a, ScriptedStream& s, int notifications,
                                        std::vector<CFrameAssembler::Result>* results = nullptr) {
    std::vector<std::vector<uint8_t>> frames;
    auto fn = s.Fn();
    // One round is one notification, so the number also limits how many frames can come out. A
    // completed frame is taken at once, before the next Step.
    for (int i = 0; i < notifications; ++i) {
        const auto r = a.Step(fn);
        if (results) results->push_back(r);
        if (r == CFrameAssembler::Result::kFrame) {
            auto f = a.TakeFrame();
            frames.emplace_back(f->Data(), f->Data() + f->Length());
        }
    }
    return frames;
}

TEST(CFrameAssembler, SingleBytesGiveOneFrameAfterTheLastByte) {
    const auto frame = Frame(13, "hello there");
    std::deque<uint8_t> available;  // what the socket holds at a notification
    auto receive = [&](uint8_t* buffer, size_t max) -> StreamReceive {
        if (available.empty()) return {StreamReceive::kWouldBlock};
        size_t n = 0;
        for (; n < max && !available.empty(); ++n, available.pop_front()) buffer[n] = available.front();
        return {StreamReceive::kData, n};
    };
    CFrameAssembler a;
    int frames = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        // The ninth byte completes the header while no body byte is there yet; that Step must
        // still report incomplete, not a failure.
        available.push_back(frame[i]);
        const auto r = a.Step(receive);
        if (i + 1 < frame.size()) {
            ASSERT_EQ(r, CFrameAssembler::Result::kIncomplete) << i;
        } else {
            ASSERT_EQ(r, CFrameAssembler::Result::kFrame);
            auto f = a.TakeFrame();
            EXPECT_EQ(std::vector<uint8_t>(f->Data(), f->Data() + f->Length()), frame);
            ++frames;
        }
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(a.HeaderReceived(), 0u);
    EXPECT_FALSE(a.HoldsFrameBuffer());
}

TEST(CFrameAssembler, BackToBackFramesComeOnePerNotificationInOrder) {
    const auto f1 = Frame(1, "first");
    const auto f2 = Frame(2, "second frame");
    std::vector<uint8_t> both = f1;
    both.insert(both.end(), f2.begin(), f2.end());
    ScriptedStream s;
    s.Data(both);
    CFrameAssembler a;
    // Both frames arrive as one entry, so the first Step must ask for no more than the first
    // frame's bytes; the rest stays in the script for the second.
    const auto frames = Drain(a, s, 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], f1);
    EXPECT_EQ(frames[1], f2);
}

TEST(CFrameAssembler, EmptyBodyFrameIsCompleteWithItsHeader) {
    const auto f = Frame(20, "");
    std::vector<uint8_t> header(f.begin(), f.begin() + 9);
    // The header is cut from a real frame and its low length byte set to 9, the header's own size;
    // the other three length bytes are already zero in so short a frame.
    header[0] = 9;
    ScriptedStream s;
    s.Data(header);
    CFrameAssembler a;
    const auto frames = Drain(a, s, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 9u);
    EXPECT_EQ(s.calls, 1);  // no body receive for an empty body
}

TEST(CFrameAssembler, ZeroByteReceiveAndWouldBlockLeaveStateUnchanged) {
    const auto f = Frame(5, "abc");
    ScriptedStream s;
    s.Data({f.begin(), f.begin() + 4});
    s.Status(StreamReceive::kClosed);
    s.Status(StreamReceive::kWouldBlock);
    s.Data({f.begin() + 4, f.begin() + 11});
    s.Status(StreamReceive::kClosed);
    s.Data({f.begin() + 11, f.end()});
    CFrameAssembler a;
    std::vector<CFrameAssembler::Result> results;
    // The four notifications take 4 bytes, none, none, then 7: five finish the header and two
    // begin the body, hence 9 and 2 below. The next two bring another kClosed, this time in the
    // body stage, and the rest of the frame.
    auto frames = Drain(a, s, 4, &results);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(a.HeaderReceived(), 9u);
    EXPECT_EQ(a.BodyReceived(), 2u);
    frames = Drain(a, s, 2, &results);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], f);
}

TEST(CFrameAssembler, ReceiveErrorsAndImpossibleLengths) {
    struct Case {
        const char* name;
        std::vector<uint8_t> prefix;
        bool errorAfterPrefix;
        CFrameAssembler::Result expected;
    };
    const auto f = Frame(5, "abcdef");
    const std::vector<uint8_t> tooShort = {8, 0, 0, 0, 1, 0, 0, 0, 0};
    const std::vector<uint8_t> tooLong = {0x01, 0x00, 0x10, 0x00, 1, 0, 0, 0, 0};  // 1 MiB + 1
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0};
    const Case cases[] = {
        {"error in the header stage closes quietly", {f.begin(), f.begin() + 3}, true,
         CFrameAssembler::Result::kClosedQuietly},
        {"error in the body stage fails", {f.begin(), f.begin() + 12}, true, CFrameAssembler::Result::kFailed},
        {"length below 9 fails", tooShort, false, CFrameAssembler::Result::kFailed},
        {"length above 1 MiB fails", tooLong, false, CFrameAssembler::Result::kFailed},
        {"length 0xFFFFFFFF fails", huge, false, CFrameAssembler::Result::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStream s;
        s.Data(c.prefix);
        if (c.errorAfterPrefix) s.Status(StreamReceive::kError);
        CFrameAssembler a;
        std::vector<CFrameAssembler::Result> results;
        // The expected result is searched for because it is not the last of the three: the bad
        // lengths fail in the first Step, the errors in the second, and the rounds after that find
        // an empty script.
        Drain(a, s, 3, &results);
        EXPECT_NE(std::find(results.begin(), results.end(), c.expected), results.end());
        EXPECT_EQ(a.HeaderReceived(), 0u);
        EXPECT_EQ(a.BodyReceived(), 0u);
        EXPECT_FALSE(a.HoldsFrameBuffer());
    }
}

TEST(CFrameAssembler, MaximumLengthFrameIsAccepted) {
    // The limit includes the 9 header bytes. The fill also lands in the code field, which may hold
    // any value; the length is then written over the first four bytes.
    std::vector<uint8_t> frame(CFrameAssembler::kMaxFrameLength, 0x5A);
    const uint32_t len = CFrameAssembler::kMaxFrameLength;
    std::memcpy(frame.data(), &len, 4);
    ScriptedStream s;
    s.Data(frame);
    CFrameAssembler a;
    const auto frames = Drain(a, s, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], frame);
}

}  // namespace
}  // namespace zq
