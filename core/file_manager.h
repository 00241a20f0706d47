#pragma once
// Placeholder for the file manager until it is built.

class CFileManager {};
