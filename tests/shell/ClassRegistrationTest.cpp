/*
 * Runs the three registration routines twice and checks that the registry does not grow, that
 * capitals in class names do not matter and that an unknown name throws at lookup.
 */
#include "core/VelClassRegistry.h"
#include "shell/App_Classes.h"
#include "shell/App_Classes_MEK.h"
#include "shell/App_Classes_VOD.h"

#include <gtest/gtest.h>

TEST(ClassRegistration, RoutinesCanRunAgainAndNamesIgnoreCapitals) {
  auto registerAll = [] {
    RegisterBusinessClasses();
    RegisterVodClasses();
    RegisterMekClasses();
  };
  registerAll();
  // Compared with itself, not with a fixed number.
  const int count = VelClassRegistry().Count();
  EXPECT_NO_THROW(registerAll());
  EXPECT_EQ(VelClassRegistry().Count(), count);
  EXPECT_TRUE(VelClassRegistry().InheritsFrom(QStringLiteral("tvelform"), QStringLiteral("TVelForm")));
  // A name no routine registers fails at lookup, not at registration.
  EXPECT_THROW(VelClassRegistry().FindClass(QStringLiteral("Tfrm_not_registered")), EVelClassNotFound);
}
