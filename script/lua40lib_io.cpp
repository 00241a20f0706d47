// The 4.0 io library: a chunk of Lua that the opener runs (kIoFunctions).
#include "script/lua40lib.h"

namespace lua40lib {
// The 4.0 file functions over 5.1's io library: _INPUT and _OUTPUT are the current files. The
// chunk gets the value that answers a success.
extern const char kIoFunctions[] = R"(
local success = ...
local io, select, unpack = io, select, unpack
-- The files' methods, kept here: the files' metatable is their tag's, whose access a script may
-- take over with tag methods.
local FILE = getmetatable(io.stdout).__index
local text = ("")["lua40 runtime"].text
local function isfile(value) return io.type(value) == "file" end
-- Numbers are written as 4.0 writes them.
local function texts(...)
  local n = select("#", ...)
  local values = {...}
  for i = 1, n do values[i] = text(values[i]) end
  return unpack(values, 1, n)
end
_STDIN, _STDOUT, _STDERR = io.stdin, io.stdout, io.stderr
_INPUT, _OUTPUT = io.stdin, io.stdout
local function redirect(name, mode, current, standard)
  if name == nil then
    if isfile(current) and current ~= standard then FILE.close(current) end
    return standard
  end
  local file, message = io.open(name, mode)
  if not file then return nil, message end
  return file
end
function readfrom(name)
  local file, message = redirect(name, "r", _INPUT, io.stdin)
  if file then _INPUT = file end
  return file, message
end
function writeto(name)
  local file, message = redirect(name, "w", _OUTPUT, io.stdout)
  if file then _OUTPUT = file end
  return file, message
end
function appendto(name)
  local file, message = redirect(name, "a", _OUTPUT, io.stdout)
  if file then _OUTPUT = file end
  return file, message
end
-- 4.0 reads the mode before the name: a call without arguments misses its second.
function openfile(...)
  if select("#", ...) == 0 then
    error([[bad argument #2 to `openfile' (string expected, got no value)]], 0)
  end
  local name, mode = ...
  return io.open(name, mode)
end
-- 5.1 answers true where 4.0 answered success.
local function truth(ok, ...)
  if ok == true then return success end
  return ok, ...
end
function closefile(file)
  if file == _INPUT then _INPUT = io.stdin elseif file == _OUTPUT then _OUTPUT = io.stdout end
  return truth(FILE.close(file))
end
function seek(file, whence, offset) return FILE.seek(file, whence, offset) end
function flush(file) return truth(FILE.flush(file or _OUTPUT)) end
-- "*w" reads a word: blanks are skipped, and the blank after the word is left unread.
local find = string.find
local function readword(file)
  local c = FILE.read(file, 1)
  while c and find(c, "^%s") do c = FILE.read(file, 1) end
  if not c then return nil end
  local word = c
  c = FILE.read(file, 1)
  while c and not find(c, "^%s") do
    word = word .. c
    c = FILE.read(file, 1)
  end
  if c then FILE.seek(file, "cur", -1) end
  return word
end
local function readfile(file, ...)
  local n = select("#", ...)
  if n == 0 then return FILE.read(file) end
  local values = {}
  for i = 1, n do
    local format = select(i, ...)
    if format == "*w" then values[i] = readword(file) else values[i] = FILE.read(file, format) end
    if values[i] == nil then return unpack(values, 1, i) end
  end
  return unpack(values, 1, n)
end
function read(...)
  if isfile((...)) then return readfile(...) end
  return readfile(_INPUT, ...)
end
-- write answers the file it wrote to.
local function written(file, ok, ...)
  if ok then return file end
  return ok, ...
end
function write(...)
  if isfile((...)) then
    local file = ...
    return written(file, FILE.write(file, texts(select(2, ...))))
  end
  return written(_OUTPUT, FILE.write(_OUTPUT, texts(...)))
end
)";

}  // namespace lua40lib
