#pragma once
// Writes the item records of level files: fixtures for the tests, and the base of the level-file
// writer. Every field can be given as it should not be (a length that disagrees with its text, a
// negative length, any payload size), so that the reader's refusals can be tested.
#include <cstdint>
#include <optional>
#include <string>

struct ItemRecordFixture {
  std::string name;
  std::string typeName;
  std::string payload;
  // Lengths written instead of the texts' and the payload's own; the bytes stay as given.
  std::optional<std::int32_t> nameLength{};
  std::optional<std::int32_t> typeNameLength{};
  std::optional<std::int32_t> payloadSize{};
};

// The plain fixture of a name, a type and a payload.
ItemRecordFixture MakeItemRecord(std::string name, std::string typeName, std::string payload);

// The record's bytes: i32 name length, name, i32 type-name length, type name, i32 payload size,
// payload, little-endian.
std::string BuildItemRecord(const ItemRecordFixture& record);
// The plain record of a name, a type and a payload.
std::string BuildItemRecord(const std::string& name, const std::string& typeName,
                            const std::string& payload);
