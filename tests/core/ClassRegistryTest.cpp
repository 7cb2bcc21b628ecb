/*
 * Checks a registry that finds classes by name and creates objects from them. The macros in the
 * small test hierarchies give each class its name and its parent, and registering a class brings
 * in its ancestors as well. Creation goes through the factory of the root class, so the arguments
 * after the name must be those the root declares. Each test builds its own registry, so the order
 * of the tests does not matter.
 */
#include "core/VelClassRegistry.h"

#include <QString>
#include <gtest/gtest.h>

namespace ClassRegistryTest {

// A small hierarchy shaped like the runtime's: a root with a constructor
// argument, an abstract base and concrete descendants.
class TTestAction {
  // The types after the class name are the constructor arguments shared by the whole hierarchy;
  // here Create has to pass a caption.
  VEL_ROOT_CLASS(TTestAction, const QString&)
public:
  explicit TTestAction(const QString& caption) : Caption(caption) {}
  // Objects are owned through pointers to a base class, so deleting them needs a virtual
  // destructor.
  virtual ~TTestAction() = default;
  QString Caption;
};

class TTestButton : public TTestAction {
  VEL_CLASS(TTestButton, TTestAction)
public:
  using TTestAction::TTestAction;
  // This keeps the class abstract. The registry must still list it as an ancestor but refuse to
  // create it.
  virtual int Kind() const = 0;
};

class TTestInsert : public TTestButton {
  // The second name is the direct parent; the ancestor chain is built from these links.
  VEL_CLASS(TTestInsert, TTestButton)
public:
  using TTestButton::TTestButton;
  int Kind() const override { return 1; }
};

class TTestNode : public TTestAction {
  VEL_CLASS(TTestNode, TTestAction)
public:
  using TTestAction::TTestAction;
};

class TOtherRoot {
  // This root declares no constructor arguments, so Create takes only the name for it.
  VEL_ROOT_CLASS(TOtherRoot)
public:
  virtual ~TOtherRoot() = default;
};

namespace Elsewhere {
// Same class name as above, a different class.
class TTestNode : public TOtherRoot {
  // The different root lets the clash test tell which of the two classes kept the name.
  VEL_CLASS(TTestNode, TOtherRoot)
};
}  // namespace Elsewhere

}  // namespace ClassRegistryTest

using namespace ClassRegistryTest;

TEST(ClassRegistry, LookupIgnoresCapitalsAndKnowsAncestors) {
  TVelClassRegistry reg;
  reg.RegisterClass<TTestInsert>();
  EXPECT_EQ(reg.Count(), 3);  // the class and its two ancestors

  for (const char* name : {"TTestInsert", "ttestinsert", "TTESTINSERT", " tTestInsert "}) {
    const TVelClassInfo* info = reg.GetClass(QString::fromLatin1(name));
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->ClassName, QStringLiteral("TTestInsert"));
  }
  // The list begins with the class itself and climbs to the root, spelled as registered and not as
  // asked for.
  EXPECT_EQ(reg.Ancestors(QStringLiteral("ttestinsert")),
            QStringList({QStringLiteral("TTestInsert"), QStringLiteral("TTestButton"), QStringLiteral("TTestAction")}));
  // A class counts as inheriting from itself, the relation does not hold downwards, and an unknown
  // name gives false instead of raising.
  EXPECT_TRUE(reg.InheritsFrom(QStringLiteral("TTestInsert"), QStringLiteral("ttestbutton")));
  EXPECT_TRUE(reg.InheritsFrom(QStringLiteral("TTestInsert"), QStringLiteral("TTestInsert")));
  EXPECT_FALSE(reg.InheritsFrom(QStringLiteral("TTestButton"), QStringLiteral("TTestInsert")));
  EXPECT_FALSE(reg.InheritsFrom(QStringLiteral("TNoSuchClass"), QStringLiteral("TTestAction")));
  EXPECT_TRUE(reg.GetClass(QStringLiteral("TTestButton"))->IsAbstract());
}

TEST(ClassRegistry, RegisteringAgainIsSilentAndAClashRaises) {
  TVelClassRegistry reg;
  reg.RegisterClass<TTestNode>();
  EXPECT_NO_THROW(reg.RegisterClass<TTestNode>());
  // The ancestor came in with TTestNode, so naming it again adds nothing and the count stays at 2.
  EXPECT_NO_THROW(reg.RegisterClass<TTestAction>());
  EXPECT_EQ(reg.Count(), 2);
  try {
    reg.RegisterClass<Elsewhere::TTestNode>();
    FAIL() << "a clash must raise";
  } catch (const EVelClassError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A class named TTestNode already exists"));
  }
  // The first class keeps the name.
  EXPECT_EQ(reg.FindClass(QStringLiteral("TTestNode")).RootName, QStringLiteral("TTestAction"));
}

TEST(ClassRegistry, UnknownNameFailsAtLookupOnly) {
  TVelClassRegistry reg;
  // GetClass answers an unknown name with null, while FindClass and Create raise.
  EXPECT_EQ(reg.GetClass(QStringLiteral("TfrmPdmProductMtn")), nullptr);
  try {
    reg.FindClass(QStringLiteral("TfrmPdmProductMtn"));
    FAIL() << "an unknown name must raise";
  } catch (const EVelClassNotFound& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Class TfrmPdmProductMtn not found"));
  }
  EXPECT_THROW(reg.Create<TTestAction>(QStringLiteral("TfrmPdmProductMtn"), QStringLiteral("x")), EVelClassNotFound);
}

TEST(ClassRegistry, CreatesByNameThroughTheRootFactory) {
  TVelClassRegistry reg;
  reg.RegisterClass<TTestInsert>();
  reg.RegisterClass<TTestNode>();
  reg.RegisterClass<TOtherRoot>();

  // The object is asked for as TTestButton, though the name stands for a descendant and the
  // factory belongs to the root; the result must come back as the requested type.
  std::unique_ptr<TTestButton> button = reg.Create<TTestButton>(QStringLiteral("ttestINSERT"), QStringLiteral("新增"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->Kind(), 1);
  EXPECT_EQ(button->Caption, QStringLiteral("新增"));
  EXPECT_EQ(button->ClassName(), QStringLiteral("TTestInsert"));

  std::unique_ptr<TTestAction> node = reg.Create<TTestAction>(QStringLiteral("TTestNode"), QStringLiteral("n"));
  EXPECT_EQ(node->ClassName(), QStringLiteral("TTestNode"));

  // The kind is checked before anything is created.
  EXPECT_THROW(reg.Create<TTestButton>(QStringLiteral("TTestNode"), QStringLiteral("n")), EVelClassError);
  // TTestNode exists but descends from TTestAction, so it cannot be handed out as a TOtherRoot.
  EXPECT_THROW(reg.Create<TOtherRoot>(QStringLiteral("TTestNode")), EVelClassError);
  EXPECT_THROW(reg.Create<TTestAction>(QStringLiteral("TTestButton"), QStringLiteral("abstract")), EVelClassError);
  EXPECT_TRUE(reg.Create<TOtherRoot>(QStringLiteral("TOtherRoot")));
}
