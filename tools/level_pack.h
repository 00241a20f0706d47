#pragma once
// Turns a small text description of a level into its level file and its decors' frame
// databases, for the demo build. One statement a line, '#' starts a comment; the statements of
// a decor follow its "decor" line and those of a scene its "scene" line:
//   level NAME
//   decor NAME DATABASE                     the ".db" name (written as "db\DATABASE.db")
//   frame NAME X Y Z                        a frame of the decor's database
//   camera NAME X Y Z FOV                   a camera (radians), looking along +z
//   ambience FILE VOLUME PAN PITCH PERCENT DELAY   a sound of the decor's set
//   scene TYPE NAME SCRIPT VALUE            SCRIPT "-" for none
//   warp NAME PANORAMA                      a "CWarpItem"
//   view NAME QX QY QZ QW X Y Z FOV         a "CViewItem"
//   fixed NAME PICTURE                      a "CFixedViewItem"
//   zone NAME X0 Y0 Z0 .. X3 Y3 Z3 DECOR SCENE VIEW [VIDEO APPROACH]   a "CZoneItem"
//   sound FILE VOLUME PAN PITCH PERCENT DELAY      a sound of the scene's set
//   sprite NAME FILE BEHAVIOUR INITIAL      a "CSpwItem", interactive, with the animations below
//   anim NAME FIRST LAST                    a default animation looping those frames for ever
//   animsound FILE DELAY PERCENT            a sound event of the last animation (DELAY seconds)
#include <map>
#include <string>

struct PackedLevel {
  std::string m_Level;                             // the level file
  std::map<std::string, std::string> m_Databases;  // ".db" name -> file
};

// False with a message naming the line for a statement it cannot read.
bool PackLevel(const std::string& text, PackedLevel& packed, std::string& error);
