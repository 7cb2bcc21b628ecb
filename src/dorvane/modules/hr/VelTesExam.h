#pragma once
// Exams on the business server.
//
// - tes_arrange: the password is stored as a salted hash (a stored hash
//   sent back unchanged is kept; an empty one on a change keeps the old);
//   no answer carries it.
// - Tcio_tes_special.GetQuestions (the arrangement's "rid", the typed
//   "sPassword"): the password checked ("密码错误，请重新输入！"), the
//   arrangement open by its dates, the caller not handed in yet
//   ("您已经参加过本次考试。"); the sitting's start is recorded; answers the
//   paper's questions in order with their rid and the options without
//   their scores.
// - Tcio_tes_special.HandPaper ("rid", "AnswerCount", "QuestionId<n>",
//   "Answer<n>"): scores the answers, stores one tes_result for the log-on
//   user ("超时" when later than start + iTime + 2 minutes) and answers
//   "PaperScores" and "PaperTotalScores".
#include "dorvane/objects/VelModuleOperations.h"

#include <QString>
#include <QVector>

struct TVelAnswerOption {
  QString Answer;
  double Scores = 0;
};

namespace VelTesExam {

// The options of the answers-and-scores XML (root with one child per
// option holding "answer" and "scores"); raises EVelError with the
// parser's message for malformed XML.
QVector<TVelAnswerOption> ParseAnswerItems(const QString& Xml);
// The same XML with the answers only.
QString AnswersOnly(const QVector<TVelAnswerOption>& Options);
// One question's full and obtained score.
void ScoreQuestion(const QString& Kind, const QVector<TVelAnswerOption>& Options, const QString& Answer, double& Full,
                   double& Obtained);

void GetQuestions(TVelCallContext& c);
void HandPaper(TVelCallContext& c);
TVelTableWriter ArrangeWriter();
// Results and sittings come in only through the methods above.
QVector<TVelTableWriter> ResultWriters();

}  // namespace VelTesExam
