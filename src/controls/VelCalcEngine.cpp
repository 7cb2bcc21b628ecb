/*
 * Works out a chain of operations strictly from left to right, one character at a time. FDisplay
 * is both the shown text and the current number; FOperand and FOperator hold the left side that
 * waits for it. FStatus tells whether a number is being typed (csValid), the next digit starts a
 * new one (csFirst) or the keys are locked (csError). ProcessKey refreshes the equal caption at
 * its end, and IsOperationPending reads that caption.
 */
#include "controls/VelCalcEngine.h"

#include "controls/VelNumberText.h"

#include <cmath>

void TVelCalcEngine::Clear() {
  FStatus = csFirst;
  FDisplay = QStringLiteral("0");
  FOperator = u'=';
  FOperand = 0;
  UpdateEqual();
}

void TVelCalcEngine::SetValue(double value) {
  Clear();
  SetDisplayValue(value);
}

QVariant TVelCalcEngine::GetValue() const { return FStatus == csError ? QVariant() : QVariant(DisplayValue()); }

double TVelCalcEngine::DisplayValue() const {
  if (FStatus == csError) return 0;
  bool ok = false;
  const double v = FDisplay.trimmed().toDouble(&ok);
  return ok ? v : 0;
}

void TVelCalcEngine::SetDisplayValue(double value) { FDisplay = VelFloatToStr(value); }

// Called before a digit, separator or Backspace edits the text, so that a result on display is
// replaced, not extended.
void TVelCalcEngine::StartNumber() {
  if (FStatus == csFirst) {
    FStatus = csValid;
    FDisplay = QStringLiteral("0");
  }
}

void TVelCalcEngine::SetError() {
  FStatus = csError;
  FDisplay = QStringLiteral("Error");
}

void TVelCalcEngine::UpdateEqual() {
  // "=" whenever a binary operation waits for its right operand, so that
  // Enter carries it out (0 - 5 Enter gives -5, not 5).
  const bool binary = FOperator == u'*' || FOperator == u'+' || FOperator == u'-' || FOperator == u'/';
  FEqualCaption = (binary && FStatus != csError) ? QStringLiteral("=") : QStringLiteral("Ok");
}

void TVelCalcEngine::ProcessKey(QChar key) {
  if (key >= u'a' && key <= u'z') key = key.toUpper();
  // In the error state other keys become character 0, which matches no case below; C is the key
  // that gets out.
  if (FStatus == csError && key != u'C') key = QChar(0);
  if (key == VelNumberText::DecimalSeparator || key == u',' || key == u'.') {
    StartNumber();
    if (!FDisplay.contains(VelNumberText::DecimalSeparator)) FDisplay += VelNumberText::DecimalSeparator;
    return;
  }
  const ushort k = key.unicode();
  switch (k) {
    case 8:  // Backspace
      StartNumber();
      if (FDisplay.size() == 1 || (FDisplay.size() == 2 && FDisplay[0] == u'-'))
        FDisplay = QStringLiteral("0");
      else
        FDisplay.chop(1);
      break;
    case 13: case u'%': case u'*': case u'+': case u'-': case u'/': case u'=': {
      // An operator computes only after a number was typed. Pressing + and then - just replaces
      // the operator.
      if (FStatus == csValid) {
        FStatus = csFirst;
        double value = DisplayValue();
        // For 200 + 10 % the value becomes 200 * 10 / 100 = 20 and the result 220; for 200 * 10 %
        // it becomes 0.1 and the result 20.
        if (key == u'%') {
          if (FOperator == u'*' || FOperator == u'/') value = value / 100;
          if (FOperator == u'+' || FOperator == u'-') value = FOperand * value / 100;
        }
        switch (FOperator.unicode()) {
          case u'*': SetDisplayValue(FOperand * value); break;
          case u'+': SetDisplayValue(FOperand + value); break;
          case u'-': SetDisplayValue(FOperand - value); break;
          case u'/':
            if (value == 0)
              SetError();
            else
              SetDisplayValue(FOperand / value);
            break;
          default:
            break;
        }
      }
      FOperator = key;
      // The result is the left operand of the next operation.
      FOperand = DisplayValue();
      break;
    }
    case 27: case u'C':
      Clear();
      break;
    case u'I':
      SetDisplayValue(-DisplayValue());
      break;
    case u'R': case u'S':
      if (FStatus == csError) break;
      FStatus = csFirst;
      if (k == u'R') {
        if (DisplayValue() == 0)
          SetError();
        else
          SetDisplayValue(1 / DisplayValue());
      } else {
        if (DisplayValue() < 0)
          SetError();
        else
          SetDisplayValue(std::sqrt(DisplayValue()));
      }
      break;
    default:
      if (k >= u'0' && k <= u'9') {
        StartNumber();
        if (FDisplay == u"0") FDisplay.clear();
        // Text with an exponent takes no more digits, which would change the exponent.
        if (FDisplay.contains(u'E')) break;
        // Fifteen characters including the separator; a minus sign does not use one up.
        const int limit = FDisplay.startsWith(u'-') ? 16 : 15;
        if (FDisplay.size() < limit) FDisplay += key;
      }
      break;
  }
  UpdateEqual();
}
