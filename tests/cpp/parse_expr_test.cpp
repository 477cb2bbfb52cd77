// Expressions, statements and blocks: printing gives back the input's tokens
// exactly, trees have the shape precedence and statement rules demand, errors
// say what was expected where, and deep nesting is bounded.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "syntax/print.h"
#include "syntax/vec.h"
#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

const Production kExpr = [](Parser& p) { return p.parse_expr(); };
// The root this gives is the Block itself, not an expression around it, so statement cases are
// written inside braces and their expected shapes start with a single `(Block {`.
const Production kBlock = [](Parser& p) { return p.parse_block(); };

// A compact tree: `(Kind child …)` with the `Expr` prefix dropped, adjacent
// tokens rendered together, invisible delimiters as « », and paths, literals
// (unless attributed), types and patterns as text.
std::string shape(Tree& t, NodeId n) {
  NodeKind k = t.kind(n);
  const auto& first = t.node(n).children;
  // An attribute counts when it is the first child. Without this test `#[a] x + y` would print the
  // operand as plain text, `(Binary # [ a ] x + y)`, and not show which node holds the attribute;
  // with it the operand reads `(Path # [ a ] x)`.
  bool attributed = !first.empty() && first[0].is_node() && t.kind(first[0].as_node()) == NodeKind::Attr;
  if (((k == NodeKind::ExprPath || k == NodeKind::ExprLit) && !attributed) || is_type(k) || is_pat(k) ||
      k == NodeKind::Path || k == NodeKind::Lifetime || k == NodeKind::GenericArgs ||
      k == NodeKind::Attr || k == NodeKind::QSelf) {
    return to_std(render_node(t, n));
  }
  std::string_view name = std_view(node_kind_name(k));
  // A block expression and the block inside it end up with the same name here, which is why `{}`
  // read as an expression prints as `(Block (Block { }))`. Statement names such as StmtExpr do not
  // start with the prefix and stay whole.
  if (name.substr(0, 4) == "Expr") name.remove_prefix(4);
  std::string s = "(" + std::string(name);
  // Tokens wait here until something other than a visible token follows. Punctuation comes one
  // character per token, so `..=` is three tokens; rendered in one call they come out joined,
  // where one call each would give `. . =`.
  Vec<uint32_t> run;
  auto flush = [&] {
    if (!run.empty()) s += " " + render(t, run);
    run.clear();
  };
  // The loop runs over its own copy of the child list, so nothing that the recursive calls do to
  // the tree's storage can move the children under it.
  const Vec<Child> kids(t.node(n).children.begin(), t.node(n).children.end());
  for (const Child& c : kids) {
    const Token& tok = t.tok(c.index);
    // Delimiters with no visible form are written by hand, so that `__open x __close` shows up as
    // `« x »` in an expected shape. Flushing first keeps the tokens read before the delimiter in
    // front of it, as in `(If if b « (Block { }) »`.
    if (c.is_token() && tok.kind != TokKind::Punct && tok.kind != TokKind::Ident &&
        tok.kind != TokKind::Literal && tok.delim == Delim::None) {
      flush();
      s += tok.kind == TokKind::Open ? " «" : " »";
      continue;
    }
    if (c.is_token()) {
      run.push_back(c.index);
      continue;
    }
    // Pending tokens go out before the node or tree that follows them, so the text keeps the
    // source order: in `a + b` the `+` is written before the right operand.
    flush();
    if (c.is_node()) {
      s += " " + shape(t, c.as_node());
    } else {
      // The remaining kind of child is a token tree with no node to recurse into. It starts at the
      // child's own index and stops before tree_end, and is printed as text.
      s += " " + render(t, token_range(c.index, t.tree_end(c.index)));
    }
  }
  // Tokens after the last node are still waiting at this point. Without this flush `(a)` would
  // print as `(Paren ( a)` and lose its closing token.
  flush();
  return s + ")";
}

std::string shape_of(std::string_view text, const Production& step) {
  Source src(text);
  // The groups have to exist before the parse, since the parser decides by them what belongs
  // together; marked afterwards, `__open` would have been read as an ordinary name.
  make_invisible_groups(src.tree);
  Result<NodeId> r = parse_source(src, step);
  // A failed parse becomes a text too, so it shows up in the caller's comparison with message and
  // place, and the result is not dereferenced when it holds an error.
  if (!r.ok()) return "error: " + src.describe(r.error());
  return shape(src.tree, *r);
}

// ---- round trips ----

TEST(ExprGrammar, PrintsBackEveryExpressionForm) {
  // Each row has to be accepted and come back token for token. That says little about grouping,
  // because a tree that read `a + b * c` as `(a + b) * c` would print the same tokens; the shape
  // tests further down pin the structure.
  const char* cases[] = {
      // operators and precedence traps
      "a + b * c - d / e % f", "a = b = c", "a += b -= c", "x <<= 1", "x >>= y >> z << w",
      "a || b && c | d ^ e & f", "a == b && c != d || e <= f && g >= h", "a < b", "a > b",
      "-a.b()", "!*&x", "&&x", "& &mut x", "&raw const x", "&raw mut x.y", "&raw", "*x.y.z",
      "&a as *const T", "x as u8 as u16", "x as usize > y", "x as Vec<u8>", "-1i32 as u64",
      "a ? ", "x?.y?", "f()?()", "a.0.1", "a.0 .1", "t.0", "x.f::<T>()", "x.f::<T, U>(a, b,)",
      "x.await", "x.await?.y", "v[i][j]", "f(a)(b)", "S::<T>::f()", "<T>::f()",
      "<T as Tr>::C", "<Vec<T> as IntoIterator>::IntoIter::new()", "::std::mem::swap(a, b)",
      "crate::f()", "self.x", "Self::new()", "super::x",
      // names that later editions reserve
      "async + dyn * await", "try!(x)", "async::f(gen)", "union.x", "default | auto | safe | raw",
      // ranges
      "..", "a..", "..b", "a..b", "..=b", "a..=b", "x = a..b", "(a..)..(..b)", "f(..)",
      "[..][..]", "a..-b", "..a || b",
      // literals, tuples, arrays
      "1", "1.5f32", "'c'", "b\"x\"", "r#\"raw\"#", "true", "false", "()", "(a)", "(a,)",
      "(a, b)", "(a, b,)", "[]", "[a]", "[a, b,]", "[0u8; 4]", "[[1; 2]; 3]", "_",
      // struct literals
      "S {}", "S { a }", "S { a, b: 1 }", "S { a: 1, ..base }", "S { ..Default::default() }",
      "S { .. }", "S { 0: x, 1: y }", "S::<T> { x }", "<S as Tr>::Assoc { x }",
      "S { #[cfg(a)] a, #[cfg(b)] b: 2 }", "S { r#type: 1 }",
      // closures
      "|| 1", "| | 1", "|x| x + 1", "|x, y| x * y", "|x: u8, (a, b): (u8, u8)| a",
      "|x| -> u8 { x }", "move || x", "async || x", "async move |x| x", "|| || 1",
      "|x| move |y| x + y", "for<'a> |x: &'a u8| *x", "static || 1", "|&x, mut y, _| x",
      "|#[a] x| x", "|x| |y| |z| x + y + z", "|| -> () {}",
      // blocks and control flow
      "{}", "{ x }", "unsafe { x }", "const { 1 + 1 }", "async { x }", "async move { x }",
      "'a: { break 'a 1 }", "if a { b } else { c }", "if a {} else if b {} else {}",
      "if let Some(x) = y { x } else { 0 }", "if let Some(x) = a && let Ok(y) = b && c {}",
      "if let A | B = x {}", "match x {}", "match x { _ => {} }", "match x { A => 1, B => 2 }",
      "match x { A => {} B => {} }", "match x { A => 1, B => {}, }", "match x { A => m! {}, B => m!() }",
      "match x { A | B if c => 1, _ => 2 }", "match x { #[cfg(a)] A => 1, _ => 2 }",
      "match x { #![attr] _ => () }", "match (a, b) { (1, _) | (_, 1) => {}, _ => () }",
      "match x { A => if y { 1 } else { 2 } B => 3 }", "match x { _ if let Some(y) = z => y, _ => 0 }",
      "loop {}", "'outer: loop { continue 'outer; }", "while x {}", "while let Some(x) = it.next() {}",
      "'a: while true {}", "for x in xs {}", "for (i, x) in xs.iter().enumerate() {}",
      "for x in 0.. {}", "for x in ..n {}", "'l: for _ in 0..10 { break 'l; }",
      "break", "break 'a", "break 'a x", "break x", "continue", "continue 'a", "return",
      "return x", "return Ok(())", "loop { break loop { break 1 } }",
      // macros in expression position
      "m!()", "m![]", "m! {}", "vec![1, 2]", "format!(\"{}\", x)", "a::b!(x) + 1",
      "m!{}.f()", "m!(x)?",
      // attributes on expressions
      "#[a] x", "#[a] #[b] x + y", "#[cfg(a)] f()", "x + #[a] y",
      // unstable syntax kept as raw tokens
      "try { x? }", "yield", "yield x", "become f(x)", "do yeet x", "builtin # offset_of(S, f)",
      "gen { yield 1 }", "gen move { x }", "async gen { x }", "x.match { _ => () }",
      "a.b().match { Some(v) => v, None => 0 }.f()", "x.y.use + 1", "(a == b) == (c < d)",
      // conditions and scrutinees with struct-literal look-alikes
      "if x == S {}", "while a < b {}", "if (S { x }) == y {}", "match (S {}) { _ => {} }",
      "for x in [S { a: 1 }] {}", "if |s: S| -> bool { true }(S {}) {}",
  };
  for (const char* c : cases) expect_round_trip(c, kExpr);
}

TEST(ExprGrammar, PrintsBackEveryStatementForm) {
  // Many rows come in pairs that differ in how one word is read: `union U { a: u8 }` is an item
  // but `union = 1;` an assignment, and `const X: u8 = 1;` is an item but `const { 1 };` an
  // expression. Keep both halves of a pair, or a lookahead that settles for one reading goes
  // unnoticed.
  const char* cases[] = {
      "{}", "{ ; }", "{ ;; }", "{ x }", "{ x; }", "{ x; y }", "{ let x; }", "{ let x = 1; }",
      "{ let x: u8 = 1; }", "{ let (a, b) = t; }", "{ let A | B = x; }", "{ let mut x: Vec<u8>; }",
      "{ let Some ( x ) = y else { return }; }", "{ let Ok(x) = f() else { panic!() }; x }",
      "{ let x = if a { 1 } else { 2 }; }", "{ #[cfg(a)] let x = 1; }",
      "{ #![allow(unused)] x }", "{ {} }", "{ {} {} }", "{ {} - 1 }", "{ if a {} if b {} }",
      "{ if a {} else {} x }", "{ match x {} y }", "{ loop {} }", "{ while a {} }",
      "{ for x in y {} z }", "{ unsafe {} x }", "{ 'a: {} x }", "{ if a { b } else { c } }",
      "{ match x {}.f() }", "{ match x {}.await; }", "{ if a {}? }", "{ {}.f(); }",
      "{ m!(); }", "{ m!() }", "{ m! {} }", "{ m! {} x }", "{ m! {}; }", "{ m![]; }",
      "{ m!(x).f(); }", "{ m! {}.f() }", "{ m!(x) + 1 }", "{ m!{} - 1 }", "{ #[a] m!(); }",
      "{ println!(\"x\"); x.f(); }", "{ macro_rules! m { () => {} } m!() }",
      "{ fn f() {} }", "{ struct S; let s = S; }", "{ use std::mem; }", "{ const X: u8 = 1; }",
      "{ static X: u8 = 1; }", "{ impl T for S {} }", "{ trait T {} }", "{ enum E { A } }",
      "{ mod m {} }", "{ extern crate alloc; }", "{ unsafe fn f() {} }", "{ async fn f() {} }",
      "{ const fn f() {} }", "{ pub(crate) fn f() {} }", "{ #[inline] fn f() {} f() }",
      "{ type T = u8; }", "{ union U { a: u8 } }", "{ union::f() }", "{ union = 1; }",
      "{ const { 1 }; }", "{ static || 1; }", "{ async {}; }", "{ async move {} }",
      "{ unsafe extern \"C\" { fn f(); } }", "{ *x = 1; }", "{ _ = f(); }", "{ (a, b) = (b, a); }",
      "{ [a, .., b] = arr; }", "{ S { x, .. } = s; }", "{ x.y += 1; }", "{ return; }",
      "{ &x; }", "{ -1 }", "{ !x }", "{ ..; }", "{ x? }", "{ #[a] x + y; }", "{ #[a] {} }",
      "{ for<'a> |x: &'a u8| x; }",
  };
  for (const char* c : cases) expect_round_trip(c, kBlock);
}

// ---- tree shapes ----

struct ShapeCase {
  const char* input;
  // The exact text that shape() must give, spaces included, since the two are compared as strings.
  const char* shape;
};

// Nesting in the expected text stands for binding strength: the inner node was bound first.
// Postfix binds before prefix, so `-a.b()` negates the call's result; prefix binds before `as`, so
// `&a as *const T` casts the reference; and `as` binds before `+`. Unlike in C, `&` binds tighter
// than `==`, so `a & b == c` compares `a & b` with `c`.
TEST(ExprGrammar, OperatorsBindByPrecedenceAndAssociativity) {
  // Two rows depend on how the text splits into tokens. In `a.0.1` the `0.1` is one literal token
  // and the tree keeps a single Field, while the space in `a.0 .1` makes two tokens and two
  // Fields. In `|| -> u8 { 1 }()` the braced body ends the closure, so the call applies to the
  // closure as a whole, not to its body.
  const ShapeCase cases[] = {
      {"a + b * c", "(Binary a + (Binary b * c))"},
      {"a * b + c", "(Binary (Binary a * b) + c)"},
      {"a - b - c", "(Binary (Binary a - b) - c)"},
      {"a = b = c", "(Assign a = (Assign b = c))"},
      {"a += b *= c", "(Binary a += (Binary b *= c))"},
      {"x <<= a << b", "(Binary x <<= (Binary a << b))"},
      {"a || b && c", "(Binary a || (Binary b && c))"},
      {"a && b || c", "(Binary (Binary a && b) || c)"},
      {"a == b && c < d", "(Binary (Binary a == b) && (Binary c < d))"},
      {"a & b == c", "(Binary (Binary a & b) == c)"},
      {"a | b ^ c & d", "(Binary a | (Binary b ^ (Binary c & d)))"},
      {"1 << 2 + 3", "(Binary 1 << (Binary 2 + 3))"},
      {"-a.b()", "(Unary - (MethodCall a . b ( )))"},
      {"-a * b", "(Binary (Unary - a) * b)"},
      {"!x?", "(Unary ! (Try x ?))"},
      {"*a.b[c](d)", "(Unary * (Call (Index (Field a . b) [ c ]) ( d )))"},
      {"&a as *const T", "(Cast (Ref & a) as * const T)"},
      {"x as u8 as u16", "(Cast (Cast x as u8) as u16)"},
      {"a + b as c", "(Binary a + (Cast b as c))"},
      {"x as usize > y", "(Binary (Cast x as usize) > y)"},
      {"&&x", "(Ref & (Ref & x))"},
      {"&mut *x", "(Ref & mut (Unary * x))"},
      {"&raw const x", "(Ref & raw const x)"},
      {"..=b", "(Range ..= b)"},
      {"..", "(Range ..)"},
      {"a..", "(Range a ..)"},
      {"a..b", "(Range a .. b)"},
      {"x = a..b", "(Assign x = (Range a .. b))"},
      {"a..b || c", "(Range a .. (Binary b || c))"},
      {"..a + b", "(Range .. (Binary a + b))"},
      {"a.0.1", "(Field a . 0.1)"},
      {"a.0 .1", "(Field (Field a . 0) . 1)"},
      {"x.f::<T>(a)", "(MethodCall x . f :: < T > ( a ))"},
      {"x.await?", "(Try (Await x . await) ?)"},
      {"|x| x + 1", "(Closure | (ClosureParam x) | (Binary x + 1))"},
      {"|x| |y| x", "(Closure | (ClosureParam x) | (Closure | (ClosureParam y) | x))"},
      {"a = |x| x", "(Assign a = (Closure | (ClosureParam x) | x))"},
      {"|| -> u8 { 1 }", "(Closure || (ReturnType -> u8) (Block (Block { (StmtExpr 1) })))"},
      {"|| -> u8 { 1 }()", "(Call (Closure || (ReturnType -> u8) (Block (Block { (StmtExpr 1) }))) ( ))"},
      {"|| 1 + 2", "(Closure || (Binary 1 + 2))"},
      {"return a + b", "(Return return (Binary a + b))"},
      {"break 'a x", "(Break break 'a x)"},
      {"x || return", "(Binary x || (Return return))"},
      {"#[a] x + y", "(Binary (Path # [ a ] x) + y)"},
      {"#[a] x.f()", "(MethodCall # [ a ] x . f ( ))"},
      {"if let Some(x) = a && b {}",
       "(If if (Binary (Let let Some ( x ) = a) && b) (Block { }))"},
      {"if let Some(x) = a == b {}", "(If if (Let let Some ( x ) = (Binary a == b)) (Block { }))"},
      {"if x == S {}", "(If if (Binary x == S) (Block { }))"},
      {"for i in 0.. {}", "(For for i in (Range 0 ..) (Block { }))"},
      {"match S { _ => 1 }", "(Match match S { (Arm _ => 1) })"},
      {"S { a, b: 1, ..c }", "(Struct S { (FieldValue a) , (FieldValue b : 1) , .. c })"},
      {"(a)", "(Paren ( a ))"},
      {"(a,)", "(Tuple ( a , ))"},
      {"[x; n]", "(Repeat [ x ; n ])"},
      {"m!(x) + 1", "(Binary (Macro (MacroCall m ! ( x ))) + 1)"},
      {"try { x }", "(Raw try { x })"},
      {"yield x + 1", "(Raw yield x + 1)"},
  };
  // The input is streamed into the message because all rows share this one line; a mismatch does
  // not stop the loop, so one run lists the failing rows together.
  for (const ShapeCase& c : cases) EXPECT_EQ(shape_of(c.input, kExpr), c.shape) << c.input;
}

// `#[a] x + y` puts the attribute on the operand; the shape above renders
// the attributed path as one piece of text.

TEST(ExprGrammar, BlockLikeExpressionsEndStatements) {
  // The number of statement nodes shows where a statement ended: `{ {} - 1 }` has two, the second
  // being a negation, while `{ x = {} - 1; }` has one that holds a subtraction. A `;` inside the
  // parentheses of a statement belongs to that statement, so `(StmtExpr x ;)` and `(StmtExpr x)`
  // tell a discarded value from a tail.
  const ShapeCase cases[] = {
      // a block-like statement is not continued by a binary operator, a call or an index
      {"{ {} - 1 }", "(Block { (StmtExpr (Block (Block { }))) (StmtExpr (Unary - 1)) })"},
      {"{ if a {} (b) }", "(Block { (StmtExpr (If if a (Block { }))) (StmtExpr (Paren ( b ))) })"},
      {"{ loop {} [1] }", "(Block { (StmtExpr (Loop loop (Block { }))) (StmtExpr (Array [ 1 ])) })"},
      {"{ match x {} *y = 1; }",
       "(Block { (StmtExpr (Match match x { })) (StmtExpr (Assign (Unary * y) = 1) ;) })"},
      // but `.` and `?` continue it, and then the statement needs `;` or the end
      {"{ match x {}.f() + 1 }",
       "(Block { (StmtExpr (Binary (MethodCall (Match match x { }) . f ( )) + 1)) })"},
      {"{ if a {}? }", "(Block { (StmtExpr (Try (If if a (Block { })) ?)) })"},
      // outside a statement's leading position a block is an ordinary operand
      {"{ x = {} - 1; }",
       "(Block { (StmtExpr (Assign x = (Binary (Block (Block { })) - 1)) ;) })"},
      // statement macros
      {"{ m! {} - 1 }", "(Block { (StmtMacro (MacroCall m ! { })) (StmtExpr (Unary - 1)) })"},
      {"{ m!(); }", "(Block { (StmtMacro (MacroCall m ! ( )) ;) })"},
      {"{ m!() }", "(Block { (StmtMacro (MacroCall m ! ( ))) })"},
      {"{ m!(x) - 1 }", "(Block { (StmtExpr (Binary (Macro (MacroCall m ! ( x ))) - 1)) })"},
      {"{ m! {}.f() }", "(Block { (StmtExpr (MethodCall (Macro (MacroCall m ! { })) . f ( ))) })"},
      {"{ #[a] m!(); }", "(Block { (StmtMacro # [ a ] (MacroCall m ! ( )) ;) })"},
      // a block-like statement may still take its own `;`
      {"{ if a {}; }", "(Block { (StmtExpr (If if a (Block { })) ;) })"},
      // `let` statements and items
      {"{ let x = 1; x }", "(Block { (StmtLocal let x = 1 ;) (StmtExpr x) })"},
      {"{ let Some ( x ) = y else { return }; }",
       "(Block { (StmtLocal let Some ( x ) = y else (Block { (StmtExpr (Return return)) }) ;) })"},
      {"{ #[a] x; }", "(Block { (StmtExpr (Path # [ a ] x) ;) })"},
      // arms: a block-like body needs no comma, and `- 1` then starts the next arm
      {"match x { A => {} - 1 => 2 }",
       "(Match match x { (Arm A => (Block (Block { }))) (Arm - 1 => 2) })"},
      // …but a brace-delimited macro is an ordinary operand there
      {"match x { A => m! {} - 1 }",
       "(Match match x { (Arm A => (Binary (Macro (MacroCall m ! { })) - 1)) })"},
      {"{ a::b! {} .c() }",
       "(Block { (StmtExpr (MethodCall (Macro (MacroCall a :: b ! { })) . c ( ))) })"},
  };
  for (const ShapeCase& c : cases) {
    // The first character picks the production, so an expression case must not begin with a brace:
    // `{}` would be read as a bare block and lack the outer expression node. A space in front of
    // the brace would also send a block case to the wrong production.
    Production step = c.input[0] == '{' ? kBlock : kExpr;
    EXPECT_EQ(shape_of(c.input, step), c.shape) << c.input;
  }
}

TEST(ExprGrammar, NestedItemsInBlocksAreItems) {
  Source src("{ #[inline] fn f() -> u8 { 1 } struct S; impl S {} let s = S; f() }");
  ASSERT_TRUE(src.ok);
  Result<NodeId> r = parse_source(src, kBlock);
  // The test has to stop here on an error, since the lines below dereference the result.
  ASSERT_TRUE(r.ok()) << src.describe(r.error());
  Vec<std::string> kinds;
  for (const Child& c : src.tree.node(*r).children) {
    // The block's own braces are token children and are skipped, so the list holds just the
    // statements, in source order. Items stand directly among them under their own kind, with no
    // statement node around them.
    if (c.is_node()) kinds.emplace_back(node_kind_name(src.tree.kind(c.as_node())));
  }
  EXPECT_EQ(kinds, (Vec<std::string>{"Fn", "Struct", "Impl", "StmtLocal", "StmtExpr"}));
  // Child 0 is the opening brace, so the function is child 1.
  NodeId fn = src.tree.node(*r).children[1].as_node();
  // The attribute has to be the function's first child. Left beside the function in the block, it
  // would be lost to code that looks at the function alone.
  EXPECT_EQ(src.tree.kind(src.tree.node(fn).children[0].as_node()), NodeKind::Attr);
}

// Fragments that macro_rules! hands on (`$e:expr`, `$b:block`) arrive in
// invisible groups (written `__open … __close` here): the group keeps its
// contents together whatever operators surround it.
TEST(ExprGrammar, InvisibleGroupsKeepTheirGrouping) {
  // The group changes the result, not just the text. Without it the tokens of the first row would
  // read `(Binary a + (Binary b * c))`; with it the sum is finished first and becomes the left
  // operand of `*`.
  const ShapeCase cases[] = {
      {"__open a + b __close * c", "(Binary (Group « (Binary a + b) ») * c)"},
      {"-__open a.b __close", "(Unary - (Group « (Field a . b) »))"},
      {"__open x __close .f()", "(MethodCall (Group « x ») . f ( ))"},
      {"if __open a __close { b }", "(If if (Group « a ») (Block { (StmtExpr b) }))"},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(shape_of(c.input, kExpr), c.shape) << c.input;
    // The shape shows the grouping; the round trip adds that the delimiters themselves come back
    // when the tree is printed, since they are tokens of the input as well.
    expect_round_trip(c.input, kExpr);
  }
  // Two kinds of fragment in one block: an expression that takes a `;` after its group, and a
  // block that ends the list without one.
  expect_round_trip("{ __open f() __close; __open { x } __close }", kBlock);
  // `$s:stmt` / `$i:item` fragments holding a `let` or an item stay whole
  EXPECT_EQ(shape_of("{ __open let x = 1 __close; __open fn g() {} __close x }", kBlock),
            "(Block { (Verbatim let x = 1 ) ; (Verbatim fn g ( ) { } ) (StmtExpr x) })");
  // The `;` after a `let` fragment stands outside the group, so in the shape above it is a child
  // of the Block, next to the Verbatim node. A written `let` keeps its `;` inside StmtLocal.
  expect_round_trip("{ __open let x = 1 __close; __open #[a] fn g() {} __close }", kBlock);
  // Groups nest when one macro hands its fragment on to another; the inner `let` has to be found
  // through both layers.
  expect_round_trip("{ __open __open let x = 1 __close __close; }", kBlock);
}

// A `$b:block` fragment (`__open { … } __close`) stands wherever the compiler
// takes one for a block: its invisible delimiters are token children of the
// construct, around the Block.
TEST(ExprGrammar, BlockFragmentsStandWhereTheCompilerTakesThem) {
  // Where the construct holds its block directly, as `if`, `while` and `loop` do, the delimiters
  // become its own children. The branch after `else` is an expression, so there they sit inside an
  // extra Block, and a closure body without a return type is an ordinary operand, so it becomes a
  // Group. Generic arguments are rendered as text, where an invisible delimiter leaves nothing but
  // its spacing; hence the doubled spaces in `::<  { 1 }  >`.
  const ShapeCase cases[] = {
      {"if a __open { b } __close else __open { c } __close",
       "(If if a « (Block { (StmtExpr b) }) » else (Block « (Block { (StmtExpr c) }) »))"},
      {"if a {} else if b __open {} __close else {}",
       "(If if a (Block { }) else (If if b « (Block { }) » else (Block (Block { }))))"},
      {"if let Some(x) = y __open {} __close", "(If if (Let let Some ( x ) = y) « (Block { }) »)"},
      {"while a __open {} __close", "(While while a « (Block { }) »)"},
      {"loop __open { break } __close", "(Loop loop « (Block { (StmtExpr (Break break)) }) »)"},
      {"'l: loop __open {} __close", "(Loop (Label 'l :) loop « (Block { }) »)"},
      {"for x in y __open {} __close", "(For for x in y « (Block { }) »)"},
      {"async __open {} __close", "(Async async « (Block { }) »)"},
      {"async move __open {} __close", "(Async async move « (Block { }) »)"},
      {"const __open { 1 } __close", "(Block const « (Block { (StmtExpr 1) }) »)"},
      {"f::<__open { 1 } __close>()", "(Call f ::<  { 1 }  > ( ))"},
      {"|| __open {} __close", "(Closure || (Group « (Block (Block { })) »))"},
      {"{ let Some(x) = y else __open { return } __close; }",
       "(Block { (StmtLocal let Some ( x ) = y else « (Block { (StmtExpr (Return return)) }) » ;) })"},
      // As a statement it ends like a written block; as an operand it is a group.
      {"{ __open {} __close __open {} __close - 1 }",
       "(Block { (StmtExpr (Group « (Block (Block { })) »)) (StmtExpr (Group « (Block (Block { })) »))"
       " (StmtExpr (Unary - 1)) })"},
      {"{ let x = __open { 1 } __close; }",
       "(Block { (StmtLocal let x = (Group « (Block (Block { (StmtExpr 1) })) ») ;) })"},
      {"match x { A => __open {} __close B => 1 }",
       "(Match match x { (Arm A => (Group « (Block (Block { })) »)) (Arm B => 1) })"},
      // An `$e:expr` holding a block-like expression ends a statement too.
      {"{ __open if a {} __close __open match x {} __close }",
       "(Block { (StmtExpr (Group « (If if a (Block { })) »)) (StmtExpr (Group « (Match match x { }) »)) })"},
  };
  for (const ShapeCase& c : cases) {
    // Same choice by first character as in the statement test above: braces first means the block
    // production.
    Production step = c.input[0] == '{' ? kBlock : kExpr;
    EXPECT_EQ(shape_of(c.input, step), c.shape) << c.input;
    expect_round_trip(c.input, step);
  }
  // A function body and, inside it, an `if` body are both fragments here. The text is an item, so
  // it needs the item production, and the check is the round trip alone.
  expect_round_trip("trait T { fn f() __open { if a __open { self.g() } __close } __close }", item_production());
}

// Where the compiler reads the block as part of the construct it refuses a
// fragment; so does the grammar, at the fragment.
TEST(ExprGrammar, BlockFragmentsWhereTheCompilerRefusesThem) {
  // These are a block after `unsafe`, a labelled block and a closure body after a return type.
  // Compare `|| __open {} __close` in the test above, which is accepted: it is the `->` that makes
  // a written block mandatory.
  const char* cases[] = {
      "unsafe __open {} __close",
      "'l: __open {} __close",
      "|| -> u8 __open { 1 } __close",
      "move || -> u8 __open { 1 } __close",
  };
  for (const char* c : cases) {
    Source src(c);
    make_invisible_groups(src.tree);
    Result<NodeId> r = parse_source(src, kExpr);
    // An input that parses has no error to read, so the test ends at the first such row.
    ASSERT_FALSE(r.ok()) << c;
    // Message and place are compared as one string. Looking the place up by the text `__open` is
    // unambiguous because each row contains it once.
    EXPECT_EQ(src.describe(r.error()),
              "cannot use a `block` macro fragment here; wrap it in another block at " +
                  src.describe(src.span_of("__open")))
        << c;
  }
}

// ---- errors ----

TEST(ExprGrammar, ReportsWhatWasExpectedWhere) {
  // The last two fields name the token the error stands at, by its text and its zero-based
  // occurrence. In `a..b..c` the dots are numbered 0 to 3, so `.` with 2 is the first dot of the
  // second range. The end of a delimited group counts as the end of input and is reported at the
  // closing token, as `match x { A }` shows. In `if x == S { a: 1 } {}` no struct literal may
  // start in the condition, so `{ a: 1 }` is read as the body and the `:` is where a `;` was due.
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected expression", "", 0},
      {"a +", "unexpected end of input, expected expression", "", 0},
      {"a..b..c", "unexpected token", ".", 2},
      {"..a = b", "unexpected token", "=", 0},
      {"(a b)", "expected `,` or `)`", "b", 0},
      {"f(a b)", "expected `,`", "b", 0},
      {"[a b]", "expected `,`, `;` or `]`", "b", 0},
      {"S { a b }", "expected `,` or `}`", "b", 0},
      {"x.", "unexpected end of input, expected identifier or tuple index after `.`", "", 0},
      {"x.f::<T>", "unexpected end of input, expected `(`", "", 0},
      {"|x| -> u8 x", "expected `{`", "x", 1},
      {"|x y| x", "expected `,` or `|`", "y", 0},
      {"(let x = y)", "expected expression, found `let` statement", "let", 0},
      {"'a: if x {}", "expected `loop`, `while`, `for` or `{` after a label", "if", 0},
      {"if x == S { a: 1 } {}", "expected `;`", ":", 0},
      {"match x { A => a B => b }", "expected `,` or `}`", "B", 0},
      {"match x { A => m! {} B => b }", "expected `,` or `}`", "B", 0},
      {"match x { A }", "unexpected end of input, expected `=>`", "}", 0},
      {"if a {} else b", "expected `{` or `if`", "b", 0},
      {"unsafe x", "expected expression", "unsafe", 0},
      {"else", "expected expression", "else", 0},
      {"a = = b", "expected expression", "=", 1},
      // after `as` a `<` opens the type's generic arguments, as in rustc
      {"a as usize < b", "unexpected end of input, expected `,` or `>`", "", 0},
      {"a as usize < b > c", "unexpected token", "c", 0},
      {"a == b == c", "comparison operators cannot be chained", "=", 2},
      {"a < b > c", "comparison operators cannot be chained", ">", 0},
      {"..=", "inclusive range with no end", ".", 0},
      {"f(a..=)", "inclusive range with no end", ".", 0},
  };
  for (const ErrorCase& c : cases) expect_error(c, kExpr);
}

TEST(ExprGrammar, StatementsNeedTheirSemicolons) {
  // Not everything that ends in a brace ends a statement: `async {} x` needs a `;`, while `unsafe
  // {} x` in the round trips above does not. The same goes for macros, where `m!() x` fails and
  // `m! {} x` passes. The two `let...else` rows point at the brace that closes the initializer:
  // with `if a { b } else { c }` that is the second `}`, occurrence 1.
  const ErrorCase cases[] = {
      {"{ a b }", "expected `;`", "b", 0},
      {"{ let x = 1 }", "unexpected end of input, expected `;`", "}", 0},
      {"{ f() g() }", "expected `;`", "g", 0},
      {"{ m!() x }", "expected `;`", "x", 0},
      {"{ async {} x }", "expected `;`", "x", 0},
      {"{ x = 1 y }", "expected `;`", "y", 0},
      {"{ let Some(x) = if a { b } else { c } else { return }; }",
       "right curly brace `}` before `else` in a `let...else` statement not allowed", "}", 1},
      {"{ let x = S {} else { return }; }",
       "right curly brace `}` before `else` in a `let...else` statement not allowed", "}", 0},
  };
  for (const ErrorCase& c : cases) expect_error(c, kBlock);
}

// ---- nesting ----

std::string repeat(std::string_view s, int n) {
  std::string out;
  // The count must not be negative: cast to size_t it would become huge, and reserve would throw
  // for any text that is not empty. Zero is fine and gives an empty string.
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One way to nest, with its text repeated `depth` times. Depth is not the number of levels: a
// repetition can open more than one, as a pair of braces opens both an expression and a block.
struct Nesting {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; one with
  // a capture would not convert.
  std::string (*make)(int depth);
  // What the error past the bound counts as open: what the user nested
  // (two expression levels per closure, its own and its body's).
  const char* open;
};

// The counts in each row add up to 2501, the bound plus the level that broke it: 1251 expressions
// and 1250 blocks, or 1250, 1250 and 1 for `let`. They are written out, so a change of
// kMaxNestingDepth means changing them too. Tests below also pick rows by position, the first
// three by index and the first four as a range, so new rows belong at the end.
const Nesting kNestings[] = {
    {"parentheses", [](int d) { return repeat("(", d) + "x" + repeat(")", d); }, "2501 expressions"},
    {"blocks", [](int d) { return repeat("{", d) + "x" + repeat("}", d); }, "1251 expressions, 1250 blocks"},
    {"closures", [](int d) { return repeat("|x| ", d) + "x"; }, "2500 expressions, 1 pattern"},
    {"calls", [](int d) { return repeat("f(", d) + "x" + repeat(")", d); }, "2501 expressions"},
    {"struct literals", [](int d) { return repeat("S { a: ", d) + "x" + repeat(" }", d); }, "2501 expressions"},
    {"conditions", [](int d) { return repeat("if ", d) + "x" + repeat(" {}", d); }, "2501 expressions"},
    {"match arms", [](int d) { return repeat("match x { _ => ", d) + "x" + repeat(" }", d); }, "2501 expressions"},
    {"binary operands", [](int d) { return repeat("a + (", d) + "x" + repeat(")", d); }, "2501 expressions"},
    {"let statements", [](int d) { return repeat("{ let x = ", d) + "x" + repeat("; }", d); },
     "1250 expressions, 1250 blocks, 1 pattern"},
    {"items in blocks", [](int d) { return repeat("{ fn f() ", d) + "{}" + repeat(" }", d); },
     "1250 blocks, 1250 items, 1 expression"},
    {"arrays", [](int d) { return repeat("[", d) + "x" + repeat("]", d); }, "2501 expressions"},
    {"attributes between prefix operators", [](int d) { return repeat("!#[a] ", d) + "x"; }, "2501 expressions"},
};

TEST(ExprGrammar, DeepNestingThatRustcAcceptsParses) {
  expect_round_trip(kNestings[0].make(1000), kExpr);
  // Fewer repetitions than for parentheses, because each pair of braces takes two levels: 700 of
  // them with the `x` inside already make 1401.
  expect_round_trip(kNestings[1].make(700), kExpr);
  expect_round_trip(kNestings[2].make(1500), kExpr);
}

TEST(ExprGrammar, ExcessiveNestingIsAnErrorValue) {
  // 100 000 for the forms rustc itself is tested with; past the bound the
  // others fail at the same point, so a tenth of that shows it.
  for (const Nesting& n : kNestings) {
    // The subtraction gives the row's index, which works because the loop variable is a reference
    // into the array; with a copy the two pointers would be unrelated.
    bool required = &n - kNestings < 4;
    Source src(n.make(required ? 100000 : 10000));
    ASSERT_TRUE(src.ok) << n.name;
    Result<NodeId> r = parse_source(src, kExpr);
    ASSERT_FALSE(r.ok()) << n.name;
    // The whole message is compared, breakdown included, so a construct that starts to count its
    // levels under another kind fails here even when it still stops at the same total.
    EXPECT_EQ(r.error().message, "nesting too deep: more than " + std::to_string(kMaxNestingDepth) +
                                     " levels of syntax open here (" + n.open + ")")
        << n.name;
  }
}

// The deepest input the bound admits must parse in a 4 MiB stack (the depth
// of each construct just under the bound, found by parsing).
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackBytes = size_t{32} << 20;  // instrumented frames are several times larger
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. That check sits in an #if of its own
// because a preprocessor that lacks the macro could not parse the call, even behind a `defined` on
// the same line.
constexpr size_t kStackBytes = size_t{32} << 20;
#else
// Clang has __has_feature in ordinary builds too, so the plain size is needed in this branch as
// well as in the last one. Keep the two equal.
constexpr size_t kStackBytes = size_t{4} << 20;
#endif
#else
// 4 << 20 is 4194304 bytes.
constexpr size_t kStackBytes = size_t{4} << 20;
#endif

// Carries the input to the parsing thread and the answer back. It lives in the frame of
// parses_in_small_stack, which joins the thread before it reads `ok` or returns.
struct StackRun {
  std::string text;
  bool ok = false;
};

// The signature is the one pthread_create asks for; the answer travels in the StackRun, so the
// returned pointer means nothing. The Source is built here and not by the caller, which puts
// reading the text, parsing it and destroying the tree all on the small stack.
void* parse_on_thread(void* arg) {
  auto* run = static_cast<StackRun*>(arg);
  Source src(run->text);
  Result<NodeId> r = parse_source(src, kExpr);
  run->ok = r.ok();
  return nullptr;
}

bool parses_in_small_stack(const std::string& text) {
  // The thread works on this object through a pointer, so the function must not return while the
  // thread runs.
  StackRun run{text};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, parse_on_thread, &run);
  // The attributes matter just for the creation, so they are released here, before the check, on
  // the failing path as well.
  pthread_attr_destroy(&attr);
  // With no thread there is nothing to join, and the caller sees the same false as for text that
  // does not parse. An overflow of the small stack does not come back as false: it takes down the
  // whole test process.
  if (rc != 0) return false;
  // Besides keeping `run` alive long enough, the join makes the thread's write to `ok` visible
  // here.
  pthread_join(thread, nullptr);
  return run.ok;
}

// Runs on the caller's own stack, so the search further down can try many depths without a thread
// for each; the depth it settles on is then tried again on the small stack.
bool parses(const std::string& text) {
  Source src(text);
  return parse_source(src, kExpr).ok();
}

struct Chain {
  const char* name;
  // Must give exactly `links` links, as the test feeds it the bound and the bound plus one. The
  // first operand counts as a link, hence the `n - 1` repetitions; for else-if the opening `if`
  // does. In the prefix row the operators alone count, and the final `-` is the last of them.
  std::string (*make)(int links);
  int max;              // the chain's bound
  const char* message;  // the error one link past it
  // A zero-based token index, worked out from the tokens per link. In a sum, `x` is token 0 and
  // each further link adds two, so the operators stand at 1, 3, 5 and so on; link m + 1 brings
  // operator number m, at 2m - 1, which is 9999 for 5000 terms. `&&` is two tokens, giving 3m - 2,
  // and `.f()` is four, giving 4m - 3.
  int (*at)(int max);   // the token it stands at: the operator of the link past the bound
};

// In the fields row `.a?` is two links in three tokens. With a bound of 5000, link 5001 is the `?`
// of pair 2500, at 3 + 3 * 2499 = 7500; the formula needs an even bound, since after an odd one
// the next link would be a `.a`. In the else-if row the first link has four tokens and the others
// five, so 5m lands on the `if` after the `else`, not on the `else` itself.
const Chain kChains[] = {
    {"sum", [](int n) { return "x" + repeat(" + x", n - 1); }, kMaxChainLinks, "operator chain longer than 5000 terms",
     [](int m) { return 2 * m - 1; }},
    {"conjunction", [](int n) { return "x" + repeat(" && x", n - 1); }, kMaxChainLinks,
     "operator chain longer than 5000 terms", [](int m) { return 3 * m - 2; }},
    {"method calls", [](int n) { return "x" + repeat(".f()", n - 1); }, kMaxChainLinks,
     "chain of method calls, fields and postfix operators longer than 5000 links", [](int m) { return 4 * m - 3; }},
    {"fields and `?`", [](int n) { return "x" + repeat(".a?", (n - 1) / 2) + ((n - 1) % 2 ? ".a" : ""); }, kMaxChainLinks,
     "chain of method calls, fields and postfix operators longer than 5000 links",
     [](int m) { return 3 + 3 * ((m - 1) / 2); }},
    {"prefix operators", [](int n) { return repeat("!", n - 1) + "-x"; }, kMaxChainLinks,
     "run of prefix operators longer than 5000 operators", [](int m) { return m; }},
    {"else-if", [](int n) { return "if a {}" + repeat(" else if a {}", n - 1); }, kMaxElseIfLinks,
     "else-if chain longer than 10500 links", [](int m) { return 5 * m; }},
};

TEST(ExprGrammar, ChainsAreBoundedByTheirLinksNotByNesting) {
  // Read in loops: the longest chain parses and round-trips in a small stack,
  // and one link more is one error at that link, naming the chain.
  for (const Chain& c : kChains) {
    // The full-length chain is printed back on the normal stack first, so a grammar mistake is
    // reported before the small-stack run, which checks the parse alone.
    expect_round_trip(c.make(c.max), kExpr);
    EXPECT_TRUE(parses_in_small_stack(c.make(c.max))) << c.name;
    Source src(c.make(c.max + 1));
    Result<NodeId> r = parse_source(src, kExpr);
    ASSERT_FALSE(r.ok()) << c.name;
    // The table holds the part that differs between chains; the ending is common to them and is
    // added here.
    EXPECT_EQ(r.error().message, std::string(c.message) + ", more than the compiler's stack holds") << c.name;
    EXPECT_EQ(r.error().start, src.tree.tok(static_cast<uint32_t>(c.at(c.max))).span) << c.name;
  }
  // A chain takes nothing from the nesting bound: the longest chain fits in
  // the deepest parentheses.
  const int deep = kMaxNestingDepth - 2;
  // That is 2498 parentheses around 5000 terms, which leaves two levels for the chain. If each
  // term took a level as well, the parse would stop long before the end of the sum.
  expect_round_trip(repeat("(", deep) + kChains[0].make(kMaxChainLinks) + repeat(")", deep), kExpr);
}

TEST(ExprGrammar, DeepestAdmittedNestingFitsInFourMiBOfStack) {
  for (const Nesting& n : kNestings) {
    // The largest depth that parses: binary search between 1 and the bound.
    int lo = 1, hi = kMaxNestingDepth + 1;
    while (hi - lo > 1) {
      // Since the ends are at least 2 apart, mid lies strictly between them and the range shrinks
      // on each pass. For blocks the first try is 1251, which fails and becomes hi; the search
      // ends at 1249, as 1250 pairs of braces and the `x` already make 2501 levels.
      int mid = (lo + hi) / 2;
      (parses(n.make(mid)) ? lo : hi) = mid;
    }
    // Guards the search itself. Had no depth parsed, lo would still be 1 and the stack check below
    // would pass or fail on trivial input. A third of the bound, 833, leaves room for constructs
    // that take two or three levels per repetition.
    EXPECT_GE(lo, kMaxNestingDepth / 3) << n.name;
    EXPECT_TRUE(parses_in_small_stack(n.make(lo))) << n.name << " at depth " << lo;
  }
}

}  // namespace
}  // namespace tamblet::testing
