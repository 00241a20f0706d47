#pragma once
// Turns a small text description of a level into its level file and its decors' frame
// databases, for the demo build. kLevelStatements lists the statements.
#include <map>
#include <string>

struct PackedLevel {
  std::string m_Level;                             // the level file
  std::map<std::string, std::string> m_Databases;  // ".db" name -> file
};

// What a description holds, as `level_pack --help` prints it.
extern const char kLevelStatements[];

// False with a message naming the line for a statement it cannot read.
bool PackLevel(const std::string& text, PackedLevel& packed, std::string& error);
