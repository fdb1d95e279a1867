#pragma once
// The message codes of the four channels and the code sets each channel carries.

#include <cstdint>

namespace zq {

// ---- code tables -------------------------------------------------------------------------------
// One constant per message name; a request and its answer share the code.
namespace msgcode {
// server link
inline constexpr uint32_t kLoginRequest = 1, kLoginReply = 1;
inline constexpr uint32_t kFriendListRequest = 2, kFriendListReply = 2;
inline constexpr uint32_t kPresenceQuery = 3, kFriendOnline = 3;
inline constexpr uint32_t kFriendUpdate = 4;
inline constexpr uint32_t kFriendOffline = 5;
inline constexpr uint32_t kFriendRequest = 6, kFriendInvitation = 6;
inline constexpr uint32_t kInvitationReply = 7, kInvitationResult = 7;
inline constexpr uint32_t kAddFriendResult = 8;
inline constexpr uint32_t kDeleteFriend = 9, kFriendRemoved = 9;
inline constexpr uint32_t kEnemyListRequest = 10, kEnemyListReply = 10;
inline constexpr uint32_t kAddEnemy = 11;
inline constexpr uint32_t kDeleteEnemy = 12;
inline constexpr uint32_t kInstantMessage = 13;
inline constexpr uint32_t kOfflineMessages = 14;
inline constexpr uint32_t kHallText = 15, kSystemMessage = 15;
inline constexpr uint32_t kLeaveMessage = 16;
inline constexpr uint32_t kProfileRequest = 17, kProfileReply = 17;
inline constexpr uint32_t kSetOwnState = 18, kFriendState = 18;
// 19 is never sent
inline constexpr uint32_t kVersionError = 20;
inline constexpr uint32_t kMessageAck = 21;
inline constexpr uint32_t kFriendListReady = 22;
inline constexpr uint32_t kAddBack = 23, kFriendAdded = 23;
inline constexpr uint32_t kPeerEndpoint = 24;
inline constexpr uint32_t kPeerHello = 700;  // listed with the server link, carried by peer connections
inline constexpr uint32_t kGiftNotice = 800;
// rendezvous datagram
inline constexpr uint32_t kEndpointProbe = 900;
// hall link
inline constexpr uint32_t kHallHello = 600;
inline constexpr uint32_t kFriendIdList = 601;
inline constexpr uint32_t kEnemyIdList = 602;
inline constexpr uint32_t kHallAddFriend = 603;
inline constexpr uint32_t kFriendAddedNotice = 604;
inline constexpr uint32_t kHallAddEnemy = 605;
inline constexpr uint32_t kFriendRemovedNotice = 606;
inline constexpr uint32_t kEnemyRemovedNotice = 607;
inline constexpr uint32_t kEnemyAddedNotice = 608;
inline constexpr uint32_t kHallForwardText = 609;
inline constexpr uint32_t kHallExit = 610;
inline constexpr uint32_t kPendingMessagesNotice = 611;
inline constexpr uint32_t kHallShowWindow = 612;
}  // namespace msgcode

// Codes of the server link: 1 to 24 without 19, 700 and 800.
constexpr bool IsServerLinkCode(uint32_t code) {
    return (code >= 1 && code <= 24 && code != 19) || code == msgcode::kPeerHello || code == msgcode::kGiftNotice;
}
// The only codes a peer connection carries.
constexpr bool IsPeerCode(uint32_t code) {
    return code == msgcode::kInstantMessage || code == msgcode::kMessageAck || code == msgcode::kPeerHello;
}
// Codes of the hall link, both directions.
constexpr bool IsHallCode(uint32_t code) { return code >= msgcode::kHallHello && code <= msgcode::kHallShowWindow; }
// The hall codes the hall sends to the client.
constexpr bool IsFromHallCode(uint32_t code) {
    return code == msgcode::kHallHello || code == msgcode::kHallAddFriend || code == msgcode::kHallAddEnemy ||
           code == msgcode::kHallForwardText || code == msgcode::kHallExit || code == msgcode::kHallShowWindow;
}
// Codes whose frames carry chat lines (recorded and sounded before anything else).
constexpr bool IsChatLineCode(uint32_t code) {
    return code == msgcode::kInstantMessage || code == msgcode::kOfflineMessages || code == msgcode::kLeaveMessage;
}

}  // namespace zq
