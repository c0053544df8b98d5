/*
 * Computes exact fractions by building each result through the constructor, which reduces it and
 * moves a negative sign to the numerator. The operators rely on both operands being reduced
 * already. Terms pass through Add and Multiply, which throw instead of wrapping and count the
 * least 64-bit value as an overflow too.
 */
#include "service/fraction.h"

#include <limits>

namespace {

using Int = std::int64_t;

// The least value is left out everywhere, so that every value can be negated.
constexpr Int kLeast = std::numeric_limits<Int>::min();

[[noreturn]] void Overflow() {
    throw FractionError("a length too large to count exactly");
}

Int Multiply(Int a, Int b) {
    Int nResult = 0;
    if (__builtin_mul_overflow(a, b, &nResult) || nResult == kLeast) Overflow();
    return nResult;
}

Int Add(Int a, Int b) {
    Int nResult = 0;
    if (__builtin_add_overflow(a, b, &nResult) || nResult == kLeast) Overflow();
    return nResult;
}

Int Gcd(Int a, Int b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const Int nRest = a % b;
        a = b;
        b = nRest;
    }
    return a;
}

}  // namespace

Fraction::Fraction(Int nNumerator, Int nDenominator) {
    if (nDenominator == 0) throw FractionError("a length of 0");
    if (nNumerator == kLeast || nDenominator == kLeast) Overflow();
    if (nDenominator < 0) {
        nNumerator = -nNumerator;
        nDenominator = -nDenominator;
    }
    // The denominator is positive here, so the divisor is at least 1; 0/6 becomes 0/1.
    const Int nGcd = Gcd(nNumerator, nDenominator);
    nNum = nNumerator / nGcd;
    nDen = nDenominator / nGcd;
}

Int Fraction::Floor() const {
    const Int nQuotient = nNum / nDen;
    // Integer division truncates toward zero, so a negative fraction with a remainder needs one
    // less: -3/2 gives -1, then -2.
    return (nNum % nDen != 0 && nNum < 0) ? nQuotient - 1 : nQuotient;
}

std::string Fraction::Text() const {
    return std::to_string(nNum) + "/" + std::to_string(nDen);
}

Fraction Fraction::operator+(const Fraction& other) const {
    // Over the least common denominator, so that the terms stay small.
    const Int nGcd = Gcd(nDen, other.nDen);
    // For 1/4 + 1/6 the divisor is 2, nLeft 2 and nRight 3: (1*3 + 1*2) / (4*3) = 5/12.
    const Int nLeft = nDen / nGcd;
    const Int nRight = other.nDen / nGcd;
    return Fraction(Add(Multiply(nNum, nRight), Multiply(other.nNum, nLeft)),
                    Multiply(nDen, nRight));
}

Fraction Fraction::operator-(const Fraction& other) const {
    return *this + Fraction(-other.nNum, other.nDen);
}

Fraction Fraction::operator*(const Fraction& other) const {
    // Each numerator with the other's denominator first.
    const Int nGcdLeft = Gcd(nNum, other.nDen);
    // 3/4 * 2/3 cancels 3 and 2 before multiplying, which leaves 1/2.
    const Int nGcdRight = Gcd(other.nNum, nDen);
    const Int nLeft = nGcdLeft == 0 ? 1 : nGcdLeft;
    const Int nRight = nGcdRight == 0 ? 1 : nGcdRight;
    return Fraction(Multiply(nNum / nLeft, other.nNum / nRight),
                    Multiply(nDen / nRight, other.nDen / nLeft));
}

Fraction Fraction::operator/(const Fraction& other) const {
    if (other.nNum == 0) throw FractionError("a division by 0");
    return *this * Fraction(other.nDen, other.nNum);
}

bool Fraction::operator<(const Fraction& other) const {
    // Comparing subtracts, so it can throw FractionError when the difference does not fit.
    return (*this - other).nNum < 0;
}
