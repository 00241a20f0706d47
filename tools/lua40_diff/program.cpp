/*
 * Builds program trees from the Node helpers and reads them back. Render walks the tree into 4.0
 * text, indenting each block one level past the statement that holds it. ConstructsOf and
 * CountStatements also recurse through every part, so both reflect only what a cut-down tree still
 * holds.
 */
#include "tools/lua40_diff/program.h"

namespace lua40diff {

Node Text(std::string text) {
  Node n;
  n.text = std::move(text);
  return n;
}

Node Block(std::vector<Node> statements) {
  Node n;
  n.kind = Node::Kind::kBlock;
  n.parts = std::move(statements);
  return n;
}

Node Statement(std::vector<Node> parts, Constructs marks) {
  Node n;
  n.kind = Node::Kind::kStatement;
  n.parts = std::move(parts);
  n.marks = marks;
  return n;
}

Node Compound(std::vector<Node> parts, int body) {
  Node n = Statement(std::move(parts));
  n.body = body;
  return n;
}

Node List(std::vector<Node> items) {
  Node n;
  n.kind = Node::Kind::kList;
  n.parts = std::move(items);
  return n;
}

Node Expression(std::vector<Node> parts, std::vector<std::string> simpler, Constructs marks) {
  Node n;
  n.kind = Node::Kind::kExpression;
  n.parts = std::move(parts);
  n.simpler = std::move(simpler);
  n.marks = marks;
  return n;
}

namespace {

// Each block statement starts with a line break and 2*depth blanks, so a statement at depth 0 with
// parts "if x then", a block holding "s", and "end" renders as "if x then", then "\n  s", then
// "\n", then "end", giving "if x then\n  s\nend".
void RenderInto(const Node& node, int depth, std::string* out) {
  switch (node.kind) {
    case Node::Kind::kText:
      out->append(node.text);
      // A line break inside a statement keeps its depth's indentation.
      if (!node.text.empty() && node.text.back() == '\n') out->append(2 * depth + 2, ' ');
      return;
    case Node::Kind::kBlock:
      for (const Node& statement : node.parts) {
        out->push_back('\n');
        out->append(2 * depth, ' ');
        RenderInto(statement, depth, out);
      }
      return;
    case Node::Kind::kList: {
      bool first = true;
      for (const Node& item : node.parts) {
        if (!first) out->append(", ");
        first = false;
        RenderInto(item, depth, out);
      }
      return;
    }
    case Node::Kind::kStatement:
    case Node::Kind::kExpression:
      for (const Node& part : node.parts) {
        // A block inside a statement is one level deeper; its end comes on a line of its own.
        if (part.kind == Node::Kind::kBlock) {
          RenderInto(part, depth + 1, out);
          out->push_back('\n');
          out->append(2 * depth, ' ');
        } else {
          RenderInto(part, depth, out);
        }
      }
      return;
  }
}

}  // namespace

std::string Render(const Node& root) {
  std::string out;
  RenderInto(root, 0, &out);
  // The first statement's line break would push every line down one: the chunk starts on it.
  if (!out.empty() && out.front() == '\n') out.erase(0, 1);
  // The text always ends in a line break; an empty default tree renders as just "\n".
  out.push_back('\n');
  return out;
}

Constructs ConstructsOf(const Node& root) {
  Constructs all = root.marks;
  // Marks on inner nodes count too, so removing a part drops its bits from the union unless
  // another remaining part carries the same one.
  for (const Node& part : root.parts) all |= ConstructsOf(part);
  return all;
}

int CountStatements(const Node& root) {
  int count = root.kind == Node::Kind::kStatement ? 1 : 0;
  for (const Node& part : root.parts) count += CountStatements(part);
  return count;
}

}  // namespace lua40diff
