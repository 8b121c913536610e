// Parser of the window layout format (see layout.cpp).
#pragma once

#include "rt/ui_model.h"

namespace ui {

// Builds a window model from a layout text. False (with a message in
// `error`) when the text is malformed.
bool parse_layout(const Text& text, Window& out, Text& name, Text* error);

}  // namespace ui
