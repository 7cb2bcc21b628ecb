#pragma once
// Password hashes, random tokens and encrypted secrets.
//
// Passwords are kept only as salted PBKDF2-SHA256 hashes
// ("pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"). Secrets that
// must be read back (a mail password, a stored value marked for encryption)
// are sealed with AES-256-GCM under a per-installation key kept in a 0600
// key file ("v1:" + base64 of nonce, ciphertext and tag).
#include <QByteArray>
#include <QString>

QString VelPasswordHash(const QString& password, int iterations = 120000);
// True when password matches a hash made by VelPasswordHash; false for any
// malformed stored text.
bool VelPasswordVerify(const QString& password, const QString& stored);
bool VelIsPasswordHash(const QString& stored);

// The first Bytes bytes of PBKDF2-SHA256 of the password's UTF-8 (at most 32).
QByteArray VelPbkdf2Sha256(const QString& password, const QByteArray& salt, int iterations, int bytes);

QByteArray VelRandomBytes(int count);
// 32 random bytes as 64 hexadecimal digits.
QString VelRandomToken();

// The key file of this installation: $VELMOR_KEY_FILE, else
// ~/.config/Velmor/installation.key. Created (0600, folder 0700) on first use.
QString VelDefaultKeyFile();
QString VelEncryptSecret(const QString& plain, const QString& keyFile = VelDefaultKeyFile());
// Raises EVelError when the text was not sealed with this key or was altered.
QString VelDecryptSecret(const QString& sealed, const QString& keyFile = VelDefaultKeyFile());
bool VelIsSealedSecret(const QString& text);
