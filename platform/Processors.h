#pragma once

// The number of processors this process may run on (its affinity mask where the system has
// one, else what the standard library reports); at least 1.
unsigned UsableCores();
