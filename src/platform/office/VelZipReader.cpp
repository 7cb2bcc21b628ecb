/*
 * Opens an archive read-only through libzip and decodes its entry names once, in the constructor.
 * The place of a name in that list is libzip's own entry index, so EntrySize and Read look a name
 * up there and go on by number. Failures end in Fail, which raises EVelStreamError; only EntrySize
 * answers a missing entry with -1 instead.
 */
#include "platform/office/VelZipReader.h"

#include "base/VelError.h"

#include <QFile>
#include <QStringDecoder>
#include <zip.h>

namespace VelZipReaderImpl {

[[noreturn]] void Fail(const QString& what) { throw EVelStreamError(QStringLiteral("无法读取压缩文件：") + what); }

// The name of an entry: libzip gives UTF-8 for names flagged so (and plain
// ASCII); other names come raw and are the old code page.
QString EntryName(zip_t* z, zip_uint64_t i) {
  const char* name = zip_get_name(z, i, ZIP_FL_ENC_STRICT);
  if (!name) Fail(QStringLiteral("目录损坏"));
  const QByteArray raw(name);
  const char* guessed = zip_get_name(z, i, ZIP_FL_ENC_GUESS);
  if (guessed && QByteArray(guessed) == raw) {
    // Valid UTF-8 or flagged as such.
    const QString utf8 = QString::fromUtf8(raw);
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
  }
  QStringDecoder gb("GB18030");
  return gb.decode(raw);
}

}  // namespace VelZipReaderImpl

using namespace VelZipReaderImpl;

// Owns the libzip handle. zip_discard closes it without writing anything back; the null test
// covers an archive that failed to open.
struct TVelZipReader::TArchive {
  zip_t* Zip = nullptr;
  ~TArchive() {
    if (Zip) zip_discard(Zip);
  }
};

TVelZipReader::TVelZipReader(const QString& fileName) : FArchive(std::make_unique<TArchive>()) {
  int error = 0;
  FArchive->Zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!FArchive->Zip) {
    if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN || error == ZIP_ER_READ) Fail(fileName);
    if (error == ZIP_ER_NOZIP) Fail(QStringLiteral("不是压缩文件"));
    Fail(QStringLiteral("目录损坏"));
  }
  const zip_int64_t count = zip_get_num_entries(FArchive->Zip, 0);
  // Add exactly one name per entry: skipping one would shift the index of those after it.
  for (zip_int64_t i = 0; i < count; ++i) FNames << EntryName(FArchive->Zip, zip_uint64_t(i));
}

TVelZipReader::~TVelZipReader() = default;

qint64 TVelZipReader::EntrySize(const QString& name) const {
  // With duplicate names the first entry is the one found.
  const qsizetype index = FNames.indexOf(name);
  if (index < 0) return -1;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(FArchive->Zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return -1;
  return qint64(st.size);
}

QByteArray TVelZipReader::Read(const QString& name, qint64 maxSize) const {
  const qsizetype index = FNames.indexOf(name);
  if (index < 0) Fail(QStringLiteral("缺少 ") + name);
  zip_t* z = FArchive->Zip;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0) Fail(name);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    Fail(name + QStringLiteral(" 已加密"));
  // Checked before the buffer is allocated, so the size in the directory can't ask for more memory
  // than maxSize. An entry of unknown size is refused too.
  if (!(st.valid & ZIP_STAT_SIZE) || qint64(st.size) > maxSize) Fail(name + QStringLiteral(" 过大"));
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
    Fail(name + QStringLiteral(" 的压缩方式不受支持"));
  zip_file_t* f = zip_fopen_index(z, zip_uint64_t(index), 0);
  if (!f) Fail(name);
  QByteArray data(qsizetype(st.size), Qt::Uninitialized);
  qint64 got = 0;
  bool failed = false;
  while (got < qint64(st.size)) {
    const zip_int64_t n = zip_fread(f, data.data() + got, zip_uint64_t(qint64(st.size) - got));
    if (n <= 0) {
      // An end before st.size bytes counts as damage, since the rest of the buffer was never
      // filled.
      failed = n < 0 || got < qint64(st.size);
      break;
    }
    got += n;
  }
  // Reading past the end makes libzip compare the CRC of the whole entry.
  char probe;
  if (!failed && zip_fread(f, &probe, 1) != 0) failed = true;
  // Closed before Fail, which throws and would otherwise leave the entry open.
  zip_fclose(f);
  if (failed) Fail(name + QStringLiteral(" 已损坏"));
  return data;
}
