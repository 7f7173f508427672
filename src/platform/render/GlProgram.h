#pragma once

#include <string>

namespace eng {

/// Compiles a vertex and a fragment shader and links them into a GL program (a current GLES 3 context is
/// needed). Returns the program, or 0 with `error` saying which stage failed and why.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace eng
