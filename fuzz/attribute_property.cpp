#include "fuzz/attribute_property.h"

#include <optional>

#include "fuzz/host_model.h"
#include "examine/verify.h"
#include "src/expand.h"
#include "src/parse.h"
#include "syntax/vec.h"
#include "text/lexer.h"
#include "syntax/print.h"
#include "text/source_map.h"
#include "text/std_text.h"
#include "tools/round_trip.h"

namespace tamblet::fuzz {
namespace {

// `tree` and `map` must stay declared before `ok`: members are initialized in that order, and the
// initializer of `ok` fills both of them.
struct Lexed {
  Tree tree;
  SourceMap map;
  bool ok = false;
  explicit Lexed(std::string_view text) : ok(lex(text, tree, map).ok()) {}
};

// How our own front end reads the item: the verdict the handler must agree with.
struct FrontEnd {
  bool accepted = false;
  Item::Kind kind = Item::Kind::Trait;
  std::string error;
  // The error is the compiler's own: no output.
  bool compiler_reports_it = false;
};

// Parses a copy of the item's tokens (the parse may add tokens and nodes).
// An item read only with reserved words as names (parse_annotated_item) is
// accepted: the compiler reports those words, and the expansion must then
// parse back strictly, without them.
FrontEnd read_item(const Tree& item) {
  Tree copy;
  copy.tokens = item.tokens;
  copy.text = item.text;
  FrontEnd f;
  Result<Item> parsed = parse_annotated_item(copy, 0, static_cast<uint32_t>(copy.tokens.size()));
  if (parsed.ok()) {
    f.accepted = true;
    f.kind = parsed->kind;
  } else {
    f.error = to_std(parsed.error().message);
    f.compiler_reports_it = parsed.error().compiler_reports_it;
  }
  return f;
}

// The parse of a copy of the item and its rewriting in place follow the node
// layouts ("" when they do, or when the item is refused).
std::string rewrite_layout_fault(const Tree& item, bool is_local) {
  Tree copy;
  copy.tokens = item.tokens;
  copy.text = item.text;
  Result<Item> parsed = parse_annotated_item(copy, 0, static_cast<uint32_t>(copy.tokens.size()));
  // A refusal is no fault here; check_with_args compares the refusal's message with the host's
  // output.
  if (!parsed.ok()) return "";
  if (std::string fault = verify(copy, parsed->node); !fault.empty()) return "the parse breaks a layout: " + fault;
  Item rewritten = *parsed;
  // A failed rewriting is passed over too, since its error comes up again in the host's output and
  // is judged there.
  if (!expand(copy, rewritten, is_local).ok()) return "";
  if (std::string fault = verify(copy, rewritten.node); !fault.empty()) {
    return "the rewriting breaks a layout: " + fault;
  }
  return "";
}

bool is_punct(const Tree& t, uint32_t i, char c, Spacing spacing) {
  const Token& k = t.tok(i);
  // The view is given its length because a single char has no terminator.
  return k.kind == TokKind::Punct && t.text_of(i) == std::string_view(&c, 1) && k.spacing == spacing;
}

bool starts_like_an_error(const Tree& t, const Vec<uint32_t>& toks) {
  return toks.size() >= 2 && is_punct(t, toks[0], ':', Spacing::Joint) && is_punct(t, toks[1], ':', Spacing::Alone);
}

// The message of an output that is exactly `::core::compile_error! { "…" }`.
std::optional<std::string> compile_error_message(const Tree& t, const Vec<uint32_t>& toks) {
  // The ten tokens are `:` `:` `core` `:` `:` `compile_error` `!` `{` literal `}`, at positions 0
  // to 9. The count is tested first because the lines below index up to 9.
  if (toks.size() != 10) return std::nullopt;
  const Token& open = t.tok(toks[7]);
  const Token& close = t.tok(toks[9]);
  std::string_view lit = std_view(t.text_of(toks[8]));
  // The length test on the literal makes its first and last quote two different characters.
  bool shape = is_punct(t, toks[0], ':', Spacing::Joint) && is_punct(t, toks[1], ':', Spacing::Alone) &&
               t.is_ident(toks[2], "core") && is_punct(t, toks[3], ':', Spacing::Joint) &&
               is_punct(t, toks[4], ':', Spacing::Alone) && t.is_ident(toks[5], "compile_error") &&
               is_punct(t, toks[6], '!', Spacing::Alone) && open.kind == TokKind::Open &&
               open.delim == Delim::Brace && t.tok(toks[8]).kind == TokKind::Literal && lit.size() >= 2 &&
               lit.front() == '"' && lit.back() == '"' && close.kind == TokKind::Close && close.match == toks[7];
  if (!shape) return std::nullopt;
  // The harness builds the literal from the message with new_string_literal,
  // which escapes only quotes, backslashes and line breaks.
  std::string message;
  // Starts after the opening quote and stops before the closing one. An escaped `n` becomes a line
  // break and any other escaped character stands for itself, so `"a\"b"` yields `a"b`.
  for (size_t i = 1; i + 1 < lit.size(); ++i) {
    if (lit[i] == '\\' && i + 2 < lit.size()) {
      ++i;
      message += lit[i] == 'n' ? '\n' : lit[i];
    } else {
      message += lit[i];
    }
  }
  return message;
}

// Errors the attribute gives, by design, on items that our parser reads.
bool is_limit_error(std::string_view message) {
  constexpr std::string_view kRewritten = " in an `async fn` that the attribute rewrites";
  constexpr std::string_view kChain = ", more than the compiler's stack holds";
  auto ends_with = [&](std::string_view tail) {
    return message.size() >= tail.size() && message.substr(message.size() - tail.size()) == tail;
  };
  // Messages carry names and numbers in between, so only their fixed parts are compared; rfind
  // with position 0 tests for a prefix.
  return message.rfind("nesting too deep", 0) == 0 ||
         (message.find(" nested more than ") != std::string_view::npos && ends_with(kRewritten)) || ends_with(kChain);
}

std::string kind_name(Item::Kind k) { return k == Item::Kind::Trait ? "trait definition" : "trait impl"; }

// An `async fn` member that the rewriting left as it was: `async` before the
// `fn` of its signature (after it, `async` is the member's name, which the
// token stream of an attribute may carry).
bool has_async_member(const Tree& t, NodeId item) {
  for (const Child& c : t.node(item).children) {
    if (!c.is_node() || t.kind(c.as_node()) != NodeKind::Fn) continue;
    NodeId sig = t.find(c.as_node(), NodeKind::Signature);
    if (!sig.valid()) continue;
    const int qualifier = t.find_token(sig, "async");
    const int fn = t.find_token(sig, "fn");
    // `async fn f` has the qualifier at 0 and `fn` at 1 and counts; `fn async` has them the other
    // way round and does not. Without any `fn` token, `async` alone counts.
    if (qualifier >= 0 && (fn < 0 || qualifier < fn)) return true;
  }
  return false;
}

std::string check_expansion(Tree& out, const Vec<uint32_t>& toks, const FrontEnd& front) {
  if (!front.accepted) return "an item the front end refuses (" + front.error + ") came back expanded";
  const uint32_t n = static_cast<uint32_t>(toks.size());
  // Strictly: a reserved word the expansion carries as a name (not raw)
  // would be an error of the compiler's that the user did not write.
  Result<Item> again = parse_item_strictly(out, 0, n);
  if (!again.ok()) {
    return "the expansion does not parse back: " + to_std(again.error().message) + "; expansion: " + render(out, toks);
  }
  if (std::string fault = verify(out, again->node); !fault.empty()) {
    return "the expansion's parse breaks a layout: " + fault;
  }
  if (again->kind != front.kind) {
    return "a " + kind_name(front.kind) + " came back as a " + kind_name(again->kind);
  }
  Vec<uint32_t> printed;
  print_item(out, *again, printed);
  Mismatch m = check_prints_back(printed, 0, n);
  if (m.found) return "the expansion does not print back: " + m.message;
  if (has_async_member(out, again->node)) return "an `async fn` is left in the expansion: " + to_std(render(out, toks));
  return "";
}

std::string check_with_args(std::string_view args_text, const Tree& item, const FrontEnd& front,
                            int& expansions) {
  const std::string form = args_text.empty() ? "#[tamblet]: " : "#[tamblet(" + std::string(args_text) + ")]: ";
  if (std::string fault = rewrite_layout_fault(item, !args_text.empty()); !fault.empty()) return form + fault;
  Lexed args(args_text);
  Tree out;
  HostOutcome outcome = invoke_through_host(args.tree, item, out);
  if (!outcome.delivered) return form + "the host gets no output: " + outcome.problem;
  if (front.compiler_reports_it) {
    if (outcome.tokens.empty()) return "";
    return form + "output after an error the compiler reports itself (" + front.error + "): " +
           to_std(render(out, outcome.tokens));
  }
  std::optional<std::string> error = compile_error_message(out, outcome.tokens);
  if (!error) {
    if (starts_like_an_error(out, outcome.tokens)) return form + "a malformed error: " + render(out, outcome.tokens);
    std::string why = check_expansion(out, outcome.tokens, front);
    if (!why.empty()) return form + why;
    ++expansions;
    return "";
  }
  if (error->rfind("internal error", 0) == 0) return form + "an internal error: " + *error;
  if (front.accepted && !is_limit_error(*error)) {
    return form + "an item the front end accepts came back as the error \"" + *error + "\"";
  }
  if (!front.accepted && *error != front.error) {
    return form + "the error \"" + *error + "\" where the front end reports \"" + front.error + "\"";
  }
  return "";
}

}  // namespace

AttributeReport check_attribute_on_tokens(const Tree& item) {
  AttributeReport report;
  // Read once, because the arguments have no part in whether the item parses.
  const FrontEnd front = read_item(item);
  for (std::string_view args : {std::string_view(), std::string_view("?Send")}) {
    report.problem = check_with_args(args, item, front, report.expansions);
    // Without the break, a clean second form would overwrite the first form's problem with "".
    if (!report.problem.empty()) break;
  }
  return report;
}

AttributeReport check_attribute(std::string_view text) {
  Lexed item(text);
  if (!item.ok) return {};
  return check_attribute_on_tokens(item.tree);
}

}  // namespace tamblet::fuzz
