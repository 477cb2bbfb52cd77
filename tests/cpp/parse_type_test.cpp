// Types, paths and generic arguments: print back exactly, errors, shapes.
#include <gtest/gtest.h>

#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

TEST(ParseType, PrintsBackExactly) {
  // Several entries differ by one token that the tree has to keep: `(u8,)` against `(u8)`, the
  // trailing comma in `HashMap<…,>`, the trailing `+` in `impl ?Sized + Send +`.
  // `Vec<Vec<Vec<u8>>>` needs each `>` of the closing run to end one argument list.
  const char* cases[] = {
      "u8",
      "::std::vec::Vec<u8>",
      "Vec<Vec<Vec<u8>>>",
      "HashMap<String, Vec<(u8, i32)>,>",
      "&'a mut [u8]",
      "&&str",
      "*const T",
      "*mut *const u8",
      "[u8; 4]",
      "[[u8; N]; M]",
      "()",
      "(u8,)",
      "(u8, i32)",
      "(u8)",
      "!",
      "_",
      "impl Iterator<Item = u8> + Send + 'a",
      "impl Fn(u8) -> u8 + use<'a, T>",
      "impl use<> + Sized",
      "impl ?Sized + Send +",
      "dyn Fn(&str) -> Result<(), ()> + Send + Sync",
      "dyn for<'a> Fn(&'a u8) -> &'a u8",
      "dyn 'static + Send",
      "dyn (Trait) + Send",
      "&dyn Trait",
      "Box<dyn Error + Send + Sync + 'static>",
      "Box<Trait + Send>",
      "Box<'a + Trait>",
      "Box<(Trait) + Send>",
      "Box<for<'a> Fn(&'a u8)>",
      "fn()",
      "fn(u8, i32) -> bool",
      "unsafe extern \"C\" fn(*const u8, ...) -> i32",
      "extern fn(x: u8, _: i32)",
      "extern \"C\" fn(fmt: *const u8, args: ...)",
      "for<'a, 'b: 'a> fn(&'a u8, &'b u8) -> &'a u8",
      "fn(#[attr] x: u8)",
      "<T as Trait>::Output",
      "<T>::Assoc",
      "<Vec<T> as IntoIterator>::IntoIter",
      "<<T as A>::B as C<D>>::E",
      "Vec<<T as Trait>::X>",
      "Iterator<Item: Copy + Send>",
      "Trait<Assoc<'a> = &'a u8>",
      "Trait<Assoc<'a>: Send>",
      "Foo<N = 3>",
      "Foo<3, -1, true, { N + 1 }>",
      "Foo<'a, 'static, '_>",
      "Foo::<u8>",
      "crate::a::B<Self>",
      "self::a::b",
      "super::X",
      "Self",
      "r#type",
      "dyn",
      "dyn::Foo",
      "dyn<T>",
      "mac!(u8)",
      "a::mac![x y z]",
      "FnOnce() -> !",
      "Fn(u8,) -> (u8, u8)",
      "impl for<'a> Fn(&'a u8)",
      "impl ~const Drop",
      "impl const Drop",
      "impl [const] Drop",
      "impl async Fn()",
      "dyn ?Sized",
      "&'a (dyn Trait + 'a)",
      "T<{ 1 }>",
  };
  for (const char* c : cases) expect_round_trip(c, type_production());
}

TEST(ParseType, Errors) {
  // Where a token text occurs twice, the number after it picks the occurrence, counted from zero:
  // in `Vec<u8 u8>` the 1 means the second `u8`. `mac!` and `u8 u8` fail differently from the
  // rest: a complete type is read first, and the token left over is then rejected because the type
  // must span the whole input.
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected type", ""},
      {"*u8", "expected `const` or `mut`", "u8"},
      {"Vec<u8", "unexpected end of input, expected `,` or `>`", ""},
      {"Vec<u8 u8>", "expected `,` or `>`", "u8", 1},
      {"(u8 u8)", "expected `,`", "u8", 1},
      {"[u8 u8]", "unexpected token, expected `]`", "u8", 1},
      {"<T as Trait>", "unexpected end of input, expected `::`", ""},
      {"fn(u8 i8)", "expected `,`", "i8"},
      {"&'a", "unexpected end of input, expected type", ""},
      {"mac!", "unexpected token", "!"},
      {"u8 u8", "unexpected token", "u8", 1},
      {"{ x }", "expected type", "{"},
  };
  for (const ErrorCase& c : cases) expect_error(c, type_production());
}

// The layouts analyses rely on.
TEST(ParseType, ReferenceShape) {
  // The lifetime is a child node that comes before the referent, while `mut` is only a token of
  // the TypeRef. Generic arguments hang below the path segment they follow, not below the Path.
  EXPECT_EQ(dump_of("&'a mut Vec<T>", type_production()),
            "TypeRef `&` `mut`\n"
            "  Lifetime `'` `a`\n"
            "  TypePath\n"
            "    Path\n"
            "      PathSegment `Vec`\n"
            "        GenericArgs `<` `>`\n"
            "          GenericArg\n"
            "            TypePath\n"
            "              Path\n"
            "                PathSegment `T`\n");
}

TEST(ParseType, AssociatedItemsInArguments) {
  // What follows the name selects the node: `= u8` gives an AssocType, `: Send` an AssocConstraint
  // and `= 3` an AssocConst. The name is a token of that node, and its own arguments, here `<'a>`,
  // come as a child before the value. The three arguments share one GenericArgs, which keeps the
  // two commas between them.
  EXPECT_EQ(dump_of("Tr<A<'a> = u8, B: Send, C = 3>", type_production()),
            "TypePath\n"
            "  Path\n"
            "    PathSegment `Tr`\n"
            "      GenericArgs `<` `,` `,` `>`\n"
            "        GenericArg\n"
            "          AssocType `A` `=`\n"
            "            GenericArgs `<` `>`\n"
            "              GenericArg\n"
            "                Lifetime `'` `a`\n"
            "            TypePath\n"
            "              Path\n"
            "                PathSegment `u8`\n"
            "        GenericArg\n"
            "          AssocConstraint `B` `:`\n"
            "            Bounds\n"
            "              TraitBound\n"
            "                Path\n"
            "                  PathSegment `Send`\n"
            "        GenericArg\n"
            "          AssocConst `C` `=`\n"
            "            ExprLit `3`\n");
}

// Only the start of each dump is compared, which is the kind of the root node: 7 characters for
// `TypeDyn`, 8 for `TypePath`. What lies below the root is left to the other tests.
TEST(ParseType, BareTraitObjectsAndDyn) {
  // `dyn` followed by a bound is a trait object; followed by `::` or `<` it
  // is a 2015 path.
  EXPECT_EQ(dump_of("dyn A", type_production()).substr(0, 7), "TypeDyn");
  // If `dyn` were always taken as a keyword, this path would be misread as a trait object.
  EXPECT_EQ(dump_of("dyn::A", type_production()).substr(0, 8), "TypePath");
  // A bare `A + B` has no `dyn` token, yet it gets the same node kind as `dyn A`, so code that
  // handles TypeDyn cannot count on finding the keyword.
  EXPECT_EQ(dump_of("A + B", type_production()).substr(0, 7), "TypeDyn");
}

}  // namespace
}  // namespace tamblet::testing
