#pragma once
// A doubly linked ring whose head is a node too: objects that sit in one ring at a time (the
// script pool's pages and chunks, the page cache's runs) carry their links and need no memory of
// their own to be filed.
namespace platform {

struct RingLink {
  RingLink* previous;
  RingLink* next;
};

// `node` first in `ring`.
inline void Link(RingLink& ring, RingLink* node) {
  node->previous = &ring;
  node->next = ring.next;
  ring.next->previous = node;
  ring.next = node;
}

inline void LinkLast(RingLink& ring, RingLink* node) { Link(*ring.previous, node); }

inline void Unlink(RingLink* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
}

}  // namespace platform
