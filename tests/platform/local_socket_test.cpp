/*
 * Tests the debugger's local link, in which a listener in a private per-user folder accepts a
 * game's connection and frames of a command number and a payload travel both ways. Further tests
 * check the payload limit, the folder and peer-user checks, and the lock file that keeps a second
 * listener out. They also check where the socket path comes from, and an in-memory pair that
 * SetLocalSocketSystem can put in place of real sockets.
 */
#include "platform/debugger/local_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, so no socket, folder or lock carries over from one test
// to the next.
class LocalSocket : public testing::Test {
 protected:
  fs::path Socket() const { return m_Dir / "qzr" / "luadebug.sock"; }

  testsupport::TempDir m_Dir;
};

TEST_F(LocalSocket, FramesTravelBothWaysBetweenListenerAndGame) {
  std::string why;
  auto listener = platform::CLocalListener::Listen(Socket(), &why);
  ASSERT_NE(listener, nullptr) << why;
  // Masking with perms::all drops the special bits, so the check is exactly owner read, write and
  // execute, with nothing for group or others.
  EXPECT_EQ(fs::status(Socket().parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);

  auto game = platform::LocalSockets().Connect(Socket(), &why);
  ASSERT_NE(game, nullptr) << why;
  auto peer = listener->Accept(2000, &why);
  ASSERT_NE(peer, nullptr) << why;

  // 40000 bytes is more than one read takes, so Receive answers kNothing until the whole frame has
  // arrived; the loop polls up to 1000 times with Wait(10) between tries.
  const std::string big(40000, 'x');  // more than one read's worth
  ASSERT_TRUE(game->Send(4, big.data(), static_cast<std::uint32_t>(big.size())));
  // A frame with no payload and a null pointer is valid and arrives with an empty payload.
  ASSERT_TRUE(game->Send(1, nullptr, 0));
  platform::SocketFrame frame;
  std::string received;
  for (int i = 0; i < 1000 && received.empty(); ++i) {
    peer->Wait(10);
    if (peer->Receive(&frame) == platform::ReceiveResult::kFrame) {
      received.assign(frame.payload.begin(), frame.payload.end());
    }
  }
  EXPECT_EQ(frame.command, 4u);
  EXPECT_EQ(received, big);
  // The empty frame came in behind the large one, so it is read at once without another Wait, and
  // after it nothing is left.
  ASSERT_EQ(peer->Receive(&frame), platform::ReceiveResult::kFrame);
  EXPECT_EQ(frame.command, 1u);
  EXPECT_TRUE(frame.payload.empty());
  EXPECT_EQ(peer->Receive(&frame), platform::ReceiveResult::kNothing);

  ASSERT_TRUE(peer->Send(10, "\x01\x02", 2));
  ASSERT_TRUE(game->Wait(2000));
  ASSERT_EQ(game->Receive(&frame), platform::ReceiveResult::kFrame);
  EXPECT_EQ(frame.command, 10u);
  EXPECT_EQ(frame.payload, (std::vector<std::uint8_t>{1, 2}));

  // A closed peer is a lost link, on reading and on writing.
  peer.reset();
  // Closing the accepted end makes the game's end readable; Receive then reports kLost, and Send
  // fails as well.
  ASSERT_TRUE(game->Wait(2000));
  EXPECT_EQ(game->Receive(&frame), platform::ReceiveResult::kLost);
  EXPECT_FALSE(game->Send(1, nullptr, 0));
}

TEST_F(LocalSocket, AFrameAboveTheLimitLosesTheLink) {
  std::string why;
  auto listener = platform::CLocalListener::Listen(Socket(), &why);
  ASSERT_NE(listener, nullptr) << why;
  auto game = platform::LocalSockets().Connect(Socket(), &why);
  ASSERT_NE(game, nullptr) << why;
  auto peer = listener->Accept(2000, &why);
  ASSERT_NE(peer, nullptr) << why;

  platform::SocketFrame frame;
  // Polls at most 1000 times, waiting 10 each time, and returns the first result other than
  // kNothing, or kNothing if none came.
  const auto receiveSoon = [&] {
    for (int i = 0; i < 1000; ++i) {
      game->Wait(10);
      const platform::ReceiveResult result = game->Receive(&frame);
      if (result != platform::ReceiveResult::kNothing) return result;
    }
    return platform::ReceiveResult::kNothing;
  };
  // A payload of exactly kMaxFramePayload is still delivered whole.
  const std::string limit(platform::kMaxFramePayload, 'a');
  ASSERT_TRUE(peer->Send(5, limit.data(), platform::kMaxFramePayload));
  ASSERT_EQ(receiveSoon(), platform::ReceiveResult::kFrame);
  EXPECT_EQ(frame.payload.size(), platform::kMaxFramePayload);

  const std::string over(platform::kMaxFramePayload + 1, 'b');
  // The small frame 7 is sent before the oversized frame 6; it must still arrive, so the link is
  // lost only when the oversized frame is reached.
  ASSERT_TRUE(peer->Send(7, limit.data(), 8));
  ASSERT_TRUE(peer->Send(6, over.data(), static_cast<std::uint32_t>(over.size())));
  ASSERT_EQ(receiveSoon(), platform::ReceiveResult::kFrame);
  EXPECT_EQ(frame.command, 7u);
  EXPECT_EQ(receiveSoon(), platform::ReceiveResult::kLost);
  // Once lost, the link keeps answering kLost without further waiting.
  EXPECT_EQ(game->Receive(&frame), platform::ReceiveResult::kLost);  // and stays lost
}

TEST_F(LocalSocket, RefusesFoldersThatAreNotPrivate) {
  std::string why;
  const fs::path folder = Socket().parent_path();
  fs::create_directories(folder);

  ::chmod(folder.c_str(), 0755);
  // Mode 0755 lets group and others into the folder, so both the game and the listener refuse it.
  EXPECT_EQ(platform::LocalSockets().Connect(Socket(), &why), nullptr);
  EXPECT_NE(why.find("not private"), std::string::npos) << why;
  EXPECT_EQ(platform::CLocalListener::Listen(Socket(), &why), nullptr);

  ::chmod(folder.c_str(), 0700);
  // A link to a private folder is still refused, so the check looks at the path as given and does
  // not follow it.
  const fs::path link = m_Dir / "linked";
  fs::create_directory_symlink(folder, link);
  EXPECT_EQ(platform::LocalSockets().Connect(link / "luadebug.sock", &why), nullptr);
  EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;

  // Connect reports a missing folder rather than making one.
  EXPECT_EQ(platform::LocalSockets().Connect(m_Dir / "missing" / "luadebug.sock", &why), nullptr);
  EXPECT_NE(why.find("no folder"), std::string::npos) << why;
}

// The lock beside the socket keeps a second listener out, and the first one's socket in place,
// while the first lives; the next one listens once it is gone. A lock that cannot be had refuses
// the listener.
TEST_F(LocalSocket, OneListenerAtATime) {
  std::string why;
  auto first = platform::CLocalListener::Listen(Socket(), &why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(platform::CLocalListener::Listen(Socket(), &why), nullptr);
  EXPECT_NE(why.find("another debugger client listens"), std::string::npos) << why;
  // symlink_status looks at the socket entry itself, showing that the refused listener left the
  // first listener's socket in place.
  EXPECT_TRUE(fs::exists(fs::symlink_status(Socket())));
  first.reset();
  auto next = platform::CLocalListener::Listen(Socket(), &why);
  ASSERT_NE(next, nullptr) << why;
  next.reset();

  // The lock's name is the socket's name plus ".lock"; a folder there cannot be taken as a lock,
  // and the reason names the lock path.
  const fs::path lock = fs::path(Socket()) += ".lock";
  fs::remove(lock);
  fs::create_directory(lock);
  EXPECT_EQ(platform::CLocalListener::Listen(Socket(), &why), nullptr);
  EXPECT_NE(why.find(lock.string()), std::string::npos) << why;
}

TEST_F(LocalSocket, NoListenerMeansNoConnection) {
  std::string why;
  // The folder is made private so that the only cause left for the failure is the missing
  // listener.
  fs::create_directories(Socket().parent_path());
  ::chmod(Socket().parent_path().c_str(), 0700);
  EXPECT_EQ(platform::LocalSockets().Connect(Socket(), &why), nullptr);
  EXPECT_NE(why.find("no client"), std::string::npos) << why;
}

TEST(LocalSocketPeer, OnlyOurOwnUserIsAccepted) {
  std::string why;
  // Only the current user's id is accepted; any other id, including the all-ones value, is
  // refused, with "refused" in the reason.
  EXPECT_TRUE(platform::CheckPeerUser(platform::CurrentUserId(), &why));
  EXPECT_FALSE(platform::CheckPeerUser(platform::CurrentUserId() + 1, &why));
  EXPECT_NE(why.find("refused"), std::string::npos);
  EXPECT_FALSE(platform::CheckPeerUser(0xFFFFFFFFu, &why));
}

TEST(LocalSocketPlace, FollowsTheRuntimeFolder) {
  // The variable is copied and set again at the end, but only when it was set before the test.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(platform::DebuggerSocketPath(), fs::path("/run/user/4242/qzr/luadebug.sock"));
  ::unsetenv("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR, the folder's name is "qzr-" followed by the user id.
  EXPECT_EQ(platform::DebuggerSocketFolder().filename().string(),
            "qzr-" + std::to_string(platform::CurrentUserId()));
  if (saved != nullptr) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

TEST(MemoryConnection, PairsCarryFramesAndReportTheOtherEndsClose) {
  auto [game, peer] = platform::MakeMemoryConnectionPair();
  ASSERT_TRUE(peer->Send(3, "abc", 3));
  platform::SocketFrame frame;
  // The frame is already queued, so Wait(0) returns true without blocking.
  ASSERT_TRUE(game->Wait(0));
  ASSERT_EQ(game->Receive(&frame), platform::ReceiveResult::kFrame);
  EXPECT_EQ(frame.command, 3u);
  EXPECT_EQ(std::string(frame.payload.begin(), frame.payload.end()), "abc");
  EXPECT_EQ(game->Receive(&frame), platform::ReceiveResult::kNothing);
  peer.reset();
  // Dropping the other end is seen at once, with no Wait needed.
  EXPECT_EQ(game->Receive(&frame), platform::ReceiveResult::kLost);
  EXPECT_FALSE(game->Send(1, nullptr, 0));
}

TEST(MemoryConnection, TheTestServiceHandsOutOneGameEnd) {
  platform::CMemorySocketSystem sockets;
  platform::SetLocalSocketSystem(&sockets);
  std::string why;
  // The memory service ignores the path and hands out its one game end; a second Connect gets
  // null, with a reason.
  auto game = platform::LocalSockets().Connect("/nowhere/luadebug.sock", &why);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(platform::LocalSockets().Connect("/nowhere/luadebug.sock", &why), nullptr);
  EXPECT_FALSE(why.empty());
  // The service is unset before the checks below; the game end it handed out keeps working, and
  // its frames arrive at sockets.Client().
  platform::SetLocalSocketSystem(nullptr);
  ASSERT_TRUE(game->Send(8, nullptr, 0));
  platform::SocketFrame frame;
  ASSERT_EQ(sockets.Client().Receive(&frame), platform::ReceiveResult::kFrame);
  EXPECT_EQ(frame.command, 8u);
}

}  // namespace
