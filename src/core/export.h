// Marks an inner stage that is exported under its plain name although no public header lists it.
#pragma once

#include "nalvo/common.h"

#define NALVO_EXPORT extern "C" NALVO_API
