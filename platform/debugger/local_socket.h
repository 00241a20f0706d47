#pragma once
// A private stream link between two programs of the same user: the stand-in for the window
// messages (WM_COPYDATA) that the script debugger link and its client exchange. The client
// listens on a Unix-domain socket in an owner-only folder; the game connects. Both ends check the
// other: the folder must be the user's own, mode 0700 and no symbolic link, and the peer's
// credentials must carry our user id, so no other user can drive the game's scripts.
//
// Frames, both ways: little-endian u32 command, u32 size, then size bytes of payload.
// The real service speaks over sockets; tests install a service of their own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/count_rule.h"
#include "platform/files/file_lock.h"

namespace platform {

// A larger frame means the stream can no longer be trusted: the connection counts as lost.
inline constexpr std::uint32_t kMaxFramePayload = kCeilingDebuggerFrame;

struct SocketFrame {
  std::uint32_t command = 0;
  std::vector<std::uint8_t> payload;
};

enum class ReceiveResult { kFrame, kNothing, kLost };

// One end of an established link.
class ILocalConnection {
 public:
  virtual ~ILocalConnection() = default;
  // Sends one whole frame; false when the peer is gone or the write failed.
  virtual bool Send(std::uint32_t command, const void* data, std::uint32_t size) = 0;
  // Takes one complete frame when one has arrived; never waits. kLost once the peer has closed
  // or reset, or sent an oversized frame.
  virtual ReceiveResult Receive(SocketFrame* frame) = 0;
  // Waits up to `milliseconds` for bytes or the peer's end; false when the time ran out.
  virtual bool Wait(int milliseconds) = 0;
};

// The game's side: finds the listening peer.
class ILocalSocketSystem {
 public:
  virtual ~ILocalSocketSystem() = default;
  // Checks the folder, connects and checks the peer; null with the reason in `why` otherwise.
  virtual std::unique_ptr<ILocalConnection> Connect(const std::filesystem::path& socket,
                                                    std::string* why) = 0;
};

// The service in use: the socket one unless a test installed its own (null restores it).
ILocalSocketSystem& LocalSockets();
void SetLocalSocketSystem(ILocalSocketSystem* system);

// Where the debugger's client listens: "luadebug.sock" in the folder "qzr" under
// XDG_RUNTIME_DIR, or "qzr-<uid>" in the system's temporary folder without it.
std::filesystem::path DebuggerSocketFolder();
std::filesystem::path DebuggerSocketPath();

// The checks both ends make; false with the reason in `why`.
bool CheckPrivateFolder(const std::filesystem::path& folder, std::string* why);
bool CheckPeerUser(std::uint32_t peerUid, std::string* why);
std::uint32_t CurrentUserId();

// The listening end (the debugger's client, and the tests' peer). Makes the folder owner-only
// when it creates it and refuses one that fails the folder check, and refuses to listen while
// another listener holds the socket.
class CLocalListener {
 public:
  ~CLocalListener();
  CLocalListener(const CLocalListener&) = delete;
  CLocalListener& operator=(const CLocalListener&) = delete;

  static std::unique_ptr<CLocalListener> Listen(const std::filesystem::path& socket,
                                                std::string* why);
  // Waits up to `milliseconds` for one peer of our user; null when none came or it was refused.
  std::unique_ptr<ILocalConnection> Accept(int milliseconds, std::string* why);

 private:
  CLocalListener(int descriptor, FileLock lock, std::filesystem::path socket);
  int m_Descriptor;
  FileLock m_Lock;
  std::filesystem::path m_Socket;
};

// An in-memory pair of connected ends, for tests of code that speaks over a connection.
std::pair<std::unique_ptr<ILocalConnection>, std::unique_ptr<ILocalConnection>>
MakeMemoryConnectionPair();

// The tests' service: the first Connect gets the game's end of an in-memory pair, later ones
// nothing; the client's end stays with the test.
class CMemorySocketSystem : public ILocalSocketSystem {
 public:
  CMemorySocketSystem();
  std::unique_ptr<ILocalConnection> Connect(const std::filesystem::path& socket,
                                            std::string* why) override;
  ILocalConnection& Client() { return *m_Client; }

 private:
  std::unique_ptr<ILocalConnection> m_Game;
  std::unique_ptr<ILocalConnection> m_Client;
};

}  // namespace platform
