// The Linux port watch over any /dev tree, so that tests can give it the fixture that the
// port lister reads. POSIX only.
#pragma once

#include <memory>
#include <string>

#include "lineprobe/probe/probe_port.h"

// The port watch of MakePortWatch, noticing new ports under `devRoot` (in place of /dev).
std::unique_ptr<PortWatch> MakePortWatchUnder(const std::string& devRoot);
