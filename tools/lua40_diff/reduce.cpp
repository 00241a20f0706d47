/*
 * Shrinks a program tree while a caller's test still accepts it. Reducer holds the best tree so
 * far in m_Best and edits a copy at a path of part indices. Try spends one try, runs keeps, and
 * adopts the copy only when accepted. Run repeats passes of block halving, unwrapping, list
 * trimming and expression simplifying until a whole pass changes nothing or the tries are spent.
 */
#include "tools/lua40_diff/reduce.h"

#include <vector>

namespace lua40diff {

namespace {

using Path = std::vector<int>;

// Follows the indices from the root, each into the current node's parts; the path must still be
// valid for this tree.
Node& At(Node& root, const Path& path) {
  Node* node = &root;
  for (int i : path) node = &node->parts[static_cast<std::size_t>(i)];
  return *node;
}

// Every node of a kind, outermost first.
void Collect(const Node& node, Node::Kind kind, Path& path, std::vector<Path>* out) {
  if (node.kind == kind) out->push_back(path);
  for (std::size_t i = 0; i < node.parts.size(); ++i) {
    path.push_back(static_cast<int>(i));
    Collect(node.parts[i], kind, path, out);
    path.pop_back();
  }
}

std::vector<Path> All(const Node& root, Node::Kind kind) {
  std::vector<Path> out;
  Path path;
  Collect(root, kind, path, &out);
  return out;
}

class Reducer {
 public:
  Reducer(const std::function<bool(const Node&)>& keeps, ReduceLimits limits)
      : m_Keeps(keeps), m_Limits(limits) {}

  Node Run(Node program) {
    m_Best = std::move(program);
    bool changed = true;
    while (changed && Left()) {
      changed = false;
      changed |= Blocks();
      changed |= Unwrap();
      changed |= Lists();
      changed |= Expressions();
    }
    return std::move(m_Best);
  }

  int Tries() const { return m_Tries; }

 private:
  // Held by reference: the function given to the constructor must outlive the Reducer, as it does
  // within Reduce.
  const std::function<bool(const Node&)>& m_Keeps;
  ReduceLimits m_Limits;
  Node m_Best;
  int m_Tries = 0;

  bool Left() const { return m_Tries < m_Limits.tries; }

  bool Try(Node candidate) {
    if (!Left()) return false;
    ++m_Tries;
    if (!m_Keeps(candidate)) return false;
    m_Best = std::move(candidate);
    return true;
  }

  // Runs `step` on each node of a kind, found again after every change, while tries are left.
  template <class Step>
  bool EachOf(Node::Kind kind, Step step) {
    bool changed = false;
    for (std::size_t k = 0;; ++k) {
      const std::vector<Path> found = All(m_Best, kind);
      // The k-th node comes from a fresh search of the current best tree, so an accepted edit that
      // shifted indices never leaves a stale path; k advances either way.
      if (k >= found.size() || !Left()) break;
      changed |= step(found[k]);
    }
    return changed;
  }

  // Halves, quarters, ... of each block's statements taken out.
  bool Blocks() {
    return EachOf(Node::Kind::kBlock, [this](const Path& path) {
      bool changed = false;
      // For 8 statements chunk starts at 4: removing [0,4) is tried; after a success it is tried
      // again from 0, since later statements slid down, otherwise [4,8) is tried; chunks of 2 and
      // 1 follow. A block of 0 or 1 statements starts at chunk 1.
      std::size_t chunk = std::max<std::size_t>(1, At(m_Best, path).parts.size() / 2);
      while (Left()) {
        for (std::size_t i = 0; i < At(m_Best, path).parts.size() && Left();) {
          Node candidate = m_Best;
          auto& parts = At(candidate, path).parts;
          const std::size_t end = std::min(parts.size(), i + chunk);
          parts.erase(parts.begin() + static_cast<long>(i), parts.begin() + static_cast<long>(end));
          if (Try(std::move(candidate))) {
            changed = true;
          } else {
            i += chunk;
          }
        }
        if (chunk == 1) break;
        chunk /= 2;
      }
      return changed;
    });
  }

  // A compound statement's body in its place, in the block that holds it.
  bool Unwrap() {
    return EachOf(Node::Kind::kBlock, [this](const Path& path) {
      bool changed = false;
      for (std::size_t i = 0; i < At(m_Best, path).parts.size() && Left(); ++i) {
        if (At(m_Best, path).parts[i].body < 0) continue;
        Node candidate = m_Best;
        auto& parts = At(candidate, path).parts;
        // The body's statements are copied out before the statement is erased; its other parts,
        // such as a condition, go with it.
        std::vector<Node> body = parts[i].parts[static_cast<std::size_t>(parts[i].body)].parts;
        parts.erase(parts.begin() + static_cast<long>(i));
        parts.insert(parts.begin() + static_cast<long>(i), body.begin(), body.end());
        changed |= Try(std::move(candidate));
      }
      return changed;
    });
  }

  bool Lists() {
    return EachOf(Node::Kind::kList, [this](const Path& path) {
      bool changed = false;
      for (std::size_t i = 0; i < At(m_Best, path).parts.size() && Left();) {
        Node candidate = m_Best;
        auto& parts = At(candidate, path).parts;
        parts.erase(parts.begin() + static_cast<long>(i));
        if (Try(std::move(candidate))) {
          changed = true;
        } else {
          ++i;
        }
      }
      return changed;
    });
  }

  // An expression replaced by one of its parts, or by a simpler text.
  bool Expressions() {
    return EachOf(Node::Kind::kExpression, [this](const Path& path) {
      // A copy, because an accepted Try replaces m_Best and would leave a reference into it
      // dangling.
      const Node current = At(m_Best, path);
      for (std::size_t i = 0; i < current.parts.size() && Left(); ++i) {
        if (current.parts[i].kind != Node::Kind::kExpression) continue;
        Node candidate = m_Best;
        At(candidate, path) = current.parts[i];
        // Returns at the first success so EachOf searches the changed tree again instead of
        // reusing the old node.
        if (Try(std::move(candidate))) return true;
      }
      for (const std::string& text : current.simpler) {
        if (!Left()) break;
        // An expression that already is just this text is skipped, so no try is spent on an
        // identical program.
        if (current.parts.size() == 1 && current.parts[0].text == text) continue;
        Node candidate = m_Best;
        At(candidate, path) = Expression({Text(text)});
        if (Try(std::move(candidate))) return true;
      }
      return false;
    });
  }
};

}  // namespace

Node Reduce(Node program, const std::function<bool(const Node&)>& keeps, ReduceLimits limits,
            int* tries) {
  Reducer reducer(keeps, limits);
  Node out = reducer.Run(std::move(program));
  if (tries) *tries = reducer.Tries();
  return out;
}

}  // namespace lua40diff
