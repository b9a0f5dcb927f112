#pragma once

#include <string>

#include "Console.h"
#include "Invocation.h"

namespace velmar::cli {

// velmar-zip comment ARCHIVE [TEXT]: prints the archive comment, or sets it.
class CommentCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  static int print(const Invocation& invocation, Console& console);
  static int store(const std::string& path, const std::string& text, Console& console);
  // Why text cannot be the comment, or empty.
  static std::string refusal(const std::string& text);
};

}  // namespace velmar::cli
