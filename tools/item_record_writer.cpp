/*
 * Builds an item record as three length-prefixed fields (name, type name, payload). Each length is
 * a little-endian 32-bit integer, taken from the fixture's override when set and from the text's
 * own size otherwise, so a test can make a length disagree with the bytes that follow it.
 */
#include "tools/item_record_writer.h"

#include <utility>

namespace {

// Low byte first, so -1 becomes four 0xFF bytes.
void AppendI32(std::string& bytes, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift);
}

std::int32_t LengthOf(const std::string& text) { return static_cast<std::int32_t>(text.size()); }

}  // namespace

std::string BuildItemRecord(const ItemRecordFixture& record) {
  std::string bytes;
  AppendI32(bytes, record.nameLength.value_or(LengthOf(record.name)));
  bytes += record.name;
  AppendI32(bytes, record.typeNameLength.value_or(LengthOf(record.typeName)));
  bytes += record.typeName;
  AppendI32(bytes, record.payloadSize.value_or(LengthOf(record.payload)));
  bytes += record.payload;
  return bytes;
}

std::string BuildItemRecord(const std::string& name, const std::string& typeName,
                            const std::string& payload) {
  // The three empty overrides leave every length to the texts' own sizes.
  return BuildItemRecord(ItemRecordFixture{name, typeName, payload, {}, {}, {}});
}

ItemRecordFixture MakeItemRecord(std::string name, std::string typeName, std::string payload) {
  ItemRecordFixture record;
  record.name = std::move(name);
  record.typeName = std::move(typeName);
  record.payload = std::move(payload);
  return record;
}
