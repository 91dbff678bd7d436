#pragma once

#include <nlohmann/json.hpp>

// The app's dynamic value: records, replies and parameters are json objects of text values.
using json = nlohmann::json;
