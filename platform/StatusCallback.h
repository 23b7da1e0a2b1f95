#pragma once
#include <string>

// The core hands the window back to the callback without knowing what it is.
class TBrantwickMainDispForm;

using TStatusCallback = void (*)(TBrantwickMainDispForm* form, const std::string& text);
