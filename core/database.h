#pragma once
// Placeholder for the chapter and card database until it is built.

class CDataBase {};
