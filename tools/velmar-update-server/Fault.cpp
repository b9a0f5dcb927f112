/*
 * Turns a path prefix into the Fault it asks of one target. It strips "/fault/", splits the rest
 * at its first slash into a target name and a kind, and gives None unless the target name matches
 * the target asked about. A kind of exactly three digits becomes a Status fault with that number.
 * Any other kind is looked up by name in kKinds, and an unknown name gives None.
 */
#include "Fault.h"

#include <cctype>
#include <string_view>

namespace velmar::demo {
namespace {

constexpr std::string_view kFaultPrefix = "/fault/";

struct KindName {
  const char* name;
  Fault::Kind kind;
};

constexpr KindName kKinds[] = {
    {"drop", Fault::Kind::Drop},         {"stall", Fault::Kind::Stall},
    {"nolength", Fault::Kind::NoLength}, {"redirect", Fault::Kind::Redirect},
    {"corrupt", Fault::Kind::Corrupt},   {"login", Fault::Kind::Login},
    {"gzip", Fault::Kind::Gzip},
};

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace

Fault Fault::Parse(const std::string& prefix, Target target) {
  std::string_view rest(prefix);
  if (!rest.starts_with(kFaultPrefix)) return {};
  rest.remove_prefix(kFaultPrefix.size());
  const std::size_t slash = rest.find('/');
  // "/fault/index" with no slash after the target name has no kind, so it gives no fault.
  if (slash == std::string_view::npos) return {};
  const std::string_view targetName = rest.substr(0, slash);
  const std::string_view kind = rest.substr(slash + 1);
  if (targetName != (target == Target::Index ? "index" : "archive")) return {};
  // "503" gives Status 503, while "50" or "5030" fail the size check, match no name and give None.
  if (allDigits(kind) && kind.size() == 3) return {Kind::Status, std::stoi(std::string(kind))};
  for (const KindName& known : kKinds) {
    if (kind == known.name) return {known.kind, 0};
  }
  return {};
}

}  // namespace velmar::demo
