#pragma once
// Exact quantities and money: a fixed-point value held in millionths.
// Products and quotients are computed at double width and rounded back to
// the sixth place, halves to the even neighbour; Rounded(n) rounds to n
// places the same way (0.125 to two places gives 0.12, 0.375 gives 0.38).
// A value read from a stored double is the double's shortest decimal text
// rounded to six places, so 1.15 (held as 1.149999...) reads as 1.15 exactly
// and ToDouble gives the same double back. A result outside the range
// (about ±9.2 × 10¹²) raises EVelConvertError, a division by zero EVelError.
#include <QString>
#include <QtGlobal>
#include <compare>

class TVelDecimal {
public:
  static constexpr int Places = 6;
  static constexpr qint64 Scale = 1000000;

  constexpr TVelDecimal() = default;
  // The value whose millionths are Raw.
  static constexpr TVelDecimal FromRaw(qint64 Raw) {
    TVelDecimal d;
    d.FRaw = Raw;
    return d;
  }
  static TVelDecimal FromInt(qint64 Value);
  static TVelDecimal FromDouble(double Value);
  // Plain decimal text ("-12.5", "3", "0.000001"); more than six places are
  // rounded half to even. Raises EVelConvertError for anything else.
  static TVelDecimal FromText(const QString& Text);

  constexpr qint64 Raw() const { return FRaw; }
  double ToDouble() const;
  // Plain text with at least MinPlaces decimals and no trailing zeros
  // beyond them ("12.5", "-0.000001", "3").
  QString ToString(int MinPlaces = 0) const;

  // Rounded to Places decimals (0..6), halves to even; other counts raise
  // EVelConvertError.
  TVelDecimal Rounded(int Places) const;
  TVelDecimal Abs() const;
  bool IsZero() const { return FRaw == 0; }
  bool IsNegative() const { return FRaw < 0; }

  TVelDecimal operator-() const;
  TVelDecimal operator+(TVelDecimal Other) const;
  TVelDecimal operator-(TVelDecimal Other) const;
  TVelDecimal operator*(TVelDecimal Other) const;
  TVelDecimal operator/(TVelDecimal Other) const;
  // This × Mul / Div computed exactly and rounded once to Places decimals,
  // halves to even (a part of an amount: 300 × 800.00 / 600 gives 400.00
  // where the unit price cut first would give 399.99).
  TVelDecimal MulDiv(TVelDecimal Mul, TVelDecimal Div, int Places) const;
  TVelDecimal& operator+=(TVelDecimal Other) { return *this = *this + Other; }
  TVelDecimal& operator-=(TVelDecimal Other) { return *this = *this - Other; }

  friend constexpr bool operator==(TVelDecimal, TVelDecimal) = default;
  friend constexpr std::strong_ordering operator<=>(TVelDecimal a, TVelDecimal b) { return a.FRaw <=> b.FRaw; }

private:
  qint64 FRaw = 0;
};
