// The core's text types (Str, String) next to the standard library's, for
// the code outside the core (tests, tools, fuzzers, benchmarks), which works
// with std::string. The core itself never includes this.
//
//   std::string s = to_std(tree.text_of(i));  // a copy
//   s += tree.text_of(i);                     // appended
//   std::cout << error.message;               // printed (gtest's messages too)
#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "syntax/str.h"
#include "syntax/string.h"

namespace tamblet {

inline std::string to_std(Str s) { return std::string(s.data(), s.size()); }
inline std::string_view std_view(Str s) { return std::string_view(s.data(), s.size()); }

inline std::ostream& operator<<(std::ostream& out, Str s) {
  return out.write(s.data(), static_cast<std::streamsize>(s.size()));
}
inline std::ostream& operator<<(std::ostream& out, const String& s) { return out << Str(s); }

// std::string has no += for a type it does not know; found by argument lookup.
inline std::string& operator+=(std::string& out, Str s) { return out.append(s.data(), s.size()); }
inline std::string& operator+=(std::string& out, const String& s) { return out.append(s.data(), s.size()); }

// Text joined with a std::string is a std::string (the core's operator+
// takes only its own types).
inline std::string operator+(std::string a, Str b) { return a.append(b.data(), b.size()); }
inline std::string operator+(Str a, const std::string& b) { return to_std(a).append(b); }

}  // namespace tamblet
