/*
 * Derives and checks password hashes with PBKDF2-SHA256 and seals short texts with AES-256-GCM. A
 * password hash carries its own iteration count and salt, so checking needs only the stored text.
 * Sealing and opening share a key held in a file, which is created on first use; a sealed text
 * therefore opens only with the key file that sealed it. Failures in OpenSSL or with the key file
 * are raised as EVelError, while a malformed stored hash simply fails the check.
 */
#include "core/VelCrypto.h"

#include "base/VelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These sizes are part of the stored formats: changing the hash, key, nonce or tag size makes
// existing hashes, key files or sealed texts unreadable.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// The password enters as its UTF-8 bytes; another encoding would invalidate stored hashes of
// passwords with non-ASCII characters.
QByteArray Pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
  const QByteArray pw = password.toUtf8();
  QByteArray out(kHashBytes, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw EVelError(QStringLiteral("密码散列计算失败。"));
  return out;
}

QByteArray LoadOrCreateKey(const QString& keyFile) {
  QFile f(keyFile);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取密钥文件 %1。").arg(keyFile));
    const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
    // The file holds 32 bytes as Base64 text. A wrong length raises an error instead of making a
    // new key, because replacing the key would leave earlier sealed texts impossible to open.
    if (key.size() != kKeyBytes) throw EVelError(QStringLiteral("密钥文件 %1 已损坏。").arg(keyFile));
    return key;
  }
  const QString dir = QFileInfo(keyFile).absolutePath();
  QDir().mkpath(dir);
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  // O_EXCL lets only one of two competing processes create the file; the loser reads the winner's
  // key instead of overwriting it.
  const QByteArray key = VelRandomBytes(kKeyBytes);
  // Created with 0600 before any byte of the key is written.
  const int fd = ::open(QFile::encodeName(keyFile).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    // Another process may have created it meanwhile.
    if (QFile::exists(keyFile)) return LoadOrCreateKey(keyFile);
    throw EVelError(QStringLiteral("无法创建密钥文件 %1。").arg(keyFile));
  }
  const QByteArray text = key.toBase64() + '\n';
  const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
  ::close(fd);
  if (!ok) throw EVelError(QStringLiteral("无法写入密钥文件 %1。").arg(keyFile));
  return key;
}

}  // namespace

QString VelPasswordHash(const QString& password, int iterations) {
  const QByteArray salt = VelRandomBytes(kSaltBytes);
  // Base64 never contains "$", so splitting on it gives back exactly four parts.
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(Pbkdf2(password, salt, iterations).toBase64()));
}

// Checks the shape only: "pbkdf2-sha256$x$y$z" passes here, yet VelPasswordVerify rejects it
// because x is not a number.
bool VelIsPasswordHash(const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  return parts.size() == 4 && parts[0] == QLatin1String("pbkdf2-sha256");
}

bool VelPasswordVerify(const QString& password, const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  // The upper limit bounds the time that a damaged stored count could cost.
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
  // The length check also keeps the 32-byte comparison below inside the decoded buffer.
  if (salt.isEmpty() || want.size() != kHashBytes) return false;
  const QByteArray got = Pbkdf2(password, salt, iterations);
  // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not
  // reveal how much matched.
  return CRYPTO_memcmp(got.constData(), want.constData(), size_t(kHashBytes)) == 0;
}

QByteArray VelPbkdf2Sha256(const QString& password, const QByteArray& salt, int iterations, int bytes) {
  // Pbkdf2 yields 32 bytes, so 16 returns the first half and the result is never longer than 32.
  return Pbkdf2(password, salt, iterations).left(bytes);
}

QByteArray VelRandomBytes(int count) {
  QByteArray out(count, Qt::Uninitialized);
  // The buffer starts uninitialised, so a failure must throw and not return its contents.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
    throw EVelError(QStringLiteral("无法生成随机数。"));
  return out;
}

QString VelRandomToken() { return QString::fromLatin1(VelRandomBytes(32).toHex()); }

QString VelDefaultKeyFile() {
  const QByteArray env = qgetenv("VELMOR_KEY_FILE");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QDir::homePath() + QStringLiteral("/.config/Velmor/installation.key");
}

bool VelIsSealedSecret(const QString& text) { return text.startsWith(QLatin1String("v1:")); }

QString VelEncryptSecret(const QString& plain, const QString& keyFile) {
  const QByteArray key = LoadOrCreateKey(keyFile);
  // GCM needs a new nonce for each message under the same key; sealing the same text twice
  // therefore gives different results.
  const QByteArray nonce = VelRandomBytes(kNonceBytes);
  const QByteArray in = plain.toUtf8();
  QByteArray cipher(in.size() + 16, Qt::Uninitialized);
  QByteArray tag(kTagBytes, Qt::Uninitialized);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                               reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                              reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) == 1;
  // The final call overwrites len, so the count from the update step is saved first.
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
  total += len;
  // The tag exists only after the final step has succeeded.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw EVelError(QStringLiteral("加密失败。"));
  cipher.resize(total);
  // The layout is nonce, cipher text, tag. "abc" gives 12 + 3 + 16 = 31 bytes, which is 44 Base64
  // characters after the prefix.
  return QStringLiteral("v1:") + QString::fromLatin1(QByteArray(nonce + cipher + tag).toBase64());
}

QString VelDecryptSecret(const QString& sealed, const QString& keyFile) {
  const QString bad = QStringLiteral("无法解密：数据不是用本机密钥加密的，或已被修改。");
  if (!VelIsSealedSecret(sealed)) throw EVelError(bad);
  const QByteArray raw = QByteArray::fromBase64(sealed.mid(3).toLatin1());
  // An empty text seals to exactly 28 bytes, so that length is still accepted.
  if (raw.size() < kNonceBytes + kTagBytes) throw EVelError(bad);
  const QByteArray key = LoadOrCreateKey(keyFile);
  const QByteArray nonce = raw.left(kNonceBytes);
  const QByteArray tag = raw.right(kTagBytes);
  const QByteArray cipher = raw.mid(kNonceBytes, raw.size() - kNonceBytes - kTagBytes);
  QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                               reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                              reinterpret_cast<const unsigned char*>(cipher.constData()), int(cipher.size())) == 1;
  total = len;
  // The tag must be set before the final step, which compares it and fails when key, nonce, cipher
  // text or tag differ. Until then the decrypted bytes are unverified, so nothing is returned
  // before ok is tested.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<char*>(tag.constData())) == 1;
  ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw EVelError(bad);
  plain.resize(total);
  return QString::fromUtf8(plain);
}
