#pragma once
// Placeholder for the text bank until it is built.

class CStringManager {};
