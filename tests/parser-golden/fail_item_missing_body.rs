// A struct item needs `;`, fields or a where clause after its name.
struct S fn
