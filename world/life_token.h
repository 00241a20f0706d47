#pragma once
// A script handler run from an object's update may delete the object. The object holds a token;
// the update watches it across each handler and goes no further once the token has gone, rather
// than asking whether the object's address still means the object.
#include <memory>

class CLifeToken {
 public:
  CLifeToken() = default;
  // A copy is another object with a life of its own.
  CLifeToken(const CLifeToken&) : CLifeToken() {}
  CLifeToken& operator=(const CLifeToken&) { return *this; }

  std::weak_ptr<const bool> Watch() const { return m_Token; }

 private:
  std::shared_ptr<const bool> m_Token = std::make_shared<const bool>(true);
};
