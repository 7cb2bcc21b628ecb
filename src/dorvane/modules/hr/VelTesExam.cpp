/*
 * Runs an exam on the server: it gives out a paper's questions, scores the answers handed in and
 * guards the tables behind both. GetQuestions checks the arrangement's password and dates and
 * notes the start in tes_sitting; HandPaper later reads that start to judge lateness and stores
 * the outcome in tes_result. A row in tes_result closes the arrangement to that user for both
 * calls. Scores are computed from the stored options, which leave the server only after
 * AnswersOnly has reduced them. The table writers keep the arrangement password hashed and refuse
 * direct writes to results and sittings.
 */
#include "dorvane/modules/hr/VelTesExam.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/VelCrypto.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"

#include <QDomDocument>
#include <QHash>

namespace VelTesExamImpl {

QString XT(const char* utf8) { return QString::fromUtf8(utf8); }

// A kind outside this list makes ScoreQuestion return 0 of 0, so such a question changes neither
// the score nor the total.
bool IsKnownKind(const QString& kind) {
  for (const char* k : {"数字填空", "文字填空", "开放选择", "封闭选择", "多项选择", "计时练习"})
    if (kind == QString::fromUtf8(k)) return true;
  return false;
}

// Hash is the stored form of the password, and an empty Begin or End leaves that side of the exam
// period open.
struct TArrangement {
  qint64 Rid = 0;
  QString Name, Papers, Hash;
  int Minutes = 0;
  QString Begin, End;
};

// An unreadable rid is queried as 0 and then refused with the same message as a missing row, so
// callers always get an existing arrangement.
TArrangement RequireArrangement(TVelCallContext& c) {
  bool ok = false;
  const qint64 rid = c.SessionText(QStringLiteral("rid")).trimmed().toLongLong(&ok);
  TVelRecordsetPtr rs =
      c.Query(XT("SELECT rid, sArrangeName, sPapers, sPassword, iTime, dBegDate, dEndDate FROM tes_arrange WHERE rid = ?"), {ok ? rid : 0});
  if (!ok || rs->IsEmpty()) throw EVelError(XT("考试安排不存在或已被删除。"));
  rs->First();
  return {rs->AsInteger(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), int(rs->AsInteger(4)), rs->AsString(5), rs->AsString(6)};
}

// User names are compared without regard to case, so another spelling of the same login does not
// give a second attempt.
void RequireNotHandedIn(TVelCallContext& c, const TArrangement& a) {
  if (!c.Query(XT("SELECT 1 FROM tes_result WHERE iArrangeId = ? AND lower(sUserName) = lower(?)"), {a.Rid, c.User.UserName})->IsEmpty())
    throw EVelError(XT("您已经参加过本次考试。"));
}

// Carries the stored password hash from Before to After of an arrangement update, keyed by rid.
// Both steps must run on the same thread, or After finds nothing kept.
thread_local QHash<qint64, QString> tKeptHashes;

}  // namespace VelTesExamImpl

namespace VelTesExam {

// Blank text gives no options. Every child element of the root counts as an option whatever its
// tag, and a missing or non-numeric score becomes 0.
QVector<TVelAnswerOption> ParseAnswerItems(const QString& Xml) {
  QVector<TVelAnswerOption> options;
  if (Xml.trimmed().isEmpty()) return options;
  const QDomDocument doc = VelParseXml(Xml);
  for (QDomElement item = doc.documentElement().firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
    TVelAnswerOption o;
    o.Answer = item.firstChildElement(QStringLiteral("answer")).text();
    bool ok = false;
    o.Scores = item.firstChildElement(QStringLiteral("scores")).text().trimmed().toDouble(&ok);
    if (!ok) o.Scores = 0;
    options << o;
  }
  return options;
}

// Builds a new document instead of editing the stored one, so nothing but the answer texts can get
// through.
QString AnswersOnly(const QVector<TVelAnswerOption>& Options) {
  QDomDocument doc;
  QDomElement root = doc.createElement(QStringLiteral("items"));
  doc.appendChild(root);
  for (const TVelAnswerOption& o : Options) {
    QDomElement item = doc.createElement(QStringLiteral("item"));
    QDomElement answer = doc.createElement(QStringLiteral("answer"));
    answer.appendChild(doc.createTextNode(o.Answer));
    item.appendChild(answer);
    root.appendChild(item);
  }
  return doc.toString(-1);
}

// Multiple choice adds up the positive scores for Full; other kinds take the highest one. With
// A=2, B=3, C=-1, Full is 5 for multiple choice and 3 otherwise.
void ScoreQuestion(const QString& Kind, const QVector<TVelAnswerOption>& Options, const QString& Answer, double& Full,
                   double& Obtained) {
  using VelTesExamImpl::XT;
  Full = 0;
  Obtained = 0;
  if (!VelTesExamImpl::IsKnownKind(Kind)) return;
  const bool multiple = Kind == XT("多项选择");
  for (const TVelAnswerOption& o : Options)
    if (o.Scores > 0) Full = multiple ? Full + o.Scores : std::max(Full, o.Scores);
  // Looping over the options rather than the given parts means a repeated part counts once. With
  // A=2, B=3, C=-1, "a; C" earns 2-1=1, and "C" alone earns -1, raised to 0.
  if (multiple) {
    QStringList given;
    for (const QString& part : Answer.split(QLatin1Char(';'))) given << part.trimmed();
    for (const TVelAnswerOption& o : Options)
      if (given.contains(o.Answer.trimmed(), Qt::CaseInsensitive)) Obtained += o.Scores;
    if (Obtained < 0) Obtained = 0;
    return;
  }
  // The first option whose text matches decides, ignoring case and outer spaces; no match leaves
  // 0.
  for (const TVelAnswerOption& o : Options)
    if (o.Answer.trimmed().compare(Answer.trimmed(), Qt::CaseInsensitive) == 0) {
      Obtained = o.Scores;
      return;
    }
}

void GetQuestions(TVelCallContext& c) {
  using namespace VelTesExamImpl;
  VelDataTables::RequireRights(c, QString());
  const TArrangement a = RequireArrangement(c);
  if (!VelPasswordVerify(c.SessionText(QStringLiteral("sPassword")), a.Hash)) throw EVelError(XT("密码错误，请重新输入！"));
  // Dates are compared as text, which works because yyyy-MM-dd sorts chronologically. Both end
  // days still belong to the exam.
  const QString today = VelToday().toString(QStringLiteral("yyyy-MM-dd"));
  if ((!a.Begin.isEmpty() && today < a.Begin) || (!a.End.isEmpty() && today > a.End))
    throw EVelError(XT("考试安排“%1”不在考试日期内（%2 至 %3）。").arg(a.Name, a.Begin, a.End));
  RequireNotHandedIn(c, a);
  // Only the first call stores a start time; fetching the questions again does not restart the
  // clock.
  if (c.Query(XT("SELECT 1 FROM tes_sitting WHERE iArrangeId = ? AND lower(sUserName) = lower(?)"), {a.Rid, c.User.UserName})->IsEmpty())
    c.Exec(XT("INSERT INTO tes_sitting (iArrangeId, sUserName, sStartTime) VALUES (?, ?, ?)"), {a.Rid, c.User.UserName, VelStampNow()});
  TVelRecordsetPtr rs = c.Query(XT("SELECT rid, sPapers, orderno, sKind, sType, iLimitTime, sContent, oImage, sAnswerItem FROM tes_question "
                                   "WHERE lower(sPapers) = lower(?) ORDER BY orderno, rid"),
                                {a.Papers});
  // The options go out without their scores.
  const int item = rs->FieldByName(QStringLiteral("sAnswerItem"));
  for (int row = 0; row < rs->RecordCount(); ++row) {
    QString reduced;
    try {
      reduced = AnswersOnly(ParseAnswerItems(VelCellText(*rs, row, QStringLiteral("sAnswerItem"))));
    } catch (const EVelError&) {
      // Options that cannot be parsed go out empty, so the raw text with its scores is not sent.
      reduced.clear();
    }
    rs->SetCellValue(row, item, reduced);
  }
  c.Answer(rs);
}

void HandPaper(TVelCallContext& c) {
  using namespace VelTesExamImpl;
  VelDataTables::RequireRights(c, QString());
  const TArrangement a = RequireArrangement(c);
  RequireNotHandedIn(c, a);
  QHash<qint64, QString> answers;
  bool ok = false;
  const int count = c.SessionText(QStringLiteral("AnswerCount")).trimmed().toInt(&ok);
  if (!ok || count < 0 || count > 10000) throw EVelError(XT("答案数目不正确。"));
  // A later entry for the same question replaces an earlier one.
  for (int i = 0; i < count; ++i)
    answers.insert(c.SessionText(QStringLiteral("QuestionId%1").arg(i)).trimmed().toLongLong(), c.SessionText(QStringLiteral("Answer%1").arg(i)));
  double score = 0, total = 0;
  TVelRecordsetPtr rs =
      c.Query(XT("SELECT rid, sType, sAnswerItem FROM tes_question WHERE lower(sPapers) = lower(?) ORDER BY orderno, rid"), {a.Papers});
  QStringList kept;
  // The loop follows the paper's questions, not the submitted list: foreign ids are ignored, and
  // an unanswered question still adds to the total.
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const qint64 rid = rs->AsInteger(0);
    const QString answer = answers.value(rid);
    double full = 0, obtained = 0;
    // The kind is taken from sType, not from sKind.
    ScoreQuestion(rs->AsString(1), ParseAnswerItems(rs->AsString(2)), answer, full, obtained);
    score += obtained;
    total += full;
    // Each answer is kept as a line such as "12=A;C", unanswered questions included.
    kept << QString::number(rid) + QLatin1Char('=') + answer;
  }
  TVelRecordsetPtr sitting =
      c.Query(XT("SELECT sStartTime FROM tes_sitting WHERE iArrangeId = ? AND lower(sUserName) = lower(?)"), {a.Rid, c.User.UserName});
  const QDateTime now = VelNow();
  QString late;
  if (!sitting->IsEmpty()) {
    sitting->First();
    const QDateTime start = QDateTime::fromString(sitting->AsString(0), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Two minutes of grace are added: with 60 minutes allowed, 3720 seconds after the start is
    // still in time. Lateness is only recorded and leaves the score alone; without a sitting or a
    // time limit nothing is marked.
    if (start.isValid() && a.Minutes > 0 && now > start.addSecs(qint64(a.Minutes) * 60 + 120)) late = XT("超时");
  }
  const QString day = now.date().toString(QStringLiteral("yyyy-MM-dd"));
  c.Exec(XT("INSERT INTO tes_result (iArrangeId, sArrangeName, sPapers, sUserName, dTrxDate, tTrxTime, nScore, nTotalScore, sAnswers, sLate, "
            "hOwner, hCreater, hCDate, hSysTime, hPersonLevel, hOrgLevel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {a.Rid, a.Name, a.Papers, c.User.UserName, day, now.time().toString(QStringLiteral("hh:mm:ss")), score, total,
          kept.join(QLatin1Char('\n')), late, c.User.UserName, c.User.UserName, day, VelStampNow(), c.User.PersonLevel, c.User.OrgLevel});
  TVelParameters answer;
  answer.SetValue(QStringLiteral("PaperScores"), score);
  answer.SetValue(QStringLiteral("PaperTotalScores"), total);
  c.Answer(answer.Str());
  c.Result.rstno = 1;
}

TVelTableWriter ArrangeWriter() {
  using namespace VelTesExamImpl;
  TVelTableWriter w;
  w.Table = QStringLiteral("tes_arrange");
  // Reads the hash before the update can overwrite it; inserts have no earlier value to keep.
  w.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind != TVelWriteKind::wkUpdate) return;
    TVelRecordsetPtr rs = c.Query(XT("SELECT sPassword FROM tes_arrange WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    tKeptHashes.insert(write.Rid, rs->AsString(0));
  };
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    // Taking the entry also removes it, so it cannot serve a later write.
    const QString kept = tKeptHashes.take(write.Rid);
    TVelRecordsetPtr rs = c.Query(XT("SELECT sPassword FROM tes_arrange WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    const QString sent = rs->AsString(0);
    QString stored;
    if (write.Kind == TVelWriteKind::wkUpdate && (sent.isEmpty() || sent == kept))
      stored = kept;  // the client never sees the hash, so it sends none back
    else if (sent.isEmpty())
      throw EVelError(XT("考试密码不能为空。"));
    else
      stored = VelPasswordHash(sent);
    // Replaces the password as written by the client with its hash, or puts the kept hash back.
    c.Exec(XT("UPDATE tes_arrange SET sPassword = ? WHERE rid = ?"), {stored, write.Rid});
  };
  return w;
}

// The rows come only from the direct inserts in GetQuestions and HandPaper.
QVector<TVelTableWriter> ResultWriters() {
  QVector<TVelTableWriter> writers;
  for (const char* table : {"tes_result", "tes_sitting"}) {
    TVelTableWriter w;
    w.Table = QString::fromLatin1(table);
    w.Before = [](TVelCallContext&, const TVelTableWrite&) { throw EVelError(VelTesExamImpl::XT("测评结果只能通过交卷产生。")); };
    w.LogicRefusal = VelTesExamImpl::XT("测评结果只能通过交卷产生。");
    writers << w;
  }
  return writers;
}

}  // namespace VelTesExam
