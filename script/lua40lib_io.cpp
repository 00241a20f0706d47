// The 4.0 io library: a chunk of Lua that its opening runs, and the one C function that opens a
// file by its name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <lua.hpp>
#include <system_error>

#include "platform/files/data_path.h"
#include "script/lua40lib.h"
#include "script/lua_tags.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

// The file at the data path, opened as the game opens every file by its name; null with errno
// set when none opens. `notRegular`: what stands at the name is neither a regular file nor a
// folder (a FIFO, a device, a link), which the opening refused.
std::FILE* OpenByName(const char* name, const char* mode, bool* notRegular) {
  *notRegular = false;
  try {
    std::FILE* file = platform::OpenDataFile(name, mode);
    if (file != nullptr || errno == ENOENT) return file;
    const int error = errno;
    std::error_code code;
    const auto type = std::filesystem::symlink_status(platform::ResolveDataPath(name), code).type();
    *notRegular = !code && type != std::filesystem::file_type::regular &&
                  type != std::filesystem::file_type::directory &&
                  type != std::filesystem::file_type::not_found;
    errno = error;
  } catch (const std::exception&) {
    errno = ENOMEM;
  }
  return nullptr;
}

// open(name, mode): a file of 5.1's io library, or nil, the reason and its number. Only a
// regular file opens, so that a FIFO or a device is never waited on. The first upvalue is the
// environment of 5.1's own files, where their closing is found.
int OpenFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const char* mode = luaL_checkstring(L, 2);
  // Made first, so that a memory error leaves no file open.
  auto** slot = static_cast<std::FILE**>(lua_newuserdata(L, sizeof(std::FILE*)));
  *slot = nullptr;
  luaL_getmetatable(L, LUA_FILEHANDLE);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setfenv(L, -2);
  bool notRegular = false;
  *slot = OpenByName(name, mode, &notRegular);
  if (*slot != nullptr) return 1;
  const int error = errno;
  lua_pushnil(L);
  lua_pushstring(L, notRegular ? "not a regular file" : std::strerror(error));
  lua_pushnumber(L, error);
  return 3;
}

// The 4.0 file functions over 5.1's io library: _INPUT and _OUTPUT are the current files. The
// chunk gets the value that answers a success, 5.1's methods of the files, which the files no
// longer offer (their metatable is their tag's, whose access only tag methods give), the
// metatable of a closed file and the function that opens a file by its name.
constexpr char kIoFunctions[] = R"lua(
local success, FILE, CLOSED, openbyname = ...
local setmetatable, getmetatable = debug.setmetatable, getmetatable
local io, select, unpack, type, error, format, sub = io, select, unpack, type, error, string.format, string.sub
local rawget, globals, setglobal, tonumber = rawget, globals, setglobal, tonumber
local text = ("")["lua40 runtime"].text
_STDIN, _STDOUT, _STDERR = io.stdin, io.stdout, io.stderr
_INPUT, _OUTPUT = io.stdin, io.stdout
-- The argument errors in 4.0's words, numbered as the script passed the arguments: a file given
-- first counts.
local function argerror(name, n, message)
  error(format("bad argument #%d to `%s' (%s)", n, name, message))
end
-- A text, as 4.0 takes one (a number passes); `count` is how many arguments were passed.
local function checktext(name, n, count, value)
  local kind = type(value)
  if kind ~= "string" and kind ~= "number" then
    argerror(name, n, "string expected, got " .. (n > count and "no value" or kind))
  end
  return value
end
-- A number, or a text that reads as one, as 4.0 takes a number.
local function number(value)
  if type(value) == "number" then return value end
  if type(value) == "string" then return tonumber(value) end
end
-- Whether the value is a file; a closed one is an error.
local function isfile(value)
  local kind = io.type(value)
  if kind == "file" then return true end
  if kind == "closed file" or getmetatable(value) == CLOSED then
    error("cannot access a closed file")
  end
  return false
end
local function checkfile(name, n, value)
  if not isfile(value) then argerror(name, n, "invalid file handle") end
  return value
end
-- _INPUT or _OUTPUT, read raw, as 4.0 reads them.
local function current(slot)
  local file = rawget(globals(), slot)
  if not isfile(file) then error(format("global variable `%s' is not a file handle", slot)) end
  return file
end
-- 4.0 leaves the standard files open, and answers success; a file it closed has a tag of its own.
local function close(file)
  if file == io.stdin or file == io.stdout or file == io.stderr then return true end
  local ok, message, code = FILE.close(file)
  if io.type(file) == "closed file" then setmetatable(file, CLOSED) end
  return ok, message, code
end
-- A name that 4.0 read as a command ("|cmd") is refused: a script is the game's data and starts
-- no program.
local function open(name, mode)
  if sub(name, 1, 1) == "|" then return nil, "commands are not run from scripts" end
  return openbyname(name, mode)
end
-- readfrom and writeto: no argument closes the current file and takes the standard one back; a
-- file (4.0's older form) becomes the current one; anything else names the file to open.
local function redirect(name, slot, mode, standard, count, value)
  local file, message
  if count == 0 then
    close(current(slot))
    file = standard
  elseif io.type(value) == "file" then
    file = value
  else
    local code
    file, message, code = open(checktext(name, 1, count, value), mode)
    if not file then return nil, message, code end
  end
  setglobal(slot, file)
  return file
end
function readfrom(...) return redirect("readfrom", "_INPUT", "r", io.stdin, select("#", ...), ...) end
function writeto(...) return redirect("writeto", "_OUTPUT", "w", io.stdout, select("#", ...), ...) end
function appendto(...)
  local file, message, code = open(checktext("appendto", 1, select("#", ...), (...)), "a")
  if not file then return nil, message, code end
  _OUTPUT = file
  return file
end
-- 4.0 reads the mode before the name.
function openfile(...)
  local count = select("#", ...)
  local name, mode = ...
  checktext("openfile", 2, count, mode)
  return open(checktext("openfile", 1, count, name), mode)
end
-- 5.1 answers true where 4.0 answered success.
local function truth(ok, ...)
  if ok == true then return success end
  return ok, ...
end
-- _INPUT and _OUTPUT go on naming a file closed under them, as in 4.0: a read or a write through
-- them is refused until they name another.
function closefile(file)
  checkfile("closefile", 1, file)
  return truth(close(file))
end
local modes = {set = true, cur = true, ["end"] = true}
function seek(...)
  local count = select("#", ...)
  local file, whence, offset = ...
  checkfile("seek", 1, file)
  if count < 2 then whence = "cur" else checktext("seek", 2, count, whence) end
  if count < 3 then
    offset = 0
  elseif number(offset) == nil then
    argerror("seek", 3, "number expected, got " .. type(offset))
  end
  if not modes[whence] then argerror("seek", 2, "invalid mode") end
  return FILE.seek(file, whence, offset)
end
-- Without a file 4.0 flushes every file, and fails for none.
function flush(...)
  if select("#", ...) == 0 then
    if io.type(_OUTPUT) == "file" then FILE.flush(_OUTPUT) end
    return success
  end
  return truth(FILE.flush(checkfile("flush", 1, (...))))
end
-- A script never waits on the game's standard input (a game started from a terminal would wait
-- for a line): it reads as empty, as for a game started without one.
local stdin = io.stdin
local function fileread(file, ...)
  if file == stdin then return nil end
  return FILE.read(file, ...)
end
-- "*w" reads a word: blanks are skipped, and the blank after the word is left unread.
local find = string.find
local function readword(file)
  local c = fileread(file, 1)
  while c and find(c, "^%s") do c = fileread(file, 1) end
  if not c then return nil end
  local word = c
  c = fileread(file, 1)
  while c and not find(c, "^%s") do
    word = word .. c
    c = fileread(file, 1)
  end
  if c then FILE.seek(file, "cur", -1) end
  return word
end
-- The formats from argument `first` on, each checked when its turn comes: a count, or "*" and a
-- letter. A read that fails ends the answers, without one of its own; as in 4.0 a count of 0
-- and "*a" never fail (they answer "" at the end of the file and on a file not open to read).
local function readfile(file, first, count, ...)
  if count < first then
    local line = fileread(file)
    if line == nil then return end
    return line
  end
  local values = {}
  for n = first, count do
    local format = select(n, ...)
    local value
    if number(format) == 0 then
      value = ""
    elseif number(format) ~= nil then
      value = fileread(file, number(format))
    elseif type(format) ~= "string" then
      argerror("read", n, "string expected, got " .. type(format))
    elseif sub(format, 1, 1) ~= "*" then
      error("read patterns are deprecated")
    else
      local option = sub(format, 2, 2)
      if option == "w" then
        value = readword(file)
      elseif option == "a" then
        value = fileread(file, "*a") or ""
      elseif option == "l" or option == "n" then
        value = fileread(file, "*" .. option)
      else
        argerror("read", n, "invalid format")
      end
    end
    if value == nil then return unpack(values, 1, n - first) end
    values[n - first + 1] = value
  end
  return unpack(values, 1, count - first + 1)
end
function read(...)
  local count = select("#", ...)
  if count > 0 and isfile((...)) then return readfile((...), 2, count, ...) end
  return readfile(current("_INPUT"), 1, count, ...)
end
-- Numbers are written as 4.0 writes them; every argument is checked, and those before a failed
-- write are written. A failure answers the error's number alone, as 4.0 did.
function write(...)
  local count = select("#", ...)
  local file, first = ..., 2
  if count == 0 or not isfile(file) then file, first = current("_OUTPUT"), 1 end
  local ok, message, code = true
  for n = first, count do
    local value = select(n, ...)
    local kind = type(value)
    if kind == "number" then
      value = text(value)
    elseif kind ~= "string" then
      argerror("write", n, "string expected, got " .. kind)
    end
    if ok then ok, message, code = FILE.write(file, value) end
  end
  if ok then return success end
  return code
end
)lua";

void OpenIo(lua_State* L) {
  PushSuccess(L);
  PushFileMethods(L);
  PushClosedFileMetatable(L);
  lua_getglobal(L, LUA_IOLIBNAME);
  lua_getfield(L, -1, "open");
  lua_getfenv(L, -1);
  lua_pushcclosure(L, OpenFile, 1);
  lua_replace(L, -3);
  lua_pop(L, 1);
  RunChunk(L, kIoFunctions, "=lua40io", 4);
}

}  // namespace

int DebugPrompt(lua_State*) { return 0; }

extern const Library kIoLibrary = {nullptr, OpenIo};

}  // namespace lua40lib
