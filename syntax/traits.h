// The few type questions the core's templates ask, answered without
// <type_traits>: by the compilers' own builtins where GCC, Clang and MSVC all
// have them, else by the usual small templates.
#pragma once
#include <stddef.h>

namespace tamblet {

template <class A, class B>
inline constexpr bool is_same_v = false;
template <class A>
inline constexpr bool is_same_v<A, A> = true;

template <class T> struct RemoveReference { using type = T; };
template <class T> struct RemoveReference<T&> { using type = T; };
template <class T> struct RemoveReference<T&&> { using type = T; };

template <class T> struct RemoveCvref { using type = T; };
template <class T> struct RemoveCvref<const T> { using type = T; };
template <class T> struct RemoveCvref<volatile T> { using type = T; };
template <class T> struct RemoveCvref<const volatile T> { using type = T; };
template <class T> struct RemoveCvref<T&> : RemoveCvref<T> {};
template <class T> struct RemoveCvref<T&&> : RemoveCvref<T> {};
template <class T>
using remove_cvref_t = typename RemoveCvref<T>::type;

template <class T>
T&& declval() noexcept;  // only in unevaluated operands

template <class T, class... Args>
inline constexpr bool is_constructible_v = __is_constructible(T, Args...);
template <class T>
inline constexpr bool is_copy_constructible_v = __is_constructible(T, const T&);
template <class T>
inline constexpr bool is_trivially_copyable_v = __is_trivially_copyable(T);
template <class T>
inline constexpr bool is_trivially_default_constructible_v = __is_trivially_constructible(T);
// GCC 12 has only the older name; Clang and MSVC the newer.
#if defined(__GNUC__) && !defined(__clang__)
template <class T>
inline constexpr bool is_trivially_destructible_v = __has_trivial_destructor(T);
#else
template <class T>
inline constexpr bool is_trivially_destructible_v = __is_trivially_destructible(T);
#endif

namespace traits_detail {
template <class To>
void accept(To) noexcept;
}  // namespace traits_detail
// Whether a From converts to a To implicitly (as an argument passed by value).
template <class From, class To>
inline constexpr bool is_convertible_v = requires { traits_detail::accept<To>(declval<From>()); };

template <class T> inline constexpr bool is_integral_v = false;
template <> inline constexpr bool is_integral_v<bool> = true;
template <> inline constexpr bool is_integral_v<char> = true;
template <> inline constexpr bool is_integral_v<signed char> = true;
template <> inline constexpr bool is_integral_v<unsigned char> = true;
template <> inline constexpr bool is_integral_v<char8_t> = true;
template <> inline constexpr bool is_integral_v<char16_t> = true;
template <> inline constexpr bool is_integral_v<char32_t> = true;
template <> inline constexpr bool is_integral_v<wchar_t> = true;
template <> inline constexpr bool is_integral_v<short> = true;
template <> inline constexpr bool is_integral_v<unsigned short> = true;
template <> inline constexpr bool is_integral_v<int> = true;
template <> inline constexpr bool is_integral_v<unsigned> = true;
template <> inline constexpr bool is_integral_v<long> = true;
template <> inline constexpr bool is_integral_v<unsigned long> = true;
template <> inline constexpr bool is_integral_v<long long> = true;
template <> inline constexpr bool is_integral_v<unsigned long long> = true;
template <class T> inline constexpr bool is_integral_v<const T> = is_integral_v<T>;

// char[N] or const char[N] (a literal's type, or what `const T&` deduces
// from one).
template <class T> inline constexpr bool is_char_array_v = false;
template <size_t N> inline constexpr bool is_char_array_v<char[N]> = true;
template <size_t N> inline constexpr bool is_char_array_v<const char[N]> = true;

// For integral T only.
template <class T>
inline constexpr bool is_signed_v = T(-1) < T(0);

}  // namespace tamblet
