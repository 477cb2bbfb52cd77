// The statements that move a method's receiver and by-value arguments into
// its future, each argument rebound the way its pattern needs.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/error.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// What moves the arguments into the future: a statement for the receiver and
// for each argument passed by value, and whether there is a receiver.
struct Rebinding {
  Children stmts;
  bool has_receiver = false;
};

// The rebinding of `args` (the signature's, as written), in order.
Status rebind_arguments(Tree& tree, const Vec<NodeId>& args, Rebinding& rebind);

}  // namespace tamblet
