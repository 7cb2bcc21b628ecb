/*
 * Shows texts and parameter sets in a modal read-only window and appends lines to files. A text
 * goes through MaskSecrets before it reaches the window, and the copy button reads the memo, so
 * the clipboard gets the masked form too. Parameter sets become lines in ParamsText, which masks
 * by name, and then take the same path. WriteLog is separate from that path and opens its file
 * anew on each call.
 */
#include "editors/widgets/VelDebugger.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "base/VelVariant.h"
#include "platform/dialogs/VelDialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QString kMask = QStringLiteral("******");
}

Tfrm_dbg_message_box::Tfrm_dbg_message_box(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm_dbg_message_box"));
  setWindowTitle(QStringLiteral("信息"));
  resize(520, 360);
  FMemo = new QPlainTextEdit(this);
  FMemo->setReadOnly(true);
  // Set as plain text, so any markup in the message shows literally.
  FMemo->setPlainText(text);
  auto* copy = new QPushButton(QStringLiteral("复制到粘贴板"), this);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  copy->setObjectName(QStringLiteral("btnCopy"));
  close->setObjectName(QStringLiteral("btnClose"));
  connect(copy, &QPushButton::clicked, this, &Tfrm_dbg_message_box::CopyToClipboard);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(copy);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FMemo, 1);
  layout->addLayout(buttons);
}

void Tfrm_dbg_message_box::CopyToClipboard() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(FMemo->toPlainText());
}

TVelDebugger& TVelDebugger::Instance() {
  static TVelDebugger instance;
  return instance;
}

QString TVelDebugger::MaskSecrets(const QString& text) {
  // Group 1 keeps the key, the equals sign and the spaces; the value runs to the next semicolon or
  // line end. "Pwd=abc;Server=x" becomes "Pwd=******;Server=x".
  static const QRegularExpression secret(QStringLiteral("((?:Password|Pwd)\\s*=\\s*)[^;\\r\\n]*"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  out.replace(secret, QStringLiteral("\\1") + kMask);
  return out;
}

bool TVelDebugger::IsSecretName(const QString& name) {
  // A word counts anywhere in the name and in any case, so "UserPwd" matches.
  for (const char* word : {"密码", "口令", "password", "pwd"})
    if (name.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return true;
  return false;
}

QString TVelDebugger::ParamsText(const TVelParameters& params) {
  QStringList lines;
  for (int i = 0; i < params.Count(); ++i) {
    const QString name = params.GetName(i);
    const QVariant value = params.GetValueAt(i);
    const QString text = VarIsEmptyOrNull(value) ? QString() : value.toString();
    // An empty secret stays empty, which lets the reader see that no password was set.
    lines << name + QStringLiteral(" = ") + (IsSecretName(name) && !text.isEmpty() ? kMask : text);
  }
  return lines.join(QLatin1Char('\n'));
}

void TVelDebugger::ShowMessage(const QString& s) {
  Tfrm_dbg_message_box box(MaskSecrets(s));
  VelDialogs::ExecModal(&box);
}

// The text overload masks once more, which also covers a connection string held in a parameter
// with an ordinary name.
void TVelDebugger::ShowMessage(const TVelParameters& params) { ShowMessage(ParamsText(params)); }

void TVelDebugger::WriteLog(const QString& fileName, const QString& log) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    throw EVelError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, file.errorString()));
  const QByteArray line = log.toUtf8() + '\n';
  // The line holds at least the newline, so the -1 of a failed write can never equal its size.
  if (file.write(line) != line.size()) throw EVelError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, file.errorString()));
}
