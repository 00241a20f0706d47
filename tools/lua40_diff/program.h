#pragma once
// A generated program as a tree that renders to 4.0 text, shaped for cutting down: a block is a
// list of statements each on lines of its own, a list is a comma-separated list of items, and an
// expression names simpler texts that may stand in its place. The cutter removes statements and
// items, puts a compound statement's block in its place, and puts an expression's part or a
// simpler text in its place; what a program holds (its constructs) is the union of the marks of
// the parts left.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lua40_diff/known_differences.h"

namespace lua40diff {

struct Node {
  enum class Kind : std::uint8_t {
    kText,        // `text`, as it stands
    kBlock,       // statements, one after another, each from a line of its own
    kStatement,   // its parts, run together
    kList,        // items joined by ", "
    kExpression,  // its parts, run together
  };
  Kind kind = Kind::kText;
  std::string text;
  std::vector<Node> parts;
  // kExpression: texts that may stand for it; kStatement: the index of the part that is a block
  // that may stand for it (an `if`'s or a loop's body), or -1.
  std::vector<std::string> simpler;
  int body = -1;
  Constructs marks = 0;
};

Node Text(std::string text);
Node Block(std::vector<Node> statements = {});
Node Statement(std::vector<Node> parts, Constructs marks = 0);
// A statement whose part `body` is a block that may stand for it.
Node Compound(std::vector<Node> parts, int body);
Node List(std::vector<Node> items = {});
Node Expression(std::vector<Node> parts, std::vector<std::string> simpler = {},
                Constructs marks = 0);

// The text, blocks indented by two blanks a level.
std::string Render(const Node& root);
// The marks of every part.
Constructs ConstructsOf(const Node& root);
// The statements, at any depth.
int CountStatements(const Node& root);

}  // namespace lua40diff
