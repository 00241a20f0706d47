#include "ui/text/text_step.h"

const char* TextStep::Previous(const char* start, const char* p) const {
  if (p <= start) return nullptr;
  if (!m_Page->IsDoubleByte() || p - 1 == start) return p - 1;
  if (IsLead(p - 1)) return p - 2 >= start ? p - 2 : p - 1;
  // A run of lead bytes before p - 1 pairs up from its start: an odd run ends with the lead of
  // the character that p - 1 trails.
  std::int32_t leads = 0;
  for (const char* q = p - 2; q >= start && IsLead(q); --q) ++leads;
  return leads % 2 == 1 ? p - 2 : p - 1;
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
