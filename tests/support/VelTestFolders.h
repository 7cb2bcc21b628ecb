#pragma once
// The folders tests read: the source tree (data/, seeds, scripts) and the
// staged program folder (build/stage: programs, template and demo suites).
// CTest names them in VELMOR_SOURCE_DIR and VELMOR_STAGE_DIR; a test
// executable run by hand falls back to the folders of the build that made
// it, so it needs no environment.
#include <QString>

QString VelTestSourceDir();
QString VelTestStageDir();
