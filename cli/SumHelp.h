#pragma once

#include <string>

// The text of corvanth-sum --help, its list of algorithms from the table.
std::string SumHelpText();
