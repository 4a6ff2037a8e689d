#pragma once

// Placeholder while the formatting engine lands; replaced below.
#define MORU_ASSERT_REPORT(level, expr) ((void)(level), (void)(expr))
