/*
 * Gives the base function an empty body, so running it does nothing.
 */
#include "runtime/VelFunction.h"

TVelFunction::TVelFunction() = default;
TVelFunction::~TVelFunction() = default;
void TVelFunction::Execute() {}
