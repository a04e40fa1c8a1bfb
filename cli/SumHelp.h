#pragma once

#include <string_view>

// The text of corvanth-sum --help.
extern const std::string_view SumHelpText;
