// A reference to a parenthesized trait object with a lifetime bound, a fn
// pointer with a named parameter, and a qualified path, in a tuple inside a
// generic path.
Box<(&'a mut (dyn Fn(u8) -> u8 + Send + 'a), fn(x: u8) -> [u8; 4], <T as Tr>::Out)>
