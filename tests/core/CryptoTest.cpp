/*
 * Checks password hashes, random tokens and sealed secrets from the caller's side: plain text must
 * not show in the stored form, and only the right input may open it. A failed password check
 * returns false, while a failed unsealing throws EVelError.
 */
#include "core/VelCrypto.h"
#include "base/VelError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Crypto, PasswordHashVerifies) {
  const QString h = VelPasswordHash(QStringLiteral("口令abc"), 1000);
  EXPECT_TRUE(VelIsPasswordHash(h));
  EXPECT_FALSE(h.contains(QStringLiteral("口令abc")));
  EXPECT_TRUE(VelPasswordVerify(QStringLiteral("口令abc"), h));
  EXPECT_FALSE(VelPasswordVerify(QStringLiteral("口令abd"), h));
  EXPECT_NE(h, VelPasswordHash(QStringLiteral("口令abc"), 1000));  // salted
  // A stored value that cannot be parsed as a hash must give a plain false, never an exception,
  // even with the null password used here.
  for (const char* bad : {"", "plain", "pbkdf2-sha256$x$y$z", "pbkdf2-sha256$0$AAAA$AAAA", "md5$1$a$b"})
    EXPECT_FALSE(VelPasswordVerify(QString(), QString::fromLatin1(bad))) << bad;
}

TEST(Crypto, TokensAreRandom) {
  const QString a = VelRandomToken(), b = VelRandomToken();
  EXPECT_EQ(a.size(), 64);
  EXPECT_NE(a, b);
}

TEST(Crypto, SealedSecretsRoundTripAndDetectTampering) {
  QTemporaryDir dir;
  const QString key = dir.path() + QStringLiteral("/k/installation.key");
  const QString sealed = VelEncryptSecret(QStringLiteral("邮件密码"), key);
  EXPECT_TRUE(VelIsSealedSecret(sealed));
  EXPECT_FALSE(sealed.contains(QStringLiteral("邮件密码")));
  EXPECT_EQ(VelDecryptSecret(sealed, key), QStringLiteral("邮件密码"));
  struct stat st{};
  // Nothing above creates the key file or its k directory, so sealing must have done it.
  ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  QString altered = sealed;
  altered[10] = altered[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_THROW(VelDecryptSecret(altered, key), EVelError);
  EXPECT_THROW(VelDecryptSecret(QStringLiteral("plain"), key), EVelError);
  EXPECT_THROW(VelDecryptSecret(sealed, dir.path() + QStringLiteral("/other.key")), EVelError);
}
