#pragma once
// Rounding of numbers as the user sees them: the editors round entered
// values with it and the business server rounds money the same way.

// Rounds to Digits decimals (0 = whole number), halves to the even digit,
// on the value's shortest decimal text: 2.675 (held as 2.67499...) gives
// 2.68, 2.665 gives 2.66, 2.5 at 0 gives 2. Digits above 20 or below 0
// raise EVelConvertError.
double VelRoundHalfEven(double Value, int Digits);
// The same rounding always on the decimal text (VelRoundHalfEven takes it
// only near a half and answers the same everywhere).
double VelRoundHalfEvenText(double Value, int Digits);

// Money as the till and the business server keep it: 2 decimals, halves to
// even; a value that is not finite is 0.
double VelRoundMoney(double Value);
