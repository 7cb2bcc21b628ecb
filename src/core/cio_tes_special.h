#pragma once
// Proxy of the exams: a paper's questions and handing a paper in.
#include "core/cio_base.h"

#define VEL_CIO_TES_SPECIAL_METHODS(M) \
  M(GetQuestions, "GetQuestions") \
  M(HandPaper, "HandPaper")

class Tcio_tes_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_tes_special)
  VEL_CIO_TES_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
