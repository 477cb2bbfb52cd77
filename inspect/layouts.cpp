// The child layout of every node kind, as code: what the parser builds, what
// the builders (syntax/build.h) make and what the views (syntax/views.h) read.
// verify() checks trees against these. The prose in syntax/nodes.def says the
// same in its own notation; a layout changed there is changed here.
//
// Notation (atoms separated by spaces):
//   `x`          a token child whose text is x (not a raw identifier, not a delimiter)
//   ident        an identifier token child (keywords and raw identifiers included)
//   lit          a literal token child
//   punct        a punctuation token child
//   tree         a raw token tree child (one token, or a whole group held unparsed)
//   Name         a child node of that kind
//   Type Expr Pat Item
//                a child node of that family (nodes.def); Item also takes a
//                Verbatim, an item held unparsed
//   #( #)  #[ #]  #{ #}  #< #>
//                the Open and Close tokens of a parsed group (#< #> invisible)
//   ( … )  a | b  x?  x*  x+
//                grouping, alternatives, optional, any number, one or more
//   x%,  x%+     x's separated by `,` (or `+`): possibly none, a trailing separator allowed
#include "inspect/verify.h"

namespace tamblet {

// Returns the expected children of a node of this kind, in source order, as a pattern in the
// notation above. The views point at string literals, so they stay valid for the whole run. The
// switch has no default, so a compiler that warns about unhandled enumerators can point out a new
// kind that lacks a layout.
std::string_view layout_of(NodeKind kind) {
  switch (kind) {
    // ---- shared pieces ----
    case NodeKind::Attr:
      // `#[allow(x)]` is `#`, the bracket's Open, a Path for `allow`, one tree for `(x)`, then the
      // Close: the arguments stay unparsed.
      return "`#` `!`? #[ ( `unsafe` #( Path tree* #) | Path tree* | tree ) #]";
    case NodeKind::Vis:
      // Everything is optional, so a Vis node may have no children at all, or just the invisible
      // delimiters of a group that a macro passed through.
      return "#<? ( `pub` ( #( ( `crate` | `self` | `super` | `in` Path ) #) )? )? #>?";
    case NodeKind::Lifetime: return "`'` ident";
    case NodeKind::Label: return "Lifetime `:`";
    case NodeKind::Abi: return "`extern` lit?";
    case NodeKind::MacroCall: return "Path `!` ident? tree";
    case NodeKind::Verbatim: return "tree*";
    // ---- paths ----
    case NodeKind::Path: return "( `:` `:` )? PathSegment ( `:` `:` PathSegment )*";
    // Covers `Vec<u8>`, `Vec::<u8>` and the parenthesised `Fn(u8) -> u8`; the optional `::`
    // belongs to the angle-bracket form.
    case NodeKind::PathSegment: return "ident ( ( `:` `:` )? GenericArgs | ParenArgs )?";
    case NodeKind::GenericArgs: return "`<` GenericArg%, `>`";
    case NodeKind::GenericArg: return "Lifetime | Type | Expr | AssocType | AssocConst | AssocConstraint";
    case NodeKind::AssocType: return "ident GenericArgs? `=` Type";
    case NodeKind::AssocConst: return "ident GenericArgs? `=` Expr";
    case NodeKind::AssocConstraint: return "ident GenericArgs? `:` Bounds";
    case NodeKind::ParenArgs: return "#( Type%, #) ReturnType?";
    // Ends at the `>`. In `<T as Tr>::Out` the `::Out` is therefore the Path that follows QSelf in
    // TypePath, and its leading `::` does not mean a global path.
    case NodeKind::QSelf: return "`<` Type ( `as` Path )? `>`";
    // ---- generics and bounds ----
    case NodeKind::Generics: return "`<` (LifetimeParam | TypeParam | ConstParam)%, `>`";
    case NodeKind::LifetimeParam: return "Attr* Lifetime ( `:` Bounds )?";
    case NodeKind::TypeParam: return "Attr* ident ( `:` Bounds )? ( `=` Type )?";
    case NodeKind::ConstParam: return "Attr* `const` ident `:` Type ( `=` Expr )?";
    case NodeKind::WhereClause: return "`where` (PredLifetime | PredType)%,";
    case NodeKind::PredLifetime: return "Lifetime `:` Bounds";
    case NodeKind::PredType: return "ForBinder? Type `:` Bounds";
    case NodeKind::ForBinder: return "`for` `<` (LifetimeParam | TypeParam | ConstParam)%, `>`";
    case NodeKind::Bounds: return "(TraitBound | Lifetime | UseBound)%+";
    case NodeKind::TraitBound:
      // The binder may stand before or after the modifiers. `(?Sized)` is the Open, `?`, a Path
      // and the Close, all children of the one TraitBound.
      return "( #( | #< )? ForBinder? ( `?` | `!` | `~` `const` | `const` | `async` | tree )* ForBinder? Path"
             " ( #) | #> )?";
    case NodeKind::UseBound: return "`use` `<` (Lifetime | ident)%, `>`";
    // ---- types ----
    case NodeKind::TypePath: return "QSelf? Path";
    case NodeKind::TypeRef: return "`&` Lifetime? `mut`? Type";
    case NodeKind::TypePtr: return "`*` ( `const` | `mut` ) Type";
    case NodeKind::TypeSlice: return "#[ Type #]";
    case NodeKind::TypeArray: return "#[ Type `;` Expr #]";
    // A lone type without a comma also fits this pattern, so `(u8)` matches both TypeTuple and
    // TypeParen; the node kind, not the layout, tells them apart.
    case NodeKind::TypeTuple: return "#( Type%, #)";
    case NodeKind::TypeParen: return "#( Type #)";
    case NodeKind::TypeGroup: return "#< Type #>";
    case NodeKind::TypeImpl: return "`impl` Bounds";
    case NodeKind::TypeDyn: return "`dyn`? Bounds";
    case NodeKind::TypeFn:
      return "ForBinder? `unsafe`? Abi? `fn` #( (FnPtrArg | Variadic)%, #) ReturnType?";
    case NodeKind::FnPtrArg: return "Attr* ( ident `:` )? Type";
    case NodeKind::TypeNever: return "`!`";
    case NodeKind::TypeInfer: return "`_`";
    case NodeKind::TypeMacro: return "MacroCall";
    case NodeKind::ReturnType: return "`-` `>` Type";
    // ---- patterns ----
    case NodeKind::PatIdent: return "`ref`? `mut`? ident ( `@` Pat )?";
    case NodeKind::PatWild: return "`_`";
    case NodeKind::PatRest: return "`.` `.`";
    case NodeKind::PatLit: return "Expr";
    // Both ends are optional, which takes in `1..=5`, `5..` and `..=9`; `...` is the older
    // spelling of `..=`.
    case NodeKind::PatRange: return "Expr? ( `.` `.` `=` | `.` `.` `.` | `.` `.` ) Expr?";
    case NodeKind::PatRef: return "`&` `mut`? Pat";
    case NodeKind::PatTuple: return "#( Pat%, #)";
    case NodeKind::PatParen: return "#( Pat #)";
    case NodeKind::PatSlice: return "#[ Pat%, #]";
    case NodeKind::PatStruct: return "QSelf? Path #{ FieldPat%, ( Attr* `.` `.` )? #}";
    case NodeKind::FieldPat: return "Attr* ( ( ident | lit ) `:` Pat | PatIdent )";
    case NodeKind::PatTupleStruct: return "QSelf? Path #( Pat%, #)";
    case NodeKind::PatPath: return "QSelf? Path";
    case NodeKind::PatOr: return "`|`? Pat ( `|` Pat )*";
    case NodeKind::PatMacro: return "MacroCall";
    case NodeKind::PatGroup: return "#< Pat #>";
    // ---- expressions ----
    case NodeKind::ExprLit: return "Attr* lit";
    case NodeKind::ExprPath: return "Attr* QSelf? Path";
    case NodeKind::ExprField: return "Attr* Expr `.` ( ident | lit )";
    case NodeKind::ExprMethodCall: return "Attr* Expr `.` ident ( `:` `:` GenericArgs )? #( Expr%, #)";
    case NodeKind::ExprCall: return "Attr* Expr #( Expr%, #)";
    case NodeKind::ExprIndex: return "Attr* Expr #[ Expr #]";
    case NodeKind::ExprUnary: return "Attr* ( `-` | `!` | `*` ) Expr";
    case NodeKind::ExprRef: return "Attr* `&` ( `mut` | `raw` ( `const` | `mut` ) )? Expr";
    // One to three punctuation tokens make the operator, as in `+`, `&&` and `<<=`. Compound
    // assignments such as `+=` belong here, since ExprAssign takes a lone `=`.
    case NodeKind::ExprBinary: return "Attr* Expr punct punct? punct? Expr";
    case NodeKind::ExprAssign: return "Attr* Expr `=` Expr";
    case NodeKind::ExprCast: return "Attr* Expr `as` Type";
    case NodeKind::ExprRange: return "Attr* Expr? ( `.` `.` `=` | `.` `.` ) Expr?";
    case NodeKind::ExprTry: return "Attr* Expr `?`";
    case NodeKind::ExprAwait: return "Attr* Expr `.` `await`";
    case NodeKind::ExprClosure:
      // With a return type the body has to be a block: `|x| -> u8 { x }`. An empty parameter list
      // is still two `|` tokens.
      return "Attr* ForBinder? `const`? `static`? `async`? `move`? `|` ClosureParam%, `|`"
             " ( ReturnType ExprBlock | Expr )";
    case NodeKind::ClosureParam: return "Attr* Pat ( `:` Type )?";
    case NodeKind::ExprBlock: return "Attr* Label? ( `unsafe` | `const` )? Block";
    case NodeKind::ExprAsync: return "Attr* ( `async` | `gen` ) `move`? Block";
    // An `else if` chain nests: the second `if` is an ExprIf child of the first. `if let` needs no
    // form of its own, as its condition is an ExprLet.
    case NodeKind::ExprIf: return "Attr* `if` Expr Block ( `else` ( ExprIf | ExprBlock ) )?";
    case NodeKind::ExprLet: return "Attr* `let` Pat `=` Expr";
    case NodeKind::ExprMatch: return "Attr* `match` Expr #{ Attr* Arm* #}";
    // The comma is optional because an arm with a block body, or the last one, may leave it out.
    case NodeKind::Arm: return "Attr* Pat ( `if` Expr )? `=` `>` Expr `,`?";
    case NodeKind::ExprLoop: return "Attr* Label? `loop` Block";
    case NodeKind::ExprWhile: return "Attr* Label? `while` Expr Block";
    case NodeKind::ExprFor: return "Attr* Label? `for` Pat `in` Expr Block";
    case NodeKind::ExprBreak: return "Attr* `break` Lifetime? Expr?";
    case NodeKind::ExprContinue: return "Attr* `continue` Lifetime?";
    case NodeKind::ExprReturn: return "Attr* `return` Expr?";
    case NodeKind::ExprStruct: return "Attr* QSelf? Path #{ FieldValue%, ( `.` `.` Expr? )? #}";
    case NodeKind::FieldValue: return "Attr* ( ident | lit ) ( `:` Expr )?";
    case NodeKind::ExprTuple: return "Attr* #( Expr%, #)";
    case NodeKind::ExprParen: return "Attr* #( Expr #)";
    case NodeKind::ExprArray: return "Attr* #[ Expr%, #]";
    case NodeKind::ExprRepeat: return "Attr* #[ Expr `;` Expr #]";
    case NodeKind::ExprGroup: return "Attr* #< Expr #>";
    case NodeKind::ExprMacro: return "Attr* MacroCall";
    case NodeKind::ExprInfer: return "Attr* `_`";
    // Takes any mix of parsed expressions and raw tokens, even none, so this layout checks little
    // more than that attributes come first.
    case NodeKind::ExprRaw: return "Attr* ( Expr | tree )*";
    // ---- statements and blocks ----
    case NodeKind::Block: return "#{ Attr* ( StmtLocal | StmtExpr | StmtMacro | Item | `;` )* #}";
    // `else` sits inside the `=` group, so `let p = e else { .. };` fits and an `else` without an
    // initialiser does not.
    case NodeKind::StmtLocal: return "Attr* `let` Pat ( `:` Type )? ( `=` Expr ( `else` Block )? )? `;`";
    // No Attr here: the expression kinds carry their own. Without `;` this can be a block's tail
    // value or a statement such as `if`.
    case NodeKind::StmtExpr: return "Expr `;`?";
    case NodeKind::StmtMacro: return "Attr* MacroCall `;`?";
    // ---- functions ----
    case NodeKind::Signature:
      return "`const`? `async`? ( `unsafe` | `safe` )? Abi? `fn` ident Generics?"
             " #( (Receiver | FnArg | Variadic)%, #) ReturnType? WhereClause?";
    case NodeKind::Receiver: return "Attr* ( `&` Lifetime? )? `mut`? `self` ( `:` Type )?";
    // The pattern is optional for trait methods of the 2015 edition, which may give a bare type,
    // as in `fn f(u8);`.
    case NodeKind::FnArg: return "Attr* ( Pat `:` )? Type";
    case NodeKind::Variadic: return "Attr* ( Pat `:` )? `.` `.` `.`";
    // ---- items ----
    case NodeKind::Fn: return "Attr* Vis? `default`? Signature ( Block | `;` )";
    case NodeKind::Trait:
      return "Attr* Vis? `const`? `unsafe`? `auto`? `trait` ident Generics? ( `:` Bounds )? WhereClause?"
             " #{ Attr* ( Fn | Const | TypeAlias | MacroItem | Verbatim )* #}";
    case NodeKind::Impl:
      // The trait is held as a type node and the last Type is the implementing type: in `impl Tr
      // for S`, Tr is the TypePath, while in `impl S` the part up to `for` is missing.
      return "Attr* `default`? `const`? `unsafe`? `impl` Generics? `const`? ( `!`? ( TypePath | TypeGroup ) `for` )?"
             " Type WhereClause? #{ Attr* ( Fn | Const | TypeAlias | MacroItem | Verbatim )* #}";
    case NodeKind::Const:
      return "Attr* Vis? `default`? `const` ident Generics? ( `:` Type )? ( `=` Expr )? WhereClause? `;`";
    case NodeKind::Static:
      return "Attr* Vis? ( `unsafe` | `safe` )? `static` `mut`? ident `:` Type ( `=` Expr )? `;`";
    case NodeKind::TypeAlias:
      // A where clause may stand on either side of the `= Type` part, so a reader has to look in
      // both places.
      return "Attr* Vis? `default`? `type` ident Generics? ( `:` Bounds )? WhereClause?"
             " ( `=` Type WhereClause? )? `;`";
    case NodeKind::Struct:
      // The where clause moves with the shape: before the braces of named fields, but after the
      // parentheses of tuple fields, where a `;` must follow.
      return "Attr* Vis? `struct` ident Generics?"
             " ( WhereClause? FieldsNamed | FieldsTuple WhereClause? `;` | WhereClause? `;` )";
    case NodeKind::Union: return "Attr* Vis? `union` ident Generics? WhereClause? FieldsNamed";
    case NodeKind::Enum: return "Attr* Vis? `enum` ident Generics? WhereClause? #{ Variant%, #}";
    case NodeKind::Variant: return "Attr* Vis? ident ( FieldsNamed | FieldsTuple )? ( `=` Expr )?";
    case NodeKind::FieldsNamed: return "#{ Field%, #}";
    case NodeKind::FieldsTuple: return "#( Field%, #)";
    // Shared by both field lists: `x: u8` in braces, a bare `u8` in parentheses.
    case NodeKind::Field: return "Attr* Vis? `unsafe`? ( ident `:` )? Type ( `=` Expr )?";
    case NodeKind::Mod: return "Attr* Vis? `unsafe`? `mod` ident ( `;` | #{ Attr* Item* #} )";
    case NodeKind::Use: return "Attr* Vis? `use` UseTree `;`";
    case NodeKind::UseTree:
      // Leading segments stay flat in one node, and nesting starts at braces: `a::{b, c as d}` is
      // one UseTree holding two more.
      return "( `:` `:` )? ( ident `:` `:` )* ( ident ( `as` ident )? | `*` | #{ UseTree%, #} )";
    case NodeKind::ExternCrate: return "Attr* Vis? `extern` `crate` ident ( `as` ident )? `;`";
    case NodeKind::ForeignMod: return "Attr* `unsafe`? `extern` lit? #{ Attr* Item* #}";
    case NodeKind::MacroItem: return "Attr* MacroCall `;`?";
    case NodeKind::File: return "Attr* Item*";
  }
  // Reached when no case matched the value; the caller then gets an empty view instead of the
  // function running off its end.
  return {};
}

}  // namespace tamblet
