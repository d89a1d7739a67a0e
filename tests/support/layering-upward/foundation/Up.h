#pragma once
// An include that points up, for the layering check's own test.
#include "startup/CAppCore.h"
