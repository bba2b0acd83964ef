/*
 * Defines the out-of-line virtual destructor of the abstract storage interface.
 */
#include "FWContext.h"

FWContext::~FWContext() = default;
