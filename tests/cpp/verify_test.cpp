// verify(): every layout compiles, parsed code follows them, and each kind of
// fault in a tree is found and located.
#include "examine/verify.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/parser.h"
#include "syntax/views.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {
namespace {

// A file whose parse has nearly every kind of node in it.
constexpr std::string_view kEveryKind = R"(
#![allow(dead_code)]
pub(crate) extern crate alloc as a;
use ::std::{io::{self, Read as R}, fmt::*};
mod m;
unsafe extern "C" { fn f(x: i32, ...) -> i32; static S: u8; }
#[derive(Debug)] pub struct P<'a, T: ?Sized + 'a, const N: usize = 3> where T: Clone { pub x: &'a T, y: [u8; N] }
struct U(pub u8, i16) where u8: Copy;
struct E;
union W { a: u32, b: f32 }
enum Q { A, B(u8), C { x: u8 } = 3, }
type Al<T> where T: Copy = Vec<T>;
const _: () = ();
static mut Z: &str = "z";
macro_rules! mm { ($x:expr) => { $x }; }
pub unsafe trait Tr<'a>: Send + for<'b> Fn(&'b u8) -> u8 where Self: 'a {
  type I: Iterator<Item = u8> + use<'a, Self>;
  const K: u8;
  async fn g(&'a mut self, _: impl Fn() -> dyn Send, (a, b): (u8, u8)) -> Result<(), !>;
  fn h(self: Box<Self>) {}
}
impl<T> !Send for P<'_, T, 2> {}
impl<'a> Tr<'a> for E {
  type I = std::vec::IntoIter<u8>;
  const K: u8 = 1;
  async fn g(&'a mut self, _: impl Fn() -> dyn Send, (a, b): (u8, u8)) -> Result<(), !> { todo!() }
}
fn body<T: Default>(v: &mut [T], p: *const u8, f: unsafe extern "C" fn(u8) -> u8) -> impl Sized {
  let ((x, _), ..) = ((1, 2), 3);
  let S { a, ref mut b, .. } = s else { return; };
  let [first, rest @ ..] = v else { panic!() };
  'outer: loop { break 'outer; }
  while let Some(x) = it.next() { continue; }
  for (i, x) in v.iter().enumerate() { x.f::<u8>(i)?; }
  match x { 0..=9 | 10 => {}, -1 => (), E::A(y) if y > 0 => {}, &mut _ => {}, <T as Q>::C => {}, m!() => {} }
  let c = move |a: u8, b| -> u8 { a + b };
  let r = &raw const x; let y = -*r as u64 + (1 << 2) * [0; 4][1];
  let z = S { a: 1, ..Default::default() }.a;
  let t = (1,); let g = async move { x.await }; x += 1; let _ = 1..; let _ = ..=2;
  unsafe { std::ptr::null::<u8>() }; const { 1 }; if a { b } else if c { d } else { e }
  return T::default();
}
trait Alias = Send + Sync;
fn more<'a, 'b, I: Iterator<Item: Copy>>(x: &(dyn A + 'a), y: m!()) -> Q<N = 3> where 'a: 'b {
  let (p): _ = [1, 2]; x = 1; _ = f(); let m = m!(); try { 1 }
}
)";

// Walks the kinds by number, so a kind added to the enum without a layout fails here under its own
// name. check_layout() answers with an empty string when the notation compiles.
TEST(Layouts, EveryKindHasOneThatCompiles) {
  for (int k = 0; k < kNodeKindCount; ++k) {
    const auto kind = static_cast<NodeKind>(k);
    EXPECT_FALSE(layout_of(kind).empty()) << node_kind_name(kind);
    EXPECT_EQ(check_layout(layout_of(kind)), "") << node_kind_name(kind);
  }
}

// Each string breaks the notation in its own way, such as a group that is opened and not closed, a
// `)` with no opening, or a name that is no node kind. Only the presence of a message is checked,
// not its wording.
TEST(Layouts, MalformedNotationIsReported) {
  for (std::string_view bad : {"( Type", "`x", "NoSuchKind", "Type%;", "Type )", "#x", "?"}) {
    EXPECT_NE(check_layout(bad), "") << bad;
  }
}

TEST(Verify, AParsedFileFollowsTheLayouts) {
  // The parse has to succeed before verify() can say anything, so a failure on the ASSERT line
  // points at the grammar or at the sample text, and one on the last line at a layout that
  // disagrees with the parser.
  Source src(kEveryKind);
  Result<NodeId> file = parse_whole(src.tree, 0, src.size(), SpanId::call_site(), [](Parser& p) { return p.parse_file(); });
  ASSERT_TRUE(file.ok()) << src.describe(file.error());
  EXPECT_EQ(verify(src.tree, *file), "");
}

// A parsed `fn` whose tree a case breaks; verify() must name the fault.
struct Fault {
  const char* what;
  // Receives the root of the freshly parsed function and edits its tree in place. A plain function
  // pointer is enough because the lambdas in the table capture nothing.
  void (*breaks)(Tree&, NodeId fn);
  const char* reported;  // a part of the message
};

NodeId sig_of(Tree& t, NodeId fn) { return t.find(fn, NodeKind::Signature); }

// The expected texts that start with a path, such as `Fn > Signature:`, also check the location:
// verify() has to name the nodes from the root down to the one whose children are wrong.
const Fault kFaults[] = {
    {"a token missing", [](Tree& t, NodeId fn) {
       auto& kids = t.node(sig_of(t, fn)).children;
       kids.erase(kids.begin());  // `fn`
     }, "Fn > Signature: the children do not follow"},
    {"a node of another kind in its place", [](Tree& t, NodeId fn) {
       auto& kids = t.node(fn).children;
       kids.back() = Child::node(t.new_node(NodeKind::TypeNever));  // the body
     }, "Fn: the children do not follow"},
    {"the children end too early", [](Tree& t, NodeId fn) {
       // The block's last child is its `}`, so the child list stops before its layout is complete.
       t.node(t.find(fn, NodeKind::Block)).children.pop_back();
     }, "Fn > Block: "},
    {"a delimiter that closes another group", [](Tree& t, NodeId fn) {
       NodeId sig = sig_of(t, fn);
       auto& kids = t.node(sig).children;
       // The signature's `)` is replaced by the function body's `}`. It is still a closing token,
       // but its partner is the `{` of the block and not the `(` opened in the signature.
       NodeId block = t.find(fn, NodeKind::Block);
       for (Child& c : kids) {
         if (c.is_token() && t.tok(c.index).kind == TokKind::Close) {
           c = t.node(block).children.back();
         }
       }
     }, "a closing delimiter that does not close the group opened before it"},
    {"a child node that does not exist", [](Tree& t, NodeId fn) {
       // Five past the current node count, so the id lies outside the node array.
       t.node(fn).children.back() = Child::node(NodeId{static_cast<uint32_t>(t.nodes.size() + 5)});
     }, "a child node that does not exist"},
    {"a node that contains itself", [](Tree& t, NodeId fn) {
       // Builds the cycle block, statement, expression, same block. The statement goes in just
       // before the `}`, where a statement may stand, so that the cycle is the fault to be found
       // and not a misplaced child.
       NodeId block = t.find(fn, NodeKind::Block);
       NodeId stmt = t.new_node(NodeKind::StmtExpr);
       NodeId expr = t.new_node(NodeKind::ExprBlock);
       t.node(expr).children.push_back(Child::node(block));
       t.node(stmt).children.push_back(Child::node(expr));
       auto& kids = t.node(block).children;
       kids.insert(kids.end() - 1, Child::node(stmt));
     }, "a node that contains itself"},
};

// Each fault gets a fresh parse, so no edit carries over to the next. The tree is verified once
// before the edit as well: otherwise a message could come from the parse and not from the fault
// under test.
TEST(Verify, FindsAndLocatesEachFault) {
  for (const Fault& f : kFaults) {
    Source src("fn f(x: u8) -> u8 { x }");
    Result<NodeId> fn = parse_whole(src.tree, 0, src.size(), SpanId::call_site(), [](Parser& p) { return p.parse_item(); });
    ASSERT_TRUE(fn.ok());
    ASSERT_EQ(verify(src.tree, *fn), "") << f.what;
    f.breaks(src.tree, *fn);
    const std::string message = verify(src.tree, *fn);
    EXPECT_NE(message.find(f.reported), std::string::npos) << f.what << ": " << message;
  }
}

// Counterpart of the cycle case: a node reached twice through its parent's list is allowed, and
// only a node reached from within itself is a fault. A check that merely remembered visited nodes
// would fail here.
TEST(Verify, ASharedNodeIsNoFault) {
  Source src("#[inline] fn f() {}");
  Result<NodeId> fn = parse_whole(src.tree, 0, src.size(), SpanId::call_site(), [](Parser& p) { return p.parse_item(); });
  ASSERT_TRUE(fn.ok());
  // The same attribute held twice, as the rewriting holds its constant ones.
  auto& kids = src.tree.node(*fn).children;
  // Puts the attribute in front of itself, so the first two children are the same node id.
  kids.insert(kids.begin(), kids.front());
  EXPECT_EQ(verify(src.tree, *fn), "");
}

TEST(Verify, AMemberHeldRawIsAFault) {
  // The grammar parses every member of a trait or impl; raw tokens in its
  // place mean a pass built something the views cannot read.
  Source src("impl T for S { fn f(&self); }");
  Result<NodeId> impl = parse_whole(src.tree, 0, src.size(), SpanId::call_site(), [](Parser& p) { return p.parse_item(); });
  ASSERT_TRUE(impl.ok());
  ASSERT_EQ(verify(src.tree, *impl), "");
  // The position is looked up rather than fixed, since the impl's header tokens and nodes come
  // before the member. The assertion after it keeps a negative "not found" answer from being cast
  // to a huge index.
  int at = NodeView(src.tree, *impl).index_of(src.tree.find(*impl, NodeKind::Fn));
  ASSERT_GE(at, 0);
  // Only this one child changes, so the message has to name the impl, whose child list no longer
  // fits, and not the new node.
  src.tree.node(*impl).children[static_cast<size_t>(at)] = Child::node(src.tree.new_node(NodeKind::Verbatim));
  EXPECT_NE(verify(src.tree, *impl).find("Impl: the children do not follow"), std::string::npos)
      << verify(src.tree, *impl);
}

}  // namespace
}  // namespace tamblet::testing
