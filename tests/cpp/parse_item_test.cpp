// Attributes, visibility, generics, where clauses, signatures, traits, impls
// and their members: print back exactly, errors, shapes.
#include <gtest/gtest.h>

#include "syntax/keywords.h"
#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

// These cases test syntax alone, so names such as `'b` may be undeclared. Many sit at the edges of
// a list: no bounds after `:`, a trailing `+` or `,`, a `where` with no predicates. In an
// associated type the `where` may stand after the bounds or before the `=`; the impl cases also
// have it after the type.
TEST(ParseItem, TraitsPrintBackExactly) {
  const char* cases[] = {
      "trait T {}",
      "pub trait T {}",
      "pub(crate) unsafe trait T {}",
      "pub(in crate::a::b) trait T {}",
      "pub(self) trait T {} ",
      "pub(super) auto trait T {}",
      "unsafe auto trait T {}",
      "#[doc = \"x\"] #[must_use] trait T {}",
      "/// Docs.\ntrait T { //! inner\n }",
      "trait T { #![allow(x)] #![deny(y)] fn f(); }",
      "#[unsafe(no_mangle)] trait T {}",
      "#[a::b::c(1, 2)] #[x = 1] #[y] trait T {}",
      "trait T<'a, 'b: 'a, T: ?Sized + 'a, const N: usize = 3, U = Vec<T>> {}",
      "trait T<#[cfg(x)] 'a, #[may_dangle] T,> {}",
      "trait T: Send + Sync + 'static {}",
      "trait T: {}",
      "trait T: for<'a> Fn(&'a u8) + ?Sized + {}",
      "trait T where Self: Sized, for<'a> &'a Self: IntoIterator, 'a: 'b + 'c, {}",
      "trait T where {}",
      "trait T where [u8; N]: Copy, <Self as X>::Y: Z, {}",
      ("trait T { type A; type B: Clone + 'static; type C<'a>: Iterator<Item = &'a u8> where Self: 'a; "
       "type D = u8; type E<T> where T: Copy = Vec<T>; }"),
      "trait T { const A: u8; const B: u8 = 1; const _: () = (); }",
      "trait T { fn f(&self); fn g(&mut self) -> u8 { 1 } }",
      "trait T { fn f(u8, &str, Vec<u8>); fn g(_: u8, mut x: u8, (a, b): (u8, u8)); }",
      "trait T { fn f(self); fn g(mut self); fn h(&'a self); fn i(&'a mut self); }",
      "trait T { fn f(self: Box<Self>); fn g(mut self: Pin<&mut Self>, x: u8,); }",
      "trait T { fn f(#[attr] &self, #[a] #[b] x: u8); }",
      "trait T { async fn f(&self) -> u8; async unsafe fn g(); const fn h(); }",
      "trait T { unsafe extern \"C\" fn f(); extern fn g(); const async unsafe extern \"C\" fn h(); }",
      "trait T { fn f<'a, T: 'a>(x: &'a T) -> impl Future<Output = ()> + 'a where T: Send; }",
      "trait T { fn f() -> impl Sized + use<'a, Self>; }",
      "trait T { m!(); m! { x } a::m![y]; }",
      "trait T { fn r#try(&self); fn r#async(); }",
      "trait T { fn f() where for<'a> F: Fn(&'a u8) -> u8 + Send,; }",
      "trait T { fn default(); fn union(); fn auto(); fn safe(); fn raw(); }",
  };
  for (const char* c : cases) expect_round_trip(c, item_production());
}

// Several cases differ by one token that decides how the rest is read. `<` after `impl` opens
// generics in `impl<T> Tr` but a qualified path in `impl <T as X>::Y`; `!` negates a trait in
// `impl !Send for S` but is the never type in `impl ! {}`; `for` may be followed by a second `for`
// that belongs to a function pointer type. Functions without a body are accepted in an impl as
// well.
TEST(ParseItem, ImplsPrintBackExactly) {
  const char* cases[] = {
      "impl T for S {}",
      "impl S {}",
      "unsafe impl Send for S {}",
      "impl !Send for S {}",
      "default impl<T> Tr for T {}",
      "default unsafe impl<T: Copy> Tr<T> for Vec<T> where T: Send {}",
      "impl<'a, T: 'a + ?Sized, const N: usize> Tr<'a, N> for &'a [T; N] {}",
      "impl<T> Tr for T where T: Into<u8> + , {}",
      "impl const Tr for S {}",
      "impl<T> ::a::Tr for <T as X>::Y {}",
      "impl <T as X>::Y {}",
      "impl<> Tr for () {}",
      "impl Fn<(u8,)> for F {}",
      "impl Tr for dyn A + Send {}",
      "impl Tr for fn(u8) -> u8 {}",
      "impl Tr for for<'a> fn(&'a u8) {}",
      "impl ! {}",
      "impl T for S { #![allow(x)] fn f(&self) {} }",
      "impl T for S { async fn f(&self); fn g(); pub fn h() {} pub(crate) fn i() {} }",
      "impl T for S { default fn f() {} default async fn g() {} default const X: u8 = 1; default type A = u8; }",
      "impl T for S { const X: u8 = 1; type A = u8; type B<'a> = &'a u8 where Self: 'a; }",
      "impl T for S { m!(); m! { } }",
      "impl T for S { #[a] pub default async unsafe fn f(&self) -> u8; }",
      "impl T for S { fn f(&self) -> u8 { 1 } fn g(&self, args: ...) {} }",
      "impl T for S { unsafe extern \"C\" fn f(x: u8, ...) {} }",
      "impl T for S { safe fn f(); }",
      "impl<T> T for S<T> where T: for<'a> Tr<'a>, T::A: B, {}",
  };
  for (const char* c : cases) expect_round_trip(c, item_production());
}

// `const` can begin a constant, a function, a trait or an impl, also after a visibility, so the
// parser must look past it before choosing. A macro call with braces ends at its `}`, while `m!()`
// takes a `;`.
TEST(ParseItem, OtherItemsPrintBackExactly) {
  const char* cases[] = {
      "fn f() {}",
      "pub const fn f<T>(x: T) -> T where T: Copy { x }",
      "extern \"C\" fn f() {}",
      "const X: u8 = 1;",
      "const _: () = ();",
      "pub type A<T> = Vec<T>;",
      "macro_rules! m { () => {} }",
      "m!();",
      "a::b! { x }",
      "macro m($x:expr) { $x }",
      "macro m { () => {} }",
      // Unstable forms the compiler's parser accepts.
      "pub const trait T {}",
      "pub(crate) const unsafe trait T<Rhs = Self>: Sized {}",
      "const impl<T, A: [const] Alloc + [const] Destruct> V<T, A> {}",
      "impl<T: ~const Drop> const Tr for S {}",
      "pub trait Thin = Pointee<Metadata = ()> + Sized;",
      "trait A<T: Fn() -> u8> = B<T> where T: Copy;",
  };
  for (const char* c : cases) expect_round_trip(c, item_production());
}

// Words that are keywords only in some editions or places are names
// everywhere else.
TEST(ParseItem, ContextualWordsAsNames) {
  // What follows the word decides its role: `default fn` is a modifier, `default!()` a macro call,
  // `default::D` a path and `default: u8` an argument. A parser that took the word for a modifier
  // at once would break the last three.
  const char* cases[] = {
      "trait T { fn f(union: u8, auto: u8, default: u8, safe: u8, raw: u8, macro_rules: u8); }",
      "trait T { fn f(gen: u8, try: u8, async: u8, await: u8, dyn: u8) -> dyn; }",
      "trait T { fn union() -> union::U; fn auto() -> auto; fn default() -> default::D; }",
      "trait T { fn gen() -> gen::G; fn r#try() -> try::X; fn safe(&self) -> safe; }",
      "impl union for auto { fn default(&self, dyn: dyn) -> dyn::D<dyn> {} }",
      "trait T { fn f(u8, dyn::X, default::D); }",
      "impl T for S { default!(); union! { } safe!(); }",
  };
  for (const char* c : cases) expect_round_trip(c, item_production());
  // Printing back exactly would not show which role the word was given, so the tree is searched:
  // here `default` is an argument's name, below it is a token of the Fn itself.
  EXPECT_NE(dump_of("trait T { fn f(default: u8); }", item_production()).find("PatIdent `default`"),
            std::string::npos);
  EXPECT_NE(dump_of("trait T { default fn f(); }", item_production()).find("Fn `default`"),
            std::string::npos);
}

// A keyword where Rust wants a name is refused at that word, in the
// compiler's own words: the compiler's parser reports an error there (in
// every edition, for every word and place below) and still hands the item
// over, and one error is all the user should see. Raw identifiers name
// anything; the words reserved only in some editions or places are names
// (ContextualWordsAsNames), and `extern crate self` keeps its `self`.
TEST(ParseItem, ReservedWordsAreNotNames) {
  // `async`, `await`, `dyn`, `try` and `gen` are absent on purpose: ContextualWordsAsNames uses
  // them as names.
  const std::string_view reserved[] = {
      "abstract", "as",     "become", "box",   "break",  "const",   "continue", "do",     "else",  "enum",  "extern",
      "false",    "final",  "fn",     "for",   "if",     "impl",    "in",       "let",    "loop",  "macro", "match",
      "mod",      "move",   "mut",    "override", "priv", "pub",    "ref",      "return", "static", "struct", "trait",
      "true",     "type",   "typeof", "unsafe", "unsized", "use",   "virtual",  "where",  "while", "yield",
      // Keywords that stand in paths: a name nonetheless.
      "self", "Self", "super", "crate"};
  // `@` stands for the word.
  const std::string_view places[] = {
      "trait T { async fn f<@>(&self); }",
      "impl T for S { async fn f<'a, @: Send>(&self) {} }",
      "trait T { fn f<const @: u8>(); }",
      "trait T { async fn @(&self); }",
      "trait T { type @; }",
      "trait T { const @: u8; }",
      "trait @ {}",
      "impl T for S { async fn f(&self, mut @: u8) {} }",
      "trait T { async fn f(&self, @: u8); }",
      "struct S { pub @: u8 }",
      "enum E { pub @ }",
      "mod @ {}",
  };
  for (std::string_view word : reserved) {
    // The places skipped below are chosen by index, so a new place belongs at the end of the list,
    // or those indices must change with it. A skipped pair misses both the strict and the lenient
    // check.
    for (std::string_view place : places) {
      // `const fn` starts a function, whose name the `:` then lacks.
      if (word == "fn" && place == places[5]) continue;
      // A `self` binding is the grammar's to take (the compiler refuses it
      // later, with the other path keywords there).
      if (is_path_segment_keyword(word) && (place == places[7] || place == places[8])) continue;
      // `true: u8` is a literal pattern (which the compiler refuses later).
      if ((word == "true" || word == "false") && place == places[8]) continue;
      // Each place holds `@` once, and the word is put in its stead, so `at` is also the offset of
      // the word in `input`.
      const size_t at = place.find('@');
      std::string input = std::string(place.substr(0, at)) + std::string(word) + std::string(place.substr(at + 1));
      // Which occurrence of the word's text (Source::span_of) is the word.
      int before = 0;
      // Matches inside longer words count too, since the search is by text. For `as` in the first
      // place, the start of `async` matches, giving 1; for `trait` in `trait @ {}` the item's own
      // keyword gives 1, so the error is expected at the second `trait`. When nothing more is
      // found, npos is not below `at` and the loop ends.
      for (size_t i = place.find(word); i < at; i = place.find(word, i + 1)) ++before;
      const std::string message = "expected identifier, found keyword `" + std::string(word) + "`";
      // The strict parse: item_production leaves `keyword_names` alone, so the word must be
      // refused and the error must cover just that word.
      expect_error(ErrorCase{input, message, word, before}, item_production());
      // Read as the compiler reads on after its error: a name, made raw
      // (`r#let`, same span) so that it reads back as one; the path keywords
      // cannot be raw and stay refused.
      Source src(input);
      Result<NodeId> lenient = parse_source(src, [](Parser& p) {
        // The flag has to be set before parse_item runs, because names are read during that call.
        p.shared().keyword_names = true;
        return p.parse_item();
      });
      // The parse fails here even with the flag on, so there is no node to verify or print and the
      // remaining checks are skipped.
      if (is_path_segment_keyword(word)) {
        EXPECT_FALSE(lenient.ok()) << input;
        continue;
      }
      ASSERT_TRUE(lenient.ok()) << input << "\n  error: " << src.describe(lenient.error());
      // The lenient parse changes a token, so the tree's own consistency is checked before the
      // tree is printed.
      EXPECT_EQ(verify(src.tree, *lenient), "") << input;
      Vec<uint32_t> out;
      print_node(src.tree, *lenient, out);
      // The expected text is the input with `r#` put before the word: `trait let {}` has the word
      // at offset 6 and becomes `trait r#let {}`. It is lexed and rendered like the result, so
      // spacing cannot cause a difference.
      const Source raw(input.substr(0, at) + "r#" + input.substr(at));
      EXPECT_EQ(render(src.tree, out), raw.render()) << input;
    }
  }
  // Names that are already raw pass the strict parser and keep their `r#` when printed.
  expect_round_trip("trait r#trait { async fn r#fn<r#let, const r#in: u8>(&self, mut r#mut: u8); type r#type; }",
                    item_production());
  expect_round_trip("extern crate self as name;", item_production());
}

// Macro fragments arrive in invisible groups (`__open` … `__close` here).
TEST(ParseItem, MacroFragmentsPrintBackExactly) {
  // A group may be empty, as for a `$vis` that matched nothing, and groups nest: a member fragment
  // can hold a visibility fragment of its own. In both cases the delimiters must survive printing,
  // although they have no visible text.
  const char* cases[] = {
      "impl __open Tr __close for __open Vec<u8> __close {}",
      "impl<T> __open a::Tr<T> __close for T where T: __open Send __close + __open b::C __close {}",
      "trait T: __open Clone __close { #[__open doc = \"x\" __close] fn f(x: __open u8 __close); }",
      "trait T { fn f(__open x __close: u8); }",
      "impl T for S { __open pub(crate) __close fn f() {} __open __close const X: u8 = 1; }",
      // `$b:block` bodies, written and nested.
      "trait T { fn f(&self) __open { self.g(); fn h() __open {} __close } __close }",
      "impl T for S { async fn f(&self) -> u8 __open { 1 } __close }",
      // `$l:lifetime` wherever a lifetime stands.
      "impl<__open 'a __close: __open 'b __close> M<__open 'a __close> for S<'b> where __open 'a __close: 'b {}",
      "trait T<__open 'a __close> { fn f<__open 'b __close>(&__open 'b __close mut self, x: &__open 'a __close str)"
      " -> Box<dyn X + __open 'a __close>; }",
      "trait T { fn f() { __open 'l __close: loop { break __open 'l __close; continue __open 'l __close } } }",
      "trait T { fn f() -> impl X + use<__open 'a __close>; fn g(x: for<__open 'a __close> fn(&__open 'a __close u8)); }",
      // `$i:item` members, a `$vis` fragment inside one, and one next to a `$vis`.
      "trait T { __open async fn f(&self) -> u8; __close __open const X: u8; __close }",
      "impl T for S { __open __open pub __close fn f() {} __close __open pub __close fn g() {} __open type A = u8; __close }",
      "impl T for S { __open fn f(&self); __close __open m!(); __close }",
      // Rest patterns where they may stand in an argument.
      "trait T { fn f((..): (u8,), [a, ..]: [u8; 2], S(.., z): S, &(x, ..): &(u8, u8)) {} }",
  };
  for (const char* c : cases) expect_round_trip(c, item_production());
}

// Each fragment is read as the node it stands for, its invisible group's
// delimiters (shown as ``) kept as token children around it.
TEST(ParseItem, MacroFragmentsParseAsTheNodesTheyHold) {
  // `dumped` is matched as a substring, so its leading spaces also fix the depth of the node. The
  // same input appears twice to check two separate parts of one dump.
  struct Case {
    const char* input;
    const char* dumped;  // lines of the tree's dump, in order
  } cases[] = {
      {"trait T { fn f() __open { x } __close }", "  Fn `` ``\n    Signature `fn` `f` `(` `)`\n    Block `{` `}`\n"},
      {"trait T { fn f(&__open 'a __close self); }", "      Receiver `&` `self`\n        Lifetime `` `'` `a` ``\n"},
      {"trait T { fn f() { __open 'l __close: loop {} } }", "Label `:`\n"},
      {"trait T { fn f() { __open 'l __close: loop {} } }", "Lifetime `` `'` `l` ``\n"},
      {"trait T { __open async fn f(); __close }", "Trait `trait` `T` `{` `` `` `}`\n  Fn `;`\n    Signature `async`"},
      // One member fragment; the `$vis` fragment stays in its Vis.
      {"impl T for S { __open async fn f() {} __close __open pub __close fn g() {} }",
       "Impl `impl` `for` `{` `` `` `}`\n"},
      {"impl T for S { __open async fn f() {} __close __open pub __close fn g() {} }",
       "  Fn\n    Signature `async` `fn` `f` `(` `)`\n    Block `{` `}`\n  Fn\n    Vis `` `pub` ``\n"},
  };
  for (const Case& c : cases) {
    Source src(c.input);
    // This must come after lexing and before parsing; otherwise `__open` and `__close` would be
    // read as plain identifiers.
    make_invisible_groups(src.tree);
    Result<NodeId> r = parse_source(src, item_production());
    // A failed parse has no node to dump, so the test stops here instead of going on to the next
    // case.
    ASSERT_TRUE(r.ok()) << c.input << ": " << src.describe(r.error());
    std::string d = dump_tree(src.tree, *r);
    EXPECT_NE(d.find(c.dumped), std::string::npos) << c.input << "\n" << d;
  }
}

TEST(ParseItem, Errors) {
  // The third field is the text at which the error must stand; when empty, it is the end of the
  // whole input. Inside a group the end of input is the group's closing delimiter: in `trait T {
  // fn }` the name is missing when the body runs out, so the error stands at `}`. The `x` after
  // `trait T<T: > {}` is refused because the production must consume all tokens. For `impl dyn A +
  // B for S` the error stands at `dyn`, not at the `for` that shows a trait was meant.
  const ErrorCase cases[] = {
      {"trait {}", "expected identifier", "{"},
      {"trait T", "unexpected end of input, expected `{`", ""},
      {"trait T { fn }", "unexpected end of input, expected identifier", "}"},
      {"trait T { fn f() }", "unexpected end of input, expected `;` or `{`", "}"},
      {"trait T { fn f(); x }", "unexpected end of input, expected `!`", "}"},
      {"trait T { pub x }", "expected one of: `fn`, `const`, `type`", "x"},
      {"trait T { async x(); }", "expected `fn`", "x"},
      {"trait T { fn f(a b); }", "expected `,`", "b"},
      // `..` only stands inside tuple, tuple-struct and slice patterns.
      {"trait T { fn f(..: u8); }", "`..` patterns are not allowed in function arguments", "."},
      {"impl T for S { async fn f(&self, &mut ..: &mut u8) {} }", "`..` patterns are not allowed in function arguments", "."},
      {"trait T { fn f(x @ ..: u8); }", "`..` patterns are not allowed in function arguments", "."},
      {"trait T { fn f(a: ); }", "unexpected end of input, expected type", ")"},
      {"trait T { fn f(a: u8 b: u8); }", "expected `,`", "b"},
      {"trait T { fn f(&self) -> ; }", "expected type", ";"},
      {"trait T { const X: u8 }", "unexpected end of input, expected `;`", "}"},
      {"trait T { type A }", "unexpected end of input, expected `;`", "}"},
      {"trait T { type A = ; }", "expected type", ";"},
      {"trait T<T: > {} x", "unexpected token", "x"},
      {"trait T<T: Copy {}", "expected `,` or `>`", "{"},
      {"trait T where T {}", "expected `:`", "{"},
      {"impl !Tr S {}", "expected `for`", "S"},
      {"impl dyn A + B for S {}", "expected a trait path", "dyn"},
      {"impl T for {}", "expected type", "{"},
      {"pub impl T for S {}", "visibility qualifiers are not permitted here", "pub"},
      {"#[unsafe(x) y] trait T {}", "unexpected token, expected `]`", "y"},
      {"#[] trait T {}", "unexpected end of input, expected identifier", "]"},
      {"#[a] ", "unexpected end of input, expected item", ""},
      {"trait T { #[a] }", "unexpected end of input, expected one of: `fn`, `const`, `type`, identifier", "}"},
  };
  for (const ErrorCase& c : cases) expect_error(c, item_production());
}

// The layouts analyses rely on.
TEST(ParseItem, SignatureShape) {
  // Indentation is depth; a node's own tokens stand on its line and its children below.
  // Punctuation is split into single characters, so the arrow is `-` `>` and a lifetime is `'`
  // `a`. The unnamed `u8` argument is an FnArg with a type but no pattern and no `:`. A lifetime
  // bound lies directly in Bounds, without a TraitBound around it.
  EXPECT_EQ(dump_of("trait T { fn f<'a, U>(&'a mut self, x: &U, u8) -> U where U: 'a; }",
                    item_production()),
            "Trait `trait` `T` `{` `}`\n"
            "  Fn `;`\n"
            "    Signature `fn` `f` `(` `,` `,` `)`\n"
            "      Generics `<` `,` `>`\n"
            "        LifetimeParam\n"
            "          Lifetime `'` `a`\n"
            "        TypeParam `U`\n"
            "      Receiver `&` `mut` `self`\n"
            "        Lifetime `'` `a`\n"
            "      FnArg `:`\n"
            "        PatIdent `x`\n"
            "        TypeRef `&`\n"
            "          TypePath\n"
            "            Path\n"
            "              PathSegment `U`\n"
            "      FnArg\n"
            "        TypePath\n"
            "          Path\n"
            "            PathSegment `u8`\n"
            "      ReturnType `-` `>`\n"
            "        TypePath\n"
            "          Path\n"
            "            PathSegment `U`\n"
            "      WhereClause `where`\n"
            "        PredType `:`\n"
            "          TypePath\n"
            "            Path\n"
            "              PathSegment `U`\n"
            "          Bounds\n"
            "            Lifetime `'` `a`\n");
}

TEST(ParseItem, ReceiverAndGenericsShapes) {
  // A typed receiver has a `:` and a type child, while the short form has `&` and perhaps a
  // Lifetime. Its attribute comes first, so the type is not necessarily the first child. In a
  // TypeParam the `=` token tells that the TypePath after the Bounds is the default.
  EXPECT_EQ(dump_of("trait T<'a: 'b, X: Copy = u8, const N: u8> { fn f(#[a] self: Box<Self>); }",
                    item_production()),
            "Trait `trait` `T` `{` `}`\n"
            "  Generics `<` `,` `,` `>`\n"
            "    LifetimeParam `:`\n"
            "      Lifetime `'` `a`\n"
            "      Bounds\n"
            "        Lifetime `'` `b`\n"
            "    TypeParam `X` `:` `=`\n"
            "      Bounds\n"
            "        TraitBound\n"
            "          Path\n"
            "            PathSegment `Copy`\n"
            "      TypePath\n"
            "        Path\n"
            "          PathSegment `u8`\n"
            "    ConstParam `const` `N` `:`\n"
            "      TypePath\n"
            "        Path\n"
            "          PathSegment `u8`\n"
            "  Fn `;`\n"
            "    Signature `fn` `f` `(` `)`\n"
            "      Receiver `self` `:`\n"
            "        Attr `#` `[` `]`\n"
            "          Path\n"
            "            PathSegment `a`\n"
            "        TypePath\n"
            "          Path\n"
            "            PathSegment `Box`\n"
            "              GenericArgs `<` `>`\n"
            "                GenericArg\n"
            "                  TypePath\n"
            "                    Path\n"
            "                      PathSegment `Self`\n");
}

TEST(ParseItem, BodilessImplFunctionIsAFunction) {
  // The first two types of the Impl are the trait and then the implementing type; the `for` token
  // tells that both are there. The trait is held as a TypePath, not as a TraitBound. A function
  // without a body is a Fn with a `;` token and no Block, just as in a trait, so code that needs a
  // body must check for one.
  EXPECT_EQ(dump_of("impl T for S { #[a] pub async fn f(&self); fn g(); type A = u8; }", item_production()),
            "Impl `impl` `for` `{` `}`\n"
            "  TypePath\n"
            "    Path\n"
            "      PathSegment `T`\n"
            "  TypePath\n"
            "    Path\n"
            "      PathSegment `S`\n"
            "  Fn `;`\n"
            "    Attr `#` `[` `]`\n"
            "      Path\n"
            "        PathSegment `a`\n"
            "    Vis `pub`\n"
            "    Signature `async` `fn` `f` `(` `)`\n"
            "      Receiver `&` `self`\n"
            "  Fn `;`\n"
            "    Signature `fn` `g` `(` `)`\n"
            "  TypeAlias `type` `A` `=` `;`\n"
            "    TypePath\n"
            "      Path\n"
            "        PathSegment `u8`\n");
}

TEST(ParseItem, TraitAliasIsHeldRaw) {
  // The alias, its attribute included, is one flat list of tokens with no Generics or Bounds to
  // query. Bracketed groups are shown shortened, but `<` and `>` are ordinary tokens. The bound
  // `Fn() -> u8` puts a `>` inside the generics that does not close them.
  EXPECT_EQ(dump_of("#[a] trait A<T: Fn() -> u8> = B<T>;", item_production()),
            "Verbatim `#` `[…]` `trait` `A` `<` `T` `:` `Fn` `(…)` `-` `>` `u8` `>` `=` `B` `<` `T` "
            "`>` `;`\n");
}

TEST(ParseItem, InnerAttributesStayInsideTheBody) {
  // Both attributes are direct children of the Trait, although `#![i]` stands after the `{`. Code
  // that goes through the Attr children meets both and must look for the `!` token to tell the
  // inner one.
  EXPECT_EQ(dump_of("#[o] trait T { #![i] }", item_production()),
            "Trait `trait` `T` `{` `}`\n"
            "  Attr `#` `[` `]`\n"
            "    Path\n"
            "      PathSegment `o`\n"
            "  Attr `#` `!` `[` `]`\n"
            "    Path\n"
            "      PathSegment `i`\n");
}

}  // namespace
}  // namespace tamblet::testing
