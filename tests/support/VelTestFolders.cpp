/*
 * Looks each folder up at every call; a variable set but empty still counts.
 */
#include "VelTestFolders.h"

#include <QtGlobal>

QString VelTestSourceDir() { return qEnvironmentVariable("VELMOR_SOURCE_DIR", QStringLiteral(VELMOR_TEST_SUPPORT_SOURCE_DIR)); }

QString VelTestStageDir() { return qEnvironmentVariable("VELMOR_STAGE_DIR", QStringLiteral(VELMOR_TEST_SUPPORT_STAGE_DIR)); }
