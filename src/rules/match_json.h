// JSON lookups of the rule evaluator and the scoring code (json_text_member,
// json_array_member and the lookups of config/json_util.h).
#pragma once

#include <string>
#include <string_view>

#include "config/json_util.h"
#include "base/json.h"
