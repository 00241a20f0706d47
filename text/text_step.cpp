#include "text/text_step.h"

const char* TextStep::Previous(const char* start, const char* p) const {
  if (p <= start) return nullptr;
  if (!m_Page->IsDoubleByte() || p - 1 == start) return p - 1;
  // A run of lead bytes pairs up from its start. Before p - 1: an odd run ends with the lead of
  // the character that p - 1 trails. Through p - 1: an even run ends with a lead-valued trail,
  // an odd one with a lead byte cut off by the terminator, a character of its own.
  std::int32_t leads = 0;
  const bool last = IsLead(p - 1);
  for (const char* q = last ? p - 1 : p - 2; q >= start && IsLead(q); --q) ++leads;
  return (leads % 2 == 1) != last ? p - 2 : p - 1;
}

const char* TextStep::Advance(const char* p, std::int64_t count) const {
  for (; count > 0 && !AtEnd(p); --count) p = Next(p);
  return p;
}

std::int32_t TextStep::Count(const char* from, const char* to) const {
  std::int32_t n = 0;
  for (const char* p = from; p < to && !AtEnd(p); p = Next(p)) ++n;
  return n;
}
