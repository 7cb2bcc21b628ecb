// The mask engine on its own: formatting, value texts, typing, deleting,
// pasting and validation.
#include "controls/VelEditMask.h"

#include <gtest/gtest.h>

namespace {

struct TValueCase {
  const char* Mask;
  QChar DateSep;
  const char* EditText;
  const char* Value;
};

TEST(EditMaskTest, ValueTextDropsBlanksAndKeepsSavedLiterals) {
  const TValueCase cases[] = {
      // a partly typed date: blanks at the end turn into spaces, literals stay
      {"!9999/99/99;1;_", u'/', "2013/03/__", "2013/03/  "},
      {"!9999/99/99;1;_", u'-', "2013-03-__", "2013-03-  "},
      // literals not saved: only the typed characters
      {"!9999/99/99;0;_", u'-', "2013-03-__", "201303  "},
      {"000-0000;0;_", u'-', "12_-____", "12"},
      // nothing typed: the literals alone (saved) or nothing
      {"!99:99:99;1;_", u'-', "__:__:__", "  :  :  "},
      {"99:99;0;_", u'-', "__:__", ""},
      // a space as blank
      {"!9999/99/99;1; ", u'-', "2013-03-05", "2013-03-05"},
  };
  for (const auto& c : cases) {
    TVelEditMask m(QString::fromUtf8(c.Mask), c.DateSep);
    EXPECT_EQ(m.ValueText(QString::fromUtf8(c.EditText)), QString::fromUtf8(c.Value)) << c.Mask << " " << c.EditText;
  }
}

TEST(EditMaskTest, EditTextForFormatsPartByPart) {
  struct {
    const char* Mask;
    const char* Value;
    const char* Edit;
  } cases[] = {
      {"!9999/99/99;1;_", "2013-03-05", "2013-03-05"},
      {"!9999/99/99;1;_", "2013-03-", "2013-03-__"},
      {"!9999/99/99;1;_", "2013-3-5", "2013-_3-_5"},   // short parts are padded in front (reverse)
      {"!9999/99/99;1;_", "20130305", "2013-03-05"},   // no literals: each part takes its room
      {"!99:99:99;1;_", "12:30:05", "12:30:05"},
      {"99:99;0;_", "1230", "12:30"},
      {"!99:99;0;_", "5", "__:_5"},                    // reverse: filled from the right
      {"99:99;0;_", "1a30", "1_:30"},                  // a character the position refuses is left blank
      {">LL;0;_", "ab", "AB"},
      {"<LL;0;_", "AB", "ab"},
  };
  for (const auto& c : cases) {
    TVelEditMask m(QString::fromUtf8(c.Mask));
    EXPECT_EQ(m.EditTextFor(QString::fromUtf8(c.Value)), QString::fromUtf8(c.Edit)) << c.Mask << " " << c.Value;
  }
}

TEST(EditMaskTest, MaskFieldsAndPositions) {
  TVelEditMask m(QStringLiteral("!99:99:99;1;_"));
  EXPECT_TRUE(m.IsMasked());
  EXPECT_EQ(m.MaxChars(), 8);
  EXPECT_TRUE(m.MaskSave());
  EXPECT_EQ(m.Blank(), QChar(u'_'));
  EXPECT_TRUE(m.Reverse());
  EXPECT_EQ(m.CharType(2), mcIntlLiteral);
  EXPECT_EQ(m.CharType(0), mcMaskOpt);
  EXPECT_EQ(m.CharType(8), mcNone);
  EXPECT_EQ(m.NextInput(2), 3);
  EXPECT_EQ(m.PrevInput(3), 1);

  TVelEditMask escaped(QStringLiteral("\\A00;0; "));
  EXPECT_EQ(escaped.MaxChars(), 3);
  EXPECT_EQ(escaped.CharType(0), mcLiteral);
  EXPECT_EQ(escaped.LiteralAt(0), QChar(u'A'));
  EXPECT_EQ(escaped.Blank(), QChar(u' '));
  EXPECT_FALSE(escaped.MaskSave());

  TVelEditMask none;
  EXPECT_FALSE(none.IsMasked());
  EXPECT_EQ(none.ValueText(QStringLiteral("abc")), QStringLiteral("abc"));
  EXPECT_EQ(none.EditTextFor(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(EditMaskTest, PositionsTakeTheirCharacters) {
  TVelEditMask m(QStringLiteral("#09LlAaCc;0;_"));
  struct {
    int Pos;
    char16_t Ch;
    char16_t Expected;  // 0 refused
  } cases[] = {
      {0, u'+', u'+'}, {0, u' ', u' '}, {0, u'x', 0}, {1, u'5', u'5'}, {1, u'a', 0}, {2, u'-', 0},
      {3, u'q', u'q'}, {3, u'中', u'中'}, {3, u'1', 0}, {5, u'7', u'7'}, {5, u'.', 0}, {7, u'%', u'%'},
      // full-width digits are not digits of a mask
      {1, u'１', 0},
  };
  for (const auto& c : cases) {
    const QChar got = m.Accept(c.Pos, QChar(c.Ch));
    EXPECT_EQ(got.unicode(), c.Expected) << c.Pos;
  }
}

TEST(EditMaskTest, TypingOverwritesAndJumpsOverSeparators) {
  TVelEditMask m(QStringLiteral("!99:99:99;1;_"));
  TVelEditMask::TState s;
  s.Text = QStringLiteral("__:__:__");
  m.SetCursor(s, 0);
  EXPECT_EQ(m.TypeChar(s, u'1'), TVelEditMask::trAccepted);
  EXPECT_EQ(s.Text, QStringLiteral("1_:__:__"));
  EXPECT_EQ(s.SelStart, 1);
  // the separator jumps to the minutes and leaves the hours as 1 and a blank
  EXPECT_EQ(m.TypeChar(s, u':'), TVelEditMask::trJumped);
  EXPECT_EQ(s.Text, QStringLiteral("1_:__:__"));
  EXPECT_EQ(s.SelStart, 3);
  EXPECT_EQ(s.SelLength, 1);

  // two digits move the caret over the separator by themselves
  s.Text = QStringLiteral("__:__:__");
  m.SetCursor(s, 0);
  m.TypeChar(s, u'1');
  m.TypeChar(s, u'2');
  EXPECT_EQ(s.Text, QStringLiteral("12:__:__"));
  EXPECT_EQ(s.SelStart, 3);

  // a refused character changes nothing
  EXPECT_EQ(m.TypeChar(s, u'x'), TVelEditMask::trRefused);
  EXPECT_EQ(s.Text, QStringLiteral("12:__:__"));
  EXPECT_EQ(s.SelStart, 3);

  // typing into a selection of several positions blanks it first
  s.Text = QStringLiteral("12:34:56");
  s.SelStart = 0;
  s.SelLength = 8;
  m.TypeChar(s, u'9');
  EXPECT_EQ(s.Text, QStringLiteral("9_:__:__"));

  // at the end nothing more is taken
  s.Text = QStringLiteral("12:34:56");
  m.SetCursor(s, 8);
  EXPECT_EQ(s.SelLength, 0);
  EXPECT_EQ(m.TypeChar(s, u'1'), TVelEditMask::trRefused);
}

TEST(EditMaskTest, DeleteBackspaceAndPaste) {
  TVelEditMask m(QStringLiteral("99/99/9999;1;_"), u'/');
  TVelEditMask::TState s;
  s.Text = QStringLiteral("12/34/5678");
  m.SetCursor(s, 3);
  m.DeleteKey(s, true);  // Backspace: one input position back, over the literal
  EXPECT_EQ(s.Text, QStringLiteral("1_/34/5678"));
  EXPECT_EQ(s.SelStart, 1);
  m.SetCursor(s, 3);
  m.DeleteKey(s, false);  // Delete: the position under the caret
  EXPECT_EQ(s.Text, QStringLiteral("1_/_4/5678"));
  EXPECT_EQ(s.SelStart, 3);
  s.SelStart = 0;
  s.SelLength = 10;
  m.DeleteKey(s, false);  // a selection: every input position blanked, literals stay
  EXPECT_EQ(s.Text, QStringLiteral("__/__/____"));
  m.SetCursor(s, 0);
  m.DeleteKey(s, true);  // nothing before the first position
  EXPECT_EQ(s.SelStart, 0);

  // pasting: literals stay (an equal pasted character is used up), a refused
  // character leaves a blank, the caret ends after the pasted text
  m.SetCursor(s, 0);
  m.Paste(s, QStringLiteral("1/2x/2000"));
  EXPECT_EQ(s.Text, QStringLiteral("1_/2_/2000"));
  EXPECT_EQ(s.SelStart, 10);
  EXPECT_EQ(s.SelLength, 0);
}

TEST(EditMaskTest, ValidateFindsTheFirstUnfilledRequiredPosition) {
  struct {
    const char* Mask;
    const char* Text;
    bool Ok;
    int Pos;
  } cases[] = {
      {"00:00;1;_", "12:_5", false, 3},
      {"00:00;1;_", "12: 5", false, 3},   // a space fails a digit position too
      {"00:00;1;_", "12:45", true, 0},
      {"99:99;1;_", "__:__", true, 0},    // optional positions may stay blank
      {"CC;1;_", " a", true, 0},          // a space is a character
      {"CC;1;_", "_a", false, 0},
      {"LL;1;_", "a ", false, 1},
  };
  for (const auto& c : cases) {
    TVelEditMask m(QString::fromUtf8(c.Mask));
    int pos = -1;
    EXPECT_EQ(m.Validate(QString::fromUtf8(c.Text), pos), c.Ok) << c.Mask << " " << c.Text;
    EXPECT_EQ(pos, c.Pos) << c.Mask << " " << c.Text;
  }
}

}  // namespace
