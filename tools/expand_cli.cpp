#include "tools/expand_cli.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "tools/expand_items.h"
#include "tools/parsed_source.h"
#include "tools/source_file.h"
#include "tools/source_text.h"

namespace tamblet {

namespace {

constexpr std::string_view kUsage = "usage: tamblet-expand [--all | --reprint] FILE\n";
constexpr std::string_view kHelp =
    "usage: tamblet-expand [--all | --reprint] FILE\n"
    "\n"
    "  (no option) print FILE with every item annotated #[tamblet], #[tamblet(?Send)]\n"
    "              or #[tamblet::tamblet...] replaced by what the attribute makes of it\n"
    "  --all       the same, treating every trait definition and trait impl (not\n"
    "              inherent impls), at any depth, as annotated #[tamblet]; the forms\n"
    "              the attribute refuses (const trait, default impl) stay as written\n"
    "  --reprint   parse FILE as a Rust source file and print it back through the\n"
    "              syntax tree (comments dropped, layout normalised)\n"
    "  -           as FILE: read standard input\n"
    "\n"
    "exit status: 0 done, 1 FILE unreadable, not valid Rust syntax or refused by the\n"
    "attribute, 2 usage error\n";

struct ParsedArgs {
  enum class Outcome { Run, Help, Usage } outcome = Outcome::Usage;
  ExpandOptions options;
  std::string error;  // Usage: what was wrong
};

ParsedArgs usage_error(std::string message) {
  ParsedArgs r;
  r.error = std::move(message);
  return r;
}

ParsedArgs parse_args(int argc, const char* const* argv) {
  ParsedArgs r;
  bool have_mode = false;
  bool have_path = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i] ? argv[i] : "";
    if (!options_done && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        options_done = true;
      } else if (a == "-h" || a == "--help") {
        r.outcome = ParsedArgs::Outcome::Help;
        return r;
      } else if (a == "--reprint" || a == "--all") {
        if (have_mode) return usage_error("more than one mode given");
        r.options.mode = a == "--all" ? ExpandMode::All : ExpandMode::Reprint;
        have_mode = true;
      } else {
        return usage_error("unknown option `" + std::string(a) + "`");
      }
      continue;
    }
    if (have_path) return usage_error("more than one FILE given");
    r.options.path = std::string(a);
    have_path = true;
  }
  if (!have_path) return usage_error("no FILE given");
  r.outcome = ParsedArgs::Outcome::Run;
  return r;
}

void write_text(std::FILE* f, std::string_view s) { std::fwrite(s.data(), 1, s.size(), f); }

// Writes the whole output; a failed write (a full disk, a closed pipe) is
// reported, never passed off as success.
int emit(std::FILE* out, std::FILE* err, std::string_view text) {
  errno = 0;
  size_t wrote = std::fwrite(text.data(), 1, text.size(), out);
  if (wrote != text.size() || std::fflush(out) != 0) {
    std::string msg = "tamblet-expand: cannot write the output";
    if (errno != 0) msg += std::string(": ") + std::strerror(errno);
    write_text(err, msg + "\n");
    return kExitInputError;
  }
  return kExitOk;
}

int run_reprint(std::string_view display_path, std::string_view text, std::FILE* out,
                std::FILE* err) {
  ParseOutcome parsed = lex_and_parse(text);
  if (!parsed.status.ok()) {
    write_text(err, format_error(display_path, *parsed.source, parsed.status.error()) + "\n");
    return kExitInputError;
  }
  return emit(out, err, to_source_text(parsed.source->tree, print_file(*parsed.source)));
}

int run_expand(std::string_view display_path, std::string_view text, ExpandScope scope,
               std::FILE* out, std::FILE* err) {
  ParseOutcome parsed = lex_and_parse(text);
  Status st = parsed.status.ok() ? expand_items(*parsed.source, scope) : std::move(parsed.status);
  if (!st.ok()) {
    write_text(err, format_error(display_path, *parsed.source, st.error()) + "\n");
    return kExitInputError;
  }
  return emit(out, err, to_source_text(parsed.source->tree, print_file(*parsed.source)));
}

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  ParsedArgs args = parse_args(argc, argv);
  switch (args.outcome) {
    case ParsedArgs::Outcome::Help:
      return emit(out, err, kHelp);
    case ParsedArgs::Outcome::Usage:
      write_text(err, "tamblet-expand: " + args.error + "\n");
      write_text(err, kUsage);
      return kExitUsage;
    case ParsedArgs::Outcome::Run:
      break;
  }
  const ExpandOptions& opt = args.options;
  bool from_stdin = opt.path == "-";
  std::string display_path = from_stdin ? "<stdin>" : opt.path;
  SourceRead src = read_source_file(from_stdin ? "/dev/stdin" : opt.path);
  if (!src.ok) {
    write_text(err, display_path + ": " + src.error + "\n");
    return kExitInputError;
  }
  switch (opt.mode) {
    case ExpandMode::Reprint:
      return run_reprint(display_path, src.text, out, err);
    case ExpandMode::Annotated:
      return run_expand(display_path, src.text, ExpandScope::Annotated, out, err);
    case ExpandMode::All:
      return run_expand(display_path, src.text, ExpandScope::AllTraitsAndImpls, out, err);
  }
  return kExitUsage;
}

}  // namespace

int run_expand_tool(int argc, const char* const* argv, std::FILE* out, std::FILE* err) noexcept {
  // The one boundary where anything unforeseen becomes a message and a status.
  try {
    return run(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    write_text(err, "tamblet-expand: out of memory\n");
  } catch (...) {
    write_text(err, "tamblet-expand: internal error\n");
  }
  return kExitInputError;
}

}  // namespace tamblet
