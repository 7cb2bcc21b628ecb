/*
 * Checks the basic containers and file name helpers: a key and value list with a text form, an
 * owning object list with unique keys, a list of limited size that drops old objects, and routines
 * for names and folders. The owning lists are watched through TrackedObject, which writes its name
 * into a list when it is destroyed. That makes visible both what was freed and in which order.
 */
#include "core/VelCollections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts how many of its kind are alive, so tests see what a list frees.
struct TrackedObject {
  explicit TrackedObject(QString n, QStringList* freed = nullptr) : Name(std::move(n)), Freed(freed) {}
  ~TrackedObject() {
    if (Freed) *Freed << Name;
  }
  QString Name;
  // May be null. Otherwise the list must outlive the object, because the destructor appends to it.
  QStringList* Freed;
};

// The bar keeps key and value apart even where the value itself holds an equals sign, as in
// "c|x=y".
QStringList KeyValuePairs(const TVelKeyValues& kv) {
  QStringList out;
  for (int i = 0; i < kv.Count(); ++i) out << kv.GetKey(i) + "|" + kv.GetValueAt(i);
  return out;
}

}  // namespace

TEST(KeyValues, TextRoundTrip) {
  TVelKeyValues kv;
  // The text mixes three kinds of line end. Only the first equals sign splits, and a line without
  // one becomes a key with an empty value, written back as "b=".
  kv.SetText("a=1\r\nb\nc=x=y\r");
  EXPECT_EQ(KeyValuePairs(kv), (QStringList{"a|1", "b|", "c|x=y"}));
  EXPECT_EQ(kv.Text(), "a=1\rb=\rc=x=y\r");
  EXPECT_EQ(kv.GetValue("C"), "x=y");
  EXPECT_EQ(kv.GetValue("missing"), "");
  EXPECT_EQ(kv.IndexOfValue("X=Y"), 2);
  kv.Delete("B");
  EXPECT_EQ(kv.Count(), 2);
  EXPECT_EQ(kv.Text(), "a=1\rc=x=y\r");
  // Deleting an absent key does nothing, whereas a position out of range raises.
  kv.Delete("missing");
  EXPECT_EQ(kv.Count(), 2);
  EXPECT_THROW(kv.GetKey(2), EVelListError);
  EXPECT_THROW(kv.GetValueAt(-1), EVelListError);
}

TEST(KeyValues, AddJoinsLinesAndSplitsItems) {
  TVelKeyValues kv;
  // Adding a value turns inner line breaks into blanks and drops the final one; SetValueAt below
  // stores the breaks as they are.
  kv.Add("k", "line 1\r\nline 2\n");
  EXPECT_EQ(kv.GetValue("k"), "line 1 line 2");
  kv.SetValueAt(0, "a\nb");
  EXPECT_EQ(kv.GetValueAt(0), "a\nb");

  TVelKeyValues split;
  // A repeated key keeps both places, but both read as 1, the value of the first.
  split.Add("a=1;a=2", ';');
  EXPECT_EQ(KeyValuePairs(split), (QStringList{"a|1", "a|1"}));
  TVelKeyValues items;
  items.Add(" x = 1 ; y=2;z", ';');
  EXPECT_EQ(KeyValuePairs(items), (QStringList{"x | 1", "y|2", "z|"}));
}

TEST(ObjectList, KeysAreUniqueIgnoringCapitals) {
  QStringList freed;
  {
    TVelObjectList<TrackedObject> list;
    list.Add("key", std::make_unique<TrackedObject>("a", &freed));
    EXPECT_THROW(list.Add("Key", std::make_unique<TrackedObject>("dup", &freed)), EVelError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(freed, QStringList{"dup"});  // the refused object does not leak
    TrackedObject* b = list.Add(std::make_unique<TrackedObject>("b", &freed));
    // An object added without a key takes the count before it was added, so the second one gets
    // "1".
    EXPECT_EQ(list.GetKey(1), "1");
    EXPECT_EQ(list.Find("KEY")->Name, "a");
    EXPECT_EQ(list.Find("none"), nullptr);
    EXPECT_EQ(list.IndexOf(b), 1);
    list.Add("z", std::make_unique<TrackedObject>("c", &freed));
    // The operands are swapped, so the keys sort downwards: z, key, 1.
    list.Sort([](const QString& ka, const TrackedObject*, const QString& kb, const TrackedObject*) { return kb.compare(ka); });
    EXPECT_EQ(list.GetKey(0), "z");
    list.Delete(b);
    // Positions out of range are ignored when deleting but raise when reading.
    list.Delete(99);
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list.GetItem(2), EVelListError);
  }
  EXPECT_EQ(freed, (QStringList{"dup", "b", "a", "c"}));  // Clear frees from the last
}

TEST(ObjectList, AddByCountRefusesATakenKey) {
  TVelObjectList<TrackedObject> list;
  list.Add("1", std::make_unique<TrackedObject>("x"));
  // The list holds one object, so the generated key would be "1", which is taken.
  EXPECT_THROW(list.Add(std::make_unique<TrackedObject>("y")), EVelError);
}

TEST(MRUObjectList, LeastRecentlyFetchedIsDropped) {
  QStringList freed;
  TVelMRUObjectList<TrackedObject> mru(2);
  // Null means the list has taken the object; anything else is the refused object, handed back to
  // the caller.
  EXPECT_EQ(mru.Add("A", std::make_unique<TrackedObject>("A", &freed)), nullptr);
  mru.Add("B", std::make_unique<TrackedObject>("B", &freed));
  EXPECT_EQ(mru.Get("a")->Name, "A");
  mru.Add("C", std::make_unique<TrackedObject>("C", &freed));
  EXPECT_EQ(freed, QStringList{"B"});
  EXPECT_EQ(mru.Keys(), (QStringList{"A", "C"}));
  // C goes although A is older: A has been fetched and C only added, and adding does not count as
  // a fetch.
  mru.Add("D", std::make_unique<TrackedObject>("D", &freed));
  EXPECT_EQ(freed, (QStringList{"B", "C"}));
  // A present key hands the object back untouched.
  auto back = mru.Add("d", std::make_unique<TrackedObject>("D2", &freed));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Name, "D2");
  try {
    mru.Get("Z");
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("键 Z 不存在于当前列表中。"));
  }
}

TEST(FolderRoutines, Names) {
  // Only the last extension is dropped, and both kinds of slash end a folder.
  EXPECT_EQ(ExtractFileTitle("C:\\x\\a.b.txt", false), "a.b");
  EXPECT_EQ(ExtractFileTitle("C:\\x\\a.b.txt", true), "a.b.txt");
  EXPECT_EQ(ExtractFileTitle("/x/noext", false), "noext");
  EXPECT_EQ(IncludeTrailingBackslash("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingBackslash("/a/"), "/a/");
  // An empty path stays empty; a slash added to it would name the root folder.
  EXPECT_EQ(IncludeTrailingBackslash(""), "");
}

TEST(FolderRoutines, ListFiles) {
  QTemporaryDir tmp;
  const QString root = tmp.path();
  QDir(root).mkpath("sub/deeper");
  for (const char* f : {"b.xml", "a.XML", "c.txt", "sub/d.xml", "sub/deeper/e.xml"}) {
    QFile file(root + "/" + f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // A link back into the tree. The deep listing must not enter it, or the files in sub would
  // appear twice.
  QFile::link(root + "/sub", root + "/loop");
  QStringList flat;
  ListFiles(root, "*.xml", false, flat);
  EXPECT_EQ(flat, (QStringList{root + "/a.XML", root + "/b.xml"}));
  QStringList deep;
  ListFiles(root, "*.xml", true, deep);
  EXPECT_EQ(deep, (QStringList{root + "/a.XML", root + "/b.xml", root + "/sub/d.xml", root + "/sub/deeper/e.xml"}));
  QStringList all;
  ListFiles(root, "*.*", false, all);
  // "*.*" also matches a name without a dot, such as the link. The link to a folder is listed
  // here, while the real folder sub is not.
  EXPECT_EQ(all, (QStringList{root + "/a.XML", root + "/b.xml", root + "/c.txt", root + "/loop"}));
}
