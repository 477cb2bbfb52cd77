/*
 * Turns a command line into one run of the Rust expander and an exit status. Arguments become a
 * ParsedArgs first, so a usage error is reported before the source is opened; then the whole
 * source is read, and the mode picks one of two paths. Reprint and tree dump parse the text and
 * show the tree, while the expansion modes also rewrite the tree and may send the printed text
 * through rustfmt. Results go to the output stream by way of emit, whose return value becomes the
 * exit status, and messages go to the error stream.
 */
#include "tools/expand_cli.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "examine/dump.h"
#include "tools/diagnostic.h"
#include "tools/expand_items.h"
#include "tools/parsed_source.h"
#include "tools/rustfmt.h"
#include "tools/source_file.h"
#include "tools/source_text.h"

namespace tamblet {

namespace {

// Printed to the error stream after a usage error. The same synopsis stands in kHelp, so a new
// option has to be added to both.
constexpr std::string_view kUsage =
    "usage: tamblet-expand [--all | --reprint | --dump-tree] [--edition EDITION]\n"
    "                      [--no-rustfmt] [--error-format human|short] FILE\n";
constexpr std::string_view kHelp =
    "Prints a Rust source file as the compiler sees it once #[tamblet] has run.\n"
    "\n"
    "usage: tamblet-expand [--all | --reprint | --dump-tree] [--edition EDITION]\n"
    "                      [--no-rustfmt] [--error-format human|short] FILE\n"
    "\n"
    "modes:\n"
    "  (default)    every item annotated #[tamblet], #[tamblet(?Send)] or\n"
    "               #[tamblet::tamblet...] replaced by what the attribute makes of it\n"
    "  --all        the same, treating every trait definition and trait impl (not\n"
    "               inherent impls), at any depth, as annotated #[tamblet]; the forms\n"
    "               the attribute refuses (const trait, default impl) stay as written\n"
    "  --reprint    parse FILE and print it back through the syntax tree, in the\n"
    "               tool's own layout, exactly the tokens read (never through rustfmt)\n"
    "  --dump-tree  parse FILE and write its syntax tree: one node per line, indented\n"
    "               by depth, with the node's own tokens in backticks\n"
    "\n"
    "options:\n"
    "  --edition EDITION      2015, 2018, 2021 (default) or 2024: the edition rustfmt\n"
    "                         formats for\n"
    "  --no-rustfmt           print in the tool's own layout even if rustfmt is on PATH\n"
    "  --error-format FORMAT  human (default): the message with the line and a caret;\n"
    "                         short: one line `FILE:LINE:COL: error: message`\n"
    "  -h, --help             this text\n"
    "  FILE                   the source file; `-` reads standard input\n"
    "\n"
    "The expansion goes through `rustfmt` when it is on PATH. Without it, or if it\n"
    "fails (a note on stderr then says why), the tool lays the text out itself: one\n"
    "item, member or statement per line, indented by brace depth. Comments are\n"
    "dropped.\n"
    "\n"
    "examples:\n"
    "  tamblet-expand src/lib.rs                  the file with #[tamblet] expanded\n"
    "  tamblet-expand --all --edition 2024 a.rs   every trait and impl, as 2024 code\n"
    "  cat a.rs | tamblet-expand --no-rustfmt -   from stdin, the tool's own layout\n"
    "\n"
    "exit status: 0 done, 1 FILE unreadable, not valid Rust syntax or refused by the\n"
    "attribute (the error on stderr), or the output could not be written,\n"
    "2 usage error\n";

struct ParsedArgs {
  // Starts as Usage, so usage_error has only the message to fill in, and parse_args must set Run
  // explicitly once everything has been checked.
  enum class Outcome { Run, Help, Usage } outcome = Outcome::Usage;
  ExpandOptions options;
  std::string error;  // Usage: what was wrong
};

ParsedArgs usage_error(std::string message) {
  ParsedArgs r;
  r.error = std::move(message);
  return r;
}

// The accepted values are also listed in kHelp; keep the two in step.
bool is_edition(std::string_view e) {
  return e == "2015" || e == "2018" || e == "2021" || e == "2024";
}

// Reads left to right and stops at the first problem or help request: `--help --bogus` gives the
// help, `--bogus --help` a usage error.
ParsedArgs parse_args(int argc, const char* const* argv) {
  ParsedArgs r;
  // Tracked apart from options.mode because that already holds a default; without the flag a
  // second mode would silently replace the first.
  bool have_mode = false;
  bool have_path = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty string, which the test below treats as a FILE, not an
    // option.
    std::string_view a = argv[i] ? argv[i] : "";
    // The size test lets a lone `-` through as a FILE, meaning standard input. After `--`, names
    // that begin with a dash are FILEs too.
    if (!options_done && a.size() > 1 && a[0] == '-') {
      // `--name value` or `--name=value`.
      std::string_view name = a.substr(0, a.find('='));
      // Fetches the value of the current option. It captures the loop index by reference and steps
      // over a separate value, so call it at most once per option.
      auto value = [&](std::string_view* v) {
        // `name` is shorter than `a` only when there is an `=`: for `--edition=2024` the sizes are
        // 9 and 14, and the value starts at offset 10. `--edition=` yields an empty value, which
        // is_edition then refuses.
        if (name.size() < a.size()) {
          *v = a.substr(name.size() + 1);
          return true;
        }
        if (i + 1 >= argc || !argv[i + 1]) return false;
        *v = argv[++i];
        return true;
      };
      std::string_view v;
      // Options without a value are compared with the whole argument, not with `name`, so
      // `--all=x` ends as an unknown option.
      if (a == "--") {
        options_done = true;
      } else if (a == "-h" || a == "--help") {
        r.outcome = ParsedArgs::Outcome::Help;
        return r;
      } else if (a == "--reprint" || a == "--all" || a == "--dump-tree") {
        // Repeating the same mode is refused as well.
        if (have_mode) return usage_error("more than one mode given");
        r.options.mode = a == "--all"       ? ExpandMode::All
                         : a == "--reprint" ? ExpandMode::Reprint
                                            : ExpandMode::DumpTree;
        have_mode = true;
      } else if (a == "--no-rustfmt") {
        r.options.rustfmt = false;
      } else if (name == "--edition") {
        if (!value(&v)) return usage_error("`--edition` needs a value");
        if (!is_edition(v)) return usage_error("unknown edition `" + std::string(v) + "`");
        r.options.edition = std::string(v);
      } else if (name == "--error-format") {
        if (!value(&v)) return usage_error("`--error-format` needs a value");
        if (v == "human") {
          r.options.error_format = ErrorFormat::Human;
        } else if (v == "short") {
          r.options.error_format = ErrorFormat::Short;
        } else {
          return usage_error("unknown error format `" + std::string(v) + "`");
        }
      } else {
        return usage_error("unknown option `" + std::string(a) + "`");
      }
      continue;
    }
    if (have_path) return usage_error("more than one FILE given");
    r.options.path = std::string(a);
    // A separate flag, since an empty FILE argument leaves options.path empty yet still counts as
    // given.
    have_path = true;
  }
  if (!have_path) return usage_error("no FILE given");
  r.outcome = ParsedArgs::Outcome::Run;
  return r;
}

// For messages: the result of the write is not checked. Text whose loss must change the exit
// status goes through emit.
void write_text(std::FILE* f, std::string_view s) { std::fwrite(s.data(), 1, s.size(), f); }

// Writes the whole output; a failed write (a full disk, a closed pipe) is
// reported, never passed off as success.
int emit(std::FILE* out, std::FILE* err, std::string_view text) {
  // Cleared so that an error left by an earlier call is not named as the cause of a failed write.
  errno = 0;
  size_t wrote = std::fwrite(text.data(), 1, text.size(), out);
  // The flush is part of the check: stdio buffers, so a full disk may show up only when the buffer
  // is written out.
  if (wrote != text.size() || std::fflush(out) != 0) {
    std::string msg = "tamblet-expand: cannot write the output";
    if (errno != 0) msg += std::string(": ") + std::strerror(errno);
    write_text(err, msg + "\n");
    return kExitInputError;
  }
  return kExitOk;
}

// The file parsed as a whole and shown by `show` (--reprint, --dump-tree).
template <class Show>
int run_parsed(const ExpandOptions& opt, std::string_view display_path, std::string_view text,
               std::FILE* out, std::FILE* err, Show show) {
  ParseOutcome parsed = lex_and_parse(text);
  if (!parsed.status.ok()) {
    // The source is needed here even though parsing failed, because the message quotes its line.
    // render_error leaves off the final newline.
    write_text(err, render_error(display_path, *parsed.source, parsed.status.error(),
                                 opt.error_format) + "\n");
    return kExitInputError;
  }
  return emit(out, err, show(*parsed.source));
}

int run_expand(const ExpandOptions& opt, std::string_view display_path, std::string_view text,
               ExpandScope scope, std::FILE* out, std::FILE* err) {
  ParseOutcome parsed = lex_and_parse(text);
  // Expansion runs only on a tree that parsed, and changes it in place. Either failure ends up in
  // `st` and is reported alike, before anything is written to `out`.
  Status st = parsed.status.ok() ? expand_items(*parsed.source, scope) : std::move(parsed.status);
  if (!st.ok()) {
    write_text(err, render_error(display_path, *parsed.source, st.error(), opt.error_format) + "\n");
    return kExitInputError;
  }
  // Must follow expand_items, since it prints the rewritten tree. The text is kept as the fallback
  // when rustfmt gives no result.
  std::string text_out = to_source_text(parsed.source->tree, print_file(*parsed.source));
  if (opt.rustfmt && !text_out.empty()) {
    Formatted f = format_with_rustfmt(text_out, opt.edition);
    if (f.outcome == Formatted::Outcome::Done) return emit(out, err, f.text);
    // A failed rustfmt costs only a note: the tool's own layout is still printed and the exit
    // status does not change. Any outcome other than Done or Failed falls back without a note.
    if (f.outcome == Formatted::Outcome::Failed) {
      write_text(err, "tamblet-expand: note: " + f.note + "; printed in the tool's own layout\n");
    }
  }
  return emit(out, err, text_out);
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
  // Decided from the path alone, so `-- -` reads standard input too.
  bool from_stdin = opt.path == "-";
  std::string display_path = from_stdin ? "<stdin>" : opt.path;
  SourceRead src = read_source_file(from_stdin ? "/dev/stdin" : opt.path);
  if (!src.ok) {
    write_text(err, display_path + ": " + src.error + "\n");
    return kExitInputError;
  }
  // The parsed modes have no formatting step, so `--edition` and `--no-rustfmt` are accepted with
  // them but have no effect.
  switch (opt.mode) {
    case ExpandMode::Reprint:
      return run_parsed(opt, display_path, src.text, out, err,
                        [](ParsedSource& p) { return to_source_text(p.tree, print_file(p)); });
    case ExpandMode::DumpTree:
      return run_parsed(opt, display_path, src.text, out, err,
                        [](ParsedSource& p) { return dump_tree(p.tree, p.file); });
    case ExpandMode::Annotated:
      return run_expand(opt, display_path, src.text, ExpandScope::Annotated, out, err);
    case ExpandMode::All:
      return run_expand(opt, display_path, src.text, ExpandScope::AllTraitsAndImpls, out, err);
  }
  // Reached only if the mode holds none of the enumerators above; each case returns.
  return kExitUsage;
}

}  // namespace

int run_expand_tool(int argc, const char* const* argv, std::FILE* out, std::FILE* err) noexcept {
  // The one boundary where anything unforeseen becomes a message and a status.
  try {
    return run(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    // Passed as a literal through a string_view, so reporting exhausted memory builds no string.
    write_text(err, "tamblet-expand: out of memory\n");
  } catch (...) {
    write_text(err, "tamblet-expand: internal error\n");
  }
  // Shared by both handlers: an exception gives status 1, the same as refused input.
  return kExitInputError;
}

}  // namespace tamblet
