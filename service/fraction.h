// An exact fraction of two 64-bit integers, always in lowest terms with a
// positive denominator, for counting musical time without rounding. A result
// that does not fit, and a zero denominator, throw FractionError: what is
// counted is then not known, rather than wrong.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class FractionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Fraction {
  public:
    Fraction() = default;
    /// `nNumerator / nDenominator`; throws FractionError for a zero
    /// denominator and for one whose reduced terms do not fit.
    Fraction(std::int64_t nNumerator, std::int64_t nDenominator = 1);

    std::int64_t Numerator() const { return nNum; }
    std::int64_t Denominator() const { return nDen; }
    /// The greatest whole number not above the fraction.
    std::int64_t Floor() const;
    /// "N/D", a whole number as "N/1".
    std::string Text() const;

    Fraction operator+(const Fraction& other) const;
    Fraction operator-(const Fraction& other) const;
    Fraction operator*(const Fraction& other) const;
    /// Throws FractionError when `other` is zero.
    Fraction operator/(const Fraction& other) const;
    Fraction& operator+=(const Fraction& other) { return *this = *this + other; }

    bool operator==(const Fraction& other) const {
        return nNum == other.nNum && nDen == other.nDen;
    }
    bool operator!=(const Fraction& other) const { return !(*this == other); }
    bool operator<(const Fraction& other) const;
    bool operator>(const Fraction& other) const { return other < *this; }
    bool operator<=(const Fraction& other) const { return !(other < *this); }

  private:
    std::int64_t nNum = 0;
    std::int64_t nDen = 1;
};
