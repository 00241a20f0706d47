/*
 * Provides the byte-stream links the debugger uses: Unix domain sockets between processes, and an
 * in-memory pair within one process. Both carry frames made of a 32-bit command, a 32-bit payload
 * size and the payload, and FrameReader cuts those frames apart on every receiving end. A listener
 * makes a private folder, takes a lock file beside the socket, binds and accepts. A connector
 * checks the same folder and connects. Both sides refuse a peer run by another user. LocalSockets
 * hands out an installed system when one is set, and the real socket system otherwise.
 */
#include "platform/debugger/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/system/byte_order.h"

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = 8;

// Example: command 7 with a 3-byte payload gives 11 bytes: the command at offset 0, the size 3 at
// offset 4 and the payload from offset 8.
std::vector<std::uint8_t> EncodeFrame(std::uint32_t command, const void* data, std::uint32_t size) {
  std::vector<std::uint8_t> bytes(kHeaderSize + size);
  WriteLe32(bytes.data(), command);
  WriteLe32(bytes.data() + 4, size);
  if (size != 0) std::memcpy(bytes.data() + kHeaderSize, data, size);
  return bytes;
}

// Gathers the stream's bytes and cuts complete frames from them; both ends of both services
// read through it, so the size limit is checked in one place.
class FrameReader {
 public:
  void Append(const std::uint8_t* bytes, std::size_t count) {
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
  }
  // Returns at most one frame per call; any further buffered frames wait for the next call. A
  // partial frame leaves the bytes in place and returns kNothing.
  ReceiveResult Take(SocketFrame* frame) {
    if (m_Bytes.size() < kHeaderSize) return ReceiveResult::kNothing;
    const std::uint32_t size = ReadLe32(m_Bytes.data() + 4);
    // The size is checked as soon as the header is complete, so an oversized claim is reported as
    // lost at once instead of buffering up to that many bytes.
    if (size > kMaxFramePayload) return ReceiveResult::kLost;
    if (m_Bytes.size() < kHeaderSize + size) return ReceiveResult::kNothing;
    frame->command = ReadLe32(m_Bytes.data());
    frame->payload.assign(m_Bytes.begin() + kHeaderSize, m_Bytes.begin() + kHeaderSize + size);
    m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + kHeaderSize + size);
    return ReceiveResult::kFrame;
  }

 private:
  std::vector<std::uint8_t> m_Bytes;
};

// Owns the descriptor, which is closed in the destructor. Lost (peer closed, reset or an oversized
// frame) stops both sending and receiving. A failed write stops only sending.
class SocketConnection : public ILocalConnection {
 public:
  explicit SocketConnection(int descriptor) : m_Descriptor(descriptor) {}
  ~SocketConnection() override { ::close(m_Descriptor); }

  bool Send(std::uint32_t command, const void* data, std::uint32_t size) override {
    if (m_Lost || m_WriteFailed) return false;
    const std::vector<std::uint8_t> bytes = EncodeFrame(command, data, size);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL: a peer that went away is a failed write, not a signal that ends us.
      const ssize_t count =
          ::send(m_Descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      // An interrupted send is retried. A zero or negative count marks the write as failed for
      // good.
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // What the peer sent before it went can still be read.
        m_WriteFailed = true;
        return false;
      }
      sent += static_cast<std::size_t>(count);
    }
    return true;
  }

  // A frame already buffered is served before the socket is read, so frames that arrived together
  // in one recv are each returned without waiting. After that, reads continue without blocking
  // until a whole frame is gathered or the socket has nothing more to give.
  ReceiveResult Receive(SocketFrame* frame) override {
    if (m_Lost) return ReceiveResult::kLost;
    const ReceiveResult buffered = m_Reader.Take(frame);
    if (buffered != ReceiveResult::kNothing) return Settle(buffered);
    std::uint8_t chunk[8192];
    for (;;) {
      // MSG_DONTWAIT keeps Receive from ever blocking; waiting is left to Wait.
      const ssize_t count = ::recv(m_Descriptor, chunk, sizeof chunk, MSG_DONTWAIT);
      if (count > 0) {
        m_Reader.Append(chunk, static_cast<std::size_t>(count));
        const ReceiveResult result = m_Reader.Take(frame);
        if (result != ReceiveResult::kNothing) return Settle(result);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReceiveResult::kNothing;
      // recv returning 0 means the peer closed in order.
      m_Lost = true;  // closed (0) or reset
      return ReceiveResult::kLost;
    }
  }

  // Returns true when data or a hangup is pending, or the link is already lost, so the caller goes
  // on to Receive. Returns false on timeout or poll error. poll reports hangups and errors even
  // though only POLLIN is asked for.
  bool Wait(int milliseconds) override {
    if (m_Lost) return true;
    pollfd entry{m_Descriptor, POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
  }

 private:
  // Makes a kLost from the reader sticky, so later calls report it without reading again.
  ReceiveResult Settle(ReceiveResult result) {
    if (result == ReceiveResult::kLost) m_Lost = true;
    return result;
  }

  int m_Descriptor;
  FrameReader m_Reader;
  bool m_Lost = false;
  bool m_WriteFailed = false;
};

// sun_path needs room for the terminating zero, so a path as long as the field is refused; the
// copy includes that terminator.
bool MakeSocketAddress(const std::filesystem::path& socket, sockaddr_un* address,
                       std::string* why) {
  const std::string text = socket.string();
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (text.size() >= sizeof address->sun_path) {
    *why = "socket path too long: " + text;
    return false;
  }
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

// SO_PEERCRED gives the credentials the peer process had when the connection was made.
bool PeerIsOurUser(int descriptor, std::string* why) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    *why = std::string("peer credentials unreadable: ") + std::strerror(errno);
    return false;
  }
  return CheckPeerUser(credentials.uid, why);
}

class SocketSystem : public ILocalSocketSystem {
 public:
  // The folder is checked before connecting, so a socket in a folder that is not private to this
  // user is never used. Every failure closes the descriptor and leaves the reason in why.
  std::unique_ptr<ILocalConnection> Connect(const std::filesystem::path& socket,
                                            std::string* why) override {
    if (!CheckPrivateFolder(socket.parent_path(), why)) return nullptr;
    sockaddr_un address;
    if (!MakeSocketAddress(socket, &address, why)) return nullptr;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
      *why = std::string("socket: ") + std::strerror(errno);
      return nullptr;
    }
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      *why = "no client at " + socket.string() + ": " + std::strerror(errno);
      ::close(descriptor);
      return nullptr;
    }
    if (!PeerIsOurUser(descriptor, why)) {
      ::close(descriptor);
      return nullptr;
    }
    return std::make_unique<SocketConnection>(descriptor);
  }
};

// Set by SetLocalSocketSystem and not owned; null means the real sockets are used.
ILocalSocketSystem* g_Installed = nullptr;

// The in-memory pair: two byte queues under one lock.
struct MemoryLink {
  // Guards both queues and both closed flags.
  std::mutex lock;
  std::condition_variable arrived;
  // toSide[i] holds the bytes waiting for side i; closed[i] means side i's connection has been
  // destroyed.
  std::deque<std::uint8_t> toSide[2];
  bool closed[2] = {false, false};
};

class MemoryConnection : public ILocalConnection {
 public:
  MemoryConnection(std::shared_ptr<MemoryLink> link, int side)
      : m_Link(std::move(link)), m_Side(side) {}
  // Marks this side closed and wakes the other side, so that side's Wait returns and its Receive
  // can report the loss.
  ~MemoryConnection() override {
    std::lock_guard<std::mutex> hold(m_Link->lock);
    m_Link->closed[m_Side] = true;
    m_Link->arrived.notify_all();
  }

  // The frame is encoded before the lock is taken. No size limit applies here; an oversized frame
  // is reported as lost by the receiver's FrameReader.
  bool Send(std::uint32_t command, const void* data, std::uint32_t size) override {
    const std::vector<std::uint8_t> bytes = EncodeFrame(command, data, size);
    std::lock_guard<std::mutex> hold(m_Link->lock);
    if (m_Link->closed[1 - m_Side]) return false;
    m_Link->toSide[1 - m_Side].insert(m_Link->toSide[1 - m_Side].end(), bytes.begin(), bytes.end());
    m_Link->arrived.notify_all();
    return true;
  }

  // All waiting bytes are moved out under the lock and parsed outside it. kLost comes only when
  // the peer has closed and no whole frame is buffered, so frames sent before the close are still
  // delivered.
  ReceiveResult Receive(SocketFrame* frame) override {
    std::deque<std::uint8_t> incoming;
    bool closed = false;
    {
      std::lock_guard<std::mutex> hold(m_Link->lock);
      incoming.swap(m_Link->toSide[m_Side]);
      closed = m_Link->closed[1 - m_Side];
    }
    // The deque is copied into a contiguous vector because Append takes a pointer range.
    const std::vector<std::uint8_t> bytes(incoming.begin(), incoming.end());
    m_Reader.Append(bytes.data(), bytes.size());
    const ReceiveResult result = m_Reader.Take(frame);
    if (result == ReceiveResult::kNothing && closed) return ReceiveResult::kLost;
    return result;
  }

  bool Wait(int milliseconds) override {
    std::unique_lock<std::mutex> hold(m_Link->lock);
    // The predicate covers spurious wakeups and data that was sent before the wait began.
    return m_Link->arrived.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] {
      return !m_Link->toSide[m_Side].empty() || m_Link->closed[1 - m_Side];
    });
  }

 private:
  std::shared_ptr<MemoryLink> m_Link;
  int m_Side;
  FrameReader m_Reader;
};

}  // namespace

// The real system is a function-local static, built on the first call.
ILocalSocketSystem& LocalSockets() {
  static SocketSystem real;
  return g_Installed != nullptr ? *g_Installed : real;
}

void SetLocalSocketSystem(ILocalSocketSystem* system) { g_Installed = system; }

std::uint32_t CurrentUserId() { return static_cast<std::uint32_t>(::getuid()); }

std::filesystem::path DebuggerSocketFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is used only when it is an absolute path. Otherwise the temporary folder is
  // used, with the user id in the name so that users get separate folders.
  if (runtime != nullptr && *runtime == '/') return std::filesystem::path(runtime) / "qzr";
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  // If the temporary folder cannot be found, /tmp is used.
  if (error) temporary = "/tmp";
  return temporary / ("qzr-" + std::to_string(CurrentUserId()));
}

std::filesystem::path DebuggerSocketPath() { return DebuggerSocketFolder() / "luadebug.sock"; }

bool CheckPrivateFolder(const std::filesystem::path& folder, std::string* why) {
  struct stat status {};
  // lstat: a symbolic link is refused, not followed to somebody else's folder.
  if (::lstat(folder.c_str(), &status) != 0) {
    *why = "no folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    *why = folder.string() + " is a symbolic link";
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    *why = folder.string() + " is not a folder";
    return false;
  }
  if (status.st_uid != ::getuid()) {
    *why = folder.string() + " belongs to another user";
    return false;
  }
  // The mask keeps the setuid, setgid and sticky bits, so the mode must be exactly 0700.
  if ((status.st_mode & 07777) != 0700) {
    *why = folder.string() + " is not private (mode 0700)";
    return false;
  }
  return true;
}

bool CheckPeerUser(std::uint32_t peerUid, std::string* why) {
  if (peerUid == CurrentUserId()) return true;
  *why = "peer of user " + std::to_string(peerUid) + " refused";
  return false;
}

CLocalListener::CLocalListener(int descriptor, FileLock lock, std::filesystem::path socket)
    : m_Descriptor(descriptor), m_Lock(std::move(lock)), m_Socket(std::move(socket)) {}

CLocalListener::~CLocalListener() {
  ::close(m_Descriptor);
  ::unlink(m_Socket.c_str());
  m_Lock.Release();  // last: the socket is gone before another listener may come
}

// The stale socket is unlinked only after the lock is taken, so a live listener's socket is never
// removed. The backlog of 1 fits a single debugger peer.
std::unique_ptr<CLocalListener> CLocalListener::Listen(const std::filesystem::path& socket,
                                                       std::string* why) {
  const std::filesystem::path folder = socket.parent_path();
  // EEXIST is accepted; the existing folder is then checked for owner, type and mode.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!CheckPrivateFolder(folder, why)) return nullptr;
  sockaddr_un address;
  if (!MakeSocketAddress(socket, &address, why)) return nullptr;
  // The lock beside the socket is held while a listener lives (the system drops it when the
  // process ends): a second listener must not take the socket from under the first.
  const std::filesystem::path lockPath = socket.string() + ".lock";
  FileLock lock;
  if (!lock.Take(lockPath, 0600)) {
    *why = errno == EWOULDBLOCK ? "another debugger client listens at " + socket.string()
                                : "cannot lock " + lockPath.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  ::unlink(socket.c_str());  // a socket left by an earlier run
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    *why = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(descriptor, 1) != 0) {
    *why = "cannot listen at " + socket.string() + ": " + std::strerror(errno);
    ::close(descriptor);
    return nullptr;
  }
  // From here the listener owns the descriptor, the lock and the socket path. Its destructor
  // closes, unlinks and releases them.
  return std::unique_ptr<CLocalListener>(new CLocalListener(descriptor, std::move(lock), socket));
}

// Timeout and poll error are both reported as "no peer came". An accepted peer is checked by user
// id, as in Connect.
std::unique_ptr<ILocalConnection> CLocalListener::Accept(int milliseconds, std::string* why) {
  pollfd entry{m_Descriptor, POLLIN, 0};
  if (::poll(&entry, 1, milliseconds) <= 0) {
    *why = "no peer came";
    return nullptr;
  }
  const int descriptor = ::accept4(m_Descriptor, nullptr, nullptr, SOCK_CLOEXEC);
  if (descriptor < 0) {
    *why = std::string("accept: ") + std::strerror(errno);
    return nullptr;
  }
  if (!PeerIsOurUser(descriptor, why)) {
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<SocketConnection>(descriptor);
}

// Both ends share one MemoryLink; the first end is side 0.
std::pair<std::unique_ptr<ILocalConnection>, std::unique_ptr<ILocalConnection>>
MakeMemoryConnectionPair() {
  auto link = std::make_shared<MemoryLink>();
  return {std::make_unique<MemoryConnection>(link, 0), std::make_unique<MemoryConnection>(link, 1)};
}

// Side 0 is kept as the game end that Connect hands out; side 1 is kept as the client end.
CMemorySocketSystem::CMemorySocketSystem() {
  auto pair = MakeMemoryConnectionPair();
  m_Game = std::move(pair.first);
  m_Client = std::move(pair.second);
}

// The path is ignored. The first call moves the game end out; later calls return null with the
// reason set, because a moved-from unique_ptr is null.
std::unique_ptr<ILocalConnection> CMemorySocketSystem::Connect(const std::filesystem::path&,
                                                               std::string* why) {
  if (m_Game == nullptr) *why = "the memory pair is taken";
  return std::move(m_Game);
}

}  // namespace platform
