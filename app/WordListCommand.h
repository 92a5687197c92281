#pragma once
#include <optional>

// "--import FILE --dictionary NAME [--base-dir DIR] [--format F] [--duplicates skip|update]" and
// "--export FILE --dictionary NAME [--base-dir DIR] [--format csv|tsv|kvtml]": run without a
// window and give the exit status. nullopt when the arguments ask for neither (the window starts).
std::optional<int> RunWordListCommand(int argc, char **argv);
