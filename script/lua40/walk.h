#pragma once
// The one walk over a chunk's tree that every pass reading it shares (the scan of facts, the
// planner): statements and expressions in the order 4.0 runs them, a node's own operation after
// its operands. It keeps its own stack, so that a chain of 100,000 operators or suffixes, which
// the parser reads in a loop without nesting, costs no depth of the C stack.
//
// A visitor answers what it needs of these (duck-typed, each optional through Visitor below):
//   bool Enter(const Stat*)         false: its parts are not walked (and Leave is not called)
//   void Leave(const Stat*)
//   bool Enter(const Expr*)         the same for an expression's operands
//   void Between(const Expr*)       after the first operand of an index, a binary operator, a
//                                   call or a method call: where 4.0 looks a method up
//   void Leave(const Expr*)
//   bool Enter(const Function*)     a function's body, after the expression or statement making it
//   void Leave(const Function*)
//   bool Stopped() const            ends the walk
#include <cstdint>
#include <vector>

#include "script/lua40/syntax.h"

namespace lua40 {

// The do-nothing visitor a pass derives from, naming only what it reads.
struct Visitor {
  bool Enter(const Stat*) { return true; }
  void Leave(const Stat*) {}
  bool Enter(const Expr*) { return true; }
  void Between(const Expr*) {}
  void Leave(const Expr*) {}
  bool Enter(const Function*) { return true; }
  void Leave(const Function*) {}
  bool Stopped() const { return false; }
};

namespace walk_detail {

// What to do with a node: a step and the node in one word (every node is aligned to a word, so its
// address leaves the low bits free), so that a chain costs the stack a word a link.
enum class Step : std::uintptr_t {
  kStats,  // a statement and those after it in its block
  kLeaveStat,
  kExpr,
  kAfterFirst,  // an expression's first operand done: Between, then the others
  kLeaveExpr,
  kFunction,
  kLeaveFunction,
  kFields,  // a constructor's item and those after it
};
inline constexpr std::uintptr_t kStepBits = 7;
static_assert(alignof(Stat) > kStepBits && alignof(Expr) > kStepBits &&
              alignof(Function) > kStepBits && alignof(TableField) > kStepBits);

class Stack {
 public:
  Stack() { m_Items.reserve(64); }
  void Push(Step step, const void* node) {
    if (node != nullptr) {
      m_Items.push_back(reinterpret_cast<std::uintptr_t>(node) | static_cast<std::uintptr_t>(step));
    }
  }
  // `items` in order: pushed last first.
  void PushAll(Span<Expr*> items) {
    for (std::size_t i = items.size(); i-- > 0;) Push(Step::kExpr, items[i]);
  }
  bool Empty() const { return m_Items.empty(); }
  Step Pop(const void** node) {
    const std::uintptr_t item = m_Items.back();
    m_Items.pop_back();
    *node = reinterpret_cast<const void*>(item & ~kStepBits);
    return static_cast<Step>(item & kStepBits);
  }

 private:
  std::vector<std::uintptr_t> m_Items;
};

// Pushes a statement's parts, last first.
inline void PushParts(Stack& stack, const Stat* s) {
  stack.Push(Step::kLeaveStat, s);
  switch (s->kind) {
    case StatKind::kLocal:
    case StatKind::kReturn:
      stack.PushAll(s->values);
      return;
    case StatKind::kAssign:
      stack.PushAll(s->values);
      stack.PushAll(s->targets);
      return;
    case StatKind::kCall:
      stack.Push(Step::kExpr, s->expr);
      return;
    case StatKind::kDo:
      stack.Push(Step::kStats, s->body.first);
      return;
    case StatKind::kWhile:
      stack.Push(Step::kStats, s->body.first);
      stack.Push(Step::kExpr, s->expr);
      return;
    case StatKind::kRepeat:
      stack.Push(Step::kExpr, s->expr);
      stack.Push(Step::kStats, s->body.first);
      return;
    case StatKind::kIf:
      stack.Push(Step::kStats, s->body.first);
      for (std::size_t i = s->clauses.size(); i-- > 0;) {
        stack.Push(Step::kStats, s->clauses[i].block.first);
        stack.Push(Step::kExpr, s->clauses[i].condition);
      }
      return;
    case StatKind::kNumFor:
    case StatKind::kListFor:
      stack.Push(Step::kStats, s->body.first);
      stack.PushAll(s->values);
      return;
    case StatKind::kFunction:
      stack.Push(Step::kFunction, s->function);
      stack.Push(Step::kExpr, s->expr);
      return;
    case StatKind::kBreak:
      return;
  }
}

// Whether an expression has operands after its first, and a step between.
inline bool HasAfterFirst(const Expr* e) {
  return e->kind == ExprKind::kIndex || e->kind == ExprKind::kBinary ||
         e->kind == ExprKind::kCall || e->kind == ExprKind::kMethod;
}

// Pushes an expression's operands, last first; of one with a step between its first operand and
// the others, the first alone (kAfterFirst pushes the others).
inline void PushOperands(Stack& stack, const Expr* e) {
  if (HasAfterFirst(e)) {
    stack.Push(Step::kAfterFirst, e);
    stack.Push(Step::kExpr, e->a);
    return;
  }
  stack.Push(Step::kLeaveExpr, e);
  switch (e->kind) {
    case ExprKind::kField:
    case ExprKind::kParen:
    case ExprKind::kNot:
    case ExprKind::kMinus:
      stack.Push(Step::kExpr, e->a);
      return;
    case ExprKind::kFunction:
      stack.Push(Step::kFunction, e->function);
      return;
    case ExprKind::kTable:
      stack.Push(Step::kFields, e->fields);
      return;
    default:
      return;
  }
}

inline void PushAfterFirst(Stack& stack, const Expr* e) {
  stack.Push(Step::kLeaveExpr, e);
  if (e->kind == ExprKind::kIndex || e->kind == ExprKind::kBinary) {
    stack.Push(Step::kExpr, e->b);
  } else {
    stack.PushAll(e->args->list);
  }
}

}  // namespace walk_detail

// Walks `stats` (a block's first statement and those after it), or one statement, one
// expression or one function, with `visitor`.
template <class V>
void WalkItems(walk_detail::Stack& stack, V& visitor) {
  using walk_detail::Step;
  while (!stack.Empty() && !visitor.Stopped()) {
    const void* node = nullptr;
    switch (stack.Pop(&node)) {
      case Step::kStats: {
        const Stat* s = static_cast<const Stat*>(node);
        stack.Push(Step::kStats, s->next);
        if (visitor.Enter(s)) walk_detail::PushParts(stack, s);
        break;
      }
      case Step::kLeaveStat:
        visitor.Leave(static_cast<const Stat*>(node));
        break;
      case Step::kExpr: {
        const Expr* e = static_cast<const Expr*>(node);
        if (!visitor.Enter(e)) break;
        if (IsLeaf(e)) {
          visitor.Leave(e);
        } else {
          walk_detail::PushOperands(stack, e);
        }
        break;
      }
      case Step::kAfterFirst: {
        const Expr* e = static_cast<const Expr*>(node);
        visitor.Between(e);
        walk_detail::PushAfterFirst(stack, e);
        break;
      }
      case Step::kLeaveExpr:
        visitor.Leave(static_cast<const Expr*>(node));
        break;
      case Step::kFunction: {
        const Function* f = static_cast<const Function*>(node);
        if (visitor.Enter(f)) {
          stack.Push(Step::kLeaveFunction, f);
          stack.Push(Step::kStats, f->body.first);
        }
        break;
      }
      case Step::kLeaveFunction:
        visitor.Leave(static_cast<const Function*>(node));
        break;
      case Step::kFields: {
        const TableField* field = static_cast<const TableField*>(node);
        stack.Push(Step::kFields, field->next);
        stack.Push(Step::kExpr, field->value);
        if (!field->named) stack.Push(Step::kExpr, field->key);
        break;
      }
    }
  }
}

template <class V>
void Walk(const Block& block, V& visitor) {
  walk_detail::Stack stack;
  stack.Push(walk_detail::Step::kStats, block.first);
  WalkItems(stack, visitor);
}

template <class V>
void Walk(const Stat* s, V& visitor) {
  walk_detail::Stack stack;
  if (visitor.Enter(s)) walk_detail::PushParts(stack, s);
  WalkItems(stack, visitor);
}

template <class V>
void Walk(const Expr* e, V& visitor) {
  walk_detail::Stack stack;
  stack.Push(walk_detail::Step::kExpr, e);
  WalkItems(stack, visitor);
}

}  // namespace lua40
