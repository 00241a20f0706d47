#pragma once
// Whether an object still exists after a call that may have deleted it. A script handler may
// delete the item, widget or interface that called it, and a new object may then take the freed
// address, so the caller never asks by address: the object holds a CLifeToken, the caller takes
// a CLifeWatch before the call and asks it afterwards.
#include <memory>

class CLifeWatch {
 public:
  // Watches nothing: never alive.
  CLifeWatch() = default;
  bool Alive() const { return !m_Token.expired(); }

 private:
  friend class CLifeToken;
  explicit CLifeWatch(std::weak_ptr<const char> token) : m_Token(std::move(token)) {}

  std::weak_ptr<const char> m_Token;
};

class CLifeToken {
 public:
  CLifeToken() = default;
  // A copy is another object, with a life of its own.
  CLifeToken(const CLifeToken&) {}
  CLifeToken& operator=(const CLifeToken&) { return *this; }

  // The token is made at the first watch: most objects are never watched.
  CLifeWatch Watch() const {
    if (!m_Token) m_Token = std::make_shared<const char>('\0');
    return CLifeWatch(m_Token);
  }

 private:
  mutable std::shared_ptr<const char> m_Token;
};
